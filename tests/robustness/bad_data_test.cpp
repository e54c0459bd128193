// The bad-data table: the whole show, run as a program over a copy of the generated pack in which one
// file is damaged, once per row. Every row must start, play (headless, on the virtual clock), list the
// damaged file in Error.txt exactly where the loaders list failures, say it in one line on stderr (every
// damaged file but the soundtrack, which a headless run does not play), and exit 0, within the time limit:
// no crash, no hang, whatever the file is (missing, empty, cut, noise, another format, an absurd
// declared size, a directory, a FIFO, a file too large to be an asset, a name leading outside).
//
// BRINDLE_DATA_DIR names the pack; without it the table is skipped.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "child_run.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

enum class Damage {
  None,             // the pack as it is: nothing fails, no log is written
  Missing,
  Empty,
  Truncated,        // the first half of the file
  Noise,            // as many random bytes as the file had (at most 64 KiB)
  WrongFormat,      // the bytes of a file of another kind (a mesh for a picture, a picture otherwise)
  OtherPicture,     // a PNG under a JPEG's name: pictures are told apart by their bytes, it loads
  AbsurdSize,       // a header that declares far more than any asset holds
  Directory,
  Fifo,             // no writer: opening it the usual way waits forever
  Oversized,        // a sparse file just over 256 MiB
  OutsideName,      // a mesh whose material names a picture outside the data directory
  ReadError,        // the disk fails half way through the file (the reader's stand-in, EIO)
};

const char* DamageName(Damage d) {
  switch (d) {
    case Damage::None: return "undamaged";
    case Damage::Missing: return "missing";
    case Damage::Empty: return "empty";
    case Damage::Truncated: return "truncated";
    case Damage::Noise: return "random bytes";
    case Damage::WrongFormat: return "wrong format";
    case Damage::OtherPicture: return "another picture format";
    case Damage::AbsurdSize: return "absurd declared size";
    case Damage::Directory: return "directory";
    case Damage::Fifo: return "FIFO";
    case Damage::Oversized: return "over 256 MiB";
    case Damage::OutsideName: return "name outside the data directory";
    case Damage::ReadError: return "read error half way";
  }
  return "?";
}

struct Row {
  const char* file;  // the name as the show gives it
  Damage damage;
  bool listed;       // the name is expected in Error.txt
};

constexpr char kJpeg[] = "Data\\GFX2D\\loading.jpg";
constexpr char kPng[] = "Data\\EFFETS\\bruit.png";
constexpr char kTga[] = "Data\\EFFETS\\16_9.tga";
constexpr char kMesh[] = "tube.x";
constexpr char kMaterial[] = "Data\\MESH\\tube.jpg";  // named by tube.x: never listed
constexpr char kCamera[] = "camera.txt";
constexpr char kMusic[] = "Data\\ZIC\\TSV_Kovalo.mp3";  // the soundtrack is never listed
// The material picture as tube.x spells it (its string keeps the doubled separators), as it is said.
constexpr char kMaterialAsNamed[] = "Data\\\\MESH\\\\tube.jpg";

