/*
 * Renders single notes and effects into the buses of a Dest. A voice works out its length in
 * frames, opens a Writer on that span, sets up its oscillators, filters and decay factors, then
 * computes one stereo frame at a time and hands it to Put. Noise comes from an Rng seeded by the
 * start frame and a salt, and nothing is carried from one call to the next. TailFade, or an
 * envelope that runs down to about zero, closes the sound.
 */
#include "voices.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace music {
namespace {

// Filters with a moving cutoff get new coefficients once per block of this many frames.
constexpr int64_t kControlBlock = 16;

// The same voice at the same frame repeats its noise, while voices with different salts that start
// together get different noise. Two calls of one voice on one frame share their random values. A
// new voice needs its own salt.
uint32_t SeedFor(int64_t at, uint32_t salt) {
  return static_cast<uint32_t>(at) * 0x9E3779B1u ^ static_cast<uint32_t>(at >> 32) ^ salt;
}

// Turns a detune into a frequency ratio: 1200 cents give 2, an octave, and 6 cents give about
// 1.0035.
float Cents(float cents) { return std::exp2(cents / 1200.f); }

// Linear fade over the last `fade` frames of a note of `length` frames, so a note that is cut
// off at its computed length never clicks.
float TailFade(int64_t i, int64_t length, int64_t fade) {
  // With a length of 100 and a fade of 8, frame 92 still gets 1, frame 93 gets 7/8 and the last
  // frame, 99, gets 1/8. Frames past the end get 0.
  const int64_t left = length - i;
  return left >= fade ? 1.f : static_cast<float>(std::max<int64_t>(left, 0)) / static_cast<float>(fade);
}

// Six detuned square waves: the metallic part of hats and cymbals.
class Metal {
 public:
  explicit Metal(float scale, float phase)
      : freqs_{205.3f * scale, 304.4f * scale, 369.6f * scale, 522.7f * scale, 540.f * scale,
               800.f * scale} {
    // The start phases are spread, and wrapped to stay below 1, so the squares do not all flip
    // together.
    for (size_t k = 0; k < oscs_.size(); ++k) oscs_[k] = SquareOsc(std::fmod(phase + 0.17f * k, 1.f));
  }
  float Next() {
    float sum = 0.f;
    for (size_t k = 0; k < oscs_.size(); ++k) sum += oscs_[k].Next(freqs_[k]);
    return sum * (1.f / 6.f);
  }

