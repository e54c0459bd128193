#include "app/demo_app.h"

void DemoApp::DrawScene9(int32_t start) {}
