// Checkpoints of the device and of the copies they keep: what is put back is what was saved, the
// picture included, and a frame is fresh only when a clear of colour and depth covers everything drawn.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/egl_headless.h"
#include "platform/memory/paged_copy.h"
#include "platform/memory/zeroed_storage.h"

namespace {

TEST(PagedCopy, StoresNoZeroPagesSharesEqualOnesAndPutsEverythingBack) {
  constexpr size_t kPage = mem::PagedCopy::kPageBytes;
  std::vector<uint8_t> block(kPage * 3 + 100, 0);
  block[5] = 7;                // page 0
  block[kPage * 3 + 99] = 9;   // the short last page
  const mem::PagedCopy first = mem::PagedCopy::Of(block.data(), block.size());
  EXPECT_EQ(first.OwnBytes(), kPage + 100);  // the two zero pages cost nothing

  block[kPage + 1] = 3;  // page 1 changes; page 0 and the last stay
  const mem::PagedCopy second = mem::PagedCopy::Of(block.data(), block.size(), &first);
  EXPECT_EQ(second.OwnBytes(), kPage);

  std::vector<uint8_t> back(block.size(), 0xAB);  // everything is written, zero pages too
  ASSERT_TRUE(first.WriteTo(back.data(), back.size()));
  EXPECT_EQ(back[5], 7);
  EXPECT_EQ(back[kPage + 1], 0);
  EXPECT_EQ(back[kPage * 2 + 10], 0);
  EXPECT_EQ(back[kPage * 3 + 99], 9);
  EXPECT_FALSE(first.WriteTo(back.data(), back.size() - 1));  // another size is refused
}

// Resident anonymous memory of this process, in kB (0 when it cannot be read).
long ResidentAnonKb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, "RssAnon:", 8) == 0) kb = std::atol(line + 8);
  }
  std::fclose(f);
  return kb;
}

// A table that starts zero costs no memory until written (zeroed_storage.h); copying it and putting the
// copy back must not read the pages never written, which some kernels then fill with memory of their own.
TEST(PagedCopy, LeavesPagesNeverWrittenUnread) {
  constexpr size_t kBytes = size_t{64} << 20;
  mem::ZeroedVector<uint8_t> table(kBytes);
  table[100] = 7;
  table[kBytes - 1] = 9;
  const long before = ResidentAnonKb();
  const mem::PagedCopy copy = mem::PagedCopy::Of(table.data(), table.size());
  table[100] = 0;
  ASSERT_TRUE(copy.WriteTo(table.data(), table.size()));
  EXPECT_LT(ResidentAnonKb() - before, 8 * 1024) << "kB made resident by copying a table written in two places";
  EXPECT_EQ(table[100], 7);
  EXPECT_EQ(table[kBytes - 1], 9);
}

// A device on llvmpipe with a vertex buffer of pre-transformed coloured triangles.
class DeviceCheckpointTest : public ::testing::TestWithParam<uint32_t> {
 protected:
  struct Vertex {
    float x, y, z, rhw;
    uint32_t colour;
  };
  static constexpr uint32_t kFvf = gpu::FVF_XYZRHW | gpu::FVF_DIFFUSE;

  void SetUp() override {
    gpu::FrameDesc frame;
    frame.width = 64;
    frame.height = 48;
    frame.samples = GetParam();
    std::string error;
    ASSERT_TRUE(gl_.Create(frame, &error)) << error;
    device_ = gpu::CreateGlDevice(gpu::PresentSink{}, &error, frame);
    ASSERT_TRUE(device_) << error;
    ASSERT_EQ(device_->CreateVertexBuffer(sizeof(Vertex) * 3, gpu::USAGE_WRITEONLY, kFvf, gpu::POOL_DEFAULT, &vb_),
              gpu::S_OK);
    device_->SetRenderState(gpu::RS_ZENABLE, gpu::ZB_FALSE);
    device_->SetRenderState(gpu::RS_LIGHTING, 0);
    device_->SetRenderState(gpu::RS_CULLMODE, gpu::CULL_NONE);
    device_->SetVertexShader(kFvf);
    device_->SetStreamSource(0, vb_.get(), sizeof(Vertex));
  }

  // Writes a triangle over the left half of the frame in `colour` into the buffer.
  void Fill(uint32_t colour) {
    const Vertex v[3] = {{0, 0, 0.5f, 1, colour}, {32, 0, 0.5f, 1, colour}, {0, 48, 0.5f, 1, colour}};
    uint8_t* data = nullptr;
    ASSERT_EQ(vb_->Lock(0, 0, &data, 0), gpu::S_OK);
    std::memcpy(data, v, sizeof v);
    vb_->Unlock();
  }
  void DrawAndPresent() {
    device_->DrawPrimitive(gpu::PT_TRIANGLELIST, 0, 1);
    device_->Present();
  }
  void ClearAll() { device_->Clear(0, nullptr, gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0); }

