#include "app/demo_app.h"

void DemoApp::DrawScene8(int32_t start) {}
