// The instruments of the soundtrack. Each function renders one note or one sound effect,
// starting at frame `at`, and adds it through a Dest (dry bus, sends, automation).
// vel is a linear level, 1.0 = the instrument's full level; notes are MIDI numbers.
// Every noise source is seeded from the note's own start frame, so a note sounds the same
// whatever else is rendered and in whatever order.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "dsp.h"

namespace music {

// Drums.
struct KickShape {
  float baseHz = 47.f;     // resting pitch
  float sweepHz = 150.f;   // extra pitch at the hit, falling with sweepTau
  float sweepTau = 0.032f;
  float decayTau = 0.24f;
  float drive = 1.8f;
  float click = 0.35f;
  float lengthS = 0.7f;
};
void Kick(const Dest& d, int64_t at, float vel, const KickShape& shape = {});
KickShape Kick808();
void Snare(const Dest& d, int64_t at, float vel);
void Clap(const Dest& d, int64_t at, float vel);
void HatClosed(const Dest& d, int64_t at, float vel, float pan = 0.25f);
void HatOpen(const Dest& d, int64_t at, float vel, float pan = -0.2f);
void Crash(const Dest& d, int64_t at, float vel, float lengthS = 3.5f);

// Tonal instruments. gate is the held length in frames; the release follows it.
void Bass(const Dest& d, int64_t at, int64_t gate, float note, float vel, float cutoffHz,
          float envHz);
void Acid(const Dest& d, int64_t at, int64_t gate, float note, float vel, float cutoffHz,
          float accent);
void Pad(const Dest& d, int64_t at, int64_t gate, const std::vector<int>& notes, float vel,
         float cutoffHz, float attackS, float releaseTau);
void Pluck(const Dest& d, int64_t at, int64_t gate, float note, float vel, float cutoffHz,
           float pan);
void Lead(const Dest& d, int64_t at, int64_t gate, float note, float vel, float glideFrom);
struct BellShape {
  float ratio = 3.5f;   // modulator / carrier frequency
  float index = 2.2f;   // modulation index at the hit
  float indexTau = 0.25f;
  float decayTau = 0.9f;
};
void Bell(const Dest& d, int64_t at, int64_t gate, float note, float vel, float pan,
          const BellShape& shape = {});
void Stab(const Dest& d, int64_t at, const std::vector<int>& notes, float vel);
void Drone(const Dest& d, int64_t at, int64_t length, float note, float vel);

// Effects.
void Riser(const Dest& d, int64_t at, int64_t length, float vel);
void ReverseCymbal(const Dest& d, int64_t end, int64_t length, float vel);
void Impact(const Dest& d, int64_t at, float vel);
void Explosion(const Dest& d, int64_t at, float vel);
void Thunder(const Dest& d, int64_t at, float vel, float lengthS);
void Strobe(const Dest& d, int64_t at, int64_t length, float vel);
void DownSweep(const Dest& d, int64_t at, int64_t length, float vel, float fromHz, float toHz);
void Whoosh(const Dest& d, int64_t at, int64_t length, float vel, float panFrom, float panTo);
void ScanSweep(const Dest& d, int64_t at, int64_t length, float vel);
void Rain(const Dest& d, int64_t at, int64_t length, float vel);

}  // namespace music