// Pictures, meshes and the camera file are listed when they cannot be loaded (the camera file only when
// it cannot be opened: an unreadable text holds no keys but is no failure); material pictures and the
// soundtrack never are.
const Row kRows[] = {
    {kJpeg, Damage::None, false},
    {kJpeg, Damage::Missing, true},      {kJpeg, Damage::Empty, true},
    {kJpeg, Damage::Truncated, true},    {kJpeg, Damage::Noise, true},
    {kJpeg, Damage::WrongFormat, true},  {kJpeg, Damage::OtherPicture, false},
    {kJpeg, Damage::AbsurdSize, true},   {kJpeg, Damage::Directory, true},
    {kJpeg, Damage::Fifo, true},         {kJpeg, Damage::Oversized, true},
    {kPng, Damage::Missing, true},       {kPng, Damage::Empty, true},
    {kPng, Damage::Truncated, true},     {kPng, Damage::Noise, true},
    {kPng, Damage::WrongFormat, true},   {kPng, Damage::AbsurdSize, true},
    {kPng, Damage::Directory, true},     {kPng, Damage::Fifo, true},
    {kPng, Damage::Oversized, true},
    {kTga, Damage::Missing, true},       {kTga, Damage::Empty, true},
    {kTga, Damage::Truncated, true},     {kTga, Damage::Noise, true},
    {kTga, Damage::WrongFormat, true},   {kTga, Damage::AbsurdSize, true},
    {kTga, Damage::Directory, true},     {kTga, Damage::Fifo, true},
    {kTga, Damage::Oversized, true},
    {kMesh, Damage::Missing, true},      {kMesh, Damage::Empty, true},
    {kMesh, Damage::Truncated, true},    {kMesh, Damage::Noise, true},
    {kMesh, Damage::WrongFormat, true},  {kMesh, Damage::AbsurdSize, true},
    {kMesh, Damage::Directory, true},    {kMesh, Damage::Fifo, true},
    {kMesh, Damage::Oversized, true},    {kMesh, Damage::OutsideName, false},
    {kMaterial, Damage::Missing, false}, {kMaterial, Damage::Noise, false},
    {kMaterial, Damage::Directory, false}, {kMaterial, Damage::Fifo, false},
    {kMaterial, Damage::Oversized, false},
    {kCamera, Damage::Missing, true},    {kCamera, Damage::Empty, false},
    {kCamera, Damage::Truncated, false}, {kCamera, Damage::Noise, false},
    {kCamera, Damage::WrongFormat, false}, {kCamera, Damage::AbsurdSize, false},
    {kCamera, Damage::Directory, true},  {kCamera, Damage::Fifo, true},
    {kCamera, Damage::Oversized, true},
    {kMusic, Damage::Missing, false},    {kMusic, Damage::Empty, false},
    {kMusic, Damage::Truncated, false},  {kMusic, Damage::Noise, false},
    {kMusic, Damage::WrongFormat, false}, {kMusic, Damage::Directory, false},
    {kMusic, Damage::Fifo, false},       {kMusic, Damage::Oversized, false},
    {kJpeg, Damage::ReadError, true},    {kPng, Damage::ReadError, true},
    {kTga, Damage::ReadError, true},     {kMesh, Damage::ReadError, true},
    {kMaterial, Damage::ReadError, false}, {kCamera, Damage::ReadError, false},
    {kMusic, Damage::ReadError, false},
};

