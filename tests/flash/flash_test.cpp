// The photosensitivity analysis and the reduce-flashing filter, on clips drawn here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/flash/flash_analysis.h"
#include "platform/flash/flash_filter.h"

namespace {

using flash::FrameMeasure;

// 160 x 120 frames: the 10-degree window is 53 x 40 = 2120 pixels.
constexpr int kWidth = 160, kHeight = 120, kFps = 60;

struct Rgb {
  uint8_t r, g, b;
};
constexpr Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kGrey{128, 128, 128}, kRed{255, 0, 0};

struct Rect {
  int x, y, w, h;
};
constexpr Rect kWhole{0, 0, kWidth, kHeight};

using Frame = std::vector<uint8_t>;

void Fill(Frame& frame, Rect r, Rgb c) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    for (int x = r.x; x < r.x + r.w; ++x) {
      uint8_t* p = &frame[(size_t(y) * kWidth + x) * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
  }
}

// A clip: its length and how each frame is drawn.
struct Clip {
  std::string name;
  int frames;
  std::function<void(int, Frame&)> draw;
};

std::vector<Frame> Render(const Clip& clip) {
  std::vector<Frame> frames(clip.frames, Frame(size_t(kWidth) * kHeight * 4));
  for (int i = 0; i < clip.frames; ++i) clip.draw(i, frames[i]);
  return frames;
}

// `off` and `on` by turns, `half` frames each (off first), inside `area` of a `background` frame.
Clip Flicker(std::string name, Rgb off, Rgb on, int half, double seconds, Rect area = kWhole, Rgb background = kGrey) {
  return {name, int(seconds * kFps), [=](int i, Frame& f) {
            Fill(f, kWhole, background);
            Fill(f, area, (i / half) % 2 ? on : off);
          }};
}

// `clip` until frame `last`, which then stays until frame `frames`.
Clip Hold(Clip clip, int last, int frames) {
  return {clip.name, frames, [=](int i, Frame& f) { clip.draw(std::min(i, last), f); }};
}

// Black to white over the whole clip.
Clip Fade(double seconds) {
  const int frames = int(seconds * kFps);
  return {"fade", frames, [=](int i, Frame& f) {
            const auto v = uint8_t(255 * i / (frames - 1));
            Fill(f, kWhole, {v, v, v});
          }};
}

// A 16-pixel white square crossing a grey frame 2 pixels a frame.
Clip MovingSquare() {
  return {"moving square", 2 * kFps, [](int i, Frame& f) {
            Fill(f, kWhole, kGrey);
            Fill(f, {(2 * i) % (kWidth - 16), 50, 16, 16}, kWhite);
          }};
}

Clip StillPicture() {
  return {"still picture", kFps, [](int, Frame& f) {
            for (int y = 0; y < kHeight; ++y) {
              for (int x = 0; x < kWidth; ++x) Fill(f, {x, y, 1, 1}, {uint8_t(x), uint8_t(2 * y), uint8_t(x ^ y)});
            }
          }};
}

// A 5 Hz black/white flicker out of step: column x turns `x % 12` frames after column 0, so each
// frame turns one column in twelve up and one down (under 9 % of any window), while every pixel
// flashes five times a second.
Clip OutOfStep(int columns) {
  return {"5 Hz out of step over " + std::to_string(columns) + " columns", 3 * kFps, [=](int i, Frame& f) {
            Fill(f, kWhole, kGrey);
            for (int x = 0; x < columns; ++x) Fill(f, {x, 0, 1, kHeight}, ((i + x % 12) / 6) % 2 ? kWhite : kBlack);
          }};
}

// Every pixel a new colour every frame.
Clip Noise() {
  return {"noise", 2 * kFps, [](int i, Frame& f) {
            uint32_t state = 12345u + uint32_t(i);
            for (size_t p = 0; p < f.size(); ++p) {
              state = state * 1664525u + 1013904223u;
              f[p] = uint8_t(state >> 24);
            }
          }};
}

std::vector<FrameMeasure> Analyse(const std::vector<Frame>& frames, int fps = kFps) {
  flash::FlashAnalyser analyser(kWidth, kHeight, fps);
  std::vector<FrameMeasure> measures;
  for (const Frame& f : frames) measures.push_back(analyser.AddFrame(f.data()));
  return measures;
}

struct Verdict {
  bool general = false, red = false, extended = false;
  int mostGeneral = 0, mostRed = 0;  // the most area transitions in a second
};
Verdict Summarise(const std::vector<FrameMeasure>& measures) {
  Verdict v;
  for (const FrameMeasure& m : measures) {
    v.general |= m.generalFail;
    v.red |= m.redFail;
    v.extended |= m.extendedFail;
    v.mostGeneral = std::max(v.mostGeneral, m.generalTransitions);
    v.mostRed = std::max(v.mostRed, m.redTransitions);
  }
  return v;
}

// The flickers of the analyser's table. Quarter-window rectangles: 22x19 (19.7 %), 23x23 (529 of
// 2120, just under 25 %), 53x10 (exactly 25 %), 26x25 (30.7 %).
struct AnalysisCase {
  Clip clip;
  bool general, red, extended;
  int mostGeneral, mostRed;
};
std::vector<AnalysisCase> AnalysisCases() {
  const Rgb dimRed{150, 0, 0};  // luminance 0.065, linear red 0.30
  return {
      {Flicker("5 Hz black/white", kBlack, kWhite, 6, 3), true, false, false, 10, 0},
      {Flicker("3 Hz black/white, three flashes a second", kBlack, kWhite, 10, 3), false, false, false, 6, 0},
      {Flicker("5 Hz over 20 % of a window", kBlack, kWhite, 6, 3, {40, 40, 22, 19}), false, false, false, 0, 0},
      {Flicker("5 Hz over just under 25 %", kBlack, kWhite, 6, 3, {40, 40, 23, 23}), false, false, false, 0, 0},
      {Flicker("5 Hz over exactly 25 %", kBlack, kWhite, 6, 3, {40, 40, 53, 10}), true, false, false, 10, 0},
      {Flicker("5 Hz over 30 % of a window", kBlack, kWhite, 6, 3, {40, 40, 26, 25}), true, false, false, 10, 0},
      // Strips longer than a window: a window holds 10 x 40 = 400 (18.9 %) and 53 x 8 = 424 (20 %).
      {Flicker("5 Hz over a full-height strip", kBlack, kWhite, 6, 3, {70, 0, 10, kHeight}), false, false, false, 0, 0},
      {Flicker("5 Hz over a full-width strip", kBlack, kWhite, 6, 3, {0, 50, kWidth, 8}), false, false, false, 0, 0},
      {Flicker("5 Hz saturated red", kBlack, kRed, 6, 3), true, true, false, 10, 10},
      {Flicker("5 Hz dim red: red only", kBlack, dimRed, 6, 3), false, true, false, 0, 10},
      {Fade(2), false, false, false, 1, 0},
      // Flicker that no frame turns a quarter of a window at once: no flashes occurring together.
      {OutOfStep(kWidth), false, false, false, 0, 0},
      {Flicker("2.5 Hz for 6 s", kBlack, kWhite, 12, 6), false, false, true, 5, 0},
      {Flicker("2.5 Hz for 4 s", kBlack, kWhite, 12, 4), false, false, false, 5, 0},
      // 4 or more a second at frames 48..287: exactly 4 s of the 5 up to frame 287.
      {Hold(Flicker("2.5 Hz to frame 264", kBlack, kWhite, 12, 5), 264, 330), false, false, true, 5, 0},
      {Flicker("5 Hz grey 240/255: both states bright", {240, 240, 240}, kWhite, 6, 3), false, false, false, 0, 0},
      {Flicker("5 Hz grey 200/255: the darker state is not", {200, 200, 200}, kWhite, 6, 3), true, false, false, 10, 0},
  };
}

// Out-of-step flicker is measured, not judged: the share of a window whose pixels each flash more than
// three times a second. A window is 53 x 40: 14 columns are 26 %, 12 columns 23 %.
TEST(FlashAnalysis, MeasuresFlickerOutOfStep) {
  const struct {
    int columns;
    double share;  // the largest share once every column has flashed over the limit
  } cases[] = {{kWidth, 1.0}, {14, 560.0 / 2120}, {12, 480.0 / 2120}};
  for (const auto& c : cases) {
    double most = 0;
    for (const FrameMeasure& m : Analyse(Render(OutOfStep(c.columns)))) {
      most = std::max(most, m.flickeringShare);
      EXPECT_FALSE(m.generalFail || m.redFail || m.extendedFail);
    }
    EXPECT_DOUBLE_EQ(most, c.share) << c.columns;
  }
  double still = 0;
  for (const FrameMeasure& m : Analyse(Render(Flicker("3 Hz", kBlack, kWhite, 10, 3)))) still = std::max(still, m.flickeringShare);
  EXPECT_EQ(still, 0.0) << "three flashes a second is not over";
}

TEST(FlashAnalysis, JudgesFlickersByTheRules) {
  for (const AnalysisCase& c : AnalysisCases()) {
    const Verdict v = Summarise(Analyse(Render(c.clip)));
    EXPECT_EQ(v.general, c.general) << c.clip.name;
    EXPECT_EQ(v.red, c.red) << c.clip.name;
    EXPECT_EQ(v.extended, c.extended) << c.clip.name;
    EXPECT_EQ(v.mostGeneral, c.mostGeneral) << c.clip.name;
    EXPECT_EQ(v.mostRed, c.mostRed) << c.clip.name;
  }
}

// One pixel is its own window: each of its transitions is an area transition.
TEST(FlashAnalysis, FollowsEachPixelsRuns) {
  struct Case {
    const char* name;
    std::vector<double> luminance;  // one frame each
    int transitions;
  };
  const Case cases[] = {
      {"one step of 0.1 or more", {0.2, 0.32}, 1},
      {"steps add up within a run", {0.2, 0.26, 0.32}, 1},
      {"a steady frame keeps the run", {0.2, 0.26, 0.26, 0.26, 0.32}, 1},
      {"a turn starts again at the turning point", {0.2, 0.28, 0.22, 0.30}, 0},
      {"a run counts once", {0.2, 0.35, 0.5, 0.65}, 1},
      {"opposing runs count each", {0.2, 0.35, 0.2, 0.35}, 3},
      {"both states at 0.8 or more", {0.85, 1.0, 0.85, 1.0}, 0},
      {"the darker state below 0.8", {0.75, 0.9, 0.75}, 2},
  };
  // The grey whose luminance is nearest.
  const auto grey = [](double luminance) {
    int best = 0;
    for (int v = 1; v < 256; ++v) {
      if (std::abs(flash::RelativeLuminance(v, v, v) - luminance * flash::kUnit) <
          std::abs(flash::RelativeLuminance(best, best, best) - luminance * flash::kUnit))
        best = v;
    }
    return uint8_t(best);
  };
  for (const Case& c : cases) {
    flash::FlashAnalyser analyser(1, 1, kFps);
    FrameMeasure last{};
    for (double l : c.luminance) {
      const uint8_t pixel[4] = {grey(l), grey(l), grey(l), 255};
      last = analyser.AddFrame(pixel);
    }
    EXPECT_EQ(last.generalTransitions, c.transitions) << c.name;
  }
}

// A remeasured pixel is kept as remeasured, also in a block where nothing else moved.
TEST(FlashAnalysis, TrackerKeepsARemeasuredPixel) {
  constexpr int kSide = 8;  // one block of pixels
  std::vector<uint8_t> black(kSide * kSide * 4, 0), blackClear(black.size(), 0);
  for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
  flash::TransitionTracker tracker(kSide, kSide);
  tracker.Measure(black.data());
  tracker.Classify();
  tracker.Advance(black.data());

  tracker.Measure(blackClear.data());  // only alpha differs: measured, nothing moved
  EXPECT_EQ(tracker.Classify(), flash::PlaneCounts{});
  EXPECT_EQ(tracker.Remeasure(0, 255, 255, 255), flash::kLuminanceUp);
  std::vector<uint8_t> shown = blackClear;
  shown[0] = shown[1] = shown[2] = 255;
  EXPECT_EQ(tracker.Advance(shown.data()), (flash::PlaneCounts{1, 0, 0, 0}));

  tracker.Measure(black.data());
  EXPECT_EQ(tracker.Classify(), (flash::PlaneCounts{0, 1, 0, 0}));
  EXPECT_EQ(tracker.Bits()[0], flash::kLuminanceDown);
}

TEST(FlashAnalysis, MeasuresKnownColours) {
  struct Case {
    Rgb colour;
    double luminance, red;  // in units of 1
  };
  const Case cases[] = {
      {kBlack, 0.0, 0.0},
      {kWhite, 1.0, 0.0},
      {kGrey, 0.21586, 0.0},              // sRGB 128 is 21.6 % of white
      {kRed, 0.2126, 1.0},
      {{255, 100, 0}, 0.30374, 0.87257},  // green 0.127: red still 80 % of the sum
      {{255, 160, 0}, 0.4640, 0.0},       // green 0.352: red no longer 80 %
  };
  for (const Case& c : cases) {
    const std::string name =
        std::to_string(c.colour.r) + "," + std::to_string(c.colour.g) + "," + std::to_string(c.colour.b);
    EXPECT_NEAR(flash::RelativeLuminance(c.colour.r, c.colour.g, c.colour.b), c.luminance * flash::kUnit, 1) << name;
    EXPECT_NEAR(flash::RedMeasure(c.colour.r, c.colour.g, c.colour.b), c.red * flash::kUnit, 1) << name;
  }
}

TEST(FlashAnalysis, ScalesTheWindowToTheFrame) {
  struct Case {
    int w, h;
    flash::Window window;
  };
  const Case cases[] = {
      {1024, 768, {341, 256}}, {160, 120, {53, 40}}, {800, 600, {266, 200}},
      {1920, 1080, {639, 360}}, {1, 1, {1, 1}},
  };
  for (const Case& c : cases) {
    const flash::Window w = flash::WindowSize(c.w, c.h);
    EXPECT_EQ(w.width, c.window.width) << c.w << "x" << c.h;
    EXPECT_EQ(w.height, c.window.height) << c.w << "x" << c.h;
  }
}

TEST(FlashAnalysis, ReportsLuminanceAndFlashingShare) {
  struct Case {
    Clip clip;
    int frame;
    double meanLuminance, flashingShare;
  };
  const Case cases[] = {
      {Flicker("black", kBlack, kWhite, 6, 1), 5, 0.0, 0.0},
      {Flicker("to white", kBlack, kWhite, 6, 1), 6, 1.0, 1.0},
      {Flicker("half white", kBlack, kBlack, 6, 1, {0, 0, kWidth / 2, kHeight}, kWhite), 0, 0.5, 0.0},
      {Flicker("30 % to white", kBlack, kWhite, 6, 1, {0, 0, 26, 25}, kBlack), 6, 650.0 / 19200, 650.0 / 2120},
  };
  for (const Case& c : cases) {
    const FrameMeasure m = Analyse(Render(c.clip))[c.frame];
    EXPECT_NEAR(m.meanLuminance, c.meanLuminance, 1e-4) << c.clip.name;
    EXPECT_NEAR(m.flashingShare, c.flashingShare, 1e-9) << c.clip.name;
  }
}

// Flickering at 5 Hz in its second second only: the trailing second keeps failing into the third.
TEST(FlashAnalysis, NamesTheFailingSeconds) {
  const Clip clip{"second second", 4 * kFps, [](int i, Frame& f) {
                    const bool flickering = i >= kFps && i < 2 * kFps;
                    Fill(f, kWhole, flickering && (i / 6) % 2 == 0 ? kWhite : kBlack);
                  }};
  const std::vector<FrameMeasure> flickering = Analyse(Render(clip));
  struct Case {
    const char* name;
    std::vector<FrameMeasure> measures;
    int fps;
    std::vector<int> seconds;
  };
  // The failing frames are 96..137: from the 7th transition (frame 96) until it leaves the second.
  const Case cases[] = {
      {"flickering", flickering, kFps, {1, 2}},
      {"flickering, seconds of 30 frames", flickering, 30, {3, 4}},
      {"fade", Analyse(Render(Fade(2))), kFps, {}},
  };
  for (const Case& c : cases) {
    const std::vector<flash::FailingSecond> seconds = flash::FailingSeconds(c.measures, c.fps);
    ASSERT_EQ(seconds.size(), c.seconds.size()) << c.name;
    for (size_t i = 0; i < seconds.size(); ++i) {
      EXPECT_EQ(seconds[i].second, c.seconds[i]) << c.name;
      EXPECT_TRUE(seconds[i].general) << c.name;
      EXPECT_FALSE(seconds[i].red || seconds[i].extended) << c.name;
    }
  }
}

// Filters a clip: the output frames and how many Apply changed.
struct Filtered {
  std::vector<Frame> frames;
  int changed = 0;
};
Filtered Filter(std::vector<Frame> frames, int fps = kFps) {
  flash::FlashFilter filter(kWidth, kHeight, fps);
  Filtered out;
  for (Frame& f : frames) out.changed += filter.Apply(f.data());
  out.frames = std::move(frames);
  return out;
}

TEST(FlashFilter, OutputNeverFails) {
  std::vector<Clip> clips;
  for (const AnalysisCase& c : AnalysisCases()) clips.push_back(c.clip);
  clips.push_back(Flicker("5 Hz red/green", kRed, {0, 255, 0}, 6, 3));
  clips.push_back(Flicker("2 Hz black/white", kBlack, kWhite, 15, 3));
  clips.push_back(Noise());
  for (int fps : {kFps, 25}) {
    for (const Clip& clip : clips) {
      const Verdict v = Summarise(Analyse(Filter(Render(clip), fps).frames, fps));
      EXPECT_FALSE(v.general || v.red || v.extended) << clip.name << " at " << fps;
      EXPECT_LE(v.mostGeneral, flash::kTransitionBudget) << clip.name << " at " << fps;
      EXPECT_LE(v.mostRed, flash::kTransitionBudget) << clip.name << " at " << fps;
    }
  }
}

TEST(FlashFilter, PassesCalmClipsBitForBit) {
  const Clip clips[] = {
      StillPicture(), Fade(2), MovingSquare(),
      Flicker("5 Hz over 20 % of a window", kBlack, kWhite, 6, 3, {40, 40, 22, 19}),
      Flicker("5 Hz grey 240/255", {240, 240, 240}, kWhite, 6, 3),
      Flicker("1.5 Hz: three transitions a second", kBlack, kWhite, 20, 3),
      OutOfStep(kWidth),
  };
  for (const Clip& clip : clips) {
    const std::vector<Frame> input = Render(clip);
    const Filtered out = Filter(input);
    EXPECT_EQ(out.changed, 0) << clip.name;
    EXPECT_TRUE(out.frames == input) << clip.name;
  }
}

TEST(FlashFilter, HoldsBackOnlyTheFlashingPixels) {
  const Rect area{40, 40, 26, 25};
  const std::vector<Frame> input = Render(Flicker("5 Hz over 30 %", kBlack, kWhite, 6, 3, area));
  const Filtered out = Filter(input);
  EXPECT_GT(out.changed, 0);
  for (size_t i = 0; i < input.size(); ++i) {
    for (int p = 0; p < kWidth * kHeight; ++p) {
      const int x = p % kWidth, y = p / kWidth;
      const bool inside = x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h;
      for (int c = 0; c < 4; ++c) {
        if (inside && c < 3) continue;
        ASSERT_EQ(out.frames[i][size_t(p) * 4 + c], input[i][size_t(p) * 4 + c]) << "frame " << i << " pixel " << p;
      }
    }
  }
}

// The 5 Hz strobe's first three transitions pass (frames 6, 12, 18); at frame 24 the light moves
// toward black by nearly a transition (rounded to bytes toward white) and then stays within one
// until the budget frees at frame 72.
TEST(FlashFilter, TurnsAStrobeIntoANearlySteadyLight) {
  const Filtered out = Filter(Render(Flicker("5 Hz", kBlack, kWhite, 6, 3)));
  const std::vector<FrameMeasure> measures = Analyse(out.frames);
  EXPECT_NEAR(measures[18].meanLuminance, 1.0, 1e-9);
  EXPECT_LT(1.0 - measures[24].meanLuminance, 0.1);
  EXPECT_GT(1.0 - measures[24].meanLuminance, 0.09);
  for (int i = 24; i < 72; ++i) EXPECT_GT(measures[i].meanLuminance, 0.9) << "frame " << i;
}

}  // namespace
