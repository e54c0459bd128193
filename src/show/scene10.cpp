#include "app/demo_app.h"

void DemoApp::DrawScene10(int32_t start) {}