std::string Relative(const char* showName) {
  std::string name(showName);
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

void Put16(Bytes& b, size_t at, uint16_t v, bool bigEndian) {
  b[at] = static_cast<uint8_t>(bigEndian ? v >> 8 : v);
  b[at + 1] = static_cast<uint8_t>(bigEndian ? v : v >> 8);
}

void Put32BigEndian(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Header fields that declare the picture or mesh far larger than the file, each left consistent
// otherwise (a JPEG frame header of 65000 x 65000, a PNG IHDR of 100000 x 100000 with its CRC
// fixed, a TGA of 65535 x 65535, a mesh of four billion vertices, keys no table can hold).
Bytes WithAbsurdSize(const std::string& name, Bytes b) {
  if (name.ends_with(".jpg")) {
    for (size_t pos = 2; pos + 9 < b.size();) {
      const uint8_t marker = b[pos + 1];
      if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
        Put16(b, pos + 5, 65000, true);
        Put16(b, pos + 7, 65000, true);
        return b;
      }
      pos += 2 + ((size_t{b[pos + 2]} << 8) | b[pos + 3]);
    }
    ADD_FAILURE() << "no frame header in " << name;
  } else if (name.ends_with(".png")) {
    Put32BigEndian(b, 16, 100000);
    Put32BigEndian(b, 20, 100000);
    Put32BigEndian(b, 29, static_cast<uint32_t>(crc32(0, b.data() + 12, 17)));
  } else if (name.ends_with(".tga")) {
    Put16(b, 12, 0xFFFF, false);
    Put16(b, 14, 0xFFFF, false);
  } else if (name.ends_with(".x")) {
    std::string text(b.begin(), b.end());
    const size_t brace = text.find('{', text.find("Mesh "));
    const size_t first = text.find_first_of("0123456789", brace);
    const size_t end = text.find(';', first);
    text.replace(first, end - first, "4000000000");
    b.assign(text.begin(), text.end());
  } else if (name == "camera.txt") {
    const std::string keys = "retete.Add_Animation( 4000000000, 4294967295, 1e30, 0, 0, 0, 0, 0);\n"
                             "retete.Add_Animation( 2, 99999999999, 1, 1, 1, 1, 1, 1);\n";
    b.insert(b.begin(), keys.begin(), keys.end());
  }
  return b;
}

class BadDataTable : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* pack = std::getenv("BRINDLE_DATA_DIR");
    if (!pack || !*pack || !fs::exists(fs::path(pack) / "camera.txt")) GTEST_SKIP() << "no data pack";
    pack_ = pack;
    work_ = fs::path(BRINDLE_BAD_DATA_WORK_DIR) / ("bad-data-" + std::to_string(::getpid()));
    fs::remove_all(work_);
    fs::create_directories(work_);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!work_.empty()) fs::remove_all(work_, ignored);
  }

  // A copy of the pack (hard links where the file system allows: every damage replaces a file, never
  // writes into one) with the row's damage done.
  fs::path MakeDataDir(const Row& row, size_t index) {
    const fs::path dir = work_ / ("row" + std::to_string(index)) / "data";
    fs::create_directories(dir.parent_path());
    std::error_code linked;
    fs::copy(pack_, dir, fs::copy_options::recursive | fs::copy_options::create_hard_links, linked);
    if (linked) {
      fs::remove_all(dir);
      fs::copy(pack_, dir, fs::copy_options::recursive);
    }
    fs::remove(dir / "Error.txt");
    const std::string name = Relative(row.file);
    const fs::path target = dir / name;
    if (row.damage == Damage::None || row.damage == Damage::ReadError) return dir;  // the file stays whole
    const Bytes original = ReadAll(target);
    fs::remove(target);
    switch (row.damage) {
      case Damage::None:
      case Damage::Missing:
      case Damage::ReadError:
        break;
      case Damage::Empty:
        WriteAll(target, {});
        break;
      case Damage::Truncated:
        WriteAll(target, Bytes(original.begin(), original.begin() + static_cast<long>(original.size() / 2)));
        break;
      case Damage::Noise: {
        std::mt19937 random(static_cast<uint32_t>(index));
        Bytes noise(std::min<size_t>(original.size(), 65536));
        for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
        WriteAll(target, noise);
        break;
      }
      case Damage::WrongFormat:
        WriteAll(target, ReadAll(pack_ / (name.ends_with(".x") || name == "camera.txt" ? "mouse.jpg" : "cubes.x")));
        break;
      case Damage::OtherPicture:
        WriteAll(target, ReadAll(pack_ / "Data/EFFETS/noir.png"));
        break;
      case Damage::AbsurdSize:
        WriteAll(target, WithAbsurdSize(name, original));
        break;
      case Damage::Directory:
        fs::create_directory(target);
        break;
      case Damage::Fifo:
        EXPECT_EQ(::mkfifo(target.c_str(), 0600), 0);
        break;
      case Damage::Oversized:
        WriteAll(target, original);
        fs::resize_file(target, (uint64_t{256} << 20) + 1);
        break;
      case Damage::OutsideName: {
        // Every material picture of the mesh becomes "..\outside.jpg", a good picture beside the
        // data directory, which the show must not read.
        WriteAll(dir.parent_path() / "outside.jpg", ReadAll(pack_ / "mouse.jpg"));
        std::string text(original.begin(), original.end());
        for (size_t at = text.find("TextureFilename"); at != std::string::npos;
             at = text.find("TextureFilename", at + 1)) {
          const size_t open = text.find('"', at);
          const size_t close = text.find('"', open + 1);
          text.replace(open + 1, close - open - 1, "..\\\\outside.jpg");
        }
        WriteAll(target, Bytes(text.begin(), text.end()));
        break;
      }
    }
    return dir;
  }

  fs::path pack_;
  fs::path work_;
};

// How many stderr lines name the row's file: one for each damaged file the show reads (a picture in
// another format loads as it is; the soundtrack is not played by a headless run), none otherwise.
int LinesNamingIt(const Row& row) {
  const bool said = row.damage != Damage::None && row.damage != Damage::OtherPicture && row.file != kMusic;
  return said ? 1 : 0;
}

int CountLinesWith(std::string_view text, std::string_view word) {
  int lines = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (text.substr(start, end - start).find(word) != std::string_view::npos) ++lines;
    start = end + 1;
  }
  return lines;
}

