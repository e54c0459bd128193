// Camera paths: the key file and path sampling.
#include "assets/camera.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "assets/asset_store.h"
#include "platform/file/data_file.h"
#include "platform/math/decimal.h"

namespace camera {
namespace {

constexpr int kEnd = EOF;

// One character of look-ahead over an open file.
class FileSource {
 public:
  explicit FileSource(std::FILE* f) : file_(f) {}
  int Peek() {
    if (!hasNext_) {
      next_ = std::getc(file_);
      hasNext_ = true;
    }
    return next_;
  }
  void Advance() {
    if (Peek() == '\n') ++line_;
    hasNext_ = false;
  }
  int Line() const { return line_; }

 private:
  std::FILE* file_;
  int line_ = 1;
  int next_ = kEnd;
  bool hasNext_ = false;
};

class TextSource {
 public:
  explicit TextSource(std::string_view text) : text_(text) {}
  int Peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : kEnd; }
  void Advance() {
    if (pos_ < text_.size() && text_[pos_++] == '\n') ++line_;
  }
  int Line() const { return line_; }

 private:
  std::string_view text_;
  int line_ = 1;
  size_t pos_ = 0;
};

// White space as the C runtime's word and number reading sees it.
bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Longest numeric text a float field keeps; a longer number makes its key malformed.
constexpr size_t kMaxNumberText = 1024;
// Integers are accumulated up to this size; anything larger is out of every valid range anyway.
constexpr uint64_t kIntegerCap = uint64_t{1} << 40;

// Reads key groups the way formatted input reads them: a failed literal or number leaves the
// source at the first character it could not use, and reading goes on from there word by word.
template <class Source>
class KeyReader {
 public:
  explicit KeyReader(Source& source) : src_(source) {}

  void ReadAll(const std::function<void(const FileKey&)>& onKey, const std::function<void(int)>& onDropped) {
    bool isKeyWord = false;
    int line = 0;
    while (NextWord(&isKeyWord, &line)) {
      if (!isKeyWord) continue;
      FileKey key;
      key.line = line;
      if (ReadGroup(&key)) {
        onKey(key);
      } else if (onDropped) {
        onDropped(line);
      }
    }
  }

 private:
  void SkipSpace() {
    while (IsSpace(src_.Peek())) src_.Advance();
  }

  bool Literal(char c) {
    if (src_.Peek() != static_cast<unsigned char>(c)) return false;
    src_.Advance();
    return true;
  }

  // Reads the next white-space delimited word of any length (a word longer than 255 characters is
  // read whole and can never be the key word). False at the end of the input.
  bool NextWord(bool* isKeyWord, int* line) {
    SkipSpace();
    if (src_.Peek() == kEnd) return false;
    *line = src_.Line();
    size_t length = 0;
    bool matches = true;
    for (int c = src_.Peek(); c != kEnd && !IsSpace(c); c = src_.Peek()) {
      if (length >= kKeyWord.size() || static_cast<unsigned char>(kKeyWord[length]) != c) matches = false;
      ++length;
      src_.Advance();
    }
    *isKeyWord = matches && length == kKeyWord.size();
    return true;
  }

  // Optional sign; returns true for '-'.
  bool Sign() {
    if (Literal('-')) return true;
    Literal('+');
    return false;
  }

  // "%d": optional white space, sign, decimal digits. Large magnitudes saturate (they are never a key).
  bool ReadDecimal(int64_t* out) {
    SkipSpace();
    const bool negative = Sign();
    if (!IsDigit(src_.Peek())) return false;
    uint64_t magnitude = 0;
    while (IsDigit(src_.Peek())) {
      if (magnitude < kIntegerCap) magnitude = magnitude * 10 + static_cast<uint64_t>(src_.Peek() - '0');
      src_.Advance();
    }
    const int64_t value = static_cast<int64_t>(magnitude);
    *out = negative ? -value : value;
    return true;
  }

