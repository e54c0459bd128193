// A show object on a null device seen through a spy; no file is read unless a test asks for it.
#pragma once

#include <memory>

#include "app/demo_app.h"
#include "support/spy_device.h"

namespace toolkit_test {

using testsupport::SpyDevice;

struct TestApp {
  explicit TestApp(ShowEnvironment env = ShowEnvironment{}) : inner(gpu::CreateNullDevice()), spy(*inner), app(spy, clock, std::move(env)) {}
  std::unique_ptr<gpu::Device> inner;
  SpyDevice spy;
  VirtualClock clock;
  DemoApp app;
};

}  // namespace toolkit_test
