// Meshes cut into chunks with bounding boxes, so that a draw can leave out what lies wholly outside the
// view volume.
//
// A triangle that lies wholly outside one plane of the view volume gives no pixel, so leaving it out
// changes nothing on the screen; the triangles kept are drawn in their order. The GL backend cuts each
// subset of a mesh into chunks of consecutive triangles when the mesh is made (the show's meshes keep
// the triangles of one building or object together) and, per draw, tests each chunk's box against the
// view volume as the vertex program places it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/math/math3d.h"

namespace gpu {

struct MeshChunk {
  uint32_t firstIndex = 0, indexCount = 0;
  float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
};

// Triangles per chunk: small enough to leave out most of what is off screen, large enough that a draw
// needs few tests and few calls.
inline constexpr uint32_t kChunkTriangles = 32;

// The chunks of every subset, in index order; a chunk never spans two subsets. `positionStride` is the
// vertex size (positions are the first three floats). Indices past the vertices make the chunk's box
// infinite (it is never left out).
std::vector<MeshChunk> CutMeshIntoChunks(const MeshGeometry& g, uint32_t positionStride,
                                         uint32_t trianglesPerChunk = kChunkTriangles);

// Where the vertex program puts a point: clip x, y = (c.x + c.w * shiftX, c.w * shiftY - c.y) of
// c = p * toClip (world, view and projection in one), w = c.w; depth 2 c.z - c.w.
struct ViewVolume {
  m3d::Mat4 toClip;
  double shiftX = 0, shiftY = 0;
  double margin = 0;        // how far past each side (in units of w) still counts as inside (not in depth)
  bool depthClipped = true;  // false: depth is clamped, so only the sides cut
};

// Whether the box lies wholly beyond one side of the volume, every corner in front of the eye.
bool BoxOutsideView(const MeshChunk& box, const ViewVolume& view);

struct IndexRange {
  uint32_t firstIndex = 0, indexCount = 0;
};

// The parts of [firstIndex, firstIndex + indexCount) left once the chunks outside the view are dropped;
// neighbouring kept chunks make one range. `chunks` as CutMeshIntoChunks gives them.
void VisibleRanges(const std::vector<MeshChunk>& chunks, uint32_t firstIndex, uint32_t indexCount,
                   const ViewVolume& view, std::vector<IndexRange>* out);

}  // namespace gpu
