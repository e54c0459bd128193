#include "app/demo_app.h"

#include "platform/audio/soundtrack.h"
#include "render/text_font.h"

DemoApp::DemoApp(gpu::Device& dev, ShowEnvironment environment) : device(dev), env(std::move(environment)) {
  tuning.fill(0);
  textTable.fill("");
  particles.resize(kParticles);
}

DemoApp::~DemoApp() = default;
