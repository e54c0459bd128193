#include "app/demo_app.h"

void DemoApp::DrawCarExplosion(float s, float x, float y, float z) {}
