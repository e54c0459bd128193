// A fixed-function 3D device in the manner of the late-1990s PC graphics APIs, on OpenGL 3.3 core.
//
// What is implemented (drawn as the original platform draws it):
//  - The frame: width x height pixels (1 to 8192 a side, 800x600 by default) of colour with a 16-bit
//    depth buffer and 1, 2, 4 or 8 samples per pixel, chosen at creation and changed by Reset.
//    Pre-transformed coordinates are frame pixels; viewports must lie inside the frame.
//  - Render states: ZENABLE (TRUE, FALSE), ZWRITEENABLE, ZFUNC, FILLMODE, SHADEMODE (PHONG draws as
//    GOURAUD), CULLMODE (by on-screen winding), ALPHABLENDENABLE, SRCBLEND and DESTBLEND (ZERO to
//    INVDESTCOLOR), BLENDOP, COLORWRITEENABLE (red, green, blue), ALPHATESTENABLE, ALPHAREF, ALPHAFUNC,
//    FOGENABLE, FOGCOLOR, FOGTABLEMODE and FOGVERTEXMODE (NONE, LINEAR), FOGSTART, FOGEND,
//    RANGEFOGENABLE, CLIPPING (FALSE clamps depth instead), LIGHTING, AMBIENT, COLORVERTEX,
//    NORMALIZENORMALS, DIFFUSE/AMBIENT/EMISSIVEMATERIALSOURCE (MATERIAL, COLOR1, COLOR2; a vertex
//    without the colour named falls back to the material), TEXTUREFACTOR, MULTISAMPLEANTIALIAS,
//    MULTISAMPLEMASK; states whose value cannot change the picture (FOGDENSITY, LOCALVIEWER,
//    SPECULARMATERIALSOURCE, DITHERENABLE, the stencil operations while STENCILENABLE is FALSE...).
//  - Fog: per pixel (table) when FOGTABLEMODE is set, reading the eye distance w under a perspective
//    projection (fourth column not (0, 0, 0, 1)) and otherwise the depth z, 0..1 (after the viewport's
//    MinZ..MaxZ), or the z of pre-transformed vertices whatever their rhw; RANGEFOGENABLE plays no
//    part. Else per vertex, by |eye z| or, with RANGEFOGENABLE, the distance from the eye. FOGSTART =
//    FOGEND: per pixel, unfogged before start and fogged from it on; per vertex, everything fogged.
//    With both modes NONE, the factor each vertex carries in its specular alpha (1 no fog, 0 the fog
//    colour), transformed or not; a vertex without a specular colour has opaque white: no fog.
//  - Stage 0: COLOROP/ALPHAOP (DISABLE, SELECTARG1, SELECTARG2, MODULATE) with the arguments TEXTURE,
//    DIFFUSE, CURRENT, TFACTOR; ADDRESSU/V (WRAP, MIRROR, CLAMP); MINFILTER/MAGFILTER/MIPFILTER (NONE,
//    POINT, LINEAR); TEXTURETRANSFORMFLAGS (DISABLE, COUNT2); TEXCOORDINDEX 0.
//  - Transforms WORLD, VIEW, PROJECTION, TEXTURE0; the material; point, spot and directional lights
//    (ambient and diffuse terms, range, attenuation); the viewport with MinZ..MaxZ for transformed
//    depth; textures (A8R8G8B8, X8R8G8B8, A4R4G4B4, with mip levels and LockRect); vertex buffers
//    with Lock/Unlock; vertex formats of XYZ or XYZRHW with NORMAL, DIFFUSE, SPECULAR and 2D texture
//    coordinates (stage 0 reads the first set); point lists, line lists and strips, triangle lists,
//    strips and fans;
//    meshes drawn by subset; Clear of the target and depth, in the viewport or in rectangles cut to
//    it; state blocks (ApplyStateBlock(0) does nothing and succeeds); Present; GetDeviceCaps (the
//    texture size limit).
// What is only stored (kept for the getters, reported once through UnsupportedStatesSeen):
//  - every other render-state value: stencil, the exponential fog modes, ZENABLE = USEW, SPECULARENABLE
//    (no specular colour is added), edge antialiasing, wrapping, z bias, points, vertex blending,
//    clip planes, patches...; every other stage-0 value (other operations, argument modifiers, border
//    and mirror-once addressing, anisotropic filters, other coordinate indices); stages 1 to 7 once
//    enabled; pixel shaders; vertex formats outside the ones above; Clear of the stencil buffer;
//    vertex fog on pre-transformed vertices (drawn unfogged: the original takes the fog from their
//    specular alpha).
// How we differ from the original platform:
//  - The frame is our own, kept from frame to frame whatever the sample count (the original keeps no
//    multisampled frame after Present); Present scales it into the window with its shape kept.
//  - Samples are sample layers (gl_frame.h): each is the whole picture sampled at one of the usual
//    2, 4 or 8 positions, textures and colours included, where multisampling hardware shades a pixel
//    once for all its samples. Flat colours come out exactly; textured areas may differ slightly from
//    the one-sample picture. Edges through pixel centres (screen rectangles on whole pixels) cover
//    half of each edge pixel's samples, as on the original.
//  - Reset keeps every state, state block and object; the original's Reset makes the caller release
//    its default-pool objects and returns every state to its default.
//  - Depth 0..1 is remapped to GL's; pixel centres lie on integer coordinates with the top-left fill
//    rule; an empty texture slot passes the diffuse colour and alpha through; the frame's alpha
//    reads 1 (X8R8G8B8). Invalid calls fail with E_FAIL, except SetViewport and Reset, which give
//    the original's ERR_INVALIDCALL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/device_names.h"
#include "platform/math/math3d.h"

