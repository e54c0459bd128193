// A device that forwards every call to another device and writes each state-changing call to a log, so
// tests can check which calls an operation makes and in which order. It can also report a smaller
// texture limit than the device behind it, and run a callback at every Present.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/device.h"

namespace testsupport {

// Keeps only a reference to the inner device, which must therefore outlive the spy. Each logging
// method writes its line before it forwards, so a call the inner device refuses is in the log as
// well, and the inner device's result goes back unchanged. Getters, Reset, ReadFrame and
// TakeDrawRecords forward without a line.
class SpyDevice : public gpu::Device {
 public:
  explicit SpyDevice(gpu::Device& inner) : inner_(inner) {}

  // One line per logged call, oldest first. It grows until the test clears it, so a test usually
  // clears it after set-up to see just the operation under test.
  std::vector<std::string> log;
  uint32_t maxTextureWidth = 0;      // when non-zero, GetDeviceCaps reports this width limit
  std::function<void()> onPresent;  // runs at every Present

  // Lower case without padding: 0x142 gives "0x142" and 0 gives "0x0". The longest result, ten
  // characters and the terminator, fits in the buffer.
  static std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%x", v);
    return b;
  }
  // Log lines, in the format the calls below write them.
  static std::string Rs(uint32_t s, uint32_t v) { return "RS " + std::to_string(s) + "=" + std::to_string(v); }
  // Stage, type and value in decimal: Tss(0, 1, 4) gives "TSS 0 1=4".
  static std::string Tss(uint32_t st, uint32_t t, uint32_t v) {
    return "TSS " + std::to_string(st) + " " + std::to_string(t) + "=" + std::to_string(v);
  }

