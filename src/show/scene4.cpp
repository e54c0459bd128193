#include "app/demo_app.h"

void DemoApp::DrawScene4(int32_t start) {}
