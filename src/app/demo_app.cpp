/*
 * Builds the application's parts in declaration order, so the toolkit and the show receive parts
 * that already exist.
 */
#include "app/demo_app.h"

DemoApp::DemoApp(gpu::Device& device, ShowClock& clock, ShowEnvironment env)
    : device_(device),
      clock_(clock),
      env_(std::move(env)),
      assets_(device, env_.dataDir, env_.dataDirsSearched),
      toolkit_(device, assets_),
      show_(toolkit_, assets_, cameraPath_) {
  assets_.UsePrefetch(env_.prefetch);
}

DemoApp::~DemoApp() = default;
