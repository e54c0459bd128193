#include "app/demo_app.h"

#include "render/text_font.h"

DemoApp::DemoApp(gpu::Device& dev, ShowClock& showClock, ShowEnvironment environment)
    : device(dev),
      clock(showClock),
      env(std::move(environment)),
      assets(dev, env.dataDir, env.dataDirsSearched) {
  tuning.fill(0);
  particles.resize(kParticles);
}

DemoApp::~DemoApp() = default;