  gpu::HRESULT SetRenderState(uint32_t state, uint32_t value) override {
    // Written through Rs, which tests can also call for the expected line, so both sides keep the
    // same format. A value that equals the current one is logged too, which lets a test see
    // redundant calls.
    log.push_back(Rs(state, value));
    return inner_.SetRenderState(state, value);
  }
  gpu::HRESULT GetRenderState(uint32_t state, uint32_t* value) const override {
    return inner_.GetRenderState(state, value);
  }
  gpu::HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override {
    log.push_back(Tss(stage, type, value));
    return inner_.SetTextureStageState(stage, type, value);
  }
  gpu::HRESULT GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) const override {
    return inner_.GetTextureStageState(stage, type, value);
  }
  gpu::HRESULT SetTransform(uint32_t type, const m3d::Mat4& m) override {
    // The matrix is left out of the line; a test that needs its values reads them with
    // GetTransform or from a draw record.
    log.push_back("Transform " + std::to_string(type));
    return inner_.SetTransform(type, m);
  }
  gpu::HRESULT GetTransform(uint32_t type, m3d::Mat4* m) const override { return inner_.GetTransform(type, m); }
  gpu::HRESULT SetMaterial(const gpu::Material& m) override {
    log.push_back("Material");
    return inner_.SetMaterial(m);
  }
  gpu::HRESULT GetMaterial(gpu::Material* m) const override { return inner_.GetMaterial(m); }
  gpu::HRESULT SetLight(uint32_t index, const gpu::Light& l) override {
    log.push_back("Light " + std::to_string(index));
    return inner_.SetLight(index, l);
  }
  gpu::HRESULT GetLight(uint32_t index, gpu::Light* l) const override { return inner_.GetLight(index, l); }
  gpu::HRESULT LightEnable(uint32_t index, bool on) override {
    log.push_back("LightEnable " + std::to_string(index) + "=" + std::to_string(on ? 1 : 0));
    return inner_.LightEnable(index, on);
  }
  gpu::HRESULT GetLightEnable(uint32_t index, bool* on) const override { return inner_.GetLightEnable(index, on); }
  gpu::HRESULT SetViewport(const gpu::Viewport& vp) override {
    log.push_back("Viewport");
    return inner_.SetViewport(vp);
  }
  gpu::HRESULT GetViewport(gpu::Viewport* vp) const override { return inner_.GetViewport(vp); }
  gpu::HRESULT SetTexture(uint32_t stage, gpu::Texture* tex) override {
    // Tells only whether a texture was bound or removed, as in "Texture 0 set" or "Texture 0
    // none". Which texture it was has to be asked of GetTexture.
    log.push_back("Texture " + std::to_string(stage) + (tex ? " set" : " none"));
    return inner_.SetTexture(stage, tex);
  }
  gpu::Texture* GetTexture(uint32_t stage) const override { return inner_.GetTexture(stage); }

  gpu::HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, gpu::Format format,
                             uint32_t pool, std::unique_ptr<gpu::Texture>* out) override {
    // Levels, usage and pool are forwarded but not logged, so a check on the log cannot tell two
    // textures apart by them.
    log.push_back("CreateTexture " + std::to_string(width) + "x" + std::to_string(height) + " fmt " +
                  std::to_string(format));
    return inner_.CreateTexture(width, height, levels, usage, format, pool, out);
  }
  gpu::HRESULT CreateTextureFromPixels(const std::vector<const uint8_t*>& levels, uint32_t width, uint32_t height,
                                       bool hasAlpha, std::unique_ptr<gpu::Texture>* out) override {
    log.push_back("CreateTextureFromPixels " + std::to_string(width) + "x" + std::to_string(height) + " levels " +
                  std::to_string(levels.size()));
    return inner_.CreateTextureFromPixels(levels, width, height, hasAlpha, out);
  }
  gpu::HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                  std::unique_ptr<gpu::VertexBuffer>* out) override {
    log.push_back("CreateVertexBuffer " + std::to_string(length) + " usage " + Hex(usage) + " fvf " + Hex(fvf) +
                  " pool " + std::to_string(pool));
    return inner_.CreateVertexBuffer(length, usage, fvf, pool, out);
  }
  gpu::HRESULT CreateMesh(const gpu::MeshGeometry& geometry, std::unique_ptr<gpu::Mesh>* out) override {
    log.push_back("CreateMesh fvf " + Hex(geometry.fvf));
    // A full copy, so the geometry can still be examined after the caller's own is gone. Each
    // CreateMesh overwrites it, even one that then fails.
    lastMesh = geometry;
    return inner_.CreateMesh(geometry, out);
  }
  gpu::MeshGeometry lastMesh;

  gpu::HRESULT SetStreamSource(uint32_t stream, gpu::VertexBuffer* vb, uint32_t stride) override {
    log.push_back("Stream " + std::to_string(stream) + " stride " + std::to_string(stride));
    return inner_.SetStreamSource(stream, vb, stride);
  }
  gpu::HRESULT SetVertexShader(uint32_t fvf) override {
    log.push_back("VertexShader " + Hex(fvf));
    return inner_.SetVertexShader(fvf);
  }
  gpu::HRESULT SetPixelShader(uint32_t handle) override {
    log.push_back("PixelShader " + std::to_string(handle));
    return inner_.SetPixelShader(handle);
  }
  gpu::HRESULT DrawPrimitive(gpu::PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override {
    // Type, first vertex and primitive count, in that order: a draw of type 4 from vertex 0 with 2
    // primitives gives "Draw 4 0 2".
    log.push_back("Draw " + std::to_string(type) + " " + std::to_string(startVertex) + " " +
                  std::to_string(primitiveCount));
    return inner_.DrawPrimitive(type, startVertex, primitiveCount);
  }
  gpu::HRESULT Clear(uint32_t count, const void* rects, uint32_t flags, uint32_t color, float z,
                     uint32_t stencil) override {
    // The depth goes through std::to_string and so has six decimals: flags 3, colour 0, depth 1
    // and stencil 0 give "Clear 3 0x0 1.000000 0". The rectangles and their count are not logged.
    log.push_back("Clear " + std::to_string(flags) + " " + Hex(color) + " " + std::to_string(z) + " " +
                  std::to_string(stencil));
    return inner_.Clear(count, rects, flags, color, z, stencil);
  }
  gpu::HRESULT BeginScene() override {
    log.push_back("BeginScene");
    return inner_.BeginScene();
  }
  gpu::HRESULT EndScene() override {
    log.push_back("EndScene");
    return inner_.EndScene();
  }
  gpu::HRESULT Present() override {
    log.push_back("Present");
    // Runs after the line is logged and before the call is forwarded, so the callback finds
    // "Present" as the last line and the inner device has not presented yet. The test for an empty
    // function is needed because calling one throws.
    if (onPresent) onPresent();
    return inner_.Present();
  }
  gpu::HRESULT BeginStateBlock() override {
    log.push_back("BeginStateBlock");
    return inner_.BeginStateBlock();
  }
  gpu::HRESULT EndStateBlock(gpu::StateBlockHandle* handle) override {
    log.push_back("EndStateBlock");
    return inner_.EndStateBlock(handle);
  }
  gpu::HRESULT CaptureStateBlock(gpu::StateBlockHandle handle) override {
    log.push_back("CaptureStateBlock");
    return inner_.CaptureStateBlock(handle);
  }
  gpu::HRESULT ApplyStateBlock(gpu::StateBlockHandle handle) override {
    // One line whatever the block holds: the states it restores are set inside the inner device
    // and leave no "RS" or "TSS" lines here.
    log.push_back("ApplyStateBlock");
    return inner_.ApplyStateBlock(handle);
  }
  gpu::HRESULT GetDeviceCaps(gpu::Caps* caps) const override {
    // The inner device fills the caps first; done the other way round, its own width would
    // overwrite the limit set by the test. Only the width is replaced, so with maxTextureWidth at
    // 256 the other caps still come from the inner device.
    const gpu::HRESULT hr = inner_.GetDeviceCaps(caps);
    if (maxTextureWidth) caps->MaxTextureWidth = maxTextureWidth;
    return hr;
  }
  gpu::FrameDesc GetFrame() const override { return inner_.GetFrame(); }
  gpu::HRESULT Reset(const gpu::FrameDesc& frame) override { return inner_.Reset(frame); }
  std::vector<uint8_t> ReadFrame() override { return inner_.ReadFrame(); }
  const gpu::DrawStats& Stats() const override { return inner_.Stats(); }
  // The records stay with the inner device, so taking them through the spy or directly from the
  // inner device draws on the same list.
  std::vector<gpu::DrawRecord> TakeDrawRecords() override { return inner_.TakeDrawRecords(); }
  std::vector<std::string> UnsupportedStatesSeen() const override { return inner_.UnsupportedStatesSeen(); }

  // The log lines that start with `prefix`.
  std::vector<std::string> Only(const std::string& prefix) const {
    std::vector<std::string> out;
    // A plain prefix match: "CreateTexture" also picks the "CreateTextureFromPixels" lines, while
    // "CreateTexture " with its space does not. A line shorter than the prefix never matches, and
    // an empty prefix returns the whole log.
    for (const std::string& line : log)
      if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
  }

 private:
  gpu::Device& inner_;
};

// A null device seen through a spy.
struct SpiedNullDevice {
  // Must be declared before spy: members are built in order and destroyed in reverse, so the
  // device exists when the spy binds to it and outlasts it.
  std::unique_ptr<gpu::Device> inner = gpu::CreateNullDevice();
  SpyDevice spy{*inner};
};

}  // namespace testsupport
