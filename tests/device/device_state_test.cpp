// State handling shared by both backends, checked on the null device: initial values, getters,
// validation, reports of states that are only stored, recorded draws and state blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/gpu/device.h"

namespace {

using namespace gpu;

uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

uint32_t Rs(Device& d, uint32_t s) {
  uint32_t v = 0xDEADBEEF;
  EXPECT_EQ(d.GetRenderState(s, &v), S_OK);
  return v;
}

uint32_t Tss(Device& d, uint32_t stage, uint32_t t) {
  uint32_t v = 0xDEADBEEF;
  EXPECT_EQ(d.GetTextureStageState(stage, t, &v), S_OK);
  return v;
}

m3d::Mat4 Sample(float base) {
  m3d::Mat4 m;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) m.m[r][c] = base + static_cast<float>(r * 4 + c) * 0.25f;
  }
  return m;
}

// The defaults are written as the platform's documentation gives them, in numbers, not with this
// code's own names: a wrong value behind a name must fail here.
TEST(DeviceInitialState, RenderStatesHoldTheOriginalDefaults) {
  auto dev = CreateNullDevice();
  struct Row {
    uint32_t state, value;
  } rows[] = {
      {7, 1},             // ZENABLE: TRUE (the show's device has an automatic depth buffer)
      {14, 1},            // ZWRITEENABLE: TRUE
      {23, 4},            // ZFUNC: LESSEQUAL
      {22, 3},            // CULLMODE: CCW
      {8, 3},             // FILLMODE: SOLID
      {9, 2},             // SHADEMODE: GOURAUD
      {27, 0},            // ALPHABLENDENABLE: FALSE
      {19, 2},            // SRCBLEND: ONE
      {20, 1},            // DESTBLEND: ZERO
      {15, 0},            // ALPHATESTENABLE: FALSE
      {25, 8},            // ALPHAFUNC: ALWAYS
      {24, 0},            // ALPHAREF: 0
      {137, 1},           // LIGHTING: TRUE
      {139, 0},           // AMBIENT: 0
      {141, 1},           // COLORVERTEX: TRUE
      {145, 1},           // DIFFUSEMATERIALSOURCE: COLOR1
      {147, 0},           // AMBIENTMATERIALSOURCE: MATERIAL
      {146, 2},           // SPECULARMATERIALSOURCE: COLOR2
      {148, 0},           // EMISSIVEMATERIALSOURCE: MATERIAL
      {136, 1},           // CLIPPING: TRUE
      {28, 0},            // FOGENABLE: FALSE
      {35, 0},            // FOGTABLEMODE: NONE
      {140, 0},           // FOGVERTEXMODE: NONE
      {36, 0x00000000u},  // FOGSTART: 0.0f
      {37, 0x3F800000u},  // FOGEND: 1.0f
      {52, 0},            // STENCILENABLE: FALSE
      {168, 0xF},         // COLORWRITEENABLE: red, green, blue and alpha
      {171, 1},           // BLENDOP: ADD
      {16, 1},            // LASTPIXEL: TRUE
      {26, 0},            // DITHERENABLE: FALSE
      {38, 0x3F800000u},  // FOGDENSITY: 1.0f
      {53, 1},            // STENCILFAIL: KEEP
      {56, 8},            // STENCILFUNC: ALWAYS
      {58, 0xFFFFFFFFu},  // STENCILMASK
      {60, 0xFFFFFFFFu},  // TEXTUREFACTOR: opaque white
      {142, 1},           // LOCALVIEWER: TRUE
      {154, 0x3F800000u}, // POINTSIZE: 1.0f
      {161, 1},           // MULTISAMPLEANTIALIAS: TRUE
      {162, 0xFFFFFFFFu}, // MULTISAMPLEMASK: every sample
      {164, 0x3F800000u}, // PATCHSEGMENTS: 1.0f
      {166, 0x42800000u}, // POINTSIZE_MAX: 64.0f
      {200, 0},           // a number without a name
  };
  for (const Row& r : rows) EXPECT_EQ(Rs(*dev, r.state), r.value) << "render state " << r.state;
}

TEST(DeviceInitialState, StageZeroModulatesAndLaterStagesAreOff) {
  auto dev = CreateNullDevice();
  struct Row {
    uint32_t stage, type, value;
  } rows[] = {
      {0, 1, 4},   // COLOROP: MODULATE
      {0, 2, 2},   // COLORARG1: TEXTURE
      {0, 3, 1},   // COLORARG2: CURRENT
      {0, 4, 2},   // ALPHAOP: SELECTARG1
      {0, 5, 2},   // ALPHAARG1: TEXTURE
      {0, 6, 1},   // ALPHAARG2: CURRENT
      {0, 17, 1},  // MINFILTER: POINT
      {0, 16, 1},  // MAGFILTER: POINT
      {0, 18, 0},  // MIPFILTER: NONE
      {0, 13, 1},  // ADDRESSU: WRAP
      {0, 14, 1},  // ADDRESSV: WRAP
      {0, 11, 0},  // TEXCOORDINDEX: the stage's own number
      {0, 24, 0},  // TEXTURETRANSFORMFLAGS: DISABLE
      {0, 21, 1},  // MAXANISOTROPY
      {0, 25, 1},  // ADDRESSW: WRAP
      {0, 26, 1},  // COLORARG0: CURRENT
      {0, 28, 1},  // RESULTARG: CURRENT
      {1, 1, 1},   // stage 1 COLOROP: DISABLE
      {1, 4, 1},   // stage 1 ALPHAOP: DISABLE
      {1, 11, 1},  // stage 1 TEXCOORDINDEX
      {7, 1, 1},   // stage 7 COLOROP: DISABLE
      {7, 11, 7},  // stage 7 TEXCOORDINDEX
      {3, 2, 2},   // stage 3 COLORARG1: TEXTURE
  };
  for (const Row& r : rows) EXPECT_EQ(Tss(*dev, r.stage, r.type), r.value) << "stage " << r.stage << " type " << r.type;
}