namespace gpu {

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
// The original platform's own failures: a call whose arguments it refuses, and a frame it cannot hold.
constexpr HRESULT ERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
constexpr HRESULT ERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);

// Render states, texture stage states and the values they take: one list of names (device_names.h).
enum ValueUse : uint8_t { kStored = 0, kDrawn = 1 };
#define GPU_VALUE_ENUMERATOR(set, name, number, use) set##_##name = number,
#define GPU_VALUE_SET_ENUM(set, list) enum : uint32_t { list(GPU_VALUE_ENUMERATOR) };
GPU_VALUE_SETS(GPU_VALUE_SET_ENUM)
#undef GPU_VALUE_SET_ENUM
#undef GPU_VALUE_ENUMERATOR
// The bits of a stage argument that pick it; the bits above are modifiers.
constexpr uint32_t TA_SELECTMASK = 0xF;

enum RenderStateType : uint32_t {
#define GPU_RENDER_STATE_ENUMERATOR(name, number, initial, values) RS_##name = number,
  GPU_RENDER_STATES(GPU_RENDER_STATE_ENUMERATOR)
#undef GPU_RENDER_STATE_ENUMERATOR
  RS_COUNT = 256  // states are stored in a table of this size
};

enum TextureStageStateType : uint32_t {
#define GPU_STAGE_STATE_ENUMERATOR(name, number, initial, laterInitial, values, laterValues) TSS_##name = number,
  GPU_STAGE_STATES(GPU_STAGE_STATE_ENUMERATOR)
#undef GPU_STAGE_STATE_ENUMERATOR
  TSS_COUNT = 32
};
constexpr int kMaxStages = 8;

enum TransformType : uint32_t { TS_VIEW = 2, TS_PROJECTION = 3, TS_TEXTURE0 = 16, TS_WORLD = 256 };

// Flexible vertex formats.
enum : uint32_t {
  FVF_XYZ = 0x002,
  FVF_XYZRHW = 0x004,
  FVF_NORMAL = 0x010,
  FVF_DIFFUSE = 0x040,
  FVF_SPECULAR = 0x080,
  FVF_TEX1 = 0x100
};
// Size in bytes of one vertex of a format made of the bits above (0 for unsupported bits).
uint32_t FvfStride(uint32_t fvf);

enum PrimitiveType : uint32_t { PT_POINTLIST = 1, PT_LINELIST = 2, PT_LINESTRIP = 3, PT_TRIANGLELIST = 4, PT_TRIANGLESTRIP = 5, PT_TRIANGLEFAN = 6 };

enum : uint32_t { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4 };
// A rectangle of frame pixels for Clear: columns x1 .. x2 - 1, rows y1 .. y2 - 1.
struct Rect {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
enum : uint32_t { USAGE_WRITEONLY = 8, USAGE_DYNAMIC = 0x200 };
enum : uint32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2 };
enum : uint32_t { LOCK_DISCARD = 0x2000 };
enum Format : uint32_t { FMT_A8R8G8B8 = 21, FMT_X8R8G8B8 = 22, FMT_A4R4G4B4 = 26, FMT_D16 = 80 };
enum : uint32_t { LIGHT_POINT = 1, LIGHT_SPOT = 2, LIGHT_DIRECTIONAL = 3 };

