#include "app/show_seeker.h"

#include <algorithm>

ShowSeeker::ShowSeeker(DemoApp& app, Options options) : app_(app), options_(options) {
  if (options_.fps <= 0) options_.fps = 60;
  if (options_.pictureSpacing <= 0) options_.pictureSpacing = 60;
  if (options_.stateSpacing <= 0) options_.stateSpacing = 300;
}

bool ShowSeeker::Begin() {
  at_ = Position{};
  SetStore(options_.store);
  checkpoints_.clear();
  stats_.checkpoints = 0;
  stats_.checkpointBytes = 0;
  std::unique_ptr<DemoApp::Checkpoint> first = app_.SaveCheckpoint(true, nullptr);
  started_ = first != nullptr;
  if (!started_) return false;
  stats_.checkpointBytes = first->Bytes();
  stats_.checkpoints = 1;
  checkpoints_[0] = std::move(first);
  return true;
}

std::set<int64_t>& ShowSeeker::StoreFrames() {
  if (!storeFrames_) {
    storeFrames_.emplace();
    if (options_.store != nullptr) {
      for (int64_t n : options_.store->Frames()) storeFrames_->insert(n);
    }
  }
  return *storeFrames_;
}

void ShowSeeker::Frame(int32_t ms, bool rasterise) {
  gpu::Device& device = app_.Device();
  device.SetRasterizing(rasterise);
  app_.RenderFrame(ms);
  device.SetRasterizing(true);
  ++(rasterise ? stats_.framesRasterised : stats_.framesStepped);
}

void ShowSeeker::Advance(int64_t end, bool rasterise, const Progress& progress, int64_t* done, int64_t total) {
  while (at_.gridDrawn < end && !Stopped()) {
    Frame(GridTime(at_.gridDrawn), rasterise);
    ++at_.gridDrawn;
    MaybeKeep();
    if (progress && ++*done % 30 == 0) progress(*done, total);
  }
}

void ShowSeeker::MaybeKeep() {
  if (!started_ || at_.extraMs >= 0 || !at_.known) return;
  const int64_t n = at_.gridDrawn;
  gpu::Device& device = app_.Device();
  const auto it = checkpoints_.find(n);
  // The picture is worth keeping only while it carries the history of the frames before.
  if (!device.LastFrameFresh() && device.PictureCurrent() && n % options_.pictureSpacing == 0) {
    // The picture goes to the store (compressed, and to disk), the state beside it here; where the
    // device cannot give its picture as bytes (a browser), the checkpoint keeps it.
    bool stored = StoreFrames().count(n) != 0;
    if (!stored && options_.store != nullptr) {
      const std::vector<uint8_t> picture = device.ReadPictureStorage();
      if (!picture.empty() && options_.store->Save(n, picture)) {
        StoreFrames().insert(n);
        ++stats_.picturesSaved;
        stored = true;
      }
    }
    if (stored) {
      if (it == checkpoints_.end()) Keep(false);
    } else if (it == checkpoints_.end() || !it->second->HasPicture()) {
      Keep(true);
    }
  } else if (n % options_.stateSpacing == 0 && it == checkpoints_.end()) {
    Keep(false);
  }
}

void ShowSeeker::Keep(bool withPicture) {
  const int64_t n = at_.gridDrawn;
  const DemoApp::Checkpoint* previous = nullptr;
  auto before = checkpoints_.lower_bound(n);
  if (before != checkpoints_.begin()) previous = std::prev(before)->second.get();
  std::unique_ptr<DemoApp::Checkpoint> cp = app_.SaveCheckpoint(withPicture, previous);
  if (!cp) return;  // not now (a buffer being filled, no memory for the picture): the next one
  auto& slot = checkpoints_[n];
  if (slot) {
    stats_.checkpointBytes -= slot->Bytes();
  } else {
    ++stats_.checkpoints;
  }
  stats_.checkpointBytes += cp->Bytes();
  slot = std::move(cp);
  if (stats_.checkpointBytes > options_.budgetBytes) Thin();
}

void ShowSeeker::Thin() {
  // Past this spacing (hours of show) only the first checkpoint is kept.
  constexpr int kWidestSpacing = 1 << 24;
  while (stats_.checkpointBytes > options_.budgetBytes && checkpoints_.size() > 1) {
    const bool widest = options_.stateSpacing >= kWidestSpacing;
    if (!widest) {
      options_.pictureSpacing *= 2;
      options_.stateSpacing *= 2;
    }
    for (auto it = checkpoints_.begin(); it != checkpoints_.end();) {
      const int spacing = it->second->HasPicture() ? options_.pictureSpacing : options_.stateSpacing;
      if (it->first != 0 && (widest || it->first % spacing != 0)) {
        stats_.checkpointBytes -= it->second->Bytes();
        --stats_.checkpoints;
        it = checkpoints_.erase(it);
      } else {
        ++it;
      }
    }
  }
}