TEST(DeviceInitialState, TransformsViewportMaterialLightsTexture) {
  auto dev = CreateNullDevice();
  for (uint32_t t : {256u, 2u, 3u, 16u}) {  // WORLD, VIEW, PROJECTION, TEXTURE0
    m3d::Mat4 m = Sample(3);
    ASSERT_EQ(dev->GetTransform(t, &m), S_OK);
    EXPECT_TRUE(m == m3d::Identity()) << "transform " << t;
  }
  Viewport vp{1, 2, 3, 4, 0.5f, 0.5f};
  ASSERT_EQ(dev->GetViewport(&vp), S_OK);
  EXPECT_EQ(vp, (Viewport{0, 0, 800, 600, 0.0f, 1.0f}));
  Material mat;
  mat.Power = 7;
  ASSERT_EQ(dev->GetMaterial(&mat), S_OK);
  EXPECT_EQ(mat, Material{});
  for (uint32_t i = 0; i < kMaxLights; ++i) {
    bool on = true;
    ASSERT_EQ(dev->GetLightEnable(i, &on), S_OK);
    EXPECT_FALSE(on);
  }
  EXPECT_EQ(dev->GetTexture(0), nullptr);
}

TEST(DeviceGetters, ReturnExactlyWhatWasSet) {
  auto dev = CreateNullDevice();
  // Raw values, including ones the device does not interpret: nothing is masked or converted.
  EXPECT_EQ(dev->SetRenderState(RS_FOGSTART, Bits(0.5f)), S_OK);
  EXPECT_EQ(dev->SetRenderState(RS_ALPHAREF, 0x108), S_OK);
  EXPECT_EQ(dev->SetRenderState(200, 12345), S_OK);
  EXPECT_EQ(dev->SetTextureStageState(3, TSS_MAGFILTER, TEXF_LINEAR), S_OK);
  EXPECT_EQ(Rs(*dev, RS_FOGSTART), Bits(0.5f));
  EXPECT_EQ(Rs(*dev, RS_ALPHAREF), 0x108u);
  EXPECT_EQ(Rs(*dev, 200), 12345u);
  EXPECT_EQ(Tss(*dev, 3, TSS_MAGFILTER), uint32_t{TEXF_LINEAR});

  const uint32_t types[] = {TS_WORLD, TS_VIEW, TS_PROJECTION, TS_TEXTURE0, TS_TEXTURE0 + 3};
  for (uint32_t i = 0; i < std::size(types); ++i) {
    m3d::Mat4 m = Sample(static_cast<float>(i) * 10.0f);
    m.m[2][1] = -0.0f;
    ASSERT_EQ(dev->SetTransform(types[i], m), S_OK);
    m3d::Mat4 back;
    ASSERT_EQ(dev->GetTransform(types[i], &back), S_OK);
    EXPECT_EQ(std::memcmp(&back, &m, sizeof m), 0) << "transform " << types[i];
  }

  Material mat{{0.1f, 0.2f, 0.3f, 0.4f}, {1, 2, 3, 4}, {5, 6, 7, 8}, {-1, -2, -3, -4}, 9.5f};
  ASSERT_EQ(dev->SetMaterial(mat), S_OK);
  Material matBack;
  ASSERT_EQ(dev->GetMaterial(&matBack), S_OK);
  EXPECT_EQ(matBack, mat);

  Light light;
  light.Type = LIGHT_POINT;
  light.Diffuse = {0.5f, 0.5f, 0.2f, 0.0f};
  light.Specular = light.Ambient = light.Diffuse;
  light.Position = {1, 2, 3};
  light.Direction = {4, 5, 6};
  light.Range = 100;
  light.Falloff = 1;
  light.Attenuation0 = 0.5f;
  light.Attenuation1 = 0.01f;
  light.Attenuation2 = 0.25f;
  light.Theta = 0.3f;
  light.Phi = 0.6f;
  ASSERT_EQ(dev->SetLight(1, light), S_OK);
  ASSERT_EQ(dev->LightEnable(1, true), S_OK);
  Light lightBack;
  ASSERT_EQ(dev->GetLight(1, &lightBack), S_OK);
  EXPECT_EQ(std::memcmp(&lightBack, &light, sizeof light), 0);
  bool on = false;
  ASSERT_EQ(dev->GetLightEnable(1, &on), S_OK);
  EXPECT_TRUE(on);

  const Viewport inset{5, 400, 180, 135, 0.0f, 1.0f};
  ASSERT_EQ(dev->SetViewport(inset), S_OK);
  Viewport vpBack;
  ASSERT_EQ(dev->GetViewport(&vpBack), S_OK);
  EXPECT_EQ(vpBack, inset);

  std::unique_ptr<Texture> tex;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, FMT_A4R4G4B4, POOL_MANAGED, &tex), S_OK);
  ASSERT_EQ(dev->SetTexture(0, tex.get()), S_OK);
  EXPECT_EQ(dev->GetTexture(0), tex.get());
}

