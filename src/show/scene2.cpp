#include "app/demo_app.h"

void DemoApp::DrawScene2(int32_t start) {}
void DemoApp::DrawRingTrail(float p) {}
