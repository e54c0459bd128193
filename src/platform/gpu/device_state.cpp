/*
 * Expands the rows of device_names.h into name tables, defaults and checks of what is drawn as
 * asked, and adds the lookups that sit beside them: transform slots, dirty groups, vertex layouts
 * and vertex counts. Nothing here keeps state between calls; DeviceState::Initial fills a new
 * state from the two default functions, and the group functions tell which parts of it a change
 * touches. Numbers without a row are answered too, through the default case of each switch.
 */
#include "platform/gpu/device_state.h"

#include <cstring>

namespace gpu {
namespace {

struct Named {
  uint32_t value;
  const char* name;
};

constexpr Named kRenderStateNames[] = {
#define GPU_RENDER_STATE_NAME(name, number, initial, values) {RS_##name, #name},
    GPU_RENDER_STATES(GPU_RENDER_STATE_NAME)
#undef GPU_RENDER_STATE_NAME
};

constexpr Named kStageStateNames[] = {
#define GPU_STAGE_STATE_NAME(name, number, initial, laterInitial, values, laterValues) {TSS_##name, #name},
    GPU_STAGE_STATES(GPU_STAGE_STATE_NAME)
#undef GPU_STAGE_STATE_NAME
};

// Searches the table from the start and returns the first match. A number without a row is still
// printable: render state 12 gives "#12".
template <size_t N>
std::string NameOf(const Named (&table)[N], uint32_t value) {
  for (const Named& n : table) {
    if (n.value == value) return n.name;
  }
  return "#" + std::to_string(value);
}

// Whether a value is drawn as asked, one check per kind of values a state row names: DrawnAnyValue
// and DrawnDefaultOnly, and Drawn<set> for each value set (its kDrawn values).
bool DrawnAnyValue(uint32_t, uint32_t) { return true; }
// Compares raw bits, even for states that hold a float: POINTSCALE_B defaults to 0, so the bits of
// -0.0f count as not drawn.
bool DrawnDefaultOnly(uint32_t value, uint32_t initial) { return value == initial; }
#define GPU_DRAWN_CASE(set, name, number, use) \
  case set##_##name:                           \
    return use == kDrawn;
// The unnamed second parameter gives these checks the same signature as the two above, so a state
// row can call whichever one it names with (value, initial). No state row names StencilOp or
// ColorWriteBits, hence maybe_unused.
#define GPU_DRAWN_CHECK(set, list)                           \
  [[maybe_unused]] bool Drawn##set(uint32_t value, uint32_t) { \
    switch (value) {                                         \
      list(GPU_DRAWN_CASE) default : return false;           \
    }                                                        \
  }
GPU_VALUE_SETS(GPU_DRAWN_CHECK)
#undef GPU_DRAWN_CHECK
#undef GPU_DRAWN_CASE

}  // namespace

// Copies the bytes because reading a uint32_t through a float pointer is undefined behaviour;
// 0x3F800000 becomes 1.0f.
float BitsToFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

uint32_t FloatToBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// The eight texture types map to slots 2 to 9, so TS_TEXTURE0 + 3 gives 5. Check for -1 before
// using the result as an index.
int TransformSlot(uint32_t type) {
  if (type == TS_VIEW) return kTransformSlotView;
  if (type == TS_PROJECTION) return kTransformSlotProjection;
  if (type >= TS_TEXTURE0 && type < TS_TEXTURE0 + 8) return kTransformSlotTexture0 + static_cast<int>(type - TS_TEXTURE0);
  if (type == TS_WORLD) return kTransformSlotWorld;
  return -1;
}

// Inverse of TransformSlot for slots 0 to 10. Whatever is not view, projection or world is taken
// for a texture slot, so a -1 from TransformSlot must not be passed in.
uint32_t TransformTypeOfSlot(int slot) {
  if (slot == kTransformSlotView) return TS_VIEW;
  if (slot == kTransformSlotProjection) return TS_PROJECTION;
  if (slot == kTransformSlotWorld) return TS_WORLD;
  return TS_TEXTURE0 + static_cast<uint32_t>(slot - kTransformSlotTexture0);
}

// An empty result means the description is accepted. The size is tested before the samples, and
// only the first problem is returned.
std::string FrameProblem(const FrameDesc& frame) {
  if (frame.width < 1 || frame.height < 1 || frame.width > kMaxFrameSide || frame.height > kMaxFrameSide) {
    return "a frame is 1 to " + std::to_string(kMaxFrameSide) + " pixels a side, not " +
           std::to_string(frame.width) + "x" + std::to_string(frame.height);
  }
  if (frame.samples != 1 && frame.samples != 2 && frame.samples != 4 && frame.samples != 8) {
    return "a pixel has 1, 2, 4 or 8 samples, not " + std::to_string(frame.samples);
  }
  return {};
}