TEST(DeviceGetters, InvalidCallsFailAndChangeNothing) {
  auto dev = CreateNullDevice();
  EXPECT_EQ(dev->SetRenderState(RS_COUNT, 1), E_FAIL);
  EXPECT_EQ(dev->SetTextureStageState(kMaxStages, TSS_COLOROP, TOP_DISABLE), E_FAIL);
  EXPECT_EQ(dev->SetTextureStageState(0, TSS_COUNT, 0), E_FAIL);
  EXPECT_EQ(dev->SetTransform(5, Sample(1)), E_FAIL);
  EXPECT_EQ(dev->SetLight(kMaxLights, Light{}), E_FAIL);
  EXPECT_EQ(dev->LightEnable(kMaxLights, true), E_FAIL);
  // A viewport must lie inside the 800x600 frame.
  EXPECT_EQ(dev->SetViewport(Viewport{700, 0, 101, 600, 0, 1}), ERR_INVALIDCALL);
  EXPECT_EQ(dev->SetViewport(Viewport{0, 0xFFFFFFFFu, 800, 2, 0, 1}), ERR_INVALIDCALL);
  Viewport vp;
  dev->GetViewport(&vp);
  EXPECT_EQ(vp, (Viewport{0, 0, 800, 600, 0, 1}));
  EXPECT_EQ(dev->SetStreamSource(1, nullptr, 24), E_FAIL);
  EXPECT_EQ(dev->GetRenderState(RS_COUNT, nullptr), E_FAIL);

  // Objects of another device are refused.
  auto other = CreateNullDevice();
  std::unique_ptr<Texture> foreignTexture;
  std::unique_ptr<VertexBuffer> foreignBuffer;
  ASSERT_EQ(other->CreateTexture(2, 2, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &foreignTexture), S_OK);
  ASSERT_EQ(other->CreateVertexBuffer(24, 0, 0x142, POOL_DEFAULT, &foreignBuffer), S_OK);
  EXPECT_EQ(dev->SetTexture(0, foreignTexture.get()), E_FAIL);
  EXPECT_EQ(dev->SetStreamSource(0, foreignBuffer.get(), 24), E_FAIL);
  EXPECT_EQ(dev->GetTexture(0), nullptr);
}

TEST(DeviceReports, StatesNotReproducedAreStoredAndReportedOnce) {
  auto dev = CreateNullDevice();
  // Reproduced states and harmless default values: no report.
  dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
  dev->SetRenderState(RS_FOGTABLEMODE, FOG_LINEAR);
  dev->SetRenderState(RS_RANGEFOGENABLE, 1);
  dev->SetRenderState(RS_SHADEMODE, SHADE_PHONG);
  dev->SetRenderState(RS_EDGEANTIALIAS, 0);
  dev->SetRenderState(RS_STENCILENABLE, 0);
  dev->SetRenderState(RS_VERTEXBLEND, 0);
  dev->SetTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
  EXPECT_TRUE(dev->UnsupportedStatesSeen().empty());

  // Not reproduced: stored, reported the first time only.
  dev->SetRenderState(RS_STENCILENABLE, 1);
  dev->SetRenderState(RS_STENCILENABLE, 1);
  dev->SetRenderState(RS_FOGTABLEMODE, FOG_EXP);
  dev->SetTextureStageState(1, TSS_COLOROP, TOP_MODULATE);
  dev->SetTextureStageState(1, TSS_COLOROP, TOP_MODULATE);
  EXPECT_EQ(Rs(*dev, RS_STENCILENABLE), 1u);
  EXPECT_EQ(Rs(*dev, RS_FOGTABLEMODE), uint32_t{FOG_EXP});
  EXPECT_EQ(Tss(*dev, 1, TSS_COLOROP), uint32_t{TOP_MODULATE});
  const auto seen = dev->UnsupportedStatesSeen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(seen[0].find("STENCILENABLE"), std::string::npos) << seen[0];
  EXPECT_NE(seen[1].find("FOGTABLEMODE"), std::string::npos) << seen[1];
  EXPECT_NE(seen[2].find("COLOROP"), std::string::npos) << seen[2];
}

