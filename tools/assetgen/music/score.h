// The composition: ten sections that start where the show's scenes start, each writing its
// notes and effects into a Song.
#pragma once

#include "song.h"

namespace music {

struct SectionInfo {
  const char* name;
  double startMs;
  double endMs;
};

// The sections in time order; section i covers [startMs, endMs) of the show.
inline constexpr SectionInfo kSections[] = {
    {"intro", 0.0, 11000.0},          {"rings", 11000.0, 23000.0},
    {"title", 23000.0, 31000.0},      {"city", 31000.0, 70900.0},
    {"sky", 70900.0, 85900.0},        {"twins", 85900.0, 100100.0},
    {"tunnel", 100100.0, 110950.0},   {"rain", 110950.0, 149950.0},
    {"mosaic", 149950.0, 170970.0},   {"finale", 170970.0, 203070.0},
};
inline constexpr int kSectionCount = static_cast<int>(sizeof(kSections) / sizeof(kSections[0]));

// Section-level gain moves (fades where the picture fades to black); call once per Song,
// before any section is composed.
void ComposeAutomation(Song& song);
// Writes section `index` (0 .. kSectionCount-1) into the song.
void ComposeSection(Song& song, int index);

}  // namespace music