bool ShowSeeker::RestoreLatest(int64_t atMost, bool withPicture) {
  const DemoApp::Checkpoint* best = nullptr;
  int64_t bestAt = -1;
  for (auto it = checkpoints_.begin(); it != checkpoints_.end() && it->first <= atMost; ++it) {
    if (!withPicture || it->second->HasPicture()) {
      best = it->second.get();
      bestAt = it->first;
    }
  }
  // Going on from where the show stands is as good when it is no further back.
  const bool hereUsable = at_.known && at_.extraMs < 0 && at_.gridDrawn <= atMost &&
                          (!withPicture || app_.Device().PictureCurrent());
  if (hereUsable && at_.gridDrawn >= bestAt) return true;
  if (best == nullptr || !app_.RestoreCheckpoint(*best)) return false;
  at_ = Position{bestAt, -1, true};
  return true;
}

int64_t ShowSeeker::LatestPicture(int64_t target) {
  int64_t latest = -1;
  for (auto it = checkpoints_.begin(); it != checkpoints_.end() && it->first <= target; ++it) {
    if (it->second->HasPicture()) latest = it->first;
  }
  for (int64_t n : StoreFrames()) {
    if (n <= target) latest = std::max(latest, n);
  }
  return latest;
}

bool ShowSeeker::ReachWithPicture(int64_t target, const Progress& progress, int64_t* done, int64_t* total) {
  int64_t inMemory = -1;
  for (auto it = checkpoints_.begin(); it != checkpoints_.end() && it->first <= target; ++it) {
    if (it->second->HasPicture()) inMemory = it->first;
  }
  // The store's latest picture before the target, when it is later than any held here; a picture that
  // does not load is passed over.
  while (options_.store != nullptr) {
    int64_t stored = -1;
    for (int64_t n : StoreFrames()) {
      if (n <= target && n > inMemory && n > stored) stored = n;
    }
    if (stored < 0) break;
    std::vector<uint8_t> picture;
    if (!options_.store->Load(stored, &picture)) {
      StoreFrames().erase(stored);
      continue;
    }
    if (!RestoreLatest(stored, false)) return false;
    *total = (stored - at_.gridDrawn) + (target - stored) + 1;
    Advance(stored, false, progress, done, *total);
    if (Stopped()) return false;
    if (!app_.Device().WritePictureStorage(picture)) {
      StoreFrames().erase(stored);
      continue;
    }
    ++stats_.picturesLoaded;
    return true;
  }
  if (!RestoreLatest(target, true)) return false;
  *total = target - at_.gridDrawn + 1;
  return true;
}

bool ShowSeeker::SeekTo(int32_t ms, const Progress& progress) {
  if (ms < 0) return false;
  const int64_t target = GridFramesBefore(ms);
  const bool onGrid = GridTime(target) == ms;
  if (!RestoreLatest(target, false)) return false;

  // From a current picture a short way is drawn whole: exact whatever the frames do. Otherwise the
  // frames before are stepped, and the target is exact when it clears its picture.
  const int64_t toGo = target - at_.gridDrawn;
  const bool drawAll = !started_ || (app_.Device().PictureCurrent() && toGo <= options_.pictureSpacing);
  int64_t done = 0;
  const int64_t total = toGo + 1;
  Advance(target, drawAll, progress, &done, total);
  if (Stopped()) return false;
  Frame(ms, true);
  at_.known = false;  // until the frame is known to be exact

  if (!app_.Device().PictureCurrent() && options_.maxHistoryFrames >= 0 &&
      target - LatestPicture(target) > options_.maxHistoryFrames) {
    // Quick and close: the last few frames drawn over the picture the device holds.
    ++stats_.approximateSeeks;
    const int64_t from = std::max<int64_t>(0, target - options_.maxHistoryFrames);
    if (!RestoreLatest(from, false)) return false;
    done = 0;
    Advance(from, false, progress, &done, total);
    Advance(target, true, progress, &done, total);
    if (Stopped()) return false;
    Frame(ms, true);
  } else if (!app_.Device().PictureCurrent()) {
    // The target's picture carries history: from the latest picture before it, every frame drawn.
    ++stats_.historySeeks;
    int64_t again = 0;
    done = 0;
    if (!ReachWithPicture(target, progress, &done, &again)) return false;
    Advance(target, true, progress, &done, again);
    if (Stopped()) return false;
    Frame(ms, true);
  }
  at_.gridDrawn = onGrid ? target + 1 : target;
  at_.extraMs = onGrid ? -1 : ms;
  at_.known = true;
  MaybeKeep();
  if (progress) progress(total, total);
  return true;
}
