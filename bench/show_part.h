// The options that choose the part of the show a bench tool renders, shared by bench_show and
// draw_profile: the data directory (the one argument without a dash), --scene N (that scene's window),
// --from MS, --to MS, --fps N and --json FILE.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "show/timeline.h"

struct ShowPartOptions {
  std::string dataDir;
  int32_t from = 0, to = timeline::kShowEndMs;
  int scene = 0;
  int fps = 60;
  std::string json;

  bool Complete() const { return !dataDir.empty() && from <= to; }
};

enum class Taken { kNo, kYes, kBad };

// Reads an integer option's value into `out`, moving `i` onto it; false when none follows.
inline bool TakeIntValue(int argc, char** argv, int* i, int32_t* out) {
  if (*i + 1 >= argc) return false;
  *out = std::atoi(argv[++*i]);
  return true;
}

// Takes argv[*i] (and its value, moving *i onto it) when it is one of the options above: kYes; kBad
// when it is one of them with a missing or wrong value; kNo (and *i left) otherwise.
inline Taken TakeShowPartOption(int argc, char** argv, int* i, ShowPartOptions* o) {
  const std::string a = argv[*i];
  int32_t v = 0;
  if (a == "--scene") {
    if (!TakeIntValue(argc, argv, i, &v) || v < 1 || v > static_cast<int32_t>(timeline::kScenes.size())) {
      return Taken::kBad;
    }
    o->scene = v;
    o->from = timeline::Row(v).start;
    o->to = timeline::Row(v).end;
  } else if (a == "--from" || a == "--to" || a == "--fps") {
    if (!TakeIntValue(argc, argv, i, &v)) return Taken::kBad;
    if (a == "--from") o->from = v;
    if (a == "--to") o->to = v;
    if (a == "--fps") o->fps = std::max(1, v);
  } else if (a == "--json") {
    if (*i + 1 >= argc) return Taken::kBad;
    o->json = argv[++*i];
  } else if (o->dataDir.empty() && !a.empty() && a[0] != '-') {
    o->dataDir = a;
  } else {
    return Taken::kNo;
  }
  return Taken::kYes;
}
