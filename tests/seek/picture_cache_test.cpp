// The pictures kept on disk between runs: what is saved loads back as it was, and a damaged, renamed or
// foreign file is never used; a seek that finds none it can use is still exact.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "app/picture_cache.h"
#include "platform/math/crt_random.h"
#include "seek/reference.h"
#include "support/data_dirs.h"
#include "support/frame_digest.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + seed);
  return v;
}

TEST(PictureCache, LoadsWhatWasSavedAndNothingDamagedOrForeign) {
  testdirs::TempDir dir;
  const gpu::FrameDesc frame{8, 6, 1};
  PictureCache cache(dir.Path(), 60, frame, [] { return 1234u; });
  const std::vector<uint8_t> picture = Bytes(8 * 6 * 6, 1);
  cache.Save(60, picture);
  cache.Save(120, Bytes(8 * 6 * 6, 2));
  EXPECT_EQ(cache.Frames(), (std::vector<int64_t>{60, 120}));
  std::vector<uint8_t> back;
  ASSERT_TRUE(cache.Load(60, &back));
  EXPECT_EQ(back, picture);

  // Another rate, size or show (data or program) never sees them.
  PictureCache others[] = {PictureCache(dir.Path(), 30, frame, [] { return 1234u; }),
                            PictureCache(dir.Path(), 60, gpu::FrameDesc{8, 6, 4}, [] { return 1234u; }),
                            PictureCache(dir.Path(), 60, frame, [] { return 1235u; })};
  for (PictureCache& other : others) {
    EXPECT_TRUE(other.Frames().empty());
  }

  struct Damage {
    const char* what;
    void (*apply)(const std::string& path);
  };
  const Damage damages[] = {
      {"a byte of the picture changed",
       [](const std::string& p) {
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(-3, std::ios::end);
         f.put('\x5a');
       }},
      {"cut short", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) - 10); }},
      {"emptied", [](const std::string& p) { fs::resize_file(p, 0); }},
      {"another frame's file under this name",
       [](const std::string& p) { fs::copy_file(fs::path(p).parent_path() / "120.pic", p, fs::copy_options::overwrite_existing); }},
  };
  for (const Damage& d : damages) {
    PictureCache writer(dir.Path(), 60, frame, [] { return 1234u; });
    writer.Save(60, picture);
    d.apply(writer.KeyFolder() + "/60.pic");
    PictureCache reader(dir.Path(), 60, frame, [] { return 1234u; });  // a later run: only the disk
    EXPECT_FALSE(reader.Load(60, &back)) << d.what;
  }
  // Without a folder they are kept in memory only.
  PictureCache memory(std::string(), 60, frame, nullptr);
  ASSERT_TRUE(memory.Save(60, picture));
  ASSERT_TRUE(memory.Load(60, &back));
  EXPECT_EQ(back, picture);
}

// The frame at 10500 ms (Scene 1's flakes over the fades' history) with the pictures of an earlier run
// on disk, and with those pictures damaged: exact both times, from the disk only the first time.
TEST(PictureCache, SeeksUseTheRunsBeforeAndStayExactWithoutThem) {
  SKIP_WITHOUT_PACK();
  reference::WholeShow ref;
  std::string error;
  ASSERT_TRUE(reference::Read(&ref, &error)) << error;
  testdirs::TempDir dir;
  constexpr int32_t kMs = 10500;
  auto seek = [&](int64_t* loaded) {
    m3d::SharedRandom().SetState(1);
    ShowEnvironment env;
    env.dataDir = testdirs::PackDir();
    HeadlessShow show;
    ASSERT_TRUE(show.Open(env, 60, &error)) << error;
    show.UsePictureCache(dir.Path());
    ASSERT_TRUE(show.SeekTo(kMs));
    EXPECT_EQ(digest::OfPicture(show.Frame()), ref.gl60.at(kMs).picture);
    *loaded = show.Seeker().GetStats().picturesLoaded;
  };
  int64_t loaded = 0;
  seek(&loaded);  // draws the history and keeps its pictures
  EXPECT_EQ(loaded, 0);
  seek(&loaded);
  EXPECT_EQ(loaded, 1);
  for (const auto& e : fs::recursive_directory_iterator(dir.Path())) {
    if (e.path().extension() == ".pic") fs::resize_file(e.path(), fs::file_size(e.path()) / 2);
  }
  seek(&loaded);
  EXPECT_EQ(loaded, 0);
}

}  // namespace