// Which values are drawn as asked and which are only stored and reported, at the edges of each state's
// values, in numbers as the show's code passes them. A report names the state, or gives the number of
// one without a name.
TEST(DeviceReports, EachStateReportsTheValuesItDoesNotDraw) {
  struct Row {
    int stage;  // -1: a render state
    uint32_t state, value;
    const char* report;  // expected report, or null for none
  } rows[] = {
      {-1, 7, 1, nullptr},                              // ZENABLE: TRUE
      {-1, 7, 2, "render state ZENABLE = 0x2"},         // USEW
      {-1, 8, 2, nullptr},                              // FILLMODE: WIREFRAME
      {-1, 8, 4, "render state FILLMODE = 0x4"},
      {-1, 9, 3, nullptr},                              // SHADEMODE: PHONG (drawn as GOURAUD)
      {-1, 22, 0, "render state CULLMODE = 0x0"},
      {-1, 19, 10, nullptr},                            // SRCBLEND: INVDESTCOLOR
      {-1, 20, 11, "render state DESTBLEND = 0xB"},     // SRCALPHASAT
      {-1, 171, 5, nullptr},                            // BLENDOP: MAX
      {-1, 171, 6, "render state BLENDOP = 0x6"},
      {-1, 23, 8, nullptr},                             // ZFUNC: ALWAYS
      {-1, 25, 9, "render state ALPHAFUNC = 0x9"},
      {-1, 35, 3, nullptr},                             // FOGTABLEMODE: LINEAR
      {-1, 140, 2, "render state FOGVERTEXMODE = 0x2"}, // EXP2
      {-1, 145, 2, nullptr},                            // DIFFUSEMATERIALSOURCE: COLOR2
      {-1, 148, 3, "render state EMISSIVEMATERIALSOURCE = 0x3"},
      {-1, 137, 2, "render state LIGHTING = 0x2"},      // neither TRUE nor FALSE
      {-1, 168, 0x7, nullptr},                          // COLORWRITEENABLE: no alpha
      {-1, 58, 0xFF, nullptr},                          // STENCILMASK: no stencil buffer, no effect
      {-1, 146, 0, nullptr},                            // SPECULARMATERIALSOURCE: no specular light
      {-1, 10, 1, "render state LINEPATTERN = 0x1"},
      {-1, 154, 0x40000000u, "render state POINTSIZE = 0x40000000"},  // 2.0f
      {-1, 200, 0, nullptr},                            // a number without a name at its default
      {-1, 200, 1, "render state #200 = 0x1"},
      {0, 2, 3, nullptr},                               // COLORARG1: TFACTOR
      {0, 2, 0x12, "stage 0 state COLORARG1 = 0x12"},   // TEXTURE with a modifier
      {0, 4, 5, "stage 0 state ALPHAOP = 0x5"},
      {0, 13, 3, nullptr},                              // ADDRESSU: CLAMP
      {0, 14, 4, "stage 0 state ADDRESSV = 0x4"},       // BORDER
      {0, 17, 2, nullptr},                              // MINFILTER: LINEAR
      {0, 18, 3, "stage 0 state MIPFILTER = 0x3"},
      {0, 24, 2, nullptr},                              // TEXTURETRANSFORMFLAGS: COUNT2
      {0, 24, 1, "stage 0 state TEXTURETRANSFORMFLAGS = 0x1"},
      {0, 11, 1, "stage 0 state TEXCOORDINDEX = 0x1"},
      {0, 8, 1, "stage 0 state BUMPENVMAT01 = 0x1"},
      {0, 25, 4, nullptr},                              // ADDRESSW: 2D textures only
      {0, 30, 1, "stage 0 state #30 = 0x1"},
      {1, 1, 4, "stage 1 state COLOROP = 0x4"},         // a later stage enabled
      {1, 4, 1, nullptr},                               // ALPHAOP: DISABLE
      {1, 11, 5, nullptr},                              // a disabled stage's other states: no effect
      {1, 30, 1, nullptr},
  };
  for (const Row& r : rows) {
    auto dev = CreateNullDevice();
    const HRESULT hr = r.stage < 0 ? dev->SetRenderState(r.state, r.value)
                                   : dev->SetTextureStageState(static_cast<uint32_t>(r.stage), r.state, r.value);
    EXPECT_EQ(hr, S_OK);
    const auto seen = dev->UnsupportedStatesSeen();
    if (r.report == nullptr) {
      EXPECT_TRUE(seen.empty()) << "stage " << r.stage << " state " << r.state << " = " << r.value << ": " << seen[0];
    } else {
      ASSERT_EQ(seen.size(), 1u) << r.report;
      EXPECT_EQ(seen[0], r.report);
    }
  }
}

TEST(DeviceFormats, VertexStrideFollowsTheFormatBits) {
  struct Row {
    uint32_t fvf, stride;
  } rows[] = {
      {0x142, 24},  // XYZ | DIFFUSE | TEX1
      {0x44, 20},   // XYZRHW | DIFFUSE
      {0x112, 32},  // XYZ | NORMAL | TEX1
      {0x152, 36},  // XYZ | NORMAL | DIFFUSE | TEX1
      {0x144, 28},  // XYZRHW | DIFFUSE | TEX1
      {0x002, 12},
      {0x022, 0},  // point size: not supported
      {0x006, 0},  // blend weights: not supported
  };
  for (const Row& r : rows) EXPECT_EQ(FvfStride(r.fvf), r.stride) << std::hex << r.fvf;
}

class NullDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dev = CreateNullDevice();
    ASSERT_EQ(dev->CreateVertexBuffer(144, 0, 0x142, POOL_DEFAULT, &vb), S_OK);
  }
  std::unique_ptr<Device> dev;
  std::unique_ptr<VertexBuffer> vb;
};

TEST_F(NullDrawTest, DrawsAreRecordedWithTheStateInForce) {
  std::unique_ptr<Texture> tex;
  ASSERT_EQ(dev->CreateTexture(8, 8, 0, 0, FMT_A8R8G8B8, POOL_MANAGED, &tex), S_OK);
  const Material mat{{1, 0, 0, 1}, {1, 0, 0, 1}, {}, {}, 0};
  dev->SetMaterial(mat);
  dev->SetTransform(TS_WORLD, m3d::Translation(0, 0, 400));
  dev->SetTexture(0, tex.get());
  dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
  dev->SetVertexShader(0x142);
  dev->SetStreamSource(0, vb.get(), 24);
  ASSERT_EQ(dev->DrawPrimitive(PT_TRIANGLELIST, 0, 2), S_OK);
  dev->SetRenderState(RS_ALPHABLENDENABLE, 0);
  ASSERT_EQ(dev->DrawPrimitive(PT_TRIANGLESTRIP, 2, 2), S_OK);

  const auto records = dev->TakeDrawRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].type, PT_TRIANGLELIST);
  EXPECT_EQ(records[0].fvf, 0x142u);
  EXPECT_EQ(records[0].primitiveCount, 2u);
  EXPECT_EQ(records[0].texture, tex.get());
  EXPECT_EQ(records[0].material, mat);
  EXPECT_TRUE(records[0].world == m3d::Translation(0, 0, 400));
  ASSERT_EQ(records[0].renderStates.size(), size_t{RS_COUNT});
  EXPECT_EQ(records[0].renderStates[RS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(records[1].renderStates[RS_ALPHABLENDENABLE], 0u);
  EXPECT_EQ(records[1].type, PT_TRIANGLESTRIP);
  EXPECT_EQ(dev->Stats().drawCalls, 2u);
  EXPECT_EQ(dev->Stats().primitives, 4u);
  EXPECT_TRUE(dev->TakeDrawRecords().empty());
  EXPECT_TRUE(dev->ReadFrame().empty());
}

TEST_F(NullDrawTest, DrawsThatWouldReadOutsideTheBufferAreRefused) {
  dev->SetVertexShader(0x142);
  EXPECT_EQ(dev->DrawPrimitive(PT_TRIANGLELIST, 0, 2), E_FAIL);  // no stream source
  dev->SetStreamSource(0, vb.get(), 24);
  EXPECT_EQ(dev->DrawPrimitive(PT_TRIANGLELIST, 0, 3), E_FAIL);  // 9 vertices in a buffer of 6
  EXPECT_EQ(dev->DrawPrimitive(PT_TRIANGLELIST, 1, 2), E_FAIL);
  EXPECT_EQ(dev->DrawPrimitive(PT_TRIANGLESTRIP, 0xFFFFFFFFu, 1), E_FAIL);
  EXPECT_EQ(dev->DrawPrimitive(PT_TRIANGLELIST, 0, 0xFFFFFFFFu), E_FAIL);
  EXPECT_EQ(dev->DrawPrimitive(static_cast<PrimitiveType>(9), 0, 1), E_FAIL);
  dev->SetStreamSource(0, vb.get(), 20);  // narrower than the format
  EXPECT_EQ(dev->DrawPrimitive(PT_TRIANGLELIST, 0, 1), E_FAIL);
  dev->SetStreamSource(0, vb.get(), 24);
  dev->SetVertexShader(0x022);  // a format the device cannot draw
  EXPECT_EQ(dev->DrawPrimitive(PT_TRIANGLELIST, 0, 1), E_FAIL);
  dev->SetVertexShader(0x142);
  EXPECT_EQ(dev->DrawPrimitive(PT_TRIANGLELIST, 0, 0), S_OK);  // nothing to draw
  EXPECT_EQ(dev->DrawPrimitive(PT_TRIANGLELIST, 0, 2), S_OK);  // exactly the whole buffer
  EXPECT_EQ(dev->TakeDrawRecords().size(), 1u);
}

TEST_F(NullDrawTest, VertexBufferLockStaysInsideTheBuffer) {
  uint8_t* p = nullptr;
  EXPECT_EQ(vb->Unlock(), E_FAIL);
  EXPECT_EQ(vb->Lock(0, 145, &p, 0), E_FAIL);
  EXPECT_EQ(vb->Lock(145, 0, &p, 0), E_FAIL);
  EXPECT_EQ(vb->Lock(0xFFFFFFF0u, 0x20, &p, 0), E_FAIL);
  ASSERT_EQ(vb->Lock(120, 0, &p, LOCK_DISCARD), S_OK);  // size 0: to the end
  std::memset(p, 0xAB, 24);
  EXPECT_EQ(vb->Unlock(), S_OK);
  EXPECT_EQ(vb->Size(), 144u);
  EXPECT_EQ(vb->Fvf(), 0x142u);
}

TEST_F(NullDrawTest, MeshesAreValidatedAndDrawnBySubset) {
  MeshGeometry g;
  g.fvf = FVF_XYZ | FVF_NORMAL;
  g.vertexCount = 4;
  g.vertices.resize(4 * 24);
  g.indices = {0, 1, 2, 0, 2, 3};
  g.subsets = {{0, 3}, {3, 3}, {6, 0}};
  std::unique_ptr<Mesh> mesh;
  ASSERT_EQ(dev->CreateMesh(g, &mesh), S_OK);
  EXPECT_EQ(mesh->SubsetCount(), 3u);
  EXPECT_EQ(mesh->DrawSubset(1), S_OK);
  EXPECT_EQ(mesh->DrawSubset(2), S_OK);  // an empty subset draws nothing
  EXPECT_EQ(mesh->DrawSubset(3), S_OK);  // past the end: nothing
  const auto records = dev->TakeDrawRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].fvf, g.fvf);
  EXPECT_EQ(records[0].primitiveCount, 1u);

  MeshGeometry bad = g;
  bad.indices[4] = 4;  // index past the last vertex
  EXPECT_EQ(dev->CreateMesh(bad, &mesh), E_FAIL);
  EXPECT_EQ(mesh, nullptr);
  bad = g;
  bad.subsets.push_back({5, 2});  // subset past the index list
  EXPECT_EQ(dev->CreateMesh(bad, &mesh), E_FAIL);
  bad = g;
  bad.vertices.resize(3 * 24);  // fewer bytes than vertexCount vertices
  EXPECT_EQ(dev->CreateMesh(bad, &mesh), E_FAIL);
  bad = g;
  bad.fvf = FVF_XYZRHW;
  EXPECT_EQ(dev->CreateMesh(bad, &mesh), E_FAIL);
}