  HeadlessGl gl_;
  std::unique_ptr<gpu::Device> device_;
  std::unique_ptr<gpu::VertexBuffer> vb_;
};

TEST_P(DeviceCheckpointTest, PutsBackStatesBufferContentsAndThePicture) {
  Fill(0xFFFF0000u);
  DrawAndPresent();
  const std::vector<uint8_t> red = device_->ReadFrame();
  std::unique_ptr<gpu::DeviceCheckpoint> cp = device_->SaveCheckpoint(true, nullptr);
  ASSERT_TRUE(cp);
  EXPECT_TRUE(cp->HasPicture());

  // Everything changes: the buffer, a state, the picture.
  Fill(0xFF00FF00u);
  device_->SetRenderState(gpu::RS_TEXTUREFACTOR, 0x12345678u);
  ClearAll();
  DrawAndPresent();
  ASSERT_NE(device_->ReadFrame(), red);

  ASSERT_EQ(device_->RestoreCheckpoint(*cp), gpu::S_OK);
  EXPECT_EQ(device_->ReadFrame(), red);
  uint32_t factor = 0;
  device_->GetRenderState(gpu::RS_TEXTUREFACTOR, &factor);
  EXPECT_EQ(factor, 0xFFFFFFFFu);  // the default, as it was when saved
  // The buffer holds red again: drawing it over a cleared frame gives the red picture.
  ClearAll();
  DrawAndPresent();
  EXPECT_EQ(device_->ReadFrame(), red);
}

TEST_P(DeviceCheckpointTest, RasterisingOffLeavesThePictureStaleUntilAFreshClear) {
  Fill(0xFFFF0000u);
  DrawAndPresent();
  const std::vector<uint8_t> red = device_->ReadFrame();
  EXPECT_TRUE(device_->PictureCurrent());

  device_->SetRasterizing(false);
  ClearAll();
  DrawAndPresent();
  device_->SetRasterizing(true);
  EXPECT_EQ(device_->ReadFrame(), red) << "nothing reaches the picture while rasterising is off";
  EXPECT_FALSE(device_->PictureCurrent());
  EXPECT_TRUE(device_->LastFrameFresh());
  EXPECT_FALSE(device_->SaveCheckpoint(true, nullptr)) << "a stale picture is never saved";

  ClearAll();  // rasterised: the picture depends on nothing before again
  DrawAndPresent();
  EXPECT_TRUE(device_->PictureCurrent());
}

INSTANTIATE_TEST_SUITE_P(Samples, DeviceCheckpointTest, ::testing::Values(1u, 4u));

// A frame is fresh when one clear of colour and depth covers every pixel drawn since the frame was made.
TEST(DeviceFreshFrames, OnlyAClearOfColourAndDepthOverEverythingDrawnMakesAFrameFresh) {
  struct Case {
    const char* what;
    gpu::Viewport drawIn;     // where the frame was drawn before
    gpu::Viewport clearIn;    // the clear's viewport
    uint32_t flags;
    bool fresh;
  };
  const Case cases[] = {
      {"colour and depth over the whole frame", {0, 0, 64, 48}, {0, 0, 64, 48}, gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, true},
      {"colour only", {0, 0, 64, 48}, {0, 0, 64, 48}, gpu::CLEAR_TARGET, false},
      {"depth only", {0, 0, 64, 48}, {0, 0, 64, 48}, gpu::CLEAR_ZBUFFER, false},
      {"a smaller viewport than was drawn in", {0, 0, 64, 48}, {0, 0, 32, 48}, gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, false},
      {"the viewport that holds all drawing (bars left alone)", {8, 0, 48, 48}, {8, 0, 48, 48},
       gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<gpu::Device> device = gpu::CreateNullDevice(gpu::FrameDesc{64, 48, 1});
    std::unique_ptr<gpu::VertexBuffer> vb;
    ASSERT_EQ(device->CreateVertexBuffer(64, 0, gpu::FVF_XYZRHW, gpu::POOL_DEFAULT, &vb), gpu::S_OK);
    device->SetVertexShader(gpu::FVF_XYZRHW);
    device->SetStreamSource(0, vb.get(), 16);
    device->SetViewport(c.drawIn);
    device->DrawPrimitive(gpu::PT_TRIANGLELIST, 0, 1);
    device->Present();
    EXPECT_FALSE(device->LastFrameFresh()) << c.what;
    device->SetViewport(c.clearIn);
    device->Clear(0, nullptr, c.flags, 0, 1.0f, 0);
    device->Present();
    EXPECT_EQ(device->LastFrameFresh(), c.fresh) << c.what;
  }
}

}  // namespace
