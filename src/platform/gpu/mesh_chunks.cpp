// Meshes cut into chunks with bounding boxes (platform/gpu/mesh_chunks.h).
#include "platform/gpu/mesh_chunks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace gpu {

// Cuts each subset of a mesh into runs of consecutive indices with a bounding box, tests such a
// box against the view volume in clip space, and turns a draw's index range into the parts worth
// drawing. VisibleRanges relies on the chunks lying in ascending index order, since it searches
// them by first index and then walks on while they touch. Doubt falls on the side of drawing: a
// box that is not finite, a corner at or behind the eye and indices that match no chunk are all
// kept.
std::vector<MeshChunk> CutMeshIntoChunks(const MeshGeometry& g, uint32_t positionStride, uint32_t trianglesPerChunk) {
  std::vector<MeshChunk> chunks;
  const uint32_t perChunk = std::max<uint32_t>(trianglesPerChunk, 1) * 3;
  const float inf = std::numeric_limits<float>::infinity();
  for (const MeshGeometry::Range& r : g.subsets) {
    // The sum is taken in 64 bits so that it cannot wrap, then cut to the indices that exist. With
    // 32 triangles per chunk, a subset of 300 indices gives chunks of 96, 96, 96 and 12.
    const uint64_t end = std::min<uint64_t>(uint64_t{r.firstIndex} + r.indexCount, g.indices.size());
    for (uint64_t first = r.firstIndex; first < end; first += perChunk) {
      MeshChunk c;
      c.firstIndex = static_cast<uint32_t>(first);
      c.indexCount = static_cast<uint32_t>(std::min<uint64_t>(perChunk, end - first));
      for (int k = 0; k < 3; ++k) c.min[k] = inf, c.max[k] = -inf;
      for (uint32_t i = 0; i < c.indexCount; ++i) {
        const uint32_t index = g.indices[c.firstIndex + i];
        float p[3];
        if (index >= g.vertexCount || size_t{index} * positionStride + sizeof p > g.vertices.size()) {
          for (int k = 0; k < 3; ++k) c.min[k] = -inf, c.max[k] = inf;
          break;
        }
        std::memcpy(p, g.vertices.data() + size_t{index} * positionStride, sizeof p);
        for (int k = 0; k < 3; ++k) {
          if (!std::isfinite(p[k])) c.min[k] = -inf, c.max[k] = inf;
          // The box's value stands first on purpose: std::min and std::max return their first
          // argument when the second is NaN, so the infinite box set above survives.
          c.min[k] = std::min(c.min[k], p[k]);
          c.max[k] = std::max(c.max[k], p[k]);
        }
      }
      chunks.push_back(c);
    }
  }
  return chunks;
}

bool BoxOutsideView(const MeshChunk& box, const ViewVolume& view) {
  for (int k = 0; k < 3; ++k) {
    // Infinity times a zero matrix element is NaN, which would make the side tests below
    // meaningless.
    if (!std::isfinite(box.min[k]) || !std::isfinite(box.max[k])) return false;
  }
  const m3d::Mat4& m = view.toClip;
  const double limit = 1.0 + view.margin;
  const double depthLimit = 1.0 + 1e-5;  // depth moves with no sample offset: only the rounding of floats
  // Bit per side the corner lies beyond: left, right, top, bottom, near, far.
  unsigned allBeyond = 0x3F;
  for (int corner = 0; corner < 8; ++corner) {
    const double p[3] = {(corner & 1) ? box.max[0] : box.min[0], (corner & 2) ? box.max[1] : box.min[1],
                         (corner & 4) ? box.max[2] : box.min[2]};
    double c[4];
    for (int j = 0; j < 4; ++j) c[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j];
    const double w = c[3];
    // Written as a negation so that a NaN w also keeps the box.
    if (!(w > 0.0)) return false;  // at or behind the eye: kept
    const double x = c[0] + w * view.shiftX, y = w * view.shiftY - c[1], z = 2.0 * c[2] - w;
    unsigned beyond = 0;
    if (x < -limit * w) beyond |= 1;
    if (x > limit * w) beyond |= 2;
    if (y < -limit * w) beyond |= 4;
    if (y > limit * w) beyond |= 8;
    if (view.depthClipped && z < -depthLimit * w) beyond |= 16;
    if (view.depthClipped && z > depthLimit * w) beyond |= 32;
    // Only sides that every corner so far lies beyond stay set. Corners beyond the left alone (1)
    // and others beyond the top alone (4) leave 0: the box may still cross the view.
    allBeyond &= beyond;
    if (allBeyond == 0) return false;
  }
  return allBeyond != 0;
}

void VisibleRanges(const std::vector<MeshChunk>& chunks, uint32_t firstIndex, uint32_t indexCount,
                   const ViewVolume& view, std::vector<IndexRange>* out) {
  out->clear();
  const uint64_t end = uint64_t{firstIndex} + indexCount;
  auto it = std::lower_bound(chunks.begin(), chunks.end(), firstIndex,
                             [](const MeshChunk& c, uint32_t first) { return c.firstIndex < first; });
  // Only chunks that lie inside the draw's range can be tested; anything else is drawn whole.
  if (it == chunks.end() || it->firstIndex != firstIndex) {
    out->push_back({firstIndex, indexCount});
    return;
  }
  uint64_t covered = firstIndex;
  // A chunk reaching past the draw's end stops the walk. For chunks 0-95 and 96-191 and a draw of
  // 150 indices from 0, the first is tested and indices 96-149 are added untested below.
  for (; it != chunks.end() && uint64_t{it->firstIndex} + it->indexCount <= end && it->firstIndex == covered; ++it) {
    covered = uint64_t{it->firstIndex} + it->indexCount;
    if (BoxOutsideView(*it, view)) continue;
    if (!out->empty() && out->back().firstIndex + out->back().indexCount == it->firstIndex) {
      out->back().indexCount += it->indexCount;
    } else {
      out->push_back({it->firstIndex, it->indexCount});
    }
  }
  if (covered < end) {  // the rest of the range is not cut into chunks: drawn as it is
    const uint32_t from = static_cast<uint32_t>(covered);
    if (!out->empty() && out->back().firstIndex + out->back().indexCount == from) {
      out->back().indexCount += static_cast<uint32_t>(end - covered);
    } else {
      out->push_back({from, static_cast<uint32_t>(end - covered)});
    }
  }
}

}  // namespace gpu