TEST(DeviceTextures, CreationAndLocking) {
  auto dev = CreateNullDevice();
  std::unique_ptr<Texture> tex;
  ASSERT_EQ(dev->CreateTexture(256, 64, 0, 0, FMT_A4R4G4B4, POOL_MANAGED, &tex), S_OK);
  EXPECT_EQ(tex->Levels(), 9u);  // a full chain: 256x64 down to 1x1
  EXPECT_EQ(tex->GetFormat(), FMT_A4R4G4B4);
  LockedRect r;
  ASSERT_EQ(tex->LockRect(0, &r), S_OK);
  EXPECT_EQ(r.Pitch, 512);
  ASSERT_NE(r.pBits, nullptr);
  static_cast<uint16_t*>(r.pBits)[255 + 63 * 256] = 0xF123;  // the last texel
  EXPECT_EQ(tex->UnlockRect(0), S_OK);
  ASSERT_EQ(tex->LockRect(0, &r), S_OK);
  EXPECT_EQ(static_cast<uint16_t*>(r.pBits)[255 + 63 * 256], 0xF123);
  EXPECT_EQ(tex->UnlockRect(0), S_OK);
  EXPECT_EQ(tex->LockRect(9, &r), E_FAIL);
  EXPECT_EQ(tex->UnlockRect(1), E_FAIL);  // not locked

  Caps caps;
  ASSERT_EQ(dev->GetDeviceCaps(&caps), S_OK);
  EXPECT_GT(caps.MaxTextureWidth, 0u);
  EXPECT_EQ(dev->CreateTexture(caps.MaxTextureWidth + 1, 1, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &tex), E_FAIL);
  EXPECT_EQ(dev->CreateTexture(0, 1, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &tex), E_FAIL);
  EXPECT_EQ(dev->CreateTexture(4, 4, 1, 0, FMT_D16, POOL_MANAGED, &tex), E_FAIL);

  // Pictures keep their texels: RGBA in, the ARGB layout out, alpha 255 without alpha.
  const uint8_t rgba[] = {10, 20, 30, 40};
  ASSERT_EQ(dev->CreateTextureFromPixels({rgba}, 1, 1, false, &tex), S_OK);
  EXPECT_EQ(tex->GetFormat(), FMT_X8R8G8B8);
  ASSERT_EQ(tex->LockRect(0, &r), S_OK);
  uint32_t texel;
  std::memcpy(&texel, r.pBits, 4);
  EXPECT_EQ(texel, 0xFF0A141Eu);
  EXPECT_EQ(dev->CreateTextureFromPixels({rgba, rgba}, 1, 1, true, &tex), E_FAIL);  // more levels than 1x1 has
}

// ---- state blocks ----

class StateBlockTest : public ::testing::Test {
 protected:
  void SetUp() override { dev = CreateNullDevice(); }