  // "%i": decimal, octal after a leading 0, hexadecimal after 0x. The value lands in the unsigned
  // 32-bit key time as a 32-bit integer would (a negative time wraps); beyond 32 bits it is malformed.
  bool ReadInteger(uint32_t* out) {
    SkipSpace();
    const bool negative = Sign();
    uint64_t magnitude = 0;
    int base = 10;
    bool anyDigit = false;
    if (Literal('0')) {
      anyDigit = true;  // "0" alone is octal zero
      base = 8;
      if (src_.Peek() == 'x' || src_.Peek() == 'X') {
        src_.Advance();
        base = 16;
        anyDigit = false;  // "0x" needs a hex digit
      }
    }
    for (;;) {
      const int c = src_.Peek();
      const int digit = base == 16 ? HexValue(c) : (IsDigit(c) ? c - '0' : -1);
      if (digit < 0 || digit >= base) break;
      if (magnitude < kIntegerCap) magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
      anyDigit = true;
      src_.Advance();
    }
    if (!anyDigit || magnitude > 0xFFFFFFFFull) return false;
    const uint32_t low = static_cast<uint32_t>(magnitude);
    *out = negative ? 0u - low : low;
    return true;
  }

  // "%f" restricted to decimal notation: sign, digits, optional fraction, optional exponent. No
  // "inf", "nan" or hexadecimal forms; a value a float cannot hold (overflow, or underflow to zero)
  // makes the key malformed, so a key never carries a non-finite number.
  bool ReadFloat(float* out) {
    SkipSpace();
    std::string text;
    bool tooLong = false;
    auto take = [&]() {
      if (text.size() < kMaxNumberText) {
        text.push_back(static_cast<char>(src_.Peek()));
      } else {
        tooLong = true;
      }
      src_.Advance();
    };
    if (src_.Peek() == '-') {
      take();
    } else if (src_.Peek() == '+') {
      src_.Advance();  // from_chars takes no '+'
    }
    bool mantissaDigit = false;
    while (IsDigit(src_.Peek())) {
      take();
      mantissaDigit = true;
    }
    if (src_.Peek() == '.') {
      take();
      while (IsDigit(src_.Peek())) {
        take();
        mantissaDigit = true;
      }
    }
    if (!mantissaDigit) return false;
    if (src_.Peek() == 'e' || src_.Peek() == 'E') {
      take();
      if (src_.Peek() == '-' || src_.Peek() == '+') take();
      if (!IsDigit(src_.Peek())) return false;  // "1e" followed by no digit: a matching failure
      while (IsDigit(src_.Peek())) take();
    }
    if (tooLong) return false;
    float value = 0;
    const auto result = m3d::ParseFloat(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return false;
    *out = value;
    return true;
  }

  // " %d, %i," then " %f, %f, %f, %f, %f, %f);\n". True when all eight numbers matched.
  bool ReadGroup(FileKey* key) {
    SkipSpace();
    if (!ReadDecimal(&key->keyNumber) || !Literal(',')) return false;
    if (!ReadInteger(&key->time) || !Literal(',')) return false;
    float v[6];
    for (int n = 0; n < 6; ++n) {
      if (!ReadFloat(&v[n])) return false;
      if (n < 5 && !Literal(',')) return false;
    }
    key->position = {v[0], v[1], v[2]};
    key->rotation = {v[3], v[4], v[5]};
    // The closing ");" and the white space after it; the numbers are complete either way.
    if (Literal(')') && Literal(';')) SkipSpace();
    return true;
  }

  Source& src_;
};

PathPose Hold(const CameraKey& key) { return {key.position, key.rotation}; }

}  // namespace

void ReadKeys(std::FILE* file, const std::function<void(const FileKey&)>& onKey,
              const std::function<void(int)>& onDropped) {
  FileSource source(file);
  KeyReader<FileSource>(source).ReadAll(onKey, onDropped);
}

std::vector<FileKey> ParseKeys(std::string_view text) {
  std::vector<FileKey> keys;
  TextSource source(text);
  KeyReader<TextSource>(source).ReadAll([&keys](const FileKey& k) { keys.push_back(k); }, nullptr);
  return keys;
}

PathPose SamplePath(const std::array<CameraKey, kCameraKeys>& keys, float pathTime) {
  // Times compare as unsigned integers converted exactly to floating point.
  const double time = pathTime;
  int i = 1;
  for (;;) {
    if (i + 1 >= kCameraKeys) return Hold(keys[i]);          // key 999 has no successor
    if (keys[i + 1].time < keys[i].time) return Hold(keys[i]);  // the file's last key
    if (!(static_cast<double>(keys[i + 1].time) < time)) break;
    ++i;
  }
  const CameraKey& k1 = keys[i];
  const CameraKey& k2 = keys[i + 1];
  // Two keys at one time leave the segment without a parameter: the earlier key's pose.
  if (k2.time == k1.time) return Hold(k1);
  const float s = (pathTime - static_cast<float>(k1.time)) / static_cast<float>(k2.time - k1.time);
  const CameraKey& k0 = keys[i - 1];
  // Past key 999 the table continues as zero keys, like the unset keys after the file's.
  const CameraKey k3 = i + 2 < kCameraKeys ? keys[i + 2] : CameraKey{};
  return {m3d::CatmullRom(k0.position, k1.position, k2.position, k3.position, s),
          m3d::CatmullRom(k0.rotation, k1.rotation, k2.rotation, k3.rotation, s)};
}

}  // namespace camera