std::string ExpectedLog(const char* listedName) {
  return std::string("Erreur d\xE9tecter : \n") + " } Chargement texture -> Fichier non trouvable .. : " +
         listedName + " 1 \n";
}

// One row in flight: the show started over its damaged copy.
struct RunningRow {
  const Row* row;
  fs::path dir;
  pid_t pid;
  std::chrono::steady_clock::time_point start;
};

TEST_F(BadDataTable, EveryDamagedFileIsListedWhereItsLoaderListsIt) {
  constexpr auto kLimit = std::chrono::seconds(60);
  constexpr size_t kInFlight = 2;  // rows run two at a time: loading waits on the disk as much as on a core

  auto start = [&](const Row& row, size_t index) {
    const fs::path dir = MakeDataDir(row, index);
    const std::string dataArg = dir.string();
    const std::string outArg = (dir.parent_path() / "shots").string();
    const std::string logPath = (dir.parent_path() / "output.txt").string();
    // The read error strikes half way through the file, named by its own name alone: a mesh spells its
    // material's folders its own way (Data\\MESH\\tube.jpg reads as Data//MESH//tube.jpg).
    const fs::path damaged = fs::path(Relative(row.file));
    const std::string readError =
        row.damage == Damage::ReadError
            ? damaged.filename().string() + ":" + std::to_string(fs::file_size(pack_ / damaged) / 2)
            : std::string();
    // Two shots at one frame per second of show time: one in the opening (the tube), one just after
    // the street scene, its camera path and the overlay came into use.
    const pid_t pid = robustness::StartChild(
        [&]() {
          const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
          ::dup2(fd, 1);
          ::dup2(fd, 2);
          if (!readError.empty()) ::setenv("BRINDLE_READ_ERROR", readError.c_str(), 1);
          ::execl(BRINDLE_BINARY, BRINDLE_BINARY, "--data", dataArg.c_str(), "--shots", "500,32000", "--out",
                  outArg.c_str(), "--fps", "1", static_cast<char*>(nullptr));
          return 127;
        },
        kLimit);
    return RunningRow{&row, dir, pid, std::chrono::steady_clock::now()};
  };

  auto finish = [&](const RunningRow& running) {
    const Row& row = *running.row;
    SCOPED_TRACE(std::string(row.file) + ", " + DamageName(row.damage));
    const robustness::ChildResult result = robustness::WaitChild(running.pid, running.start, kLimit);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - running.start).count();
    const fs::path base = running.dir.parent_path();
    const Bytes outputBytes = ReadAll(base / "output.txt");
    const std::string output(outputBytes.begin(), outputBytes.end());
    const bool ran = result.finished && result.signal == 0 && result.exitCode == 0;
    const bool played = fs::is_regular_file(base / "shots" / "500.png") && fs::is_regular_file(base / "shots" / "32000.png");
    const Bytes log = ReadAll(running.dir / "Error.txt");
    const bool logExists = fs::exists(running.dir / "Error.txt");
    const bool logRight = row.listed ? std::string(log.begin(), log.end()) == ExpectedLog(row.file) : !logExists;
    const int naming = CountLinesWith(output, row.file == kMaterial ? kMaterialAsNamed : row.file);
    std::printf("  %-26s %-32s %-9s %-10s %s %.1f s\n", row.file, DamageName(row.damage),
                row.listed ? "listed" : "unlisted", ran ? "exit 0" : result.Describe().c_str(),
                ran && played && logRight && naming == LinesNamingIt(row) ? "ok" : "FAILED", seconds);
    EXPECT_TRUE(ran) << result.Describe() << "\n" << output;
    EXPECT_TRUE(played) << "the show did not play to its shots\n" << output;
    EXPECT_EQ(naming, LinesNamingIt(row)) << "stderr lines naming " << row.file << ":\n" << output;
    if (row.listed) {
      EXPECT_EQ(std::string(log.begin(), log.end()), ExpectedLog(row.file));
    } else {
      EXPECT_FALSE(logExists) << "Error.txt lists " << std::string(log.begin(), log.end());
    }
    fs::remove_all(base);
  };

  std::vector<RunningRow> running;
  size_t index = 0;
  for (const Row& row : kRows) {
    if (running.size() == kInFlight) {
      finish(running.front());
      running.erase(running.begin());
    }
    running.push_back(start(row, index++));
  }
  for (const RunningRow& r : running) finish(r);
}

}  // namespace
