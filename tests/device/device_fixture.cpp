#include "device_fixture.h"

namespace devtest {

HeadlessGl* GlDeviceTest::gl_ = nullptr;
std::string GlDeviceTest::glError_;

namespace {

// The context lives for the whole run; it goes away after the last test.
class ContextEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { GlDeviceTest::DestroyContext(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ContextEnvironment);

}  // namespace

void GlDeviceTest::DestroyContext() {
  delete gl_;
  gl_ = nullptr;
}

}  // namespace devtest
