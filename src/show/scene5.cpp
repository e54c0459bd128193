#include "app/demo_app.h"

void DemoApp::DrawScene5(int32_t start) {}