struct ColorValue {
  float r = 0, g = 0, b = 0, a = 0;
  bool operator==(const ColorValue&) const = default;
};

struct Material {
  ColorValue Diffuse, Ambient, Specular, Emissive;
  float Power = 0;
  bool operator==(const Material&) const = default;
};

struct Light {
  uint32_t Type = LIGHT_POINT;
  ColorValue Diffuse, Specular, Ambient;
  m3d::Vec3 Position, Direction;
  float Range = 0, Falloff = 0, Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0, Theta = 0, Phi = 0;
};
constexpr int kMaxLights = 8;

struct Viewport {
  uint32_t X = 0, Y = 0, Width = 800, Height = 600;
  float MinZ = 0, MaxZ = 1;
  bool operator==(const Viewport&) const = default;
};

// The frame a device draws into: width x height pixels of colour with a 16-bit depth buffer, each
// pixel made of `samples` samples (1, 2, 4 or 8). 800x600 with one sample is the show's frame.
constexpr int kFrameWidth = 800;
constexpr int kFrameHeight = 600;
constexpr uint32_t kMaxFrameSide = 8192;
struct FrameDesc {
  uint32_t width = kFrameWidth, height = kFrameHeight;
  uint32_t samples = 1;
  bool operator==(const FrameDesc&) const = default;
};
// Empty when a device can be asked for this frame; otherwise what is wrong with it, in a few words.
std::string FrameProblem(const FrameDesc& frame);

struct Caps {
  uint32_t MaxTextureWidth = 4096;
  uint32_t MaxTextureHeight = 4096;
};

struct LockedRect {
  int Pitch = 0;     // bytes per row
  void* pBits = nullptr;
};

class Device;

// A texture: level 0 plus an optional mip chain. Texels are kept on the CPU as well, so LockRect can
// hand them out; Unlock re-uploads the level.
class Texture {
 public:
  virtual ~Texture() = default;
  virtual uint32_t Width() const = 0;
  virtual uint32_t Height() const = 0;
  virtual uint32_t Levels() const = 0;
  virtual Format GetFormat() const = 0;
  virtual HRESULT LockRect(uint32_t level, LockedRect* out) = 0;
  virtual HRESULT UnlockRect(uint32_t level) = 0;
};

class VertexBuffer {
 public:
  virtual ~VertexBuffer() = default;
  virtual uint32_t Size() const = 0;
  virtual uint32_t Fvf() const = 0;
  // Returns the write address of [offset, offset + size) (size 0 = to the end), or an error when the
  // range lies outside the buffer.
  virtual HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) = 0;
  virtual HRESULT Unlock() = 0;
};

// Geometry of a mesh in one vertex layout with a triangle list per subset.
struct MeshGeometry {
  uint32_t fvf = FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1;
  std::vector<uint8_t> vertices;  // packed in the fvf layout, position first
  uint32_t vertexCount = 0;
  std::vector<uint32_t> indices;   // triangle list
  struct Range {
    uint32_t firstIndex = 0, indexCount = 0;
  };
  std::vector<Range> subsets;  // subset i draws indices [firstIndex, firstIndex + indexCount)
};

class Mesh {
 public:
  virtual ~Mesh() = default;
  virtual uint32_t SubsetCount() const = 0;
  // Draws one subset with the device's current state; a subset number past the end draws nothing.
  // The mesh uses its own vertex layout: the stream source and vertex format are left as they are.
  virtual HRESULT DrawSubset(uint32_t subset) = 0;
};

using StateBlockHandle = uint32_t;

// Counters for tests and benchmarks.
struct DrawStats {
  uint64_t drawCalls = 0;
  uint64_t primitives = 0;
  // What the OpenGL backend actually sent (the null backend leaves them 0): state-setting calls
  // (binds of programs, vertex arrays, textures and samplers included), program binds, uniform groups
  // uploaded, and vertex bytes copied into GL buffers.
  uint64_t stateChanges = 0;
  uint64_t programBinds = 0;
  uint64_t uniformUploads = 0;
  uint64_t vertexBytesUploaded = 0;
};

// One recorded draw (the null backend keeps them; the GL backend keeps only the stats).
struct DrawRecord {
  PrimitiveType type = PT_TRIANGLELIST;
  uint32_t fvf = 0;
  uint32_t primitiveCount = 0;
  const Texture* texture = nullptr;
  m3d::Mat4 world, view, projection;
  Material material;
  std::vector<uint32_t> renderStates;  // snapshot of the render-state table
};

