#include "score.h"

#include <array>
#include <cmath>
#include <vector>

#include "voices.h"

namespace music {
namespace {

// ------------------------------------------------------------------------------ harmony

// A chord: the bass root (MIDI, octave 1-2) and a four-note voicing for pads and arpeggios.
struct Chord {
  int bass;
  std::array<int, 4> tones;
};

constexpr Chord kAm{33, {57, 60, 64, 71}};    // A C E B (add9)
constexpr Chord kAm9{33, {60, 64, 67, 71}};   // C E G B over A
constexpr Chord kF{29, {53, 57, 60, 64}};     // F A C E (maj7)
constexpr Chord kC{36, {55, 60, 64, 67}};     // G C E G
constexpr Chord kG{31, {55, 59, 62, 67}};     // G B D G
constexpr Chord kG6{31, {55, 59, 62, 64}};    // G B D E
constexpr Chord kDm{38, {57, 62, 65, 69}};    // A D F A
constexpr Chord kEm{28, {55, 59, 64, 67}};    // G B E G
constexpr Chord kEm7{28, {52, 55, 59, 62}};   // E G B D
constexpr Chord kE{28, {56, 59, 64, 68}};     // G# B E G#
constexpr Chord kEsus{28, {57, 59, 64, 69}};  // A B E A

std::vector<int> Voicing(const Chord& c, int shift = 0) {
  return {c.tones[0] + shift, c.tones[1] + shift, c.tones[2] + shift, c.tones[3] + shift};
}

// Arpeggio: rising thirds through the voicing and its octave.
constexpr std::array<int, 16> kArpPattern = {0, 2, 4, 2, 1, 3, 5, 3, 2, 4, 6, 4, 3, 5, 7, 5};
int ArpNote(const Chord& c, int step) {
  const int index = kArpPattern[static_cast<size_t>(step % 16)];
  return c.tones[static_cast<size_t>(index % 4)] + 12 * (index / 4);
}

// A minor pentatonic, two octaves up from A4.
constexpr std::array<int, 10> kPentatonic = {69, 72, 74, 76, 79, 81, 84, 86, 88, 91};

// --------------------------------------------------------------------------------- time

// The beat grid of one section: beat 0 is the section's first frame.
struct Grid {
  double startMs;
  int64_t At(double beat) const { return MsToFrame(startMs + beat * kBeatMs); }
  double MsAt(double beat) const { return startMs + beat * kBeatMs; }
};
int64_t Beats(double beats) { return MsToFrame(beats * kBeatMs); }
int64_t Ms(double ms) { return MsToFrame(ms); }

// ---------------------------------------------------------------------------- melodies

struct MelodyNote {
  double at;      // in steps from the phrase start
  double length;  // in steps
  int note;
};

// The main theme: eight bars over Am F C G, in sixteenths.
const std::vector<MelodyNote> kTheme = {
    {0, 3, 76},   {3, 3, 81},   {6, 2, 76},   {8, 2, 74},   {10, 2, 72},  {12, 4, 74},
    {16, 3, 72},  {19, 3, 69},  {22, 2, 72},  {24, 6, 77},  {30, 2, 76},
    {32, 3, 76},  {35, 3, 79},  {38, 2, 76},  {40, 2, 74},  {42, 2, 72},  {44, 4, 76},
    {48, 6, 74},  {54, 2, 71},  {56, 4, 67},  {60, 2, 71},  {62, 2, 74},
    {64, 3, 81},  {67, 3, 79},  {70, 2, 76},  {72, 4, 81},  {76, 2, 83},  {78, 2, 84},
    {80, 6, 84},  {86, 2, 81},  {88, 4, 77},  {92, 4, 81},
    {96, 3, 79},  {99, 3, 76},  {102, 2, 72}, {104, 4, 79}, {108, 4, 76},
    {112, 8, 74}, {120, 4, 71}, {124, 4, 74},
};

// The rain song: eight bars over Am Am F F Dm Dm Esus E, in beats.
const std::vector<MelodyNote> kRainSong = {
    {0, 2, 76},  {2, 1, 74},  {3, 1, 72},  {4, 4, 69},
    {8, 2, 72},  {10, 1, 69}, {11, 1, 72}, {12, 4, 76},
    {16, 2, 74}, {18, 1, 77}, {19, 1, 76}, {20, 2, 74}, {22, 2, 69},
    {24, 2, 71}, {26, 2, 69}, {28, 4, 64},
};

// ------------------------------------------------------------------------------ helpers

void KickAt(Song& s, int64_t at, float vel, const KickShape& shape = {}) {
  Kick(s.DrumDest(), at, vel, shape);
  if (vel >= 0.5f) s.kicks.push_back(at);
}

// One kick per beat on [from, to).
void FourOnTheFloor(Song& s, const Grid& g, int from, int to, float vel) {
  for (int b = from; b < to; ++b) KickAt(s, g.At(b), vel);
}

// Claps (and, with `snare`, a snare under them) on beats 2 and 4 of each bar in [from, to).
void Backbeat(Song& s, const Grid& g, int from, int to, float vel, bool snare) {
  for (int b = from; b < to; ++b) {
    if (b % 2 != 1) continue;
    Clap(s.PercDest(), g.At(b), vel);
    if (snare) Snare(s.PercDest(), g.At(b), vel * 0.6f);
  }
}

// Sixteenth hats with the off-beat eighths accented, over beats [from, to).
void Hats16(Song& s, const Grid& g, int from, int to, float vel) {
  for (int b = from; b < to; ++b) {
    for (int k = 0; k < 4; ++k) {
      const float v = (k == 2) ? vel * 1.8f : (k == 0 ? vel * 0.7f : vel);
      HatClosed(s.DrumDest(), g.At(b + 0.25 * k), v, k % 2 ? 0.3f : 0.15f);
    }
  }
}

void OpenHatsOffbeat(Song& s, const Grid& g, int from, int to, float vel) {
  for (int b = from; b < to; ++b) HatOpen(s.DrumDest(), g.At(b + 0.5), vel);
}

// A snare roll from `fromBeat` to `toMs`: sixteenths, then thirty-seconds in the second half,
// growing from vel0 to vel1.
void SnareRoll(Song& s, const Grid& g, double fromBeat, double toMs, float vel0, float vel1) {
  const double fromMs = g.MsAt(fromBeat);
  const double span = toMs - fromMs;
  double t = fromMs;
  while (t < toMs - 1.0) {
    const double u = (t - fromMs) / span;
    Snare(s.PercDest(), Ms(t), static_cast<float>(vel0 + (vel1 - vel0) * u));
    t += (u < 0.5 ? 0.25 : 0.125) * kBeatMs;
  }
}

// The driving bass: sixteenths on the three off-steps of every beat (root, octave, root).
void GallopBass(Song& s, const Grid& g, double from, double to, const Chord& c, float vel, float cutoff) {
  const int notes[3] = {c.bass, c.bass + 12, c.bass};
  for (double b = from; b < to - 0.01; b += 1.0) {
    for (int k = 1; k < 4; ++k) {
      if (b + 0.25 * k >= to) break;
      Bass(s.BassDest(), g.At(b + 0.25 * k), Beats(0.2), static_cast<float>(notes[k - 1]), vel, cutoff, 1400.f);
    }
  }
}

// Sixteenth arpeggio over [from, to) with a cutoff that may move linearly from cut0 to cut1.
void Arp(Song& s, const Grid& g, double from, double to, const Chord& c, float vel, float cut0, float cut1,
         int shift = 0) {
  const double span = std::max(0.25, to - from);
  for (double b = from; b < to - 0.01; b += 0.25) {
    const int step = static_cast<int>(std::lround(b * 4.0));
    const float u = static_cast<float>((b - from) / span);
    const float cutoff = cut0 * std::pow(cut1 / cut0, u);
    Pluck(s.ArpDest(), g.At(b), Beats(0.16), static_cast<float>(ArpNote(c, step) + shift), vel, cutoff,
          (step % 2) ? 0.35f : -0.35f);
  }
}

void PadChord(Song& s, const Grid& g, double from, double beats, const Chord& c, float vel, float cutoff,
              float attack = 0.25f, float release = 0.5f, int shift = 0) {
  Pad(s.PadDest(), g.At(from), Beats(beats), Voicing(c, shift), vel, cutoff, attack, release);
}

// Plays `phrase` (positions in steps of `stepBeats`) from `fromBeat`, keeping notes that start
// in [firstStep, lastStep); legato neighbours glide into each other.
void PlayLead(Song& s, const Grid& g, double fromBeat, const std::vector<MelodyNote>& phrase, float vel,
              int shift = 0, double firstStep = 0, double lastStep = 1e9, double stepBeats = 0.25) {
  float previous = 0.f;
  double previousEnd = -1.0;
  for (const MelodyNote& n : phrase) {
    if (n.at < firstStep || n.at >= lastStep) continue;
    const float note = static_cast<float>(n.note + shift);
    const float glide = (std::fabs(n.at - previousEnd) < 1e-9) ? previous : 0.f;
    const double at = fromBeat + (n.at - firstStep) * stepBeats;
    Lead(s.LeadDest(), g.At(at), Beats(n.length * stepBeats * 0.92), note, vel, glide);
    previous = note;
    previousEnd = n.at + n.length;
  }
}

void PlayKeys(Song& s, const Grid& g, double fromBeat, const std::vector<MelodyNote>& phrase, float vel,
              int shift, const BellShape& shape) {
  int i = 0;
  for (const MelodyNote& n : phrase) {
    Bell(s.BellDest(), g.At(fromBeat + n.at), Beats(n.length * 0.95), static_cast<float>(n.note + shift), vel,
         (i++ % 2) ? 0.25f : -0.25f, shape);
  }
}

BellShape EPiano() {
  BellShape b;
  b.ratio = 1.f;
  b.index = 1.4f;
  b.indexTau = 0.35f;
  b.decayTau = 1.1f;
  return b;
}

BellShape Glass(float decay) {
  BellShape b;
  b.ratio = 3.5f;
  b.index = 2.0f;
  b.indexTau = 0.2f;
  b.decayTau = decay;
  return b;
}

BellShape Blip() {
  BellShape b;
  b.ratio = 2.f;
  b.index = 1.2f;
  b.indexTau = 0.04f;
  b.decayTau = 0.09f;
  return b;
}

template <size_t N>
const Chord& ChordOfBar(const std::array<Chord, N>& chords, double beat) {
  const int bar = static_cast<int>(std::floor(beat / 4.0));
  return chords[static_cast<size_t>(bar) % N];
}

// ----------------------------------------------------------------------------- sections

// 0 .. 11000: the wireframe tube. Pads swell out of a drone; an arpeggio opens up; in the
// last three seconds sparkles and a riser follow the flakes into the first downbeat.
void Intro(Song& s) {
  const Grid g{0.0};
  Drone(s.BassDest(), g.At(0), Ms(11000), 33.f, 0.5f);
  Pad(s.PadDest(), g.At(0), Beats(8.5), Voicing(kAm9), 0.75f, 900.f, 3.5f, 0.9f);
  Pad(s.PadDest(), g.At(8), Beats(6.5), Voicing(kF), 0.75f, 1300.f, 1.5f, 0.9f);
  Pad(s.PadDest(), g.At(14), Beats(8.2), Voicing(kG), 0.8f, 1800.f, 1.5f, 0.6f);
  for (double b = 6; b < 22 - 0.01; b += 0.25) {
    const Chord& c = b < 8 ? kAm : (b < 14 ? kF : kG);
    const float u = static_cast<float>((b - 6) / 16.0);
    const int step = static_cast<int>(std::lround(b * 4.0));
    Pluck(s.ArpDest(), g.At(b), Beats(0.16), static_cast<float>(ArpNote(c, step)), 0.15f + 0.4f * u,
          350.f * std::pow(8.f, u), (step % 2) ? 0.4f : -0.4f);
  }
  Rng rng(11);
  for (double b = 16; b < 22 - 0.01; b += 0.25) {
    const float u = static_cast<float>((b - 16) / 6.0);
    if (rng.Unit() > 0.35f + 0.6f * u) continue;
    const int note = kPentatonic[static_cast<size_t>(rng.Below(5) + 5)];
    Bell(s.BellDest(), g.At(b), Beats(0.2), static_cast<float>(note), 0.12f + 0.2f * u, rng.Bipolar() * 0.8f,
         Glass(0.35f));
  }
  Riser(s.FxDest(), Ms(8000), Ms(3000), 0.4f);
  ReverseCymbal(s.FxDest(), Ms(11000), Ms(2000), 0.6f);
}

// 11000 .. 23000: the ring trail. The beat starts: off-beat bass, hats, then claps; a snare
// roll and a riser lead into the title's hit.
void Rings(Song& s) {
  const Grid g{11000.0};
  const std::array<Chord, 6> chords = {kAm, kF, kC, kG, kF, kG};
  Crash(s.DrumDest(), g.At(0), 0.7f);
  FourOnTheFloor(s, g, 0, 22, 0.9f);
  for (int b = 0; b < 22; ++b) HatClosed(s.DrumDest(), g.At(b + 0.5), 0.5f);
  for (int b = 12; b < 22; ++b) {
    HatClosed(s.DrumDest(), g.At(b + 0.25), 0.18f, 0.35f);
    HatClosed(s.DrumDest(), g.At(b + 0.75), 0.22f, 0.35f);
  }
  Backbeat(s, g, 8, 22, 0.7f, false);
  for (int bar = 0; bar < 6; ++bar) {
    const Chord& c = chords[static_cast<size_t>(bar)];
    for (int k = 0; k < 4; ++k) {
      const int b = bar * 4 + k;
      if (b >= 22) break;
      Bass(s.BassDest(), g.At(b + 0.5), Beats(0.4), static_cast<float>(c.bass + 12), 0.8f, 500.f, 1800.f);
    }
    PadChord(s, g, bar * 4, 4, c, 0.55f, 2200.f, 0.3f, 0.5f);
    Arp(s, g, bar * 4, bar * 4 + 4, c, 0.42f, 1800.f + 250.f * bar, 2000.f + 300.f * bar);
  }
  // The roll stops a sixteenth early: the hit lands after a breath.
  Riser(s.FxDest(), g.At(20), Beats(4), 0.5f);
  SnareRoll(s, g, 22, 23000.0 - kBeatMs / 4, 0.3f, 0.75f);
}

// 23000 .. 31000: the title. A big hit with the white flash, a half-time groove, a smaller
// hit with the second flash at 27500, and a riser into the city at 31000.
void Title(Song& s) {
  const Grid g{23000.0};
  const std::array<Chord, 4> chords = {kAm, kF, kDm, kE};
  Impact(s.HitDest(), g.At(0), 1.2f);
  Crash(s.DrumDest(), g.At(0), 1.f, 4.f);
  Stab(s.HitDest(), g.At(0), Voicing(kAm, 12), 1.f);
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = chords[static_cast<size_t>(bar)];
    const double b0 = bar * 4;
    KickAt(s, g.At(b0), 0.95f);
    KickAt(s, g.At(b0 + 2.5), 0.85f);
    Snare(s.PercDest(), g.At(b0 + 2), 0.85f);
    for (int k = 0; k < 8; ++k) HatClosed(s.DrumDest(), g.At(b0 + 0.5 * k), k % 2 ? 0.4f : 0.25f);
    HatOpen(s.DrumDest(), g.At(b0 + 3.5), 0.3f);
    Bass(s.BassDest(), g.At(b0), Beats(3.6), static_cast<float>(c.bass), 0.85f, 300.f, 900.f);
    PadChord(s, g, b0, 4, c, 0.7f, 1500.f + 700.f * bar, bar == 0 ? 0.02f : 0.2f, 0.8f);
    Arp(s, g, b0, b0 + 4, c, 0.28f, 2500.f, 2500.f);
  }
  // The weaker flash at 27500 (beat 9).
  Crash(s.DrumDest(), g.At(9), 0.75f);
  KickAt(s, g.At(9), 0.9f);
  Stab(s.HitDest(), g.At(9), Voicing(kDm, 12), 0.7f);
  Impact(s.HitDest(), g.At(9), 0.6f);
  // The white wash of the last second.
  Riser(s.FxDest(), g.At(14), Beats(2), 0.6f);
  SnareRoll(s, g, 14, 31000.0 - kBeatMs / 4, 0.3f, 0.8f);
}

// 31000 .. 70900: the city street. The main groove; a two-bar breakdown and build; the
// theme over the greetings from 53000; the car explodes at 65500; a riser into the sky.
void City(Song& s) {
  const Grid g{31000.0};
  const std::array<Chord, 4> chords = {kAm, kF, kC, kG};
  Crash(s.DrumDest(), g.At(0), 0.8f);
  Impact(s.HitDest(), g.At(0), 0.45f);

  // Drums.
  FourOnTheFloor(s, g, 0, 32, 0.95f);
  FourOnTheFloor(s, g, 40, 44, 0.9f);
  FourOnTheFloor(s, g, 44, 70, 0.95f);
  FourOnTheFloor(s, g, 72, 78, 0.95f);
  Backbeat(s, g, 0, 16, 0.7f, false);
  Backbeat(s, g, 16, 32, 0.7f, true);
  Backbeat(s, g, 44, 78, 0.72f, true);
  Hats16(s, g, 0, 32, 0.22f);
  Hats16(s, g, 40, 69, 0.22f);
  Hats16(s, g, 72, 78, 0.22f);
  OpenHatsOffbeat(s, g, 16, 32, 0.4f);
  OpenHatsOffbeat(s, g, 44, 69, 0.4f);
  OpenHatsOffbeat(s, g, 72, 76, 0.4f);
  for (int b = 32; b < 40; ++b) HatClosed(s.DrumDest(), g.At(b + 0.5), 0.3f);
  Crash(s.DrumDest(), g.At(16), 0.6f);
  Crash(s.DrumDest(), g.At(44), 0.85f);
  Crash(s.DrumDest(), g.At(72), 0.7f);

  // Bass, pads, arpeggio.
  for (int bar = 0; bar < 20; ++bar) {
    const Chord& c = chords[static_cast<size_t>(bar % 4)];
    const double b0 = bar * 4;
    const bool breakdown = bar == 8 || bar == 9;
    if (breakdown) {
      Bass(s.BassDest(), g.At(b0), Beats(3.8), static_cast<float>(c.bass), 0.6f, 200.f, 200.f);
    } else if (bar == 17) {
      GallopBass(s, g, b0, b0 + 1.5, c, 0.8f, 350.f);  // the explosion takes the rest of the bar
    } else if (bar == 19) {
      GallopBass(s, g, b0, b0 + 2, c, 0.8f, 350.f);
    } else if (bar != 10) {
      GallopBass(s, g, b0, b0 + 4, c, 0.8f, 350.f);
    }
    const float padVel = breakdown || bar == 10 ? 0.7f : (bar < 8 ? 0.42f : 0.5f);
    const float padCut = breakdown || bar == 10 ? 3000.f : 2200.f;
    PadChord(s, g, b0, 4, c, padVel, padCut, 0.2f, 0.5f);
    if (bar >= 4 && bar < 8) Arp(s, g, b0, b0 + 4, c, 0.4f, 2500.f, 2500.f);
    if (bar >= 8 && bar < 11) {
      const float c0 = 600.f * std::pow(6.f, (bar - 8) / 3.f);
      Arp(s, g, b0, b0 + 4, c, 0.45f, c0, c0 * std::pow(6.f, 1.f / 3.f));
    }
    if (bar >= 11 && bar < 20) Arp(s, g, b0, std::min(b0 + 4, 79.75), c, 0.32f, 2800.f, 2800.f);
  }
  // Build into the theme.
  SnareRoll(s, g, 40, g.MsAt(44), 0.25f, 0.9f);
  Riser(s.FxDest(), g.At(40), Beats(4), 0.55f);
  // The theme over the greetings (bars 11-18).
  PlayLead(s, g, 44, kTheme, 0.8f);
  // The car explodes.
  Explosion(s.HitDest(), Ms(65500), 1.f);
  // Into the sky.
  SnareRoll(s, g, 76, 70900.0 - kBeatMs / 4, 0.3f, 0.8f);
  Riser(s.FxDest(), Ms(69900), Ms(1000), 0.5f);
}

// 70900 .. 85900: two aircraft in the sky. A flash, a light breakbeat with bells; a quick
// riser and a hit on the cut at 78900 with a falling sweep while the picture is inverted; the
// beat goes four-to-the-floor, then everything darkens toward the fade.
void Sky(Song& s) {
  const Grid g{70900.0};
  const std::array<Chord, 4> first = {kF, kG6, kEm7, kAm9};
  const std::array<Chord, 4> second = {kF, kG, kAm, kAm};
  Impact(s.HitDest(), g.At(0), 1.1f);
  Crash(s.DrumDest(), g.At(0), 0.9f);
  Stab(s.HitDest(), g.At(0), Voicing(kF, 12), 0.8f);
  for (int bar = 0; bar < 4; ++bar) {
    const Chord& c = first[static_cast<size_t>(bar)];
    const double b0 = bar * 4;
    KickAt(s, g.At(b0), 0.95f);
    KickAt(s, g.At(b0 + 2.5), 0.85f);
    if (bar % 2 == 1) KickAt(s, g.At(b0 + 1.75), 0.7f);
    Snare(s.PercDest(), g.At(b0 + 1), 0.75f);
    Snare(s.PercDest(), g.At(b0 + 3), 0.75f);
    Hats16(s, g, static_cast<int>(b0), static_cast<int>(b0 + 4), 0.18f);
    HatOpen(s.DrumDest(), g.At(b0 + 3.5), 0.35f);
    const double steps[5] = {0, 3, 6, 10, 14};
    const double lens[5] = {3, 3, 2, 2, 2};
    const int notes[5] = {c.bass, c.bass, c.bass + 12, c.bass, c.bass + 7};
    for (int k = 0; k < 5; ++k) {
      Bass(s.BassDest(), g.At(b0 + steps[k] * 0.25), Beats(lens[k] * 0.25 * 0.9), static_cast<float>(notes[k]),
           0.8f, 400.f, 1200.f);
    }
    PadChord(s, g, b0, 4, c, 0.55f, 3500.f, bar == 0 ? 0.05f : 0.3f, 0.6f);
    for (int k = 0; k < 8; ++k) {
      const int idx = k < 5 ? k : 8 - k;
      const int note = c.tones[static_cast<size_t>(idx % 4)] + 12 + 12 * (idx / 4);
      Bell(s.BellDest(), g.At(b0 + 0.5 * k), Beats(0.4), static_cast<float>(note), 0.32f, k % 2 ? 0.5f : -0.5f,
           Glass(0.6f));
    }
  }
  // The cut: white rises from 78800, hit at 78900, the inverted picture recovers by 80940.
  ReverseCymbal(s.FxDest(), Ms(78900), Ms(500), 0.7f);
  Riser(s.FxDest(), Ms(78800), Ms(100), 0.9f);
  Impact(s.HitDest(), g.At(16), 0.9f);
  Crash(s.DrumDest(), g.At(16), 0.8f);
  DownSweep(s.FxDest(), g.At(16), Ms(2040), 0.6f, 2400.f, 60.f);
  for (int bar = 4; bar < 8; ++bar) {
    const Chord& c = second[static_cast<size_t>(bar - 4)];
    const double b0 = bar * 4;
    const double end = std::min(b0 + 4, 30.0);
    if (b0 < 26) {
      const int to = static_cast<int>(std::min(b0 + 4, 26.0));
      FourOnTheFloor(s, g, static_cast<int>(b0), to, 0.95f);
      Backbeat(s, g, static_cast<int>(b0), to, 0.7f, true);
      Hats16(s, g, static_cast<int>(b0), to, 0.2f);
      OpenHatsOffbeat(s, g, static_cast<int>(b0), to, 0.35f);
      GallopBass(s, g, b0, to, c, 0.8f, 400.f);
      Arp(s, g, b0, to, c, 0.3f, 3000.f, 3000.f, 12);
    }
    PadChord(s, g, b0, end - b0, c, b0 < 24 ? 0.55f : 0.45f, b0 < 24 ? 3000.f : 1500.f, 0.3f,
             b0 < 24 ? 0.6f : 1.2f);
    const double bellStep = b0 < 24 ? 0.5 : 1.0;
    for (double b = b0; b < end - 0.01; b += bellStep) {
      const int k = static_cast<int>(std::lround((b - b0) / bellStep));
      const float fade = b < 26 ? 1.f : static_cast<float>(1.0 - (b - 26) / 4.0);
      Bell(s.BellDest(), g.At(b), Beats(0.4), static_cast<float>(c.tones[static_cast<size_t>(k % 4)] + 24),
           0.26f * fade, k % 2 ? 0.5f : -0.5f, Glass(0.6f));
    }
  }
}

// 85900 .. 100100: the twin models. An acid line creeps in under the fading sky; a reverse
// swell peaks as the sky goes black (87400-87900) and the beat drops; a scan sweep every three
// seconds; whooshes as the model arrives (89900) and rushes past (99900).
void Twins(Song& s) {
  const Grid g{85900.0};
  // Step: note offset from the chord root (A2 = 45), accent.
  struct AcidStep {
    int offset;
    float accent;
    bool rest;
  };
  constexpr std::array<AcidStep, 16> kAcid = {{{0, 1.f, false},
                                               {0, 0.f, false},
                                               {12, 0.f, false},
                                               {0, 0.f, true},
                                               {0, 0.f, false},
                                               {-2, 0.f, false},
                                               {0, 1.f, false},
                                               {3, 0.f, false},
                                               {0, 0.f, false},
                                               {0, 0.f, true},
                                               {7, 1.f, false},
                                               {0, 0.f, false},
                                               {5, 0.f, false},
                                               {0, 0.f, false},
                                               {3, 1.f, false},
                                               {-2, 0.f, false}}};
  // Bars follow Am Am Am Dm Dm Em G G.
  const std::array<int, 8> transpose = {0, 0, 0, 5, 5, 7, -2, -2};
  for (double b = 0; b < 28 - 0.01; b += 0.25) {
    const int step = static_cast<int>(std::lround(b * 4.0));
    const AcidStep& a = kAcid[static_cast<size_t>(step % 16)];
    if (a.rest) continue;
    const int bar = step / 16;
    const float u = static_cast<float>(b < 4 ? b / 4.0 : (b - 4) / 24.0);
    const float cutoff = b < 4 ? 160.f + 200.f * u : 320.f + 1300.f * std::pow(u, 1.3f);
    const float vel = b < 4 ? 0.35f + 0.35f * u : 0.75f;
    Acid(s.BassDest(), g.At(b), Beats(0.2), static_cast<float>(45 + transpose[static_cast<size_t>(bar)] + a.offset),
         vel, cutoff, a.accent);
  }
  PadChord(s, g, 0, 12, kAm, 0.4f, 900.f, 1.5f, 0.8f);
  PadChord(s, g, 12, 8, kDm, 0.4f, 1100.f, 0.5f, 0.8f);
  PadChord(s, g, 20, 4, kEm, 0.4f, 1200.f, 0.5f, 0.8f);
  PadChord(s, g, 24, 4.4, kG, 0.45f, 1500.f, 0.5f, 0.6f);
  // The sky's fade to black, then the drop.
  ReverseCymbal(s.FxDest(), g.At(4), Ms(2000), 0.75f);
  Crash(s.DrumDest(), g.At(4), 0.7f);
  FourOnTheFloor(s, g, 4, 28, 0.92f);
  for (int b = 4; b < 28; ++b) HatClosed(s.DrumDest(), g.At(b + 0.5), 0.45f);
  for (int b = 12; b < 26; ++b) {
    HatClosed(s.DrumDest(), g.At(b + 0.25), 0.16f, 0.35f);
    HatClosed(s.DrumDest(), g.At(b + 0.75), 0.2f, 0.35f);
  }
  Backbeat(s, g, 12, 26, 0.65f, false);
  // Blips on a seeded dice roll.
  Rng rng(86);
  for (double b = 8; b < 28 - 0.01; b += 0.25) {
    if (rng.Unit() > 0.3f) continue;
    const int note = kPentatonic[static_cast<size_t>(rng.Below(5) + 5)];
    Bell(s.BellDest(), g.At(b), Beats(0.1), static_cast<float>(note), 0.22f, rng.Bipolar() * 0.8f, Blip());
  }
  for (double ms = 88900.0; ms < 100000.0; ms += 3000.0) ScanSweep(s.FxDest(), Ms(ms), Ms(3000), 0.3f);
  Whoosh(s.FxDest(), Ms(89000), Ms(1800), 0.5f, -0.6f, 0.2f);
  Riser(s.FxDest(), Ms(98100), Ms(2000), 0.45f);
  Whoosh(s.FxDest(), Ms(99300), Ms(800), 0.7f, -0.3f, 0.5f);
  SnareRoll(s, g, 26, g.MsAt(28), 0.3f, 0.75f);
}

// 100100 .. 110950: the tunnel. Strobes at 100100 and 108100; a driving Andalusian cadence
// under a long lead line; from 110440 the music powers down into black.
void Tunnel(Song& s) {
  const Grid g{100100.0};
  const std::array<Chord, 6> chords = {kAm, kG, kF, kE, kAm, kAm};
  Strobe(s.FxDest(), g.At(0), Ms(500), 0.8f);
  Impact(s.HitDest(), g.At(0), 1.1f);
  Crash(s.DrumDest(), g.At(0), 1.f);
  Strobe(s.FxDest(), Ms(108100), Ms(500), 0.8f);
  Impact(s.HitDest(), g.At(16), 0.9f);
  Crash(s.DrumDest(), g.At(16), 0.9f);
  FourOnTheFloor(s, g, 0, 21, 0.95f);
  Backbeat(s, g, 0, 21, 0.75f, true);
  Hats16(s, g, 0, 21, 0.28f);
  OpenHatsOffbeat(s, g, 0, 21, 0.35f);
  for (int bar = 0; bar < 6; ++bar) {
    const Chord& c = chords[static_cast<size_t>(bar)];
    const double b0 = bar * 4;
    const double end = std::min(b0 + 4, 20.75);
    GallopBass(s, g, b0, end, c, 0.85f, 450.f);
    PadChord(s, g, b0, end - b0, c, 0.5f, 1200.f, 0.1f, 0.15f);
    Arp(s, g, b0, end, c, 0.4f, 3000.f, 3000.f, 12);
  }
  const std::vector<MelodyNote> line = {{0, 4, 76}, {4, 4, 74}, {8, 4, 72}, {12, 4, 71}, {16, 4.6, 69}};
  PlayLead(s, g, 0, line, 0.7f, 0, 0, 1e9, 1.0);
  DownSweep(s.FxDest(), Ms(110440), Ms(900), 0.8f, 900.f, 30.f);
}

// 110950 .. 149950: the town in the rain. Rain throughout; a title motif; an e-piano song
// over slow pads; lightning strobes at 126950 and 146950 and thunder at 127950 and 147950; a
// half-time beat between the storms; the fade to black in the last two seconds.
void RainSection(Song& s) {
  const Grid g{110950.0};
  const std::array<Chord, 8> chords = {kAm, kAm, kF, kF, kDm, kDm, kEsus, kE};
  Rain(s.FxDest(), g.At(0), Ms(39000), 0.55f);
  // Title motif while the name is shown.
  const std::vector<MelodyNote> motif = {{0, 1, 76}, {1, 1, 81}, {2, 1, 79}, {3, 1, 76}, {4, 2, 72}, {6, 3, 69}};
  PlayKeys(s, g, 0, motif, 0.3f, 12, Glass(1.2f));
  // Pads two bars per chord.
  for (int pair = 0; pair < 10; ++pair) {
    const double b0 = pair * 8;
    if (b0 >= 74) break;
    const Chord& c = chords[static_cast<size_t>((pair * 2) % 8)];
    const Chord& c2 = chords[static_cast<size_t>((pair * 2 + 1) % 8)];
    const double len = std::min(8.0, 74.0 - b0);  // the last chord lets go as the fade starts
    if (c.tones == c2.tones) {
      PadChord(s, g, b0, len, c, 0.6f, 1400.f, 1.5f, 1.0f);
    } else {
      PadChord(s, g, b0, std::min(4.0, len), c, 0.6f, 1400.f, 1.5f, 1.0f);
      if (len > 4) PadChord(s, g, b0 + 4, len - 4, c2, 0.6f, 1400.f, 0.8f, 1.0f);
    }
    if (b0 < 32) Bass(s.BassDest(), g.At(b0), Beats(7.5), static_cast<float>(c.bass), 0.5f, 150.f, 100.f);
  }
  PlayKeys(s, g, 0, kRainSong, 0.4f, 0, EPiano());
  // First storm.
  Strobe(s.FxDest(), Ms(126950), Ms(500), 1.f);
  Crash(s.DrumDest(), Ms(126950), 0.6f);
  Thunder(s.HitDest(), Ms(127950), 1.f, 6.f);
  Impact(s.HitDest(), Ms(127950), 0.45f);
  // The song again, an octave up, and the half-time beat after the thunder.
  PlayKeys(s, g, 32, kRainSong, 0.34f, 12, EPiano());
  for (int bar = 9; bar < 18; ++bar) {
    const double b0 = bar * 4;
    const Chord& c = ChordOfBar(chords, b0);
    // The last bar before the second storm breaks off after beat three.
    const bool lastBar = bar == 17;
    KickAt(s, g.At(b0), 0.9f);
    if (!lastBar) KickAt(s, g.At(b0 + 2.5), 0.8f);
    if (bar % 2 == 0) KickAt(s, g.At(b0 + 1.75), 0.6f);
    Snare(s.PercDest(), g.At(b0 + 2), 0.8f);
    for (int k = 0; k < (lastBar ? 10 : 16); ++k) {
      HatClosed(s.DrumDest(), g.At(b0 + 0.25 * k), (k % 4 == 2) ? 0.28f : 0.13f);
    }
    if (!lastBar) HatOpen(s.DrumDest(), g.At(b0 + 3.5), 0.28f);
    const double at[3] = {0, 1.5, 2.5};
    const double len[3] = {1.3, 0.9, 1.3};
    const int notes[3] = {c.bass, c.bass, c.bass + 12};
    for (int k = 0; k < 3; ++k) {
      Bass(s.BassDest(), g.At(b0 + at[k]), Beats(len[k]), static_cast<float>(notes[k]), 0.75f, 300.f, 900.f);
    }
    for (int k = 0; k < 8; ++k) {
      Pluck(s.ArpDest(), g.At(b0 + 0.5 * k), Beats(0.3), static_cast<float>(ArpNote(c, k * 2)), 0.28f, 1500.f,
            k % 2 ? 0.45f : -0.45f);
    }
  }
  Crash(s.DrumDest(), g.At(36), 0.6f);
  // Second storm; the music fades with the picture.
  Strobe(s.FxDest(), Ms(146950), Ms(500), 1.2f);
  Crash(s.DrumDest(), Ms(146950), 0.7f);
  Thunder(s.HitDest(), Ms(147950), 1.f, 4.5f);
  Impact(s.HitDest(), Ms(147950), 0.45f);
}

// 149950 .. 170970: the cube mosaic. An electro beat; every landing cube plays a note, one
// every 200 ms, rising through the pentatonic scale with the row it fills.
void Mosaic(Song& s) {
  const Grid g{149950.0};
  const std::array<Chord, 4> chords = {kAm, kC, kDm, kEm};
  const KickShape boom = Kick808();
  Crash(s.DrumDest(), g.At(0), 0.6f);
  for (int j = 0; j < 100; ++j) {
    const int row = j % 10;
    const int64_t at = Ms(149950.0 + 200.0 * j);
    Bell(s.TickDest(), at, Ms(120), static_cast<float>(kPentatonic[static_cast<size_t>(row)]),
         row == 0 ? 0.4f : 0.3f, -0.7f + 0.14f * row, Blip());
  }
  for (int bar = 0; bar < 11; ++bar) {
    const double b0 = bar * 4;
    const Chord& c = chords[static_cast<size_t>(bar % 4)];
    const double end = std::min(b0 + 4, 42.0);
    PadChord(s, g, b0, end - b0, c, 0.45f, 2000.f, 0.5f, b0 >= 40 ? 0.3f : 0.7f);
    if (b0 >= 40) break;
    KickAt(s, g.At(b0), 0.95f, boom);
    KickAt(s, g.At(b0 + 2.5), 0.85f, boom);
    for (int k = 0; k < 16; ++k) HatClosed(s.DrumDest(), g.At(b0 + 0.25 * k), (k % 4 == 2) ? 0.35f : 0.17f);
    if (bar < 2) continue;
    if (bar % 2 == 1) KickAt(s, g.At(b0 + 1.75), 0.7f, boom);
    Clap(s.PercDest(), g.At(b0 + 1), 0.7f);
    Clap(s.PercDest(), g.At(b0 + 3), 0.7f);
    HatOpen(s.DrumDest(), g.At(b0 + 1.5), 0.3f);
    const double steps[6] = {0, 3, 6, 8, 11, 14};
    const double lens[6] = {3, 1, 2, 2, 1, 2};
    const int notes[6] = {c.bass, c.bass + 12, c.bass, c.bass + 7, c.bass + 12, c.bass};
    for (int k = 0; k < 6; ++k) {
      Bass(s.BassDest(), g.At(b0 + steps[k] * 0.25), Beats(lens[k] * 0.25 * 0.85), static_cast<float>(notes[k]),
           0.8f, 600.f, 1500.f);
    }
  }
  ReverseCymbal(s.FxDest(), Ms(170970), Ms(1500), 0.5f);
}

// 170970 .. 203070: the sand figure and the flag. The finale: the main groove and the theme
// once more, fading out with the picture from 198070.
void Finale(Song& s) {
  const Grid g{170970.0};
  const std::array<Chord, 4> chords = {kAm, kF, kC, kG};
  Impact(s.HitDest(), g.At(0), 0.7f);
  Crash(s.DrumDest(), g.At(0), 0.8f);
  FourOnTheFloor(s, g, 0, 64, 0.95f);
  Backbeat(s, g, 0, 16, 0.7f, false);
  Backbeat(s, g, 16, 64, 0.72f, true);
  Hats16(s, g, 0, 64, 0.22f);
  OpenHatsOffbeat(s, g, 8, 64, 0.4f);
  for (int b = 16; b < 64; b += 16) Crash(s.DrumDest(), g.At(b), 0.75f);
  for (int bar = 0; bar < 17; ++bar) {
    const double b0 = bar * 4;
    const Chord& c = chords[static_cast<size_t>(bar % 4)];
    if (bar < 16) {
      GallopBass(s, g, b0, b0 + 4, c, 0.8f, 380.f);
      PadChord(s, g, b0, 4, c, 0.48f, 2600.f, 0.2f, 0.5f);
      Arp(s, g, b0, b0 + 4, c, 0.33f, 2800.f, 2800.f, bar >= 12 ? 12 : 0);
    } else {
      PadChord(s, g, b0, 4, kAm, 0.5f, 2000.f, 0.05f, 1.0f);
    }
  }
  PlayLead(s, g, 16, kTheme, 0.8f);
  PlayLead(s, g, 48, kTheme, 0.72f, 0, 0, 64);
}

}  // namespace

