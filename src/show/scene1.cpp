#include "app/demo_app.h"

void DemoApp::DrawScene1(int32_t start) {}
void DemoApp::DrawFlakeFlight(uint32_t count, float speed, float gain, float size) {}