  // The glyph drawing states, recorded as the text renderer records them.
  StateBlockHandle RecordTextStates(Texture* glyphs) {
    EXPECT_EQ(dev->BeginStateBlock(), S_OK);
    dev->SetTexture(0, glyphs);
    dev->SetRenderState(RS_ZENABLE, 0);
    dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
    dev->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    dev->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    dev->SetRenderState(RS_ALPHATESTENABLE, 1);
    dev->SetRenderState(RS_ALPHAREF, 8);
    dev->SetRenderState(RS_ALPHAFUNC, CMP_GREATEREQUAL);
    dev->SetRenderState(RS_FILLMODE, FILL_SOLID);
    dev->SetRenderState(RS_CULLMODE, CULL_CCW);
    dev->SetRenderState(RS_FOGENABLE, 0);
    dev->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    dev->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    dev->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    dev->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    dev->SetTextureStageState(0, TSS_MINFILTER, TEXF_POINT);
    dev->SetTextureStageState(0, TSS_MAGFILTER, TEXF_POINT);
    dev->SetTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
    dev->SetTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
    StateBlockHandle h = 0;
    EXPECT_EQ(dev->EndStateBlock(&h), S_OK);
    EXPECT_NE(h, 0u);
    return h;
  }

  std::unique_ptr<Device> dev;
};

TEST_F(StateBlockTest, RecordingStoresWithoutApplying) {
  std::unique_ptr<Texture> glyphs;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, FMT_A4R4G4B4, POOL_MANAGED, &glyphs), S_OK);
  RecordTextStates(glyphs.get());
  EXPECT_EQ(Rs(*dev, RS_ZENABLE), uint32_t{ZB_TRUE});
  EXPECT_EQ(Rs(*dev, RS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(Rs(*dev, RS_ALPHAREF), 0u);
  EXPECT_EQ(Tss(*dev, 0, TSS_COLORARG2), uint32_t{TA_CURRENT});
  EXPECT_EQ(dev->GetTexture(0), nullptr);
}

TEST_F(StateBlockTest, ApplySetsExactlyTheRecordedStates) {
  std::unique_ptr<Texture> glyphs;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, FMT_A4R4G4B4, POOL_MANAGED, &glyphs), S_OK);
  const StateBlockHandle h = RecordTextStates(glyphs.get());
  dev->SetRenderState(RS_LIGHTING, 0);  // not in the block
  dev->SetRenderState(RS_ZWRITEENABLE, 0);
  ASSERT_EQ(dev->ApplyStateBlock(h), S_OK);
  EXPECT_EQ(dev->GetTexture(0), glyphs.get());
  EXPECT_EQ(Rs(*dev, RS_ZENABLE), 0u);
  EXPECT_EQ(Rs(*dev, RS_SRCBLEND), uint32_t{BLEND_SRCALPHA});
  EXPECT_EQ(Rs(*dev, RS_ALPHAREF), 8u);
  EXPECT_EQ(Rs(*dev, RS_ALPHAFUNC), uint32_t{CMP_GREATEREQUAL});
  EXPECT_EQ(Tss(*dev, 0, TSS_ALPHAOP), uint32_t{TOP_MODULATE});
  EXPECT_EQ(Rs(*dev, RS_LIGHTING), 0u);
  EXPECT_EQ(Rs(*dev, RS_ZWRITEENABLE), 0u);
}

TEST_F(StateBlockTest, CaptureRefreshesOnlyTheRecordedStates) {
  std::unique_ptr<Texture> glyphs, picture;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, FMT_A4R4G4B4, POOL_MANAGED, &glyphs), S_OK);
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &picture), S_OK);
  const StateBlockHandle saved = RecordTextStates(glyphs.get());
  const StateBlockHandle draw = RecordTextStates(glyphs.get());

  // The caller's state.
  dev->SetTexture(0, picture.get());
  dev->SetRenderState(RS_CULLMODE, CULL_CW);
  dev->SetRenderState(RS_SRCBLEND, BLEND_ONE);
  dev->SetRenderState(RS_DESTBLEND, BLEND_ONE);
  dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
  dev->SetRenderState(RS_ZENABLE, 1);
  dev->SetTextureStageState(0, TSS_MINFILTER, TEXF_LINEAR);
  dev->SetTextureStageState(0, TSS_MAGFILTER, TEXF_LINEAR);
  dev->SetTextureStageState(0, TSS_MIPFILTER, TEXF_LINEAR);

  ASSERT_EQ(dev->CaptureStateBlock(saved), S_OK);
  ASSERT_EQ(dev->ApplyStateBlock(draw), S_OK);
  EXPECT_EQ(Rs(*dev, RS_CULLMODE), uint32_t{CULL_CCW});
  EXPECT_EQ(Tss(*dev, 0, TSS_MINFILTER), uint32_t{TEXF_POINT});
  EXPECT_EQ(dev->GetTexture(0), glyphs.get());
  // Changes made while drawing text, then the caller's values come back.
  dev->SetTextureStageState(0, TSS_MINFILTER, TEXF_LINEAR);
  dev->SetRenderState(RS_CULLMODE, CULL_NONE);
  dev->SetRenderState(RS_LIGHTING, 0);  // not a text state: stays as set
  ASSERT_EQ(dev->ApplyStateBlock(saved), S_OK);

  EXPECT_EQ(Rs(*dev, RS_CULLMODE), uint32_t{CULL_CW});
  EXPECT_EQ(Rs(*dev, RS_SRCBLEND), uint32_t{BLEND_ONE});
  EXPECT_EQ(Rs(*dev, RS_DESTBLEND), uint32_t{BLEND_ONE});
  EXPECT_EQ(Rs(*dev, RS_ZENABLE), uint32_t{ZB_TRUE});
  EXPECT_EQ(Rs(*dev, RS_ALPHATESTENABLE), 0u);
  EXPECT_EQ(Tss(*dev, 0, TSS_MINFILTER), uint32_t{TEXF_LINEAR});
  EXPECT_EQ(Tss(*dev, 0, TSS_MAGFILTER), uint32_t{TEXF_LINEAR});
  EXPECT_EQ(Tss(*dev, 0, TSS_MIPFILTER), uint32_t{TEXF_LINEAR});  // not recorded: untouched throughout
  EXPECT_EQ(dev->GetTexture(0), picture.get());
  EXPECT_EQ(Rs(*dev, RS_LIGHTING), 0u);

  // The draw block still holds its recorded values: capturing one block leaves the other alone.
  ASSERT_EQ(dev->ApplyStateBlock(draw), S_OK);
  EXPECT_EQ(Rs(*dev, RS_CULLMODE), uint32_t{CULL_CCW});
}

