// Reading data files: only regular files within the size limit are read, and nothing blocks.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "child_run.h"
#include "platform/file/data_file.h"

namespace {

namespace fs = std::filesystem;

class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("brindle-datafile-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  void Write(const char* name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }

  fs::path dir_;
};

TEST_F(DataFileTest, RegularFilesAreReadWhole) {
  Write("camera.txt", "retete.Add_Animation( 1, 0, 1, 2, 3, 4, 5, 6);\n");
  Write("empty.png", "");
  std::vector<uint8_t> bytes{1, 2, 3};
  std::string error;
  ASSERT_TRUE(datafile::ReadDataFile(Path("camera.txt"), &bytes, &error)) << error;
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "retete.Add_Animation( 1, 0, 1, 2, 3, 4, 5, 6);\n");
  ASSERT_TRUE(datafile::ReadDataFile(Path("empty.png"), &bytes, &error)) << error;
  EXPECT_TRUE(bytes.empty());
  datafile::File file = datafile::OpenDataFile(Path("camera.txt"), &error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(std::fgetc(file.get()), 'r');
}

// The failing disk's stand-in: the named file reads up to the offset, then fails with EIO; a reader
// sees a read error (never a short file that looks whole), and other files read as ever.
TEST_F(DataFileTest, ReadErrorStandInFailsTheNamedFileAtItsOffset) {
  const std::string text(100000, 'k');  // longer than one stdio buffer and one read chunk
  Write("facade.jpg", text);
  Write("other.jpg", text);
  struct Case {
    const char* setting;
    bool facadeFails;
  };
  const Case cases[] = {{"facade.jpg:50000", true}, {"facade.jpg:0", true}, {"facade.jpg:100000", true},
                        {"facade.jpg:100001", false}, {"nothing.jpg:0", false}, {"facade.jpg", false},
                        {"facade.jpg:x", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    ::setenv("BRINDLE_READ_ERROR", c.setting, 1);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_EQ(datafile::ReadDataFile(Path("facade.jpg"), &bytes, &error), !c.facadeFails);
    if (c.facadeFails) {
      EXPECT_TRUE(bytes.empty());
      EXPECT_NE(error.find("facade.jpg"), std::string::npos) << error;
      EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos) << error;
    } else {
      EXPECT_EQ(bytes.size(), text.size()) << error;
    }
    EXPECT_TRUE(datafile::ReadDataFile(Path("other.jpg"), &bytes, &error)) << error;
    EXPECT_EQ(bytes.size(), text.size());
  }
  // A stream stops at the offset with its error flag set.
  ::setenv("BRINDLE_READ_ERROR", "facade.jpg:3", 1);
  std::string error;
  datafile::File file = datafile::OpenDataFile(Path("facade.jpg"), &error);
  ASSERT_TRUE(file) << error;
  char buffer[16];
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, file.get()), 3u);
  EXPECT_TRUE(std::ferror(file.get()));
  ::unsetenv("BRINDLE_READ_ERROR");
}

TEST_F(DataFileTest, SizeLimitIsCheckedBeforeReading) {
  // Sparse files: no disk space, and a reader that read them would take seconds and 256 MiB.
  const std::string atLimit = Path("limit.mp3"), overLimit = Path("huge.mp3");
  std::ofstream(atLimit).close();
  std::ofstream(overLimit).close();
  fs::resize_file(atLimit, datafile::kMaxFileBytes);
  fs::resize_file(overLimit, datafile::kMaxFileBytes + 1);
  std::string error;
  EXPECT_TRUE(datafile::OpenDataFile(atLimit, &error)) << error;
  EXPECT_FALSE(datafile::OpenDataFile(overLimit, &error));
  EXPECT_NE(error.find("larger than 256 MiB"), std::string::npos) << error;
  std::vector<uint8_t> bytes{1};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(datafile::ReadDataFile(overLimit, &bytes, &error));
  EXPECT_TRUE(bytes.empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the file was read";
}

TEST_F(DataFileTest, WhatIsNotARegularFileIsRefusedWithoutBlocking) {
  fs::create_directory(Path("Data"));
  ASSERT_EQ(::mkfifo(Path("fifo.jpg").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = Path("sock.x");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const struct Case {
    std::string path;
    const char* says;
  } cases[] = {
      {Path("missing.tga"), "cannot open"},
      {Path("Data"), "a directory"},
      {Path("fifo.jpg"), "a FIFO"},  // no writer: opening it the usual way would wait for one forever
      {socketPath, "cannot open"},   // a socket cannot even be opened
      {"/dev/zero", "a device"},     // endless: reading it the usual way would stop only at the limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const robustness::ChildResult result = robustness::RunInChild(
        [&c]() {
          std::vector<uint8_t> bytes{1};
          std::string readError, openError;
          const bool read = datafile::ReadDataFile(c.path, &bytes, &readError);
          const bool opened = datafile::OpenDataFile(c.path, &openError) != nullptr;
          const bool named = readError.find(c.path) != std::string::npos && readError == openError;
          const bool says = readError.find(c.says) != std::string::npos;
          if (!says) std::fprintf(stderr, "reason: %s\n", readError.c_str());
          return !read && !opened && bytes.empty() && named && says ? 0 : 1;
        },
        std::chrono::seconds(5));
    EXPECT_TRUE(result.finished && result.exitCode == 0) << result.Describe();
  }
  ::close(sock);
}

}  // namespace
