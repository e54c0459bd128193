#include "platform/gpu/device_state.h"

#include <cstring>

namespace gpu {
namespace {

// Render states that have no named constant in device.h but appear in reports and defaults.
enum : uint32_t {
  kRsLinePattern = 10,
  kRsZVisible = 30,
  kRsZBias = 47,
  kRsStencilFail = 53,
  kRsStencilZFail = 54,
  kRsStencilPass = 55,
  kRsStencilFunc = 56,
  kRsStencilRef = 57,
  kRsStencilMask = 58,
  kRsStencilWriteMask = 59,
  kRsWrap0 = 128,
  kRsWrap7 = 135,
  kRsSoftwareVertexProcessing = 153,
  kRsPointSize = 154,
  kRsPointSizeMin = 155,
  kRsPointSpriteEnable = 156,
  kRsPointScaleEnable = 157,
  kRsPointScaleA = 158,
  kRsPointScaleB = 159,
  kRsPointScaleC = 160,
  kRsPatchEdgeStyle = 163,
  kRsPatchSegments = 164,
  kRsDebugMonitorToken = 165,
  kRsPointSizeMax = 166,
  kRsTweenFactor = 170,
};

// Stage states without a named constant in device.h.
enum : uint32_t {
  kTssBumpEnvMat00 = 7,
  kTssBumpEnvMat11 = 10,
  kTssBorderColor = 15,
  kTssMipMapLodBias = 19,
  kTssMaxMipLevel = 20,
  kTssMaxAnisotropy = 21,
  kTssBumpEnvLScale = 22,
  kTssBumpEnvLOffset = 23,
  kTssAddressW = 25,
  kTssColorArg0 = 26,
  kTssAlphaArg0 = 27,
  kTssResultArg = 28,
};

constexpr uint32_t kBlendOpAdd = 1, kBlendOpMax = 5;
constexpr uint32_t kTrue = 1, kFalse = 0;

struct Named {
  uint32_t value;
  const char* name;
};

constexpr Named kRenderStateNames[] = {
    {RS_ZENABLE, "ZENABLE"},
    {RS_FILLMODE, "FILLMODE"},
    {RS_SHADEMODE, "SHADEMODE"},
    {kRsLinePattern, "LINEPATTERN"},
    {RS_ZWRITEENABLE, "ZWRITEENABLE"},
    {RS_ALPHATESTENABLE, "ALPHATESTENABLE"},
    {RS_LASTPIXEL, "LASTPIXEL"},
    {RS_SRCBLEND, "SRCBLEND"},
    {RS_DESTBLEND, "DESTBLEND"},
    {RS_CULLMODE, "CULLMODE"},
    {RS_ZFUNC, "ZFUNC"},
    {RS_ALPHAREF, "ALPHAREF"},
    {RS_ALPHAFUNC, "ALPHAFUNC"},
    {RS_DITHERENABLE, "DITHERENABLE"},
    {RS_ALPHABLENDENABLE, "ALPHABLENDENABLE"},
    {RS_FOGENABLE, "FOGENABLE"},
    {RS_SPECULARENABLE, "SPECULARENABLE"},
    {kRsZVisible, "ZVISIBLE"},
    {RS_FOGCOLOR, "FOGCOLOR"},
    {RS_FOGTABLEMODE, "FOGTABLEMODE"},
    {RS_FOGSTART, "FOGSTART"},
    {RS_FOGEND, "FOGEND"},
    {RS_FOGDENSITY, "FOGDENSITY"},
    {RS_EDGEANTIALIAS, "EDGEANTIALIAS"},
    {kRsZBias, "ZBIAS"},
    {RS_RANGEFOGENABLE, "RANGEFOGENABLE"},
    {RS_STENCILENABLE, "STENCILENABLE"},
    {kRsStencilFail, "STENCILFAIL"},
    {kRsStencilZFail, "STENCILZFAIL"},
    {kRsStencilPass, "STENCILPASS"},
    {kRsStencilFunc, "STENCILFUNC"},
    {kRsStencilRef, "STENCILREF"},
    {kRsStencilMask, "STENCILMASK"},
    {kRsStencilWriteMask, "STENCILWRITEMASK"},
    {RS_TEXTUREFACTOR, "TEXTUREFACTOR"},
    {RS_CLIPPING, "CLIPPING"},
    {RS_LIGHTING, "LIGHTING"},
    {RS_AMBIENT, "AMBIENT"},
    {RS_FOGVERTEXMODE, "FOGVERTEXMODE"},
    {RS_COLORVERTEX, "COLORVERTEX"},
    {RS_LOCALVIEWER, "LOCALVIEWER"},
    {RS_NORMALIZENORMALS, "NORMALIZENORMALS"},
    {RS_DIFFUSEMATERIALSOURCE, "DIFFUSEMATERIALSOURCE"},
    {RS_SPECULARMATERIALSOURCE, "SPECULARMATERIALSOURCE"},
    {RS_AMBIENTMATERIALSOURCE, "AMBIENTMATERIALSOURCE"},
    {RS_EMISSIVEMATERIALSOURCE, "EMISSIVEMATERIALSOURCE"},
    {RS_VERTEXBLEND, "VERTEXBLEND"},
    {RS_CLIPPLANEENABLE, "CLIPPLANEENABLE"},
    {kRsSoftwareVertexProcessing, "SOFTWAREVERTEXPROCESSING"},
    {kRsPointSize, "POINTSIZE"},
    {kRsPointSizeMin, "POINTSIZE_MIN"},
    {kRsPointSpriteEnable, "POINTSPRITEENABLE"},
    {kRsPointScaleEnable, "POINTSCALEENABLE"},
    {kRsPointScaleA, "POINTSCALE_A"},
    {kRsPointScaleB, "POINTSCALE_B"},
    {kRsPointScaleC, "POINTSCALE_C"},
    {RS_MULTISAMPLEANTIALIAS, "MULTISAMPLEANTIALIAS"},
    {RS_MULTISAMPLEMASK, "MULTISAMPLEMASK"},
    {kRsPatchEdgeStyle, "PATCHEDGESTYLE"},
    {kRsPatchSegments, "PATCHSEGMENTS"},
    {kRsDebugMonitorToken, "DEBUGMONITORTOKEN"},
    {kRsPointSizeMax, "POINTSIZE_MAX"},
    {RS_INDEXEDVERTEXBLENDENABLE, "INDEXEDVERTEXBLENDENABLE"},
    {RS_COLORWRITEENABLE, "COLORWRITEENABLE"},
    {kRsTweenFactor, "TWEENFACTOR"},
    {RS_BLENDOP, "BLENDOP"},
};

constexpr Named kStageStateNames[] = {
    {TSS_COLOROP, "COLOROP"},
    {TSS_COLORARG1, "COLORARG1"},
    {TSS_COLORARG2, "COLORARG2"},
    {TSS_ALPHAOP, "ALPHAOP"},
    {TSS_ALPHAARG1, "ALPHAARG1"},
    {TSS_ALPHAARG2, "ALPHAARG2"},
    {kTssBumpEnvMat00, "BUMPENVMAT00"},
    {8, "BUMPENVMAT01"},
    {9, "BUMPENVMAT10"},
    {kTssBumpEnvMat11, "BUMPENVMAT11"},
    {TSS_TEXCOORDINDEX, "TEXCOORDINDEX"},
    {TSS_ADDRESSU, "ADDRESSU"},
    {TSS_ADDRESSV, "ADDRESSV"},
    {kTssBorderColor, "BORDERCOLOR"},
    {TSS_MAGFILTER, "MAGFILTER"},
    {TSS_MINFILTER, "MINFILTER"},
    {TSS_MIPFILTER, "MIPFILTER"},
    {kTssMipMapLodBias, "MIPMAPLODBIAS"},
    {kTssMaxMipLevel, "MAXMIPLEVEL"},
    {kTssMaxAnisotropy, "MAXANISOTROPY"},
    {kTssBumpEnvLScale, "BUMPENVLSCALE"},
    {kTssBumpEnvLOffset, "BUMPENVLOFFSET"},
    {TSS_TEXTURETRANSFORMFLAGS, "TEXTURETRANSFORMFLAGS"},
    {kTssAddressW, "ADDRESSW"},
    {kTssColorArg0, "COLORARG0"},
    {kTssAlphaArg0, "ALPHAARG0"},
    {kTssResultArg, "RESULTARG"},
};

template <size_t N>
std::string NameOf(const Named (&table)[N], uint32_t value) {
  for (const Named& n : table) {
    if (n.value == value) return n.name;
  }
  return "#" + std::to_string(value);
}

bool IsBool(uint32_t v) { return v == kTrue || v == kFalse; }

}  // namespace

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

int TransformSlot(uint32_t type) {
  if (type == TS_VIEW) return kTransformSlotView;
  if (type == TS_PROJECTION) return kTransformSlotProjection;
  if (type >= TS_TEXTURE0 && type < TS_TEXTURE0 + 8) return kTransformSlotTexture0 + static_cast<int>(type - TS_TEXTURE0);
  if (type == TS_WORLD) return kTransformSlotWorld;
  return -1;
}

uint32_t TransformTypeOfSlot(int slot) {
  if (slot == kTransformSlotView) return TS_VIEW;
  if (slot == kTransformSlotProjection) return TS_PROJECTION;
  if (slot == kTransformSlotWorld) return TS_WORLD;
  return TS_TEXTURE0 + static_cast<uint32_t>(slot - kTransformSlotTexture0);
}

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

bool AffineProjection(const m3d::Mat4& p) {
  return p.m[0][3] == 0.0f && p.m[1][3] == 0.0f && p.m[2][3] == 0.0f && p.m[3][3] == 1.0f;
}

uint32_t DefaultRenderState(uint32_t state) {
  switch (state) {
    case RS_ZENABLE: return ZB_TRUE;  // the show's device is created with an automatic depth buffer
    case RS_FILLMODE: return FILL_SOLID;
    case RS_SHADEMODE: return SHADE_GOURAUD;
    case RS_ZWRITEENABLE: return kTrue;
    case RS_LASTPIXEL: return kTrue;
    case RS_SRCBLEND: return BLEND_ONE;
    case RS_DESTBLEND: return BLEND_ZERO;
    case RS_CULLMODE: return CULL_CCW;
    case RS_ZFUNC: return CMP_LESSEQUAL;
    case RS_ALPHAFUNC: return CMP_ALWAYS;
    case RS_FOGSTART: return FloatToBits(0.0f);
    case RS_FOGEND: return FloatToBits(1.0f);
    case RS_FOGDENSITY: return FloatToBits(1.0f);
    case kRsStencilFail: return 1;   // keep
    case kRsStencilZFail: return 1;  // keep
    case kRsStencilPass: return 1;   // keep
    case kRsStencilFunc: return CMP_ALWAYS;
    case kRsStencilMask: return 0xFFFFFFFFu;
    case kRsStencilWriteMask: return 0xFFFFFFFFu;
    case RS_TEXTUREFACTOR: return 0xFFFFFFFFu;
    case RS_CLIPPING: return kTrue;
    case RS_LIGHTING: return kTrue;
    case RS_COLORVERTEX: return kTrue;
    case RS_LOCALVIEWER: return kTrue;
    case RS_DIFFUSEMATERIALSOURCE: return MCS_COLOR1;
    case RS_SPECULARMATERIALSOURCE: return MCS_COLOR2;
    case RS_AMBIENTMATERIALSOURCE: return MCS_MATERIAL;
    case RS_EMISSIVEMATERIALSOURCE: return MCS_MATERIAL;
    case kRsPointSize: return FloatToBits(1.0f);
    case kRsPointSizeMin: return FloatToBits(1.0f);
    case kRsPointScaleA: return FloatToBits(1.0f);
    case RS_MULTISAMPLEANTIALIAS: return kTrue;
    case RS_MULTISAMPLEMASK: return 0xFFFFFFFFu;
    case kRsPatchSegments: return FloatToBits(1.0f);
    case kRsPointSizeMax: return FloatToBits(64.0f);
    case RS_COLORWRITEENABLE: return 0xFu;
    case RS_BLENDOP: return kBlendOpAdd;
    default: return 0;
  }
}

uint32_t DefaultStageState(uint32_t stage, uint32_t type) {
  switch (type) {
    case TSS_COLOROP: return stage == 0 ? TOP_MODULATE : TOP_DISABLE;
    case TSS_ALPHAOP: return stage == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
    case TSS_COLORARG1:
    case TSS_ALPHAARG1: return TA_TEXTURE;
    case TSS_COLORARG2:
    case TSS_ALPHAARG2: return TA_CURRENT;
    case TSS_TEXCOORDINDEX: return stage;
    case TSS_ADDRESSU:
    case TSS_ADDRESSV:
    case kTssAddressW: return TADDRESS_WRAP;
    case TSS_MAGFILTER:
    case TSS_MINFILTER: return TEXF_POINT;
    case TSS_MIPFILTER: return TEXF_NONE;
    case kTssMaxAnisotropy: return 1;
    case TSS_TEXTURETRANSFORMFLAGS: return TTFF_DISABLE;
    case kTssColorArg0:
    case kTssAlphaArg0:
    case kTssResultArg: return TA_CURRENT;
    default: return 0;
  }
}

DeviceState DeviceState::Initial() {
  DeviceState s;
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

bool RenderStateReproduced(uint32_t state, uint32_t value) {
  switch (state) {
    case RS_ZENABLE: return value == ZB_FALSE || value == ZB_TRUE;
    case RS_FILLMODE: return value >= FILL_POINT && value <= FILL_SOLID;
    case RS_SHADEMODE: return value >= SHADE_FLAT && value <= SHADE_PHONG;
    case RS_CULLMODE: return value >= CULL_NONE && value <= CULL_CCW;
    case RS_SRCBLEND:
    case RS_DESTBLEND: return value >= BLEND_ZERO && value <= BLEND_INVDESTCOLOR;
    case RS_BLENDOP: return value >= kBlendOpAdd && value <= kBlendOpMax;
    case RS_ZFUNC:
    case RS_ALPHAFUNC: return value >= CMP_NEVER && value <= CMP_ALWAYS;
    case RS_FOGTABLEMODE:
    case RS_FOGVERTEXMODE: return value == FOG_NONE || value == FOG_LINEAR;
    case RS_DIFFUSEMATERIALSOURCE:
    case RS_AMBIENTMATERIALSOURCE:
    case RS_EMISSIVEMATERIALSOURCE: return value <= MCS_COLOR2;
    case RS_ZWRITEENABLE:
    case RS_MULTISAMPLEANTIALIAS:
    case RS_ALPHATESTENABLE:
    case RS_ALPHABLENDENABLE:
    case RS_FOGENABLE:
    case RS_RANGEFOGENABLE:
    case RS_CLIPPING:
    case RS_LIGHTING:
    case RS_COLORVERTEX:
    case RS_NORMALIZENORMALS: return IsBool(value);
    case RS_ALPHAREF:
    case RS_FOGCOLOR:
    case RS_FOGSTART:
    case RS_FOGEND:
    case RS_AMBIENT:
    case RS_TEXTUREFACTOR:
    case RS_MULTISAMPLEMASK:
    case RS_COLORWRITEENABLE: return true;
    // States without a visible effect in what the device draws: any value is faithful.
    case RS_FOGDENSITY:             // only for the exponential fog modes, which are reported
    case RS_LOCALVIEWER:            // only for specular lighting
    case RS_SPECULARMATERIALSOURCE: // likewise
    case RS_DITHERENABLE:           // the frame is 8 bits per channel either way
    case kRsSoftwareVertexProcessing:
    case kRsDebugMonitorToken:
    case kRsStencilFail:
    case kRsStencilZFail:
    case kRsStencilPass:
    case kRsStencilFunc:
    case kRsStencilRef:
    case kRsStencilMask:
    case kRsStencilWriteMask: return true;  // no stencil buffer; STENCILENABLE itself is reported
    default: return value == DefaultRenderState(state);
  }
}

bool StageStateReproduced(uint32_t stage, uint32_t type, uint32_t value) {
  if (stage != 0) {
    // Only stage 0 is drawn. Further stages are faithful while they stay disabled.
    if (type == TSS_COLOROP || type == TSS_ALPHAOP) return value == TOP_DISABLE;
    return true;
  }
  switch (type) {
    case TSS_COLOROP:
    case TSS_ALPHAOP: return value >= TOP_DISABLE && value <= TOP_MODULATE;
    case TSS_COLORARG1:
    case TSS_COLORARG2:
    case TSS_ALPHAARG1:
    case TSS_ALPHAARG2: return value <= TA_TFACTOR;  // no argument modifiers
    case TSS_TEXCOORDINDEX: return value == 0;
    case TSS_ADDRESSU:
    case TSS_ADDRESSV: return value >= TADDRESS_WRAP && value <= TADDRESS_CLAMP;
    case TSS_MAGFILTER:
    case TSS_MINFILTER:
    case TSS_MIPFILTER: return value <= TEXF_LINEAR;
    case TSS_TEXTURETRANSFORMFLAGS: return value == TTFF_DISABLE || value == TTFF_COUNT2;
    case kTssAddressW: return true;  // 2D textures only
    default: return value == DefaultStageState(stage, type);
  }
}

std::string RenderStateName(uint32_t state) { return NameOf(kRenderStateNames, state); }
std::string StageStateName(uint32_t type) { return NameOf(kStageStateNames, type); }

FvfLayout DecodeFvf(uint32_t fvf) {
  FvfLayout l;
  constexpr uint32_t kPositionMask = 0x00E;
  constexpr uint32_t kTexCountShift = 8;
  constexpr uint32_t kKnownBits = kPositionMask | FVF_NORMAL | FVF_DIFFUSE | FVF_SPECULAR | 0xF00;
  if ((fvf & ~kKnownBits) != 0) return l;  // reserved bits, point size, blend weights, coordinate sizes
  uint32_t offset = 0;
  switch (fvf & kPositionMask) {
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
  if (l.texCount > 8) return FvfLayout{};
  l.texOffset = offset;
  offset += 8 * l.texCount;
  l.stride = offset;
  l.valid = true;
  return l;
}

uint32_t FvfStride(uint32_t fvf) {
  FvfLayout l = DecodeFvf(fvf);
  return l.valid ? l.stride : 0;
}

uint64_t VertexCountFor(PrimitiveType type, uint32_t primitiveCount) {
  const uint64_t n = primitiveCount;
  switch (type) {
    case PT_POINTLIST: return n;
    case PT_LINELIST: return 2 * n;
    case PT_LINESTRIP: return n + 1;
    case PT_TRIANGLELIST: return 3 * n;
    case PT_TRIANGLESTRIP:
    case PT_TRIANGLEFAN: return n + 2;
  }
  return 0;
}

}  // namespace gpu