TEST_F(StateBlockTest, TransformsMaterialLightsViewportAndStreamAreRecorded) {
  std::unique_ptr<VertexBuffer> vb;
  ASSERT_EQ(dev->CreateVertexBuffer(96, 0, 0, POOL_DEFAULT, &vb), S_OK);
  const Material mat{{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {}, {}, 0};
  Light light;
  light.Range = 50;
  ASSERT_EQ(dev->BeginStateBlock(), S_OK);
  dev->SetTransform(TS_VIEW, m3d::Translation(1, 2, 3));
  dev->SetMaterial(mat);
  dev->SetLight(2, light);
  dev->LightEnable(2, true);
  dev->SetViewport(Viewport{5, 400, 180, 135, 0, 1});
  dev->SetStreamSource(0, vb.get(), 32);
  dev->SetVertexShader(0x112);
  StateBlockHandle h = 0;
  ASSERT_EQ(dev->EndStateBlock(&h), S_OK);

  m3d::Mat4 view;
  dev->GetTransform(TS_VIEW, &view);
  EXPECT_TRUE(view == m3d::Identity());
  ASSERT_EQ(dev->ApplyStateBlock(h), S_OK);
  dev->GetTransform(TS_VIEW, &view);
  EXPECT_TRUE(view == m3d::Translation(1, 2, 3));
  Material matBack;
  dev->GetMaterial(&matBack);
  EXPECT_EQ(matBack, mat);
  Light lightBack;
  dev->GetLight(2, &lightBack);
  EXPECT_EQ(lightBack.Range, 50.0f);
  bool on = false;
  dev->GetLightEnable(2, &on);
  EXPECT_TRUE(on);
  Viewport vp;
  dev->GetViewport(&vp);
  EXPECT_EQ(vp.X, 5u);
}

TEST_F(StateBlockTest, MisuseFails) {
  StateBlockHandle h = 0;
  EXPECT_EQ(dev->EndStateBlock(&h), E_FAIL);  // not recording
  EXPECT_EQ(dev->CaptureStateBlock(1), E_FAIL);
  EXPECT_EQ(dev->ApplyStateBlock(0), S_OK);  // no block: nothing to do
  EXPECT_EQ(dev->ApplyStateBlock(1), E_FAIL);
  ASSERT_EQ(dev->BeginStateBlock(), S_OK);
  EXPECT_EQ(dev->BeginStateBlock(), E_FAIL);  // already recording
  ASSERT_EQ(dev->EndStateBlock(&h), S_OK);
  EXPECT_EQ(dev->ApplyStateBlock(h + 1), E_FAIL);
  EXPECT_EQ(dev->ApplyStateBlock(h), S_OK);  // an empty block changes nothing
}

TEST_F(StateBlockTest, ADestroyedTextureLeavesNoDanglingBinding) {
  std::unique_ptr<Texture> tex;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &tex), S_OK);
  const StateBlockHandle h = RecordTextStates(tex.get());
  dev->SetTexture(0, tex.get());
  tex.reset();
  EXPECT_EQ(dev->GetTexture(0), nullptr);
  ASSERT_EQ(dev->ApplyStateBlock(h), S_OK);
  EXPECT_EQ(dev->GetTexture(0), nullptr);
}

TEST(DeviceLifetime, ObjectsMayOutliveTheirDevice) {
  auto dev = CreateNullDevice();
  std::unique_ptr<Texture> tex;
  std::unique_ptr<Mesh> mesh;
  MeshGeometry g;
  g.fvf = FVF_XYZ;
  g.vertexCount = 3;
  g.vertices.resize(36);
  g.indices = {0, 1, 2};
  g.subsets = {{0, 3}};
  ASSERT_EQ(dev->CreateTexture(2, 2, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &tex), S_OK);
  ASSERT_EQ(dev->CreateMesh(g, &mesh), S_OK);
  dev->SetTexture(0, tex.get());
  dev.reset();
  EXPECT_EQ(mesh->DrawSubset(0), E_FAIL);
  tex.reset();
  mesh.reset();
}

}  // namespace
