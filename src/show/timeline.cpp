#include "app/demo_app.h"

void DemoApp::RenderShow() {}
