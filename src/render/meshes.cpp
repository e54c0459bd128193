// Drawing the meshes of the asset store's mesh table, subset by subset.
#include "app/demo_app.h"

void DemoApp::DrawMeshSubset(int meshSlot, uint32_t subset) {
  const MeshSlot* slot = assets.Mesh(meshSlot);
  if (!slot || !slot->mesh || subset >= slot->subsetCount) return;
  gpu::Texture* texture = subset < slot->subsetTextures.size() ? slot->subsetTextures[subset].get() : nullptr;
  device.SetTexture(0, texture);  // none: the subset is drawn untextured
  slot->mesh->DrawSubset(subset);
}

void DemoApp::DrawMesh(int meshSlot) {
  const uint32_t subsets = assets.SubsetCount(meshSlot);
  for (uint32_t i = 0; i < subsets; ++i) DrawMeshSubset(meshSlot, i);
}