void CameraPath::LoadCameraPaths(AssetStore& store, const char* fileName) {
  store.CountLoad();
  // A name outside the data directory, or a file that is not a readable regular file within the
  // size limit, cannot be opened.
  std::string path, error;
  datafile::File file;
  if (!store.ResolveDataPath(fileName, &path)) {
    error = "name outside the data directory";
  } else {
    file = datafile::OpenDataFile(path, &error);
  }
  if (!file) {
    store.ReportLoadProblem(std::string("camera keys ") + (fileName ? fileName : "(null)") + ": " + error +
                            "; the camera stays still");
    store.RecordMissingFile(fileName);
    return;
  }
  int keysRead = 0;
  int skipped = 0, firstSkipped = 0;  // key lines left out, and the line of the first
  const auto skip = [&skipped, &firstSkipped](int line) {
    if (skipped++ == 0) firstSkipped = line;
  };
  camera::ReadKeys(file.get(), [this, &keysRead, &skip](const camera::FileKey& key) {
    // A key number the table cannot hold is skipped.
    if (key.keyNumber < 0 || key.keyNumber >= kCameraKeys) {
      skip(key.line);
      return;
    }
    ++keysRead;
    AddCameraKey(static_cast<int>(key.keyNumber), key.time, key.position.x, key.position.y, key.position.z,
                 key.rotation.x, key.rotation.y, key.rotation.z);
    // Key 0 mirrors key 1 after every key read: it is the point before key 1.
    const CameraKey first = cameraKeys_[1];
    AddCameraKey(0, 1, first.position.x, first.position.y, first.position.z, first.rotation.x, first.rotation.y,
                 first.rotation.z);
  }, skip);
  // Keys left out, a read error (a failing disk: the keys before it are kept, as from a file cut
  // there), and an empty or keyless file load without failing, so they are not in the error log; one
  // line says them here.
  std::vector<std::string> said;
  if (keysRead == 0) said.push_back("0 keys read");
  if (std::ferror(file.get()))
    said.push_back("read error after " + std::to_string(keysRead) + " keys, the file taken as ending there");
  if (skipped > 0)
    said.push_back(std::to_string(skipped) + (skipped == 1 ? " key line" : " key lines") +
                   " skipped (malformed or a key number outside 0 to " + std::to_string(kCameraKeys - 1) +
                   "), the first at line " + std::to_string(firstSkipped));
  if (said.empty()) return;
  std::string line = std::string("camera keys ") + fileName + ": " + said[0];
  for (size_t i = 1; i < said.size(); ++i) line += ", " + said[i];
  if (keysRead == 0) line += "; the camera stays still without them";
  store.ReportLoadProblem(line);
}

void CameraPath::AddCameraKey(int keyNumber, uint32_t time, float px, float py, float pz, float rx, float ry,
                              float rz) {
  if (keyNumber < 0 || keyNumber >= kCameraKeys) return;
  CameraKey& key = cameraKeys_[static_cast<size_t>(keyNumber)];
  key.time = time;
  key.position = {px, py, pz};
  key.rotation = {rx, ry, rz};
}

camera::PathPose CameraPath::Sample(float pathTime) const { return camera::SamplePath(cameraKeys_, pathTime); }
