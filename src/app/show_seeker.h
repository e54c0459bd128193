// Reaching any frame of the show exactly. The frame at T is the frame a run from the start at the frame
// rate draws at T: the frames of the rate's grid before T (frame k at k * 1000 / fps ms), then T itself.
// Several effects move a fixed step per frame and the fades draw over the picture before, so that frame
// depends on every frame before it; the seeker reaches it without drawing them all.
//
// As a video decoder seeks exactly (start from the keyframe before the target and decode the frames in
// between without showing them), checkpoints of the show's state (DemoApp::Checkpoint) are the
// keyframes: the seeker keeps one every so many grid frames it passes, within a memory budget. To reach
// T it goes back to the latest checkpoint before T, steps the grid frames up to T with rasterising off
// (states, buffers and the random sequence move on as in the whole run; nothing is drawn) and
// rasterises T. That frame is exact when it clears its whole picture, as every frame from Scene 4 on
// does. When it does not (Scenes 1 to 3 fade the picture before instead of clearing it, and 8-bit
// rounding keeps faint traces of it for ever, so their picture carries its whole history), the seeker
// goes back to the latest checkpoint that holds the picture and rasterises every frame from there.
// Checkpoints hold the picture only where it carries history; the one taken before the first frame
// always does.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/demo_app.h"
#include "app/virtual_steps.h"

// Where pictures of checkpoints are kept (compressed in memory, and on disk between runs): the picture
// of grid frame n of a run,
// as Device::ReadPictureStorage gives it. The seeker steps the show's state to n itself and puts the
// picture in, so only pictures are kept. A store says nothing it cannot vouch for: a damaged or stale
// picture is not loaded.
class PictureStore {
 public:
  virtual ~PictureStore() = default;
  // The grid frames it holds a picture of.
  virtual std::vector<int64_t> Frames() = 0;
  virtual bool Load(int64_t frame, std::vector<uint8_t>* storage) = 0;
  // False when it did not keep it.
  virtual bool Save(int64_t frame, const std::vector<uint8_t>& storage) = 0;
};

class ShowSeeker {
 public:
  struct Options {
    int fps = 60;
    // Memory the checkpoints may hold (the one before the first frame is always kept). Over it, every
    // other checkpoint is dropped and they are kept half as often.
    size_t budgetBytes = size_t{96} << 20;
    // Grid frames between checkpoints: with the picture, and without it.
    int pictureSpacing = 60;
    int stateSpacing = 300;
    // Keeps the pictures of checkpoints between runs; none when null.
    PictureStore* store = nullptr;
    // When a frame's picture carries history and the latest picture kept lies further back than this
    // many frames, draw only this many frames before it over the picture the device holds: close, not
    // exact (faint traces of older frames differ), and quick. Negative: always exact.
    int64_t maxHistoryFrames = -1;
  };
  // Frames stepped or drawn on the way, and how many the seek takes in all; called every few frames.
  using Progress = std::function<void(int64_t done, int64_t total)>;

  ShowSeeker(DemoApp& app, Options options);

  // Takes the checkpoint before the first frame: after InitShow, before any frame of the show. False when
  // it cannot be made: seeks then only go forwards, rasterising every frame.
  bool Begin();

  // Leaves the device holding the frame at `ms` (0 <= ms), drawn and presented, and the show in the
  // state that frame leaves. Frames after it continue from there. False when the frame cannot be
  // reached (behind the frames drawn, without the first checkpoint).
  bool SeekTo(int32_t ms, const Progress& progress = nullptr);

  // Seeks stop between two frames once `*stop` is set (null: never): SeekTo then returns false, the show
  // in the state the last frame drawn left. For runs that are to end (Ctrl-C, SIGTERM).
  void SetStop(const std::atomic<bool>* stop) { stop_ = stop; }
  bool Stopped() const { return stop_ != nullptr && stop_->load(); }

  // Keeps pictures of checkpoints in `store` from now on (null: nowhere), and takes those it holds (asked
  // for when a picture is first wanted).
  void SetStore(PictureStore* store) {
    options_.store = store;
    storeFrames_.reset();
  }

  void SetMaxHistoryFrames(int64_t frames) { options_.maxHistoryFrames = frames; }

  // Changes the memory the checkpoints may hold, dropping what no longer fits.
  void SetBudget(size_t bytes) {
    options_.budgetBytes = bytes;
    Thin();
  }

  // Frames were drawn without the seeker: where the show stands is no longer known, and the next seek
  // starts from a checkpoint.
  void Forget() { at_.known = false; }

  // The grid frame of the rate at index k, and the number of grid frames before `ms`.
  int32_t GridTime(int64_t k) const { return GridFrameTime(0, k, options_.fps); }
  int64_t GridFramesBefore(int32_t ms) const { return ::GridFramesBefore(0, ms, options_.fps); }

  struct Stats {
    int64_t framesStepped = 0;     // without rasterising
    int64_t framesRasterised = 0;  // drawn and presented
    int64_t historySeeks = 0;      // seeks that rasterised from a checkpoint with the picture
    int64_t approximateSeeks = 0;  // seeks that drew only maxHistoryFrames of the history
    int64_t picturesLoaded = 0;    // from the store
    int64_t picturesSaved = 0;
    size_t checkpoints = 0;
    size_t checkpointBytes = 0;
  };
  const Stats& GetStats() const { return stats_; }

 private:
  const std::atomic<bool>* stop_ = nullptr;
  // The state the show is in: the grid frames 0 .. gridDrawn - 1, then `extraMs` when not negative.
  struct Position {
    int64_t gridDrawn = 0;
    int32_t extraMs = -1;
    bool known = true;
  };
  void Frame(int32_t ms, bool rasterise);
  // Steps or rasterises grid frames up to (not including) index `end`, keeping checkpoints on the way.
  void Advance(int64_t end, bool rasterise, const Progress& progress, int64_t* done, int64_t total);
  void MaybeKeep();
  void Keep(bool withPicture);
  bool RestoreLatest(int64_t atMost, bool withPicture);
  // Reaches the state before grid frame `target` with a current picture, from the latest checkpoint
  // with the picture or the latest picture of the store, whichever is later.
  bool ReachWithPicture(int64_t target, const Progress& progress, int64_t* done, int64_t* total);
  // The latest grid frame before `target` whose picture is held here or in the store; -1 for none.
  int64_t LatestPicture(int64_t target);
  void Thin();

  DemoApp& app_;
  Options options_;
  Position at_;
  // Checkpoints by the number of grid frames drawn before them.
  std::map<int64_t, std::unique_ptr<DemoApp::Checkpoint>> checkpoints_;
  // The grid frames the store holds a picture of, listed on first use.
  std::set<int64_t>& StoreFrames();
  std::optional<std::set<int64_t>> storeFrames_;
  bool started_ = false;
  Stats stats_;
};
