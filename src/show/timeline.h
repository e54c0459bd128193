// The show's timeline: ten scene windows on the show clock, both ends included, and the overlay
// that lies over every frame from 31000 ms on.
#pragma once

#include <array>
#include <cstdint>

namespace timeline {

struct SceneWindow {
  int scene;          // 1..10, the DrawSceneN that the row calls
  int32_t start;      // first show time drawn; also the argument passed to the scene
  int32_t end;        // last show time drawn
};

// In dispatch order. Neighbouring windows share their boundary; scenes 5 and 6 overlap.
inline constexpr std::array<SceneWindow, 10> kScenes{{
    {1, 0, 11000},
    {2, 11000, 23000},
    {3, 23000, 31000},
    {4, 31000, 70900},
    {5, 70900, 87900},
    {6, 85900, 100100},
    {7, 100100, 110950},
    {8, 110950, 149950},
    {9, 149950, 170970},
    {10, 170970, 203070},
}};

inline constexpr int32_t kOverlayStartMs = 31000;
inline constexpr int kOverlaySlot = 23;

inline bool InWindow(const SceneWindow& w, int32_t showTimeMs) { return w.start <= showTimeMs && showTimeMs <= w.end; }

// The rows whose window holds a show time, in dispatch order.
struct SceneCalls {
  int count = 0;
  std::array<const SceneWindow*, kScenes.size()> rows{};
};
SceneCalls ScenesAt(int32_t showTimeMs);

// The overlay's scale at a show time; *drawn tells whether the overlay is drawn at all.
float OverlayScale(int32_t showTimeMs, bool* drawn);

}  // namespace timeline
