// Drawing the meshes of the asset store's mesh table, subset by subset.
#include "assets/asset_store.h"
#include "render/toolkit.h"

void Toolkit::DrawMeshSubset(int meshSlot, uint32_t subset) {
  const MeshSlot* slot = assets_.Mesh(meshSlot);
  if (!slot || !slot->mesh || subset >= slot->subsetCount) return;
  gpu::Texture* texture = subset < slot->subsetTextures.size() ? slot->subsetTextures[subset].get() : nullptr;
  device_.SetTexture(0, texture);  // none: the subset is drawn untextured
  slot->mesh->DrawSubset(subset);
}

void Toolkit::DrawMesh(int meshSlot) {
  const uint32_t subsets = assets_.SubsetCount(meshSlot);
  for (uint32_t i = 0; i < subsets; ++i) DrawMeshSubset(meshSlot, i);
}

uint32_t Toolkit::SubsetCount(int meshSlot) const { return assets_.SubsetCount(meshSlot); }