// What a device carries from one frame to the next, saved as one value (Device::SaveCheckpoint): every
// state, the state blocks, the contents of the vertex buffers and, when asked for, the picture. Only the
// device that made it can put it back.
class DeviceCheckpoint {
 public:
  virtual ~DeviceCheckpoint() = default;
  // Whether the picture (colour and depth of every sample) is in it.
  virtual bool HasPicture() const = 0;
  // Memory it holds that no earlier checkpoint shares, in bytes.
  virtual size_t Bytes() const = 0;
};

class Device {
 public:
  virtual ~Device() = default;

  virtual HRESULT SetRenderState(uint32_t state, uint32_t value) = 0;
  virtual HRESULT GetRenderState(uint32_t state, uint32_t* value) const = 0;
  virtual HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
  virtual HRESULT GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) const = 0;
  virtual HRESULT SetTransform(uint32_t type, const m3d::Mat4& m) = 0;
  virtual HRESULT GetTransform(uint32_t type, m3d::Mat4* m) const = 0;
  virtual HRESULT SetMaterial(const Material& m) = 0;
  virtual HRESULT GetMaterial(Material* m) const = 0;
  virtual HRESULT SetLight(uint32_t index, const Light& l) = 0;
  virtual HRESULT GetLight(uint32_t index, Light* l) const = 0;
  virtual HRESULT LightEnable(uint32_t index, bool on) = 0;
  virtual HRESULT GetLightEnable(uint32_t index, bool* on) const = 0;
  // The viewport must lie inside the frame (ERR_INVALIDCALL otherwise); the full frame is the default.
  virtual HRESULT SetViewport(const Viewport& vp) = 0;
  virtual HRESULT GetViewport(Viewport* vp) const = 0;
  virtual HRESULT SetTexture(uint32_t stage, Texture* tex) = 0;
  virtual Texture* GetTexture(uint32_t stage) const = 0;

  virtual HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                uint32_t pool, std::unique_ptr<Texture>* out) = 0;
  // Texture from RGBA8 levels (level 0 first, each row top first); hasAlpha = false reads alpha 1.
  virtual HRESULT CreateTextureFromPixels(const std::vector<const uint8_t*>& levels, uint32_t width,
                                          uint32_t height, bool hasAlpha, std::unique_ptr<Texture>* out) = 0;
  virtual HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                     std::unique_ptr<VertexBuffer>* out) = 0;
  virtual HRESULT CreateMesh(const MeshGeometry& geometry, std::unique_ptr<Mesh>* out) = 0;

  virtual HRESULT SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t stride) = 0;
  virtual HRESULT SetVertexShader(uint32_t fvf) = 0;
  virtual HRESULT SetPixelShader(uint32_t handle) = 0;
  virtual HRESULT DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;

  // Clears the viewport, or the `count` Rect records at `rects`, each cut to the viewport. No
  // rectangles (null) clears the whole viewport whatever the count; a count of 0 with rectangles
  // clears nothing, and so does an inverted rectangle.
  virtual HRESULT Clear(uint32_t count, const void* rects, uint32_t flags, uint32_t color, float z,
                        uint32_t stencil) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  virtual HRESULT Present() = 0;

  virtual HRESULT BeginStateBlock() = 0;
  virtual HRESULT EndStateBlock(StateBlockHandle* handle) = 0;
  virtual HRESULT CaptureStateBlock(StateBlockHandle handle) = 0;
  // Handle 0 is no block: applying it does nothing and succeeds.
  virtual HRESULT ApplyStateBlock(StateBlockHandle handle) = 0;

  virtual HRESULT GetDeviceCaps(Caps* caps) const = 0;

  virtual FrameDesc GetFrame() const = 0;
  // Lines and points are drawn `scale` frame pixels wide instead of one: a frame drawn at a multiple of
  // the size its drawing was made for keeps their thickness in the picture. 1 by default; rounded and
  // limited by what the OpenGL device can draw (the null device draws nothing). A setting of the run,
  // not a state: state blocks and checkpoints leave it alone.
  virtual void SetPixelScale(float scale) {}
  // Makes the frame anew at another size or sample count (black, depth 1). Every state, state block
  // and object of the device is kept, so the caller re-issues nothing; the viewport becomes the full
  // new frame. ERR_INVALIDCALL for a frame FrameProblem refuses or while a state block is recorded,
  // ERR_OUTOFVIDEOMEMORY when the frame cannot be made; the old frame is kept on failure.
  virtual HRESULT Reset(const FrameDesc& frame) = 0;

  // The current frame as width x height RGB bytes, top row first, its samples averaged (empty on the
  // null backend).
  virtual std::vector<uint8_t> ReadFrame() = 0;
  // Reading frames back without waiting for them, for video capture. QueueFrameCopy starts copying
  // the current frame, its samples averaged, into one of kFrameCopySlots buffers and returns at once;
  // TakeFrameCopy waits for the oldest copy still queued (normally done by the time a frame or two
  // more were drawn) and writes it to `out`: width x height x 4 bytes, R, G, B, 255, top row first.
  // False when a slot (Queue) or a copy (Take) is missing, `bytes` is not the frame's size, or the
  // device has no pixels (the null backend). A Reset drops the queued copies.
  static constexpr uint32_t kFrameCopySlots = 3;
  virtual bool QueueFrameCopy() { return false; }
  virtual bool TakeFrameCopy(uint8_t* out, size_t bytes) { return false; }
  virtual uint32_t FrameCopiesQueued() const { return 0; }
  // --- the device's state as a value, for reaching any frame of a run exactly ---
  // With rasterising off, draws, clears and presents are checked and change what they change besides
  // the picture (nothing: the states and buffers they read were set before), but the picture is left as
  // it was and becomes stale. On by default.
  virtual void SetRasterizing(bool on) {}
  // Whether the picture is what the calls so far have drawn: false from the first call skipped with
  // rasterising off until a fresh clear (below) is rasterised.
  virtual bool PictureCurrent() const { return true; }
  // Whether the frame last presented cleared colour and depth over every pixel drawn since the frame was
  // made (a fresh clear): its picture then depends on nothing drawn before it.
  virtual bool LastFrameFresh() const { return false; }
  // Saves the checkpoint; with `withPicture` the picture too, which must then be current. Pages of the
  // buffers equal to those of `previous` (an earlier checkpoint of this device) are shared with it. Null
  // when it cannot be made: a buffer locked, a state block being recorded, a picture asked for that is
  // stale or cannot be copied.
  virtual std::unique_ptr<DeviceCheckpoint> SaveCheckpoint(bool withPicture, const DeviceCheckpoint* previous) {
    return nullptr;
  }
  // The picture's storage as bytes, to keep it outside the device (on disk): every sample layer's
  // colour (RGBA) and then every layer's 16-bit depth, rows as the frame stores them. Empty when the
  // picture is stale or cannot be read (the null device has none).
  virtual std::vector<uint8_t> ReadPictureStorage() { return {}; }
  // Puts bytes of ReadPictureStorage from a frame of the same description back as the picture, which is
  // then current. False (nothing changed) when their size is not this frame's.
  virtual bool WritePictureStorage(const std::vector<uint8_t>& bytes) { return false; }
  // Puts a checkpoint of this device back. Without a picture in it the picture is left as it is and is
  // stale. E_FAIL (nothing changed) for a checkpoint of another device or frame.
  virtual HRESULT RestoreCheckpoint(const DeviceCheckpoint& checkpoint) { return E_FAIL; }

  virtual const DrawStats& Stats() const = 0;
  // Draws recorded since the last call (null backend only; the GL backend returns none).
  virtual std::vector<DrawRecord> TakeDrawRecords() = 0;
  // States the device stores but does not reproduce, each reported once.
  virtual std::vector<std::string> UnsupportedStatesSeen() const = 0;
};

// Present averages the frame's samples, copies it into the current window framebuffer of this size
// (its shape kept, black bars) and then calls swap. Headless devices have no sink.
// A filter of the presenting side may change the picture on its way to the window, never the frame:
// it gets the picture as RGBA bytes (top row first, the frame's size) and returns whether it changed
// them.
using PictureFilter = std::function<bool(uint8_t* rgba, int width, int height)>;
struct PresentSink {
  std::function<void(int* width, int* height)> drawableSize;
  std::function<void()> swap;
  PictureFilter filter;  // none: the frame goes to the window as it is
};

// Creates the device with its frame on the OpenGL 3.3 core context that is current on this thread.
// On failure returns null and sets error. That context must be current whenever the device or one of
// its objects is used or destroyed; objects that outlive the device no longer touch OpenGL (a mesh
// then draws nothing).
std::unique_ptr<Device> CreateGlDevice(PresentSink sink, std::string* error, const FrameDesc& frame = FrameDesc{});
// A device with the same state handling and no OpenGL; records draws. Null for a frame FrameProblem
// refuses.
std::unique_ptr<Device> CreateNullDevice(const FrameDesc& frame = FrameDesc{});

}  // namespace gpu