void ComposeAutomation(Song& song) {
  // Each fade to black takes the instruments down with the picture; the next scene fades in
  // from black and brings them back. Tails of the faded notes are short enough to stay under
  // the way back up.
  // The tunnel powers down into black (110440 .. 110950), the rain comes in.
  song.Ramp(110440.0, 110950.0, 1.f, 0.f);
  song.Ramp(110950.0, 111450.0, 0.f, 1.f);
  // The rain fades with the picture (147950 .. 149950); the mosaic fades in over 510 ms.
  song.Ramp(147950.0, 149950.0, 1.f, 0.f);
  song.Ramp(149950.0, 150460.0, 0.f, 1.f);
  // The mosaic fades to black (169950 .. 170970); the finale fades in over 510 ms.
  song.Ramp(169950.0, 170970.0, 1.f, 0.25f);
  song.Ramp(170970.0, 171480.0, 0.25f, 1.f);
}

void ComposeSection(Song& song, int index) {
  switch (index) {
    case 0: Intro(song); break;
    case 1: Rings(song); break;
    case 2: Title(song); break;
    case 3: City(song); break;
    case 4: Sky(song); break;
    case 5: Twins(song); break;
    case 6: Tunnel(song); break;
    case 7: RainSection(song); break;
    case 8: Mosaic(song); break;
    case 9: Finale(song); break;
    default: break;
  }
}

}  // namespace music
