#include "app/demo_app.h"

void DemoApp::DrawScene3(int32_t start) {}
