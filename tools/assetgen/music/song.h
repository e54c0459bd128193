// The mixing desk the score writes into: one bus per group of instruments, the sends to the
// shared delay and reverb, the section automation and the list of kicks that pump the mix.
#pragma once

#include <cstdint>
#include <vector>

#include "dsp.h"

namespace music {

// The piece: the show runs 203070 ms; the render runs on a little past it, in silence.
inline constexpr double kShowEndMs = 203070.0;
inline constexpr double kPieceMs = 205000.0;
// 120 beats per minute; every section restarts the beat grid at its own first frame.
inline constexpr double kBeatMs = 500.0;

struct Song {
  explicit Song(int64_t frames);

  int64_t frames;
  StereoBuffer drums;       // kick, snare, clap, hats, cymbals
  StereoBuffer bass;        // bass lines and drones, pumped hardest by the kick
  StereoBuffer music;       // pads, arpeggios, leads, bells, pumped lightly
  StereoBuffer fx;          // hits, risers, weather, explosion: never pumped
  StereoBuffer delaySend;   // into the ping-pong delay (returns onto `music`)
  StereoBuffer reverbSend;  // into the shared reverb
  std::vector<float> automation;  // per-frame gain of the instruments (not the effects)
  std::vector<int64_t> kicks;     // frames of the kicks that drive the pumping

  // Linear gain ramp on `automation` from `fromMs` to `toMs`, multiplying what is there.
  void Ramp(double fromMs, double toMs, float fromGain, float toGain);

  Dest DrumDest();
  Dest PercDest();   // snares and claps: more room
  Dest BassDest();
  Dest PadDest();
  Dest ArpDest();
  Dest LeadDest();
  Dest BellDest();
  Dest TickDest();
  Dest FxDest();
  Dest HitDest();    // impacts and stabs: big room, not automated
};

}  // namespace music
