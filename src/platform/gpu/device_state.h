// The device's raw state, shared by every backend.
//
// DeviceState holds exactly what the caller set: render states, stage states, transforms, material,
// lights, viewport, bound objects. Nothing is translated here; the backends translate at draw time
// from the groups marked dirty.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/gpu/device.h"

namespace gpu {

// Transforms are kept in slots: view, projection, texture 0..7, world.
constexpr int kTransformSlots = 11;
constexpr int kTransformSlotView = 0;
constexpr int kTransformSlotProjection = 1;
constexpr int kTransformSlotTexture0 = 2;
constexpr int kTransformSlotWorld = 10;
// Slot of a transform type, or -1 for a type the device does not keep.
int TransformSlot(uint32_t type);
uint32_t TransformTypeOfSlot(int slot);

// Dirty groups: what a backend must look at again before the next draw.
enum DirtyGroup : uint32_t {
  kDirtyBlend = 1u << 0,        // blend enable, factors, operation, colour write mask
  kDirtyDepth = 1u << 1,        // depth enable, write, function, clipping (depth clamp)
  kDirtyRaster = 1u << 2,       // cull mode, fill mode
  kDirtyViewport = 1u << 3,     // viewport rectangle and depth range
  kDirtyShaderKey = 1u << 4,    // anything that selects the fixed-function program variant
  kDirtyWorld = 1u << 5,
  kDirtyView = 1u << 6,
  kDirtyProjection = 1u << 7,
  kDirtyMaterial = 1u << 8,
  kDirtyLights = 1u << 9,       // light records and enables
  kDirtyAmbient = 1u << 10,     // global ambient level
  kDirtyFog = 1u << 11,         // fog colour, start, end
  kDirtyAlphaRef = 1u << 12,
  kDirtyTexMatrix = 1u << 13,   // texture transform of stage 0
  kDirtyTFactor = 1u << 14,
  kDirtySampler = 1u << 15,     // stage 0 filters and addressing
  kDirtyTexture = 1u << 16,     // stage 0 texture
  kDirtySamples = 1u << 17,     // which samples a draw writes, and where (antialias state, mask)
  kDirtyAll = (1u << 18) - 1
};

struct DeviceState {
  std::array<uint32_t, RS_COUNT> renderStates{};
  std::array<std::array<uint32_t, TSS_COUNT>, kMaxStages> stageStates{};
  std::array<m3d::Mat4, kTransformSlots> transforms{};
  Material material;
  std::array<Light, kMaxLights> lights{};
  std::array<bool, kMaxLights> lightEnabled{};
  Viewport viewport;
  std::array<Texture*, kMaxStages> textures{};
  VertexBuffer* streamSource = nullptr;
  uint32_t streamStride = 0;
  uint32_t vertexShader = 0;  // the vertex format of DrawPrimitive
  uint32_t pixelShader = 0;

  // The state of a freshly created device: the original platform's defaults, with the depth test on
  // because the show's device has an automatic depth buffer.
  static DeviceState Initial();

  uint32_t rs(uint32_t s) const { return renderStates[s]; }
  uint32_t tss0(uint32_t t) const { return stageStates[0][t]; }
};

// Default value of a render state / stage state on a new device.
uint32_t DefaultRenderState(uint32_t state);
uint32_t DefaultStageState(uint32_t stage, uint32_t type);

// Whether a projection matrix is affine: its fourth column is (0, 0, 0, 1). Pixel fog then reads the
// depth z instead of the eye distance w.
bool AffineProjection(const m3d::Mat4& projection);

// Dirty groups touched by a change of a render state / stage state.
uint32_t RenderStateGroups(uint32_t state);
uint32_t StageStateGroups(uint32_t stage, uint32_t type);

// Whether the device reproduces this value of the state. Values it does not reproduce are stored all
// the same and reported once.
bool RenderStateReproduced(uint32_t state, uint32_t value);
bool StageStateReproduced(uint32_t stage, uint32_t type, uint32_t value);

// Human-readable names for reports ("ALPHABLENDENABLE", or the number for unnamed states).
std::string RenderStateName(uint32_t state);
std::string StageStateName(uint32_t type);

// A vertex format broken into its parts.
struct FvfLayout {
  bool valid = false;         // only position, normal, diffuse, specular and 0..8 2D coordinate sets
  bool pretransformed = false;
  bool hasPosition = false;
  bool hasNormal = false;
  bool hasDiffuse = false;
  bool hasSpecular = false;
  uint32_t texCount = 0;
  uint32_t normalOffset = 0, diffuseOffset = 0, specularOffset = 0, texOffset = 0;
  uint32_t stride = 0;
};
FvfLayout DecodeFvf(uint32_t fvf);

// Number of vertices a primitive run reads, or 0 for an unknown type. 64-bit so huge counts cannot wrap.
uint64_t VertexCountFor(PrimitiveType type, uint32_t primitiveCount);

// Packed ARGB to floats.
inline ColorValue UnpackArgb(uint32_t c) {
  return ColorValue{static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                    static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
}

float BitsToFloat(uint32_t bits);
uint32_t FloatToBits(float f);

}  // namespace gpu
