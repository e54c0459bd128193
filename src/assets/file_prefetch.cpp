#include "assets/file_prefetch.h"

#include <iterator>
#include <set>
#include <utility>

#include "assets/show_files.h"

FilePrefetch::FilePrefetch(std::string dataDir) : dataDir_(std::move(dataDir)) {
#ifdef __EMSCRIPTEN__
  finished_ = true;  // no threads in the browser build: everything is read where it is asked for
#else
  worker_ = std::thread([this] { Run(); });
#endif
}

FilePrefetch::~FilePrefetch() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void FilePrefetch::Run() {
  using namespace show_files;
  auto picture = [this](const char* name) {
    Result r;
    if (!ResolveShowFile(dataDir_, name, &r.path)) return true;  // the store refuses the name itself
    r.picture = DecodePicture(r.path);
    return Publish(std::move(r));
  };
  // The store reads a material picture once however many materials name it (AssetStore::MaterialTexture):
  // so does the worker.
  std::set<std::string> materialPictures;
  auto mesh = [this, &picture, &materialPictures](const char* name) {
    Result r;
    r.isMesh = true;
    if (!ResolveShowFile(dataDir_, name, &r.path)) return true;
    r.mesh = ParseMeshFile(r.path);
    const std::vector<std::string> textures = r.mesh.ok ? r.mesh.materialTextures : std::vector<std::string>{};
    if (!Publish(std::move(r))) return false;
    for (const std::string& texture : textures) {
      std::string path;
      if (texture.empty()) continue;
      if (ResolveShowFile(dataDir_, texture.c_str(), &path) && !materialPictures.insert(path).second) continue;
      if (!picture(texture.c_str())) return false;
    }
    return true;
  };

  bool going = true;
  for (size_t i = 0; going && i < std::size(kLoadingPlan); ++i) {
    const LoadStep& step = kLoadingPlan[i];
    switch (step.kind) {
      case LoadKind::kPicture: going = picture(step.file); break;
      case LoadKind::kMesh: going = mesh(step.file); break;
      case LoadKind::kCameraKeys: break;  // a small text file: the camera path reads it itself
      case LoadKind::kLoadingFrame: break;
    }
  }

  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = true;
  changed_.notify_all();
}

bool FilePrefetch::Publish(Result result) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return stopping_ || ready_.size() < kMaxReady; });
  if (stopping_) return false;
  ready_.push_back(std::move(result));
  changed_.notify_all();
  return true;
}

bool FilePrefetch::Take(bool isMesh, const std::string& path, Result* out) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    for (size_t i = 0; i < ready_.size(); ++i) {
      if (ready_[i].isMesh != isMesh || ready_[i].path != path) continue;
      *out = std::move(ready_[i]);
      ready_.erase(ready_.begin(), ready_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      ++tally_.taken;
      tally_.dropped += static_cast<int>(i);
      changed_.notify_all();
      return true;
    }
    // Not among the results yet: wait only while the worker can still make it (when its results are
    // full and none is this one, the loading sequence has left the worker's order).
    if (finished_ || stopping_ || ready_.size() >= kMaxReady) {
      ++tally_.missed;
      return false;
    }
    changed_.wait(lock);
  }
}

bool FilePrefetch::TakePicture(const std::string& path, DecodedPicture* out) {
  Result r;
  if (!Take(false, path, &r)) return false;
  *out = std::move(r.picture);
  return true;
}

bool FilePrefetch::TakeMesh(const std::string& path, ParsedMesh* out) {
  Result r;
  if (!Take(true, path, &r)) return false;
  *out = std::move(r.mesh);
  return true;
}

FilePrefetch::Tally FilePrefetch::Settle() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return finished_ || stopping_ || ready_.size() >= kMaxReady; });
  Tally tally = tally_;
  tally.unclaimed = static_cast<int>(ready_.size());
  return tally;
}
