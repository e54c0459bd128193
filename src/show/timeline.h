// The show's timeline: ten scene windows on the show clock, both ends included, and the overlay
// that lies over every frame from 31000 ms on.
#pragma once

#include <array>
#include <cstdint>

#include "show/scene1.h"
#include "show/scene10.h"
#include "show/scene2.h"
#include "show/scene3.h"
#include "show/scene4.h"
#include "show/scene5.h"
#include "show/scene6.h"
#include "show/scene7.h"
#include "show/scene8.h"
#include "show/scene9.h"
#include "show/scene_context.h"

namespace timeline {

struct SceneWindow {
  int scene;           // 1..10
  int32_t start;       // first show time drawn; also the argument passed to the scene
  int32_t end;         // last show time drawn
  SceneFunction draw;  // the scene
  const char* summary; // a few words of what it shows (--scenes)
};

// In dispatch order. Neighbouring windows share their boundary; scenes 5 and 6 overlap.
inline constexpr std::array<SceneWindow, 10> kScenes{{
    {1, 0, 11000, &DrawScene1, "two wireframe tubes, logos and a flight of flakes"},
    {2, 11000, 23000, &DrawScene2, "a trail of flake rings mirrored into four quadrants"},
    {3, 23000, 31000, &DrawScene3, "the faint title picture, a tumbling model and white flashes"},
    {4, 31000, 70900, &DrawScene4, "the city street: traffic, an exploding car, the greetings wheel"},
    {5, 70900, 87900, &DrawScene5, "two aircraft over the town, a grass floor, fog and a fade to black"},
    {6, 85900, 100100, &DrawScene6, "twin models and text strips"},
    {7, 100100, 110950, &DrawScene7, "a flight through a tunnel"},
    {8, 110950, 149950, &DrawScene8, "the town in the rain"},
    {9, 149950, 170970, &DrawScene9, "a mosaic of cubes"},
    {10, 170970, 203070, &DrawScene10, "the sand figure and the flag"},
}};

// The row of scene n (1..10).
constexpr const SceneWindow& Row(int scene) { return kScenes[static_cast<size_t>(scene - 1)]; }

// The end of the show: the end of the last window.
inline constexpr int32_t kShowEndMs = 203070;
static_assert(kScenes.back().end == kShowEndMs);

inline constexpr int32_t kOverlayStartMs = 31000;

inline bool InWindow(const SceneWindow& w, int32_t showTimeMs) { return w.start <= showTimeMs && showTimeMs <= w.end; }

// The rows whose window holds a show time, in dispatch order.
struct SceneCalls {
  int count = 0;
  std::array<const SceneWindow*, kScenes.size()> rows{};
};
SceneCalls ScenesAt(int32_t showTimeMs);
// The scene the measuring tools count a frame at this show time for: the last row whose window holds
// it (the frames where scenes 5 and 6 overlap count for scene 6); 0 for none.
int CountedScene(int32_t showTimeMs);

// The overlay's scale at a show time; *drawn tells whether the overlay is drawn at all.
float OverlayScale(int32_t showTimeMs, bool* drawn);

}  // namespace timeline
