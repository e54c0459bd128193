#include "app/demo_app.h"

void DemoApp::LoadCameraPaths(const char* fileName) {}
void DemoApp::AddCameraKey(int keyNumber, uint32_t time, float px, float py, float pz, float rx, float ry, float rz) {}
void DemoApp::PlayCameraPath(float pathTime) {}
void DemoApp::SetCameraPose(float x, float y, float z, float rxDeg, float ryDeg, float rzDeg) {}
void DemoApp::SetWorldInversePose(float x, float y, float z, float rxDeg, float ryDeg, float rzDeg) {}
void DemoApp::SetFreeCamera(float x, float y, float z, float ax, float ay, float az) {}
void DemoApp::ApplyFreeCamera() {}
