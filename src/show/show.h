// The show: one frame at a time, picked by the show time from the timeline, drawn through the toolkit,
// with the state the scenes keep from frame to frame.
#pragma once

#include <cstdint>

#include "show/show_state.h"

class AssetStore;
class CameraPath;
class Toolkit;

class Show {
 public:
  Show(Toolkit& toolkit, const AssetStore& assets, const CameraPath& cameraPath);

  // The scenes' start-up state: the random points (30000 draws of the shared sequence) and the tuning
  // values. Runs once, after the toolkit's device objects and before loading.
  void CreateSceneState();
  // The rain's first particles, placed during loading (80000 draws of the shared sequence).
  void SpawnLoadingParticles();

  // One frame at `showTimeMs`, inside the device's scene. Returns true from the end of the show on: the
  // frame is still completed and presented, and the caller ends the loop after it.
  bool RenderShow(int32_t showTimeMs);

  // What the scenes keep from one frame to the next, as a value. The flag's grid is left out: it is
  // scratch that every call writes whole before reading it.
  struct Checkpoint {
    mem::PagedCopy flakes;
    RingTrail ringTrail;
    CarExplosion carExplosion;
    mem::PagedCopy rain;
    Tuning tuning{};
    m3d::Vec3 cameraPosition;
    size_t Bytes() const {
      return sizeof(Checkpoint) + flakes.OwnBytes() + rain.OwnBytes();
    }
  };
  // `previous`: an earlier checkpoint whose pages of the flakes' and the rain's tables may be shared.
  Checkpoint SaveCheckpoint(const Checkpoint* previous) const;
  void RestoreCheckpoint(const Checkpoint& checkpoint);

  ShowState& State() { return state_; }

 private:
  Toolkit& toolkit_;
  const AssetStore& assets_;
  const CameraPath& cameraPath_;
  ShowState state_;
};