// The comparisons are exact: a matrix that is off by rounding counts as not affine, and so does
// one with a NaN in this column.
bool AffineProjection(const m3d::Mat4& p) {
  return p.m[0][3] == 0.0f && p.m[1][3] == 0.0f && p.m[2][3] == 0.0f && p.m[3][3] == 1.0f;
}

uint32_t DefaultRenderState(uint32_t state) {
  switch (state) {
// Each row becomes a case label, so two rows with the same number do not compile.
#define GPU_RENDER_STATE_DEFAULT(name, number, initial, values) \
  case RS_##name:                                               \
    return initial;
    GPU_RENDER_STATES(GPU_RENDER_STATE_DEFAULT)
#undef GPU_RENDER_STATE_DEFAULT
    default: return 0;
  }
}

// The parameter must keep the name `stage`, because the TEXCOORDINDEX row uses it as its later
// default: stage 3 starts with coordinate set 3.
uint32_t DefaultStageState(uint32_t stage, uint32_t type) {
  switch (type) {
#define GPU_STAGE_STATE_DEFAULT(name, number, initial, laterInitial, values, laterValues) \
  case TSS_##name:                                                                        \
    return stage == 0 ? uint32_t{initial} : uint32_t{laterInitial};
    GPU_STAGE_STATES(GPU_STAGE_STATE_DEFAULT)
#undef GPU_STAGE_STATE_DEFAULT
    default: return 0;
  }
}

DeviceState DeviceState::Initial() {
  DeviceState s;
  // Runs over every number below RS_COUNT, gaps included; those get 0.
  for (uint32_t i = 0; i < RS_COUNT; ++i) s.renderStates[i] = DefaultRenderState(i);
  for (uint32_t st = 0; st < kMaxStages; ++st) {
    for (uint32_t t = 0; t < TSS_COUNT; ++t) s.stageStates[st][t] = DefaultStageState(st, t);
  }
  for (auto& m : s.transforms) m = m3d::Identity();
  for (auto& l : s.lights) {
    // A light slot that was never set: a white directional light pointing down +z.
    l = Light{};
    l.Type = LIGHT_DIRECTIONAL;
    l.Diffuse = ColorValue{1, 1, 1, 0};
    l.Direction = m3d::Vec3{0, 0, 1};
  }
  return s;
}

// Returns 0 for a state that no group covers, such as FOGDENSITY or the stencil states. A state
// that begins to affect drawing needs a case here, or a change to it marks nothing for the
// backends.
uint32_t RenderStateGroups(uint32_t state) {
  switch (state) {
    case RS_ZENABLE:
    case RS_ZWRITEENABLE:
    case RS_ZFUNC:
    case RS_CLIPPING: return kDirtyDepth;
    case RS_FILLMODE:
    case RS_CULLMODE: return kDirtyRaster;
    case RS_SRCBLEND:
    case RS_DESTBLEND:
    case RS_ALPHABLENDENABLE:
    case RS_BLENDOP:
    case RS_COLORWRITEENABLE: return kDirtyBlend;
    case RS_SHADEMODE:
    case RS_ALPHATESTENABLE:
    case RS_ALPHAFUNC:
    case RS_FOGENABLE:
    case RS_FOGTABLEMODE:
    case RS_FOGVERTEXMODE:
    case RS_RANGEFOGENABLE:
    case RS_LIGHTING:
    case RS_COLORVERTEX:
    case RS_NORMALIZENORMALS:
    case RS_DIFFUSEMATERIALSOURCE:
    case RS_AMBIENTMATERIALSOURCE:
    case RS_EMISSIVEMATERIALSOURCE: return kDirtyShaderKey;
    // Kept apart from the shader key: the test's enable and function select the program variant,
    // while a new reference value does not.
    case RS_ALPHAREF: return kDirtyAlphaRef;
    case RS_FOGCOLOR:
    case RS_FOGSTART:
    case RS_FOGEND: return kDirtyFog;
    case RS_AMBIENT: return kDirtyAmbient;
    case RS_MULTISAMPLEANTIALIAS:
    case RS_MULTISAMPLEMASK: return kDirtySamples;
    case RS_TEXTUREFACTOR: return kDirtyTFactor;
    default: return 0;
  }
}

uint32_t StageStateGroups(uint32_t stage, uint32_t type) {
  // Only stage 0 is drawn, so a change to a later stage leaves nothing to redo.
  if (stage != 0) return 0;
  switch (type) {
    case TSS_COLOROP:
    case TSS_COLORARG1:
    case TSS_COLORARG2:
    case TSS_ALPHAOP:
    case TSS_ALPHAARG1:
    case TSS_ALPHAARG2:
    case TSS_TEXCOORDINDEX:
    case TSS_TEXTURETRANSFORMFLAGS: return kDirtyShaderKey;
    case TSS_ADDRESSU:
    case TSS_ADDRESSV:
    case TSS_MAGFILTER:
    case TSS_MINFILTER:
    case TSS_MIPFILTER: return kDirtySampler;
    default: return 0;
  }
}