 private:
  std::array<float, 6> freqs_;
  std::array<SquareOsc, 6> oscs_;
};

// A short band-passed noise burst, used for debris and rain drops.
void Burst(const Dest& d, int64_t at, float hz, float q, float tau, float vel, float pan,
           uint32_t seed) {
  // The length follows the decay time, so a slower burst also runs longer. The 8 extra frames
  // leave room for the 8-frame fade even when `tau` is tiny.
  const int64_t len = SecondsToFrames(tau * 7.f) + 8;
  Writer w(d, at, len);
  Rng rng(seed);
  Svf f;
  f.Set(hz, q);
  const float k = DecayPerFrame(tau);
  const PanGains p = Pan(pan);
  float amp = vel;
  for (int64_t i = 0; i < w.End(); ++i) {
    const float v = f.Band(rng.Bipolar()) * amp * TailFade(i, len, 8);
    amp *= k;
    w.Put(i, v * p.left, v * p.right);
  }
}

// A pitched drop: a sine that falls a little in pitch and dies quickly.
void Drop(const Dest& d, int64_t at, float hz, float tau, float vel, float pan) {
  const int64_t len = SecondsToFrames(tau * 7.f) + 8;
  Writer w(d, at, len);
  SineOsc osc;
  const float k = DecayPerFrame(tau);
  const float glideK = DecayPerFrame(0.006f);
  const PanGains p = Pan(pan);
  float amp = vel;
  // The pitch starts at 1.2 times `hz` and settles at 0.75 times: a 2000 Hz drop slides from 2400
  // towards 1500 Hz.
  float glide = 0.45f;
  for (int64_t i = 0; i < w.End(); ++i) {
    const float v = osc.Next(hz * (0.75f + glide)) * amp * std::min(1.f, i / 20.f) * TailFade(i, len, 8);
    amp *= k;
    glide *= glideK;
    w.Put(i, v * p.left, v * p.right);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------- drums

KickShape Kick808() {
  KickShape s;
  s.baseHz = 46.f;
  s.sweepHz = 95.f;
  s.sweepTau = 0.05f;
  s.decayTau = 0.38f;
  s.drive = 1.4f;
  s.click = 0.18f;
  s.lengthS = 1.5f;
  return s;
}

void Kick(const Dest& d, int64_t at, float vel, const KickShape& s) {
  const int64_t len = SecondsToFrames(s.lengthS);
  Writer w(d, at, len);
  Rng rng(SeedFor(at, 0x4B1Cu));
  SineOsc osc;
  OnePole clickLow(3000.f);
  const float sweepK = DecayPerFrame(s.sweepTau);
  const float ampK = DecayPerFrame(s.decayTau);
  const float clickK = DecayPerFrame(0.0035f);
  // Scales the saturated sine back to a peak of 1, so `drive` changes the tone more than the
  // level: tanh(1.4) is about 0.885, giving a factor of 1.13. `drive` must not be 0.
  const float norm = 1.f / std::tanh(s.drive);
  const int64_t fade = SecondsToFrames(0.03);
  float sweep = s.sweepHz;
  float amp = 1.f;
  float click = s.click;
  for (int64_t i = 0; i < w.End(); ++i) {
    const float body = std::tanh(s.drive * osc.Next(s.baseHz + sweep)) * norm;
    const float n = rng.Bipolar();
    const float clickNoise = n - clickLow.Next(n);
    const float attack = std::min(1.f, static_cast<float>(i) / 40.f);
    // The 40-frame attack softens the body alone; the click starts at full level, so the hit stays
    // sharp.
    const float v = (body * amp * attack + clickNoise * click) * vel * TailFade(i, len, fade);
    sweep *= sweepK;
    amp *= ampK;
    click *= clickK;
    w.Put(i, v, v);
  }
}

void Snare(const Dest& d, int64_t at, float vel) {
  const int64_t len = SecondsToFrames(0.55);
  Writer w(d, at, len);
  Rng rng(SeedFor(at, 0x5A4Eu));
  SineOsc tone1, tone2;
  Svf hpL, hpR, lpL, lpR;
  hpL.Set(1400.f, 0.7f);
  hpR.Set(1500.f, 0.7f);
  lpL.Set(9000.f, 0.7f);
  lpR.Set(8500.f, 0.7f);
  const float toneK = DecayPerFrame(0.05f);
  const float noiseK = DecayPerFrame(0.13f);
  const float pitchK = DecayPerFrame(0.012f);
  float toneAmp = 1.f, noiseAmp = 1.f, pitch = 0.35f;
  for (int64_t i = 0; i < w.End(); ++i) {
    const float tone = 0.6f * tone1.Next(182.f * (1.f + pitch)) + 0.4f * tone2.Next(331.f * (1.f + pitch));
    // Noise shared by both channels gives the snare a solid centre, and the smaller separate draws
    // add width. Adding or removing a draw shifts the noise that follows.
    const float common = rng.Bipolar();
    const float nl = lpL.Low(hpL.High(common + 0.3f * rng.Bipolar()));
    const float nr = lpR.Low(hpR.High(common + 0.3f * rng.Bipolar()));
    const float attack = std::min(1.f, static_cast<float>(i) / 30.f);
    const float g = vel * attack * TailFade(i, len, 400);
    const float t = 0.55f * tone * toneAmp;
    w.Put(i, (t + 0.75f * nl * noiseAmp) * g, (t + 0.75f * nr * noiseAmp) * g);
    toneAmp *= toneK;
    noiseAmp *= noiseK;
    pitch *= pitchK;
  }
}

void Clap(const Dest& d, int64_t at, float vel) {
  const int64_t len = SecondsToFrames(0.6);
  Writer w(d, at, len);
  Rng rng(SeedFor(at, 0xC1A9u));
  Svf bpL, bpR;
  bpL.Set(1100.f, 1.3f);
  bpR.Set(1250.f, 1.3f);
  constexpr std::array<float, 4> kBurstsMs = {0.f, 8.5f, 17.f, 26.f};
  for (int64_t i = 0; i < w.End(); ++i) {
    const float ms = static_cast<float>(i) * 1000.f / kSampleRate;
    float env = 0.f;
    // Taking the largest burst rather than the sum keeps the envelope at 1 or below. The first
    // burst has fallen to about 0.09 when the second lifts it back to nearly 1 at 8.5 ms.
    for (float b : kBurstsMs) {
      if (ms >= b) env = std::max(env, std::exp(-(ms - b) / 3.5f));
    }
    // The tail starts with the last burst at 0.75 and overtakes it about 1 ms later, since it
    // falls far more slowly.
    if (ms >= kBurstsMs.back()) env = std::max(env, 0.75f * std::exp(-(ms - kBurstsMs.back()) / 120.f));
    const float common = rng.Bipolar();
    const float l = bpL.Band(common + 0.4f * rng.Bipolar());
    const float r = bpR.Band(common + 0.4f * rng.Bipolar());
    const float g = 1.6f * env * vel * TailFade(i, len, 400);
    w.Put(i, l * g, r * g);
  }
}

namespace {
// Shared by the closed and open hats, which differ in level, decay and salt. A hat does not cut
// off an earlier one: an open hat rings on under a closed one.
void Hat(const Dest& d, int64_t at, float vel, float pan, float tau, uint32_t salt) {
  const int64_t len = SecondsToFrames(tau * 7.f);
  Writer w(d, at, len);
  Rng rng(SeedFor(at, salt));
  Metal metal(1.6f, 0.13f);
  Svf hp, peak;
  hp.Set(7200.f, 0.7f);
  peak.Set(10500.f, 1.2f);
  const float k = DecayPerFrame(tau);
  const PanGains p = Pan(pan);
  float amp = vel;
  for (int64_t i = 0; i < w.End(); ++i) {
    const float x = 0.6f * metal.Next() + 0.8f * rng.Bipolar();
    // Run has to come first: it updates `high`, which the next line uses both directly and as
    // input to the peak filter.
    hp.Run(x);
    const float v = (hp.high + 0.6f * peak.Band(hp.high)) * amp * std::min(1.f, i / 12.f) * TailFade(i, len, 200);
    amp *= k;
    w.Put(i, v * p.left, v * p.right);
  }
}
}  // namespace

void HatClosed(const Dest& d, int64_t at, float vel, float pan) { Hat(d, at, vel * 0.9f, pan, 0.022f, 0x4A7Cu); }
void HatOpen(const Dest& d, int64_t at, float vel, float pan) { Hat(d, at, vel * 0.7f, pan, 0.2f, 0x0BE7u); }

void Crash(const Dest& d, int64_t at, float vel, float lengthS) {
  const int64_t len = SecondsToFrames(lengthS);
  Writer w(d, at, len);
  Rng rng(SeedFor(at, 0xC4A5u));
  Metal metalL(2.1f, 0.3f), metalR(2.23f, 0.71f);
  Svf hpL, hpR, lpL, lpR;
  hpL.Set(4200.f, 0.7f);
  hpR.Set(4000.f, 0.7f);
  lpL.Set(15000.f, 0.7f);
  lpR.Set(14000.f, 0.7f);
  // The decay scales with the requested length: a 4.5 s crash gets a `tau` of 1 s, so a longer
  // crash also rings longer.
  const float k = DecayPerFrame(lengthS / 4.5f);
  const float burstK = DecayPerFrame(0.03f);
  float amp = 1.f, burst = 1.5f;
  for (int64_t i = 0; i < w.End(); ++i) {
    const float l = lpL.Low(hpL.High(0.5f * metalL.Next() + rng.Bipolar()));
    const float r = lpR.Low(hpR.High(0.5f * metalR.Next() + rng.Bipolar()));
    const float g = 0.55f * vel * (amp + burst * amp) * std::min(1.f, i / 30.f) * TailFade(i, len, 2000);
    w.Put(i, l * g, r * g);
    amp *= k;
    burst *= burstK;
  }
}

// ------------------------------------------------------------------------------- tonal

void Bass(const Dest& d, int64_t at, int64_t gate, float note, float vel, float cutoffHz, float envHz) {
  // `gate` is how long the note is held, in frames; the release comes on top of it, so notes
  // played back to back overlap a little.
  const float releaseTau = 0.03f;
  const int64_t len = gate + ReleaseTail(releaseTau);
  Writer w(d, at, len);
  const float hz = MidiToHz(note);
  SawOsc saw1(0.f), saw2(0.37f);
  SineOsc sub;
  Svf filter;
  Adsr env(0.003f, 0.2f, 0.8f, releaseTau, gate);
  const float envK = DecayPerFrame(0.09f);
  const float up = hz * Cents(6.f), down = hz * Cents(-6.f);
  float fenv = envHz;
  for (int64_t i = 0; i < w.End(); ++i) {
    // The envelope adds Hz to the cutoff: with 300 and 900 the filter opens at 1200 Hz and closes
    // towards 300 Hz. `fenv` decays per frame below, so its factor is not raised to the block size
    // as it is in Acid.
    if (i % kControlBlock == 0) filter.Set(cutoffHz + fenv, 1.1f);
    const float x = 0.5f * (saw1.Next(up) + saw2.Next(down));
    const float y = std::tanh(1.6f * filter.Low(x));
    // The sub sine skips the filter and the saturation, so the fundamental holds its weight when
    // the cutoff is low.
    const float v = (0.55f * y + 0.45f * sub.Next(hz)) * env.Next() * vel * TailFade(i, len, 64);
    fenv *= envK;
    w.Put(i, v, v);
  }
}

// An accent raises three things at once: how far the filter opens, how slowly it closes, and the
// level.
void Acid(const Dest& d, int64_t at, int64_t gate, float note, float vel, float cutoffHz, float accent) {
  const float releaseTau = 0.015f;
  const int64_t len = gate + ReleaseTail(releaseTau);
  Writer w(d, at, len);
  const float hz = MidiToHz(note);
  SawOsc saw(0.f);
  Svf filter;
  Adsr env(0.002f, 0.25f, 0.75f, releaseTau, gate);
  // The per-frame decay to the 16th power, so the envelope keeps its speed although it is applied
  // once in 16 frames. It has to be applied inside the block branch.
  const float envK = std::pow(DecayPerFrame(0.09f + 0.08f * accent), static_cast<float>(kControlBlock));
  // `fenv` is a multiple of the cutoff. At 400 Hz a plain note opens at 3 times that, 1200 Hz, and
  // an accent of 1 opens at 7 times, 2800 Hz.
  float fenv = 2.f + 4.f * accent;
  const float level = vel * (1.f + 0.4f * accent);
  for (int64_t i = 0; i < w.End(); ++i) {
    if (i % kControlBlock == 0) {
      filter.Set(cutoffHz * (1.f + fenv), 6.5f);
      fenv *= envK;
    }
    const float y = std::tanh(2.5f * filter.Low(saw.Next(hz)));
    const float v = 0.6f * y * env.Next() * level * TailFade(i, len, 64);
    w.Put(i, v, v);
  }
}

// Each chord note becomes five detuned saws; their sums pass one shared filter per side, so a
// larger chord costs more oscillators but no more filters.
void Pad(const Dest& d, int64_t at, int64_t gate, const std::vector<int>& notes, float vel,
         float cutoffHz, float attackS, float releaseTau) {
  constexpr int kVoices = 5;
  constexpr std::array<float, kVoices> kDetune = {-11.f, -5.f, 0.f, 5.f, 11.f};
  constexpr std::array<float, kVoices> kPans = {-0.9f, -0.45f, 0.f, 0.45f, 0.9f};
  const int64_t len = gate + SecondsToFrames(7.0 * releaseTau);
  Writer w(d, at, len);
  Rng rng(SeedFor(at, 0xBAD5u));
  struct Osc {
    SawOsc saw;
    float hz;
    float gl, gr;
  };
  std::vector<Osc> oscs;
  oscs.reserve(notes.size() * kVoices);
  for (size_t n = 0; n < notes.size(); ++n) {
    const float hz = MidiToHz(static_cast<float>(notes[n]));
    for (int k = 0; k < kVoices; ++k) {
      // Alternate the spread per note so the chord does not lean to one side.
      const float pan = (n % 2 == 0) ? kPans[k] : -kPans[k];
      const PanGains p = Pan(pan);
      oscs.push_back({SawOsc(rng.Unit()), hz * Cents(kDetune[k]), p.left, p.right});
    }
  }
  // Saws with unrelated phases add up roughly by the square root of their number: a three-note
  // chord has 15 and gets about 0.13. An empty chord gets 0, which avoids dividing by zero and
  // renders silence.
  const float norm = oscs.empty() ? 0.f : 0.5f / std::sqrt(static_cast<float>(oscs.size()));
  Svf fl, fr;
  Adsr env(attackS, 1.f, 1.f, releaseTau, gate);
  const float lfoStep = 0.17f / kSampleRate;
  float lfo = rng.Unit();
  for (int64_t i = 0; i < w.End(); ++i) {
    if (i % (2 * kControlBlock) == 0) {
      // A slow wave, one cycle in about 6 seconds, moves the cutoff by 18 percent either way: 1000
      // Hz drifts between 820 and 1180 Hz.
      const float c = cutoffHz * (1.f + 0.18f * std::sin(kTwoPi * lfo));
      fl.Set(c, 0.8f);
      fr.Set(c * 1.03f, 0.8f);
    }
    lfo += lfoStep;
    float l = 0.f, r = 0.f;
    for (Osc& o : oscs) {
      const float s = o.saw.Next(o.hz);
      l += s * o.gl;
      r += s * o.gr;
    }
    const float g = env.Next() * vel * norm * TailFade(i, len, 256);
    w.Put(i, fl.Low(l) * g, fr.Low(r) * g);
  }
}

// The filter opens at 6 times the cutoff and shuts quickly, which makes the plucked attack; at 500
// Hz it starts from 3000 Hz. The voice is mono until the pan gains place it.
void Pluck(const Dest& d, int64_t at, int64_t gate, float note, float vel, float cutoffHz, float pan) {
  const float releaseTau = 0.06f;
  const int64_t len = gate + ReleaseTail(releaseTau);
  Writer w(d, at, len);
  const float hz = MidiToHz(note);
  SawOsc saw(0.f);
  SquareOsc square(0.25f);
  Svf filter;
  Adsr env(0.001f, 0.14f, 0.3f, releaseTau, gate);
  const float envK = std::pow(DecayPerFrame(0.05f), static_cast<float>(kControlBlock));
  const PanGains p = Pan(pan);
  const float up = hz * Cents(7.f);
  float fenv = 5.f;
  for (int64_t i = 0; i < w.End(); ++i) {
    if (i % kControlBlock == 0) {
      filter.Set(cutoffHz * (1.f + fenv), 1.8f);
      fenv *= envK;
    }
    const float x = saw.Next(hz) + 0.5f * square.Next(up);
    const float v = 0.5f * filter.Low(x) * env.Next() * vel * TailFade(i, len, 64);
    w.Put(i, v * p.left, v * p.right);
  }
}

// Three detuned saws spread across the stereo field plus a centred square an octave lower.
// `glideFrom` is the note to slide from; 0 or less means no slide.
void Lead(const Dest& d, int64_t at, int64_t gate, float note, float vel, float glideFrom) {
  const float releaseTau = 0.12f;
  const int64_t len = gate + ReleaseTail(releaseTau);
  Writer w(d, at, len);
  constexpr std::array<float, 3> kDetune = {-8.f, 0.f, 8.f};
  constexpr std::array<float, 3> kPans = {-0.6f, 0.f, 0.6f};
  std::array<SawOsc, 3> saws = {SawOsc(0.f), SawOsc(0.33f), SawOsc(0.71f)};
  std::array<PanGains, 3> gains{};
  std::array<float, 3> ratios{};
  for (size_t k = 0; k < 3; ++k) {
    gains[k] = Pan(kPans[k]);
    ratios[k] = Cents(kDetune[k]);
  }
  SquareOsc low(0.5f);
  Svf fl, fr;
  Adsr env(0.008f, 0.35f, 0.75f, releaseTau, gate);
  const float glideK = std::pow(DecayPerFrame(0.035f), static_cast<float>(kControlBlock));
  const float fenvK = std::pow(DecayPerFrame(0.2f), static_cast<float>(kControlBlock));
  // The glide is an offset in semitones that decays to 0: sliding from 60 to 64 starts at -4, so
  // the first pitch is 60 and the note settles on 64.
  float glide = glideFrom > 0.f ? glideFrom - note : 0.f;
  float fenv = 1.2f;
  float hz = MidiToHz(note);
  double vibPhase = 0.0;
  for (int64_t i = 0; i < w.End(); ++i) {
    if (i % kControlBlock == 0) {
      const float t = static_cast<float>(i) / kSampleRate;
      // Vibrato waits 0.2 s, then grows to 0.22 semitones at 0.6 s; at 0.4 s it is at half depth,
      // 0.11. Notes that end sooner stay straight.
      const float depth = 0.22f * std::clamp((t - 0.2f) / 0.4f, 0.f, 1.f);
      const float vib = depth * std::sin(static_cast<float>(vibPhase) * kTwoPi);
      hz = MidiToHz(note + glide + vib);
      vibPhase += 5.3 * kControlBlock / kSampleRate;
      glide *= glideK;
      const float c = 2600.f * (1.f + fenv);
      fl.Set(c, 1.0f);
      fr.Set(c, 1.0f);
      fenv *= fenvK;
    }
    float l = 0.f, r = 0.f;
    for (size_t k = 0; k < 3; ++k) {
      const float s = saws[k].Next(hz * ratios[k]);
      l += s * gains[k].left;
      r += s * gains[k].right;
    }
    const float sq = 0.35f * low.Next(hz * 0.5f);
    const float g = 0.3f * env.Next() * vel * TailFade(i, len, 128);
    w.Put(i, fl.Low(l + sq) * g, fr.Low(r + sq) * g);
  }
}

// Phase modulation: a second sine at `ratio` times the pitch shifts the phase of the first. As
// `index` decays, the bright strike fades into a purer tone.
void Bell(const Dest& d, int64_t at, int64_t gate, float note, float vel, float pan, const BellShape& s) {
  const float releaseTau = 0.15f;
  // Ends at the earlier of the release and eight decay times, so a long gate does not render
  // silence: a `decayTau` of 1 s stops a 60 s gate after about 8 s.
  const int64_t len = std::min(gate + ReleaseTail(releaseTau), SecondsToFrames(8.0 * s.decayTau)) + 1;
  Writer w(d, at, len);
  const float hz = MidiToHz(note);
  SineOsc carrier, modulator;
  const float indexK = DecayPerFrame(s.indexTau);
  const float decayK = DecayPerFrame(s.decayTau);
  const float releaseK = DecayPerFrame(releaseTau);
  const PanGains p = Pan(pan);
  float index = s.index;
  float amp = 1.f;
  for (int64_t i = 0; i < w.End(); ++i) {
    const float m = modulator.Next(hz * s.ratio) * index;
    const float attack = std::min(1.f, static_cast<float>(i) / 90.f);
    const float v = 0.5f * carrier.NextPm(hz, m) * amp * attack * vel * TailFade(i, len, 128);
    index *= indexK;
    // There is no sustain: the level falls during the gate too, and after it the release factor is
    // applied on top for a faster fall.
    amp *= (i < gate) ? decayK : decayK * releaseK;
    w.Put(i, v * p.left, v * p.right);
  }
}

void Stab(const Dest& d, int64_t at, const std::vector<int>& notes, float vel) {
  const int64_t len = SecondsToFrames(1.8);
  Writer w(d, at, len);
  Rng rng(SeedFor(at, 0x57ABu));
  struct Osc {
    SawOsc saw;
    float hz;
    float gl, gr;
  };
  std::vector<Osc> oscs;
  constexpr std::array<float, 3> kDetune = {-10.f, 0.f, 10.f};
  constexpr std::array<float, 3> kPans = {-0.7f, 0.f, 0.7f};
  for (int n : notes) {
    for (size_t k = 0; k < 3; ++k) {
      const PanGains p = Pan(kPans[k]);
      oscs.push_back({SawOsc(rng.Unit()), MidiToHz(static_cast<float>(n)) * Cents(kDetune[k]), p.left, p.right});
    }
  }
  // As in Pad, the level follows the number of saws: four notes give 12 and a factor of about 0.2,
  // and an empty chord gives 0.
  const float norm = oscs.empty() ? 0.f : 0.7f / std::sqrt(static_cast<float>(oscs.size()));
  Svf fl, fr;
  const float fenvK = std::pow(DecayPerFrame(0.12f), static_cast<float>(kControlBlock));
  const float ampK = DecayPerFrame(0.3f);
  float fenv = 9.f, amp = 1.f;
  for (int64_t i = 0; i < w.End(); ++i) {
    if (i % kControlBlock == 0) {
      fl.Set(700.f * (1.f + fenv), 1.f);
      fr.Set(720.f * (1.f + fenv), 1.f);
      fenv *= fenvK;
    }
    float l = 0.f, r = 0.f;
    for (Osc& o : oscs) {
      const float s = o.saw.Next(o.hz);
      l += s * o.gl;
      r += s * o.gr;
    }
    const float g = amp * vel * norm * std::min(1.f, i / 60.f) * TailFade(i, len, 512);
    amp *= ampK;
    w.Put(i, fl.Low(l) * g, fr.Low(r) * g);
  }
}

void Drone(const Dest& d, int64_t at, int64_t length, float note, float vel) {
  const float releaseTau = 0.9f;
  const int64_t len = length + ReleaseTail(releaseTau);
  Writer w(d, at, len);
  const float hz = MidiToHz(note);
  SineOsc sine;
  SawOsc sawL(0.1f), sawR(0.6f);
  Svf fl, fr;
  fl.Set(260.f, 1.0f);
  fr.Set(270.f, 1.0f);
  // The attack takes 3 s but no more than half the length, so a short drone still reaches full
  // level: 4 s gets a 2 s attack.
  Adsr env(std::min(3.f, static_cast<float>(length) / kSampleRate * 0.5f), 1.f, 1.f, releaseTau, length);
  const float hzL = hz * Cents(-4.f), hzR = hz * Cents(4.f);
  for (int64_t i = 0; i < w.End(); ++i) {
    const float s = 0.4f * sine.Next(hz);
    const float g = env.Next() * vel * TailFade(i, len, 512);
    w.Put(i, (s + 0.5f * fl.Low(sawL.Next(hzL))) * g, (s + 0.5f * fr.Low(sawR.Next(hzR))) * g);
  }
}

// ------------------------------------------------------------------------------ effects

void Riser(const Dest& d, int64_t at, int64_t length, float vel) {
  Writer w(d, at, length);
  Rng rng(SeedFor(at, 0x5153u));
  Svf bl, br;
  SawOsc sawL(0.f), sawR(0.5f);
  // The floor of 1 avoids a division by zero for an empty length; the sweeps below use the same
  // guard.
  const float inv = 1.f / static_cast<float>(std::max<int64_t>(length, 1));
  for (int64_t i = 0; i < w.End(); ++i) {
    const float u = static_cast<float>(i) * inv;
    if (i % kControlBlock == 0) {
      // An exponential sweep sounds even to the ear: 250 Hz at the start, 1500 Hz halfway and 9000
      // Hz at the end. The saws climb along with it by 36 semitones, three octaves.
      const float c = 250.f * std::pow(36.f, u);
      bl.Set(c, 2.5f);
      br.Set(c * 1.05f, 2.5f);
    }
    const float pitch = 48.f + 36.f * u;
    const float hz = MidiToHz(pitch);
    const float sl = 0.12f * sawL.Next(hz * 0.997f);
    const float sr = 0.12f * sawR.Next(hz * 1.003f);
    const float g = vel * (0.04f + 0.96f * std::pow(u, 2.2f)) * TailFade(i, length, 256);
    w.Put(i, (1.6f * bl.Band(rng.Bipolar()) + sl) * g, (1.6f * br.Band(rng.Bipolar()) + sr) * g);
  }
}

// The caller gives the frame where the swell ends, and the start is counted back from it, so the
// peak meets a hit placed at `end`.
void ReverseCymbal(const Dest& d, int64_t end, int64_t length, float vel) {
  const int64_t at = end - length;
  Writer w(d, at, length);
  Rng rng(SeedFor(at, 0x7E7Cu));
  Metal metal(2.2f, 0.4f);
  Svf hpL, hpR;
  hpL.Set(4500.f, 0.7f);
  hpR.Set(4300.f, 0.7f);
  const float tau = 0.3f * static_cast<float>(length);
  for (int64_t i = 0; i < w.End(); ++i) {
    const float m = 0.4f * metal.Next();
    // `tau` is in frames and scales with the length, so short and long swells share one shape,
    // from about 0.036 up towards 1.
    const float env = std::exp(-static_cast<float>(length - i) / tau);
    const float g = 0.6f * vel * env * TailFade(i, length, 128);
    w.Put(i, hpL.High(m + rng.Bipolar()) * g, hpR.High(m + rng.Bipolar()) * g);
  }
}

// Three layers decay at their own speeds: the noise fades first, then the sub, and the high hiss
// last.
void Impact(const Dest& d, int64_t at, float vel) {
  const int64_t len = SecondsToFrames(4.0);
  Writer w(d, at, len);
  Rng rng(SeedFor(at, 0x1A9Au));
  SineOsc sub;
  Svf lpL, lpR, hpL, hpR;
  hpL.Set(5000.f, 0.7f);
  hpR.Set(4800.f, 0.7f);
  const float sweepK = DecayPerFrame(0.18f);
  const float subK = DecayPerFrame(0.9f);
  const float noiseK = DecayPerFrame(0.35f);
  const float airK = DecayPerFrame(1.1f);
  const float cutK = std::pow(DecayPerFrame(0.12f), static_cast<float>(kControlBlock));
  float sweep = 70.f, subAmp = 1.f, noiseAmp = 1.f, air = 1.f, cut = 9000.f;
  for (int64_t i = 0; i < w.End(); ++i) {
    if (i % kControlBlock == 0) {
      lpL.Set(200.f + cut, 0.8f);
      lpR.Set(210.f + cut, 0.8f);
      cut *= cutK;
    }
    const float s = std::tanh(1.5f * sub.Next(32.f + sweep)) * subAmp;
    const float nl = lpL.Low(rng.Bipolar()) * noiseAmp + 0.25f * hpL.High(rng.Bipolar()) * air;
    const float nr = lpR.Low(rng.Bipolar()) * noiseAmp + 0.25f * hpR.High(rng.Bipolar()) * air;
    const float g = 1.5f * vel * std::min(1.f, i / 44.f) * TailFade(i, len, 4000);
    w.Put(i, (0.8f * s + 0.6f * nl) * g, (0.8f * s + 0.6f * nr) * g);
    sweep *= sweepK;
    subAmp *= subK;
    noiseAmp *= noiseK;
    air *= airK;
  }
}

// First the blast in one loop, then debris as separate bursts over it. Both take values from the
// same `rng`, so changing the number of draws in the loop also moves the debris.
void Explosion(const Dest& d, int64_t at, float vel) {
  const int64_t len = SecondsToFrames(5.0);
  Writer w(d, at, len);
  Rng rng(SeedFor(at, 0xE8B1u));
  SineOsc sub;
  Svf lpL, lpR;
  OnePole wobble(4.f);
  const float sweepK = DecayPerFrame(0.35f);
  const float subK = DecayPerFrame(1.3f);
  const float bodyK = DecayPerFrame(1.1f);
  const float cutK = std::pow(DecayPerFrame(0.4f), static_cast<float>(kControlBlock));
  float sweep = 60.f, subAmp = 1.f, body = 1.f, cut = 5000.f;
  for (int64_t i = 0; i < w.End(); ++i) {
    if (i % kControlBlock == 0) {
      lpL.Set(150.f + cut, 0.9f);
      lpR.Set(160.f + cut, 0.9f);
      cut *= cutK;
    }
    const float s = std::tanh(2.f * sub.Next(26.f + sweep)) * subAmp;
    // Slow random wobble shared by both sides. It works inside tanh, so it changes how hard the
    // noise is driven while the output stays within `body`.
    const float rumble = 0.7f + 2.5f * wobble.Next(rng.Bipolar());
    const float nl = std::tanh(2.5f * lpL.Low(rng.Bipolar()) * rumble) * body;
    const float nr = std::tanh(2.5f * lpR.Low(rng.Bipolar()) * rumble) * body;
    const float g = vel * std::min(1.f, i / 120.f) * TailFade(i, len, 8000);
    w.Put(i, (0.8f * s + 0.55f * nl) * g, (0.8f * s + 0.55f * nr) * g);
    sweep *= sweepK;
    subAmp *= subK;
    body *= bodyK;
  }
  // Debris: parts landing and bouncing, thinning out over two and a half seconds.
  double t = 0.05;
  uint32_t n = 0;
  while (t < 2.5) {
    const float density = 28.f * std::exp(-static_cast<float>(t) / 0.9f) + 3.f;
    // Gaps are random with an average near 1 / density, which falls from about 29 pieces a second
    // to under 5. The factor 0.999 keeps the logarithm's argument above 0, so a gap stays finite.
    t += -std::log(1.f - 0.999f * rng.Unit()) / density;
    const float hz = 700.f + 3300.f * rng.Unit();
    const float amp = 0.35f * vel * (0.3f + 0.7f * rng.Unit()) * std::exp(-static_cast<float>(t) / 1.5f);
    // `n` gives each burst its own seed and so its own noise. The time was checked before it was
    // advanced, so the last piece may land after 2.5 s.
    Burst(d, at + SecondsToFrames(t), hz, 3.f, 0.02f + 0.03f * rng.Unit(), amp, rng.Bipolar() * 0.8f,
          SeedFor(at, 0xDEB0u + ++n));
  }
}

// Sharp cracks are heard at once while the rumble takes a quarter of a second to build, then dies
// with a decay tied to `lengthS`.
void Thunder(const Dest& d, int64_t at, float vel, float lengthS) {
  const int64_t len = SecondsToFrames(lengthS);
  Writer w(d, at, len);
  Rng rng(SeedFor(at, 0x7D3Du));
  Svf crackL, crackR, lpL, lpR;
  crackL.Set(1500.f, 0.7f);
  crackR.Set(1600.f, 0.7f);
  lpL.Set(180.f, 0.7f);
  lpR.Set(170.f, 0.7f);
  OnePole wobble(2.5f);
  constexpr std::array<float, 3> kCracks = {0.f, 0.07f, 0.19f};
  const float decayTau = lengthS / 3.5f;
  float brownL = 0.f, brownR = 0.f;
  for (int64_t i = 0; i < w.End(); ++i) {
    const float t = static_cast<float>(i) / kSampleRate;
    float crack = 0.f;
    for (float c : kCracks) {
      if (t >= c) crack = std::max(crack, std::exp(-(t - c) / 0.04f));
    }
    // A leaky sum of noise favours low frequencies, and the factor below 1 keeps it from drifting
    // away.
    brownL = 0.996f * brownL + 0.06f * rng.Bipolar();
    brownR = 0.996f * brownR + 0.06f * rng.Bipolar();
    const float swell = std::min(1.f, t / 0.25f) * std::exp(-t / decayTau);
    const float mod = 0.6f + 3.f * std::fabs(wobble.Next(rng.Bipolar()));
    const float rl = std::tanh(2.f * lpL.Low(brownL)) * swell * mod;
    const float rr = std::tanh(2.f * lpR.Low(brownR)) * swell * mod;
    const float cl = crackL.High(rng.Bipolar()) * crack;
    const float cr = crackR.High(rng.Bipolar()) * crack;
    const float g = vel * TailFade(i, len, 8000);
    w.Put(i, (0.9f * rl + 0.5f * cl) * g, (0.9f * rr + 0.5f * cr) * g);
  }
}

// Sixteen flashes a second, each a falling zap with noise, alternate between left and right, with
// one longer spark over the start.
void Strobe(const Dest& d, int64_t at, int64_t length, float vel) {
  Writer w(d, at, length);
  Rng rng(SeedFor(at, 0x5770u));
  const int64_t period = SecondsToFrames(0.0625);
  Svf bp;
  bp.Set(2800.f, 1.2f);
  SineOsc zap;
  const float k = DecayPerFrame(0.012f);
  const float zapK = DecayPerFrame(0.008f);
  const float crackK = DecayPerFrame(0.06f);
  Svf crackL, crackR;
  crackL.Set(1800.f, 0.7f);
  crackR.Set(1700.f, 0.7f);
  float amp = 0.f, zapHz = 0.f, crack = 1.2f;
  PanGains p = Pan(0.f);
  for (int64_t i = 0; i < w.End(); ++i) {
    // The first flash cracks like a spark; the rest flicker.
    const float c = crack * vel * std::min(1.f, static_cast<float>(i) / 20.f);
    crack *= crackK;
    // The spark and the flicker are written by two Put calls on the same frame, so this depends on
    // Put adding to the buses.
    w.Put(i, crackL.High(rng.Bipolar()) * c, crackR.High(rng.Bipolar()) * c);
    if (i % period == 0) {
      amp = 1.f;
      zapHz = 2700.f;
      p = Pan((i / period) % 2 == 0 ? -0.7f : 0.7f);
    }
    // The 20-frame ramp counts from the start of the flash and hides the jump in level and side.
    const float v = (0.9f * zap.Next(300.f + zapHz) + 1.8f * bp.Band(rng.Bipolar())) * amp * vel *
                    std::min(1.f, static_cast<float>(i % period) / 20.f) * TailFade(i, length, 128);
    amp *= k;
    zapHz *= zapK;
    w.Put(i, v * p.left, v * p.right);
  }
}

void DownSweep(const Dest& d, int64_t at, int64_t length, float vel, float fromHz, float toHz) {
  Writer w(d, at, length);
  SawOsc sawL(0.f), sawR(0.5f);
  SineOsc sub;
  Svf fl, fr;
  const float inv = 1.f / static_cast<float>(std::max<int64_t>(length, 1));
  const float ratio = toHz / fromHz;
  float hz = fromHz;
  for (int64_t i = 0; i < w.End(); ++i) {
    const float u = static_cast<float>(i) * inv;
    if (i % kControlBlock == 0) {
      // Equal times give equal intervals: from 800 to 50 Hz the halfway point is 200 Hz. The
      // filters follow at about 3 times the pitch, so the tone keeps its colour on the way down.
      hz = fromHz * std::pow(ratio, u);
      fl.Set(hz * 3.f, 2.f);
      fr.Set(hz * 3.1f, 2.f);
    }
    const float s = 0.4f * sub.Next(hz * 0.5f);
    const float g = 0.5f * vel * std::pow(1.f - u, 1.2f) * std::min(1.f, i / 200.f) * TailFade(i, length, 256);
    w.Put(i, (fl.Low(sawL.Next(hz * 0.996f)) + s) * g, (fr.Low(sawR.Next(hz * 1.004f)) + s) * g);
  }
}

void Whoosh(const Dest& d, int64_t at, int64_t length, float vel, float panFrom, float panTo) {
  Writer w(d, at, length);
  Rng rng(SeedFor(at, 0x3005u));
  Svf bl, br;
  const float inv = 1.f / static_cast<float>(std::max<int64_t>(length, 1));
  PanGains p = Pan(panFrom);
  for (int64_t i = 0; i < w.End(); ++i) {
    const float u = static_cast<float>(i) * inv;
    const float shape = std::sin(kPi * u);
    if (i % kControlBlock == 0) {
      // The squared half sine drives both level and brightness: the band starts at 350 Hz, peaks
      // at 4550 Hz halfway and returns. It is about 0 at both ends, so no TailFade is needed.
      const float c = 350.f + 4200.f * shape * shape;
      bl.Set(c, 1.4f);
      br.Set(c * 1.08f, 1.4f);
      p = Pan(panFrom + (panTo - panFrom) * u);
    }
    const float g = 1.3f * vel * shape * shape;
    w.Put(i, bl.Band(rng.Bipolar()) * g * p.left * 1.41f, br.Band(rng.Bipolar()) * g * p.right * 1.41f);
  }
}

void ScanSweep(const Dest& d, int64_t at, int64_t length, float vel) {
  Writer w(d, at, length);
  Rng rng(SeedFor(at, 0x5CA7u));
  Svf bp;
  const float inv = 1.f / static_cast<float>(std::max<int64_t>(length, 1));
  PanGains p = Pan(0.f);
  for (int64_t i = 0; i < w.End(); ++i) {
    const float u = static_cast<float>(i) * inv;
    if (i % kControlBlock == 0) {
      bp.Set(6000.f * std::pow(400.f / 6000.f, u), 5.f);
      p = Pan(-0.4f + 0.8f * u);
    }
    // The squared fall reaches almost 0 at the last frame and takes the place of TailFade.
    const float g = 2.f * vel * std::min(1.f, i / 900.f) * (1.f - u) * (1.f - u);
    const float v = bp.Band(rng.Bipolar()) * g;
    w.Put(i, v * p.left, v * p.right);
  }
}

// A steady bed of hiss and low noise with its own fades, then single drops laid over it. As in
// Explosion, the drops continue the random values of the loop before them.
void Rain(const Dest& d, int64_t at, int64_t length, float vel) {
  Writer w(d, at, length);
  Rng rng(SeedFor(at, 0x8A1Eu));
  Svf hpL, hpR, lpL, lpR, bodyL, bodyR;
  hpL.Set(600.f, 0.7f);
  hpR.Set(650.f, 0.7f);
  lpL.Set(6000.f, 0.7f);
  lpR.Set(5600.f, 0.7f);
  bodyL.Set(900.f, 0.7f);
  bodyR.Set(850.f, 0.7f);
  const int64_t fadeIn = SecondsToFrames(1.5);
  const int64_t fadeOut = SecondsToFrames(2.0);
  float brownL = 0.f, brownR = 0.f;
  for (int64_t i = 0; i < w.End(); ++i) {
    const float env = std::min(1.f, static_cast<float>(i) / fadeIn) * TailFade(i, length, fadeOut);
    brownL = 0.99f * brownL + 0.1f * rng.Bipolar();
    brownR = 0.99f * brownR + 0.1f * rng.Bipolar();
    const float l = 0.35f * lpL.Low(hpL.High(rng.Bipolar())) + 0.3f * bodyL.Low(brownL);
    const float r = 0.35f * lpR.Low(hpR.High(rng.Bipolar())) + 0.3f * bodyR.Low(brownR);
    w.Put(i, l * env * vel, r * env * vel);
  }
  // Drops hitting things nearby.
  const double seconds = static_cast<double>(length) / kSampleRate;
  double t = 0.0;
  while (true) {
    t += -std::log(1.f - 0.999f * rng.Unit()) / 16.f;
    // No drop starts during the 2 s fade-out, and a rain of 2 s or less gets none.
    if (t >= seconds - 2.0) break;
    // The drops do not pass through the loop's envelope, so they follow the 1.5 s fade-in on their
    // own.
    const float env = static_cast<float>(std::min(1.0, t / 1.5));
    const float amp = 0.12f * vel * env * (0.2f + 0.8f * rng.Unit());
    Drop(d, at + SecondsToFrames(t), 1800.f + 3000.f * rng.Unit(), 0.005f, amp, rng.Bipolar() * 0.9f);
  }
}

}  // namespace music
