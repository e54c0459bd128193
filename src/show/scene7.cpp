#include "app/demo_app.h"

void DemoApp::DrawScene7(int32_t start) {}