// Pastes the row's value set into the name of its check: SRCBLEND at 11 calls DrawnBlendFactor,
// which finds SRCALPHASAT marked kStored and returns false.
bool RenderStateReproduced(uint32_t state, uint32_t value) {
  switch (state) {
#define GPU_RENDER_STATE_CHECK(name, number, initial, values) \
  case RS_##name:                                             \
    return Drawn##values(value, initial);
    GPU_RENDER_STATES(GPU_RENDER_STATE_CHECK)
#undef GPU_RENDER_STATE_CHECK
    default: return value == DefaultRenderState(state);
  }
}

// The same value can differ by stage: COLOROP at 4 (MODULATE) is drawn on stage 0, but on stage 1
// it is compared with DISABLE and fails.
bool StageStateReproduced(uint32_t stage, uint32_t type, uint32_t value) {
  switch (type) {
#define GPU_STAGE_STATE_CHECK(name, number, initial, laterInitial, values, laterValues) \
  case TSS_##name:                                                                      \
    return stage == 0 ? Drawn##values(value, initial) : Drawn##laterValues(value, laterInitial);
    GPU_STAGE_STATES(GPU_STAGE_STATE_CHECK)
#undef GPU_STAGE_STATE_CHECK
    // Only stage 0 is drawn: a later stage's unnamed states cannot change the picture.
    default: return stage != 0 || value == DefaultStageState(stage, type);
  }
}

std::string RenderStateName(uint32_t state) { return NameOf(kRenderStateNames, state); }
std::string StageStateName(uint32_t type) { return NameOf(kStageStateNames, type); }

// Walks the parts in their order in memory, with `offset` at the next free byte. Position, normal
// and one coordinate set give normalOffset 12, texOffset 24 and stride 32. An absent part keeps
// offset 0, so test its flag first.
FvfLayout DecodeFvf(uint32_t fvf) {
  FvfLayout l;
  constexpr uint32_t kPositionMask = 0x00E;
  constexpr uint32_t kTexCountShift = 8;
  constexpr uint32_t kKnownBits = kPositionMask | FVF_NORMAL | FVF_DIFFUSE | FVF_SPECULAR | 0xF00;
  if ((fvf & ~kKnownBits) != 0) return l;  // reserved bits, point size, blend weights, coordinate sizes
  uint32_t offset = 0;
  switch (fvf & kPositionMask) {
    // A format without a position is still valid; callers that need one must check hasPosition.
    case 0: break;
    case FVF_XYZ:
      l.hasPosition = true;
      offset = 12;
      break;
    case FVF_XYZRHW:
      l.hasPosition = true;
      l.pretransformed = true;
      offset = 16;
      break;
    default: return l;  // blend-weight positions
  }
  if (fvf & FVF_NORMAL) {
    l.hasNormal = true;
    l.normalOffset = offset;
    offset += 12;
  }
  if (fvf & FVF_DIFFUSE) {
    l.hasDiffuse = true;
    l.diffuseOffset = offset;
    offset += 4;
  }
  if (fvf & FVF_SPECULAR) {
    l.hasSpecular = true;
    l.specularOffset = offset;
    offset += 4;
  }
  l.texCount = (fvf >> kTexCountShift) & 0xF;
  // The four-bit field can hold up to 15. A fresh layout is returned so that the parts already
  // filled in do not leak out.
  if (l.texCount > 8) return FvfLayout{};
  l.texOffset = offset;
  // Each set is two 4-byte floats.
  offset += 8 * l.texCount;
  l.stride = offset;
  l.valid = true;
  return l;
}

// 0 stands for a rejected format, but format 0 itself is valid and also has stride 0.
uint32_t FvfStride(uint32_t fvf) {
  FvfLayout l = DecodeFvf(fvf);
  return l.valid ? l.stride : 0;
}

uint64_t VertexCountFor(PrimitiveType type, uint32_t primitiveCount) {
  // Widened before the arithmetic, so that 3 * n is computed in 64 bits.
  const uint64_t n = primitiveCount;
  switch (type) {
    case PT_POINTLIST: return n;
    case PT_LINELIST: return 2 * n;
    // Strips and fans share vertices, so a count of 0 still gives 1 here and 2 for triangles.
    case PT_LINESTRIP: return n + 1;
    case PT_TRIANGLELIST: return 3 * n;
    case PT_TRIANGLESTRIP:
    case PT_TRIANGLEFAN: return n + 2;
  }
  return 0;
}

}  // namespace gpu
