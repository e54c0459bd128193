// Text .x reader: a lexer over the bytes, a recursive-descent parser bounded by kMaxDepth,
// and an assembly step that turns the parsed Meshes into one indexed triangle list sorted
// by material. See xmesh.h for what is read and what comes back.
//
// Separators are flexible the usual way: ';' and ',' between numbers are skipped wherever
// they appear, so "1;2;3;," and "1,2,3" read alike. Structure comes from the counts.
#include "xmesh.h"

#include "platform/file/data_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/math/decimal.h"

namespace meshx {
namespace {

// Magic, version, format and float size, four characters each. CheckHeader reads them and the
// Lexer starts right behind them.
constexpr size_t kHeaderBytes = 16;
constexpr size_t kMaxGuidLength = 64;
// Packed as 0xAARRGGBB, the layout ParseColors builds; vertices without a colour of their own get
// it.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Every number in the file takes at least one character and one separator after it.
constexpr uint64_t kMinBytesPerNumber = 2;

// Folds only A to Z, whatever the locale, so bytes of 0x80 and above have to match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// The parameter is unsigned so that bytes of 0x80 and above compare as large values; they count as
// letters, which lets non-ASCII names through.
bool IsNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool IsNameChar(unsigned char c) { return IsNameStart(c) || IsDigit(c) || c == '-' || c == '.'; }
// Also lets through shapes that are no number, such as 1-2 or 1e. The lexer keeps them as one
// token, and ReadUint or ReadFloat then refuses it because the number does not fill the token.
bool IsNumberChar(unsigned char c) {
  return IsDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// ---------------------------------------------------------------------------------------
// Lexer

enum class Tok { End, Name, Number, String, Guid, LBrace, RBrace, Sep, Other, Error };

// The text is a view into the input, so a token is good only as long as the caller's bytes are.
struct Token {
  Tok kind = Tok::End;
  std::string_view text;  // without quotes or angle brackets
  size_t begin = 0;       // offset of the token's first byte
};

// Makes tokens on demand, with one token of look-ahead. A failure yields a single Tok::Error and
// moves to the end of the input, so later scans yield End; the reason stays in Message.
class Lexer {
 public:
  Lexer(const char* data, size_t size, size_t pos) : data_(data), size_(size), pos_(pos) {}

  Token Next() {
    if (hasPeek_) {
      hasPeek_ = false;
      return peek_;
    }
    return Scan();
  }

  // Scans at most once until Next takes the token. The reference is to peek_ itself, so a later
  // scan through Peek overwrites what it shows.
  const Token& Peek() {
    if (!hasPeek_) {
      peek_ = Scan();
      hasPeek_ = true;
    }
    return peek_;
  }

  // Bytes from the next unread token to the end of the input.
  uint64_t Remaining() const { return size_ - (hasPeek_ ? peek_.begin : pos_); }
  // The line scanning has reached, which after a Peek may already be that of the look-ahead token.
  int Line() const { return line_; }
  const std::string& Message() const { return message_; }

 private:
  Token Make(Tok kind, size_t begin, size_t end) {
    Token t;
    t.kind = kind;
    t.begin = begin;
    t.text = std::string_view(data_ + begin, end - begin);
    return t;
  }

  Token Fail(std::string message, size_t begin) {
    message_ = std::move(message);
    Token t;
    t.kind = Tok::Error;
    t.begin = begin;
    pos_ = size_;  // nothing after an error is read
    return t;
  }

  void SkipSpaceAndComments() {
    while (pos_ < size_) {
      unsigned char c = static_cast<unsigned char>(data_[pos_]);
      // All control characters count as space, NUL and carriage return included. A comment stops
      // before its newline, so that the next round comes through here and counts the line.
      if (c <= ' ') {
        if (c == '\n') ++line_;
        ++pos_;
      } else if (c == '#' || (c == '/' && pos_ + 1 < size_ && data_[pos_ + 1] == '/')) {
        while (pos_ < size_ && data_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  Token Scan() {
    SkipSpaceAndComments();
    if (pos_ >= size_) return Make(Tok::End, size_, size_);
    const size_t begin = pos_;
    const unsigned char c = static_cast<unsigned char>(data_[pos_]);
    // Zero stands for the end of the input. It is neither a digit nor a dot, so a '-' as the last
    // byte becomes Tok::Other without a read past the buffer.
    const unsigned char next = pos_ + 1 < size_ ? static_cast<unsigned char>(data_[pos_ + 1]) : 0;
    switch (c) {
      case '{':
        ++pos_;
        return Make(Tok::LBrace, begin, pos_);
      case '}':
        ++pos_;
        return Make(Tok::RBrace, begin, pos_);
      case ';':
      case ',':
        ++pos_;
        return Make(Tok::Sep, begin, pos_);
      case '"':
        return ScanDelimited(Tok::String, '"', kMaxStringLength, "string");
      case '<':
        return ScanDelimited(Tok::Guid, '>', kMaxGuidLength, "GUID");
      default:
        break;
    }
    // A sign or dot starts a number only when a digit can follow, so +.5 is a Number but a lone
    // '-' is Other. Digits win over names: 2nd is read as the Number 2 and then the Name nd.
    const bool numberStart = IsDigit(c) ||
                             ((c == '-' || c == '+') && (IsDigit(next) || next == '.')) ||
                             (c == '.' && IsDigit(next));
    if (numberStart) {
      ++pos_;
      while (pos_ < size_ && IsNumberChar(static_cast<unsigned char>(data_[pos_]))) {
        // The difference is the length so far, so a token of exactly kMaxNameLength characters
        // still passes.
        if (pos_ - begin >= kMaxNameLength) return TooLong("number", begin);
        ++pos_;
      }
      return Make(Tok::Number, begin, pos_);
    }
    if (IsNameStart(c)) {
      ++pos_;
      while (pos_ < size_ && IsNameChar(static_cast<unsigned char>(data_[pos_]))) {
        if (pos_ - begin >= kMaxNameLength) return TooLong("name", begin);
        ++pos_;
      }
      return Make(Tok::Name, begin, pos_);
    }
    ++pos_;
    return Make(Tok::Other, begin, pos_);
  }

  Token TooLong(const char* what, size_t begin) {
    return Fail(
        std::string(what) + " longer than " + std::to_string(kMaxNameLength) + " characters",
        begin);
  }

  // There are no escapes: the text ends at the first closing character and may span lines. The
  // limit counts only what lies between the delimiters.
  Token ScanDelimited(Tok kind, char close, size_t maxLength, const char* what) {
    const size_t begin = pos_;
    // line_ moves on during the scan, so the opening line is kept aside for the message about a
    // missing end.
    const int startLine = line_;
    size_t p = pos_ + 1;
    while (p < size_ && data_[p] != close) {
      if (p - begin - 1 >= maxLength) {
        return Fail(std::string(what) + " longer than " + std::to_string(maxLength) + " characters",
                    begin);
      }
      if (data_[p] == '\n') ++line_;
      ++p;
    }
    if (p >= size_) {
      return Fail(
          "unterminated " + std::string(what) + " starting on line " + std::to_string(startLine),
          begin);
    }
    pos_ = p + 1;
    Token t = Make(kind, begin, pos_);
    // Make spanned the delimiters too. The text is narrowed to the inside, while begin stays on
    // the opening one, where Remaining needs it.
    t.text = std::string_view(data_ + begin + 1, p - begin - 1);
    return t;
  }

  const char* data_;
  size_t size_;
  size_t pos_;
  int line_ = 1;
  // While this is set, pos_ already lies behind the peeked token, which is why Remaining uses
  // peek_.begin instead.
  bool hasPeek_ = false;
  Token peek_;
  std::string message_;
};

// ---------------------------------------------------------------------------------------
// Parsed data

Material DefaultMaterial() {
  Material m{};
  for (float& d : m.diffuse) d = 1.0f;
  return m;
}

// One Mesh object as written: positions, polygons and the per-corner and per-vertex data.
struct RawMesh {
  std::vector<float> positions;     // 3 per vertex
  // A triangle followed by a quad gives 0, 3, 7: face f owns the corners from faceStart[f] up to,
  // but not including, faceStart[f + 1].
  std::vector<uint32_t> faceStart;  // faceCount + 1 offsets into corners
  std::vector<uint32_t> corners;    // vertex index per polygon corner
  bool hasNormals = false;
  std::vector<float> normals;           // 3 per normal
  // Runs parallel to corners, entry for entry; ParseNormals ensures this by demanding the same
  // corner count for each face.
  std::vector<uint32_t> normalCorners;  // normal index per polygon corner
  bool hasTexcoords = false;
  std::vector<float> texcoords;  // 2 per vertex
  bool hasColors = false;
  std::vector<uint32_t> colors;  // per vertex
  bool hasMaterialList = false;
  std::vector<uint32_t> faceMaterial;  // per face
  std::vector<Material> materials;

  // Needs the leading 0 in faceStart; on an empty vector the subtraction would wrap round.
  uint32_t FaceCount() const { return static_cast<uint32_t>(faceStart.size() - 1); }
};

// One Mesh expanded into vertices and a triangle list, in its own space until the
// enclosing Frames place it.
struct BuiltMesh {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> triangles;    // 3 local vertex indices per triangle
  // Its size is the number of triangles, which Assemble relies on.
  std::vector<uint32_t> triMaterial;  // local material index per triangle
  // Holds at least one entry once Build is done, so local index 0 can be used.
  std::vector<Material> materials;
  bool hasNormals = false, hasTexcoords = false, hasColors = false;
};

// Names an extra vertex that Build made for a position with several normals. Bits are compared
// instead of floats, so that equality and hash agree.
struct NormalKey {
  uint32_t vertex;
  uint32_t x, y, z;  // bit patterns of the normal
  bool operator==(const NormalKey&) const = default;
};

struct NormalKeyHash {
  size_t operator()(const NormalKey& k) const {
    uint64_t h = k.vertex;
    // Multiplying between the fields makes their order count, so that normals made of the same
    // components in another order do not simply cancel out to one hash.
    h = h * 0x9E3779B97F4A7C15ull ^ k.x;
    h = h * 0x9E3779B97F4A7C15ull ^ k.y;
    h = h * 0x9E3779B97F4A7C15ull ^ k.z;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

uint32_t FloatBits(float f) {
  f += 0.0f;  // -0 and +0 are the same normal component
  uint32_t bits;
  // Copying the bytes is the defined way to see a float's bits; reading through a cast pointer
  // would break the aliasing rules.
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128. The range tests come first because
// converting a float outside the target's range is undefined.
uint8_t ColorByte(float c) {
  if (!(c > 0.0f)) return 0;  // also NaN
  if (c >= 1.0f) return 255;
  return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

// p' = p * M with the translation in the fourth row; normals by the inverse transpose of
// the 3x3 part (its cofactor matrix, with the sign of the determinant), then renormalised.
void TransformMesh(BuiltMesh& mesh, const float m[16]) {
  // Row by row as in the file: m[0..2] is the first row and m[12..14] the translation, which must
  // not touch the normals.
  const float a00 = m[0], a01 = m[1], a02 = m[2];
  const float a10 = m[4], a11 = m[5], a12 = m[6];
  const float a20 = m[8], a21 = m[9], a22 = m[10];
  float n[9] = {
      a11 * a22 - a12 * a21,    -(a10 * a22 - a12 * a20), a10 * a21 - a11 * a20,
      -(a01 * a22 - a02 * a21), a00 * a22 - a02 * a20,    -(a00 * a21 - a01 * a20),
      a01 * a12 - a02 * a11,    -(a00 * a12 - a02 * a10), a00 * a11 - a01 * a10,
  };
  // Row 0 times its own cofactors gives the determinant.
  const float det = a00 * n[0] + a01 * n[1] + a02 * n[2];
  if (det == 0.0f || !std::isfinite(det)) {
    // A flattening transform has no inverse: carry the normals by the 3x3 part itself.
    const float plain[9] = {a00, a01, a02, a10, a11, a12, a20, a21, a22};
    std::memcpy(n, plain, sizeof n);
  } else if (det < 0.0f) {
    // Mirroring in x gives the cofactors 1, -1, -1 and the determinant -1. Negated they are -1, 1,
    // 1, so a normal along +x turns to -x as the surface does; without this step it would point
    // the opposite way.
    for (float& x : n) x = -x;
  }
  for (Vertex& v : mesh.vertices) {
    // Old values are set aside because px is overwritten before py and pz are worked out from it.
    const float x = v.px, y = v.py, z = v.pz;
    v.px = x * m[0] + y * m[4] + z * m[8] + m[12];
    v.py = x * m[1] + y * m[5] + z * m[9] + m[13];
    v.pz = x * m[2] + y * m[6] + z * m[10] + m[14];
    if (mesh.hasNormals) {
      const float nx = v.nx, ny = v.ny, nz = v.nz;
      float tx = nx * n[0] + ny * n[3] + nz * n[6];
      float ty = nx * n[1] + ny * n[4] + nz * n[7];
      float tz = nx * n[2] + ny * n[5] + nz * n[8];
      const float len = std::sqrt(tx * tx + ty * ty + tz * tz);
      // Vertices that no corner uses still have a zero normal; dividing by its length would turn
      // it into NaN.
      if (len > 0.0f && std::isfinite(len)) {
        tx /= len;
        ty /= len;
        tz /= len;
      }
      v.nx = tx;
      v.ny = ty;
      v.nz = tz;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Parser

class Parser {
 public:
  // Starts behind the header, so CheckHeader must have accepted the same bytes first; with fewer
  // than 16 of them Remaining would wrap round.
  Parser(const char* data, size_t size) : lex_(data, size, kHeaderBytes) {}

  // Drives the whole parse: a name at the top level opens an object, and finished Meshes gather in
  // meshes_. Assemble may follow only when this has returned true.
  bool ParseFile() {
    for (;;) {
      Token t = lex_.Next();
      switch (t.kind) {
        case Tok::End:
          return true;
        case Tok::Sep:
          continue;
        case Tok::Name:
          if (!ParseObject(t.text, 0)) return false;
          continue;
        default:
          return Unexpected(t, "at the top level");
      }
    }
  }

  bool Assemble(MeshData& out);
  const std::string& Error() const { return error_; }

 private:
  // Keeps the first message, the one nearest the cause, when callers further up fail in turn. It
  // returns false so that a caller can fail and return in one statement.
  bool Fail(const std::string& message) {
    if (error_.empty()) error_ = "line " + std::to_string(lex_.Line()) + ": " + message;
    return false;
  }

  bool Unexpected(const Token& t, const char* where) {
    switch (t.kind) {
      case Tok::Error:
        // An Error token has no text of its own, so the lexer's reason is passed on.
        return Fail(lex_.Message());
      case Tok::End:
        return Fail(std::string("unexpected end of file ") + where);
      case Tok::String:
        return Fail(std::string("unexpected string ") + where);
      case Tok::Guid:
        return Fail(std::string("unexpected GUID ") + where);
      default:
        return Fail("unexpected '" + std::string(t.text) + "' " + where);
    }
  }

  // Every material of the file, referenced ones included, is a copy in the result: their
  // number is bounded so that short references cannot multiply a long texture name.
  bool CountMaterials(uint32_t count) {
    // The total has 64 bits, so adding 32-bit counts cannot wrap before the limit is tested.
    materialTotal_ += count;
    if (materialTotal_ > kMaxMaterials) {
      return Fail("more than " + std::to_string(kMaxMaterials) + " materials in the file");
    }
    return true;
  }

  bool TooDeep() {
    return Fail("objects nested deeper than " + std::to_string(kMaxDepth) + " levels");
  }

  Token NextNonSep() {
    Token t = lex_.Next();
    while (t.kind == Tok::Sep) t = lex_.Next();
    return t;
  }

  // After a type name: an optional object name, '{' and an optional GUID. `depth` is the
  // nesting of the object being opened.
  bool OpenObject(std::string_view type, int depth, std::string_view* name = nullptr) {
    Token t = lex_.Next();
    // An object named with digits alone, such as 01, arrives as a Number, so both kinds are taken
    // as its name.
    if (t.kind == Tok::Name || t.kind == Tok::Number) {
      if (name) *name = t.text;
      t = lex_.Next();
    }
    if (t.kind != Tok::LBrace) {
      return Unexpected(t, ("after '" + std::string(type) + "', expected '{'").c_str());
    }
    // Tested before the caller descends into the body, which bounds the recursion of nested Frames
    // and so the stack it takes.
    if (depth > kMaxDepth) {
      return TooDeep();
    }
    // Peeks first, because a token that is not a GUID belongs to the body and has to stay unread.
    if (lex_.Peek().kind == Tok::Guid) lex_.Next();
    return true;
  }

  // Separators may trail before the '}', but nothing else may, so surplus numbers in a counted
  // block are an error.
  bool CloseObject(const char* type) {
    Token t = NextNonSep();
    if (t.kind != Tok::RBrace) {
      return Unexpected(t, (std::string("in ") + type + ", expected '}'").c_str());
    }
    return true;
  }

  // Skips the rest of an object whose '{' (at `depth`) has been read.
  bool SkipBody(int depth) {
    // Counts the braces opened inside the body; a '}' met at level 0 closes the object itself.
    // After the first '{', the body a { b } } takes the level to 1, back to 0, and then returns.
    // Braces within strings do not count, as the lexer delivers a string as one token.
    int level = 0;
    for (;;) {
      Token t = lex_.Next();
      switch (t.kind) {
        case Tok::LBrace:
          if (depth + ++level > kMaxDepth) {
            return TooDeep();
          }
          break;
        case Tok::RBrace:
          if (level == 0) return true;
          --level;
          break;
        case Tok::End:
        case Tok::Error:
          return Unexpected(t, "inside an object");
        default:
          break;
      }
    }
  }

  bool ReadUint(uint32_t& value, const char* what) {
    Token t = NextNonSep();
    if (t.kind != Tok::Number)
      return Unexpected(t, (std::string("where ") + what + " was expected").c_str());
    const char* first = t.text.data();
    const char* last = first + t.text.size();
    auto r = std::from_chars(first, last, value);
    if (r.ec == std::errc::result_out_of_range) {
      return Fail(std::string(what) + " '" + std::string(t.text) + "' is too large");
    }
    // The digits must fill the whole token, so 3.0 is refused, and so is -1, because from_chars
    // takes no sign for an unsigned type.
    if (r.ec != std::errc() || r.ptr != last) {
      return Fail(std::string(what) + " '" + std::string(t.text) + "' is not a whole number");
    }
    return true;
  }

  bool ReadFloat(float& value) {
    Token t = NextNonSep();
    if (t.kind != Tok::Number) return Unexpected(t, "where a number was expected");
    const char* first = t.text.data();
    const char* last = first + t.text.size();
    // ParseFloat knows only a leading '-'. The lexer starts a number at '+' only before a digit or
    // a dot, so something is left to read after this step.
    if (*first == '+') ++first;
    auto r = m3d::ParseFloat(first, last, value);
    // Also refuses numbers too large for a float and those that round to zero, such as 1e-60, as
    // ParseFloat reports both as out of range.
    if (r.ec != std::errc() || r.ptr != last || !std::isfinite(value)) {
      return Fail("'" + std::string(t.text) + "' is not a usable number");
    }
    return true;
  }

  bool ReadFloats(float* values, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      if (!ReadFloat(values[i])) return false;
    }
    return true;
  }

  // Refuses, before anything is allocated for them, more items than the rest of the input
  // could hold.
  bool CheckCount(uint32_t count, uint64_t numbersPerItem, const char* what) {
    // Widened to 64 bits before multiplying, so a huge count cannot wrap. 1000 vertices need at
    // least 1000 * 3 * 2 = 6000 bytes; with 5000 left the count is refused.
    if (uint64_t(count) * numbersPerItem * kMinBytesPerNumber > lex_.Remaining()) {
      return Fail(std::string(what) + " count " + std::to_string(count) +
                  " is more than the rest of the file can hold");
    }
    return true;
  }

  // A data object at the top level or inside a Frame; `type` has been read.
  bool ParseObject(std::string_view type, int depth) {
    // depth is that of the enclosing object, 0 at the top level, so whatever is opened here sits
    // at depth + 1.
    if (EqualsNoCase(type, "template")) {
      return OpenObject(type, depth + 1) && SkipBody(depth + 1);
    }
    if (EqualsNoCase(type, "Frame")) {
      return OpenObject(type, depth + 1) && ParseFrameBody(depth + 1);
    }
    if (EqualsNoCase(type, "Mesh")) {
      return OpenObject(type, depth + 1) && ParseMeshBody(depth + 1);
    }
    // The value itself is dropped here; what matters is that ParseMaterial records a named one for
    // later references.
    if (EqualsNoCase(type, "Material")) {
      Material m;
      return ParseMaterial(depth + 1, m);
    }
    // Objects of other types are passed over whole; only their braces have to balance and their
    // tokens be readable.
    return OpenObject(type, depth + 1) && SkipBody(depth + 1);
  }

  bool ParseFrameBody(int depth) {
    // Meshes are appended as they close, so those from this index on are the ones inside this
    // Frame, inner Frames included.
    const size_t firstMesh = meshes_.size();
    float matrix[16];
    bool hasMatrix = false;
    for (;;) {
      Token t = lex_.Next();
      if (t.kind == Tok::RBrace) break;
      if (t.kind == Tok::Sep) continue;
      if (t.kind == Tok::LBrace) {  // a reference to an object declared elsewhere
        if (depth + 1 > kMaxDepth) return TooDeep();
        if (!SkipBody(depth + 1)) return false;
        continue;
      }
      if (t.kind != Tok::Name) return Unexpected(t, "in a Frame");
      if (EqualsNoCase(t.text, "FrameTransformMatrix")) {
        if (!OpenObject(t.text, depth + 1) || !ReadFloats(matrix, 16) ||
            !CloseObject("FrameTransformMatrix")) {
          return false;
        }
        // The matrix is only stored here and applied at the closing brace, so it also moves Meshes
        // written before it in the Frame. A second matrix replaces the first.
        hasMatrix = true;
      } else if (!ParseObject(t.text, depth)) {
        return false;
      }
    }
    // The Frame's matrix places everything inside it, after the inner Frames' matrices
    // were applied when they closed.
    if (hasMatrix) {
      for (size_t i = firstMesh; i < meshes_.size(); ++i) TransformMesh(meshes_[i], matrix);
    }
    return true;
  }

  // Opens its own object, unlike the parsers of the Mesh sections, because it needs the name that
  // stands before the '{'. The numbers have a fixed order; the children after them are optional.
  bool ParseMaterial(int depth, Material& m) {
    std::string_view name;
    if (!OpenObject("Material", depth, &name)) return false;
    m = Material{};
    if (!ReadFloats(m.diffuse, 4) || !ReadFloat(m.power) || !ReadFloats(m.specular, 3) ||
        !ReadFloats(m.emissive, 3)) {
      return false;
    }
    for (;;) {
      Token t = lex_.Next();
      if (t.kind == Tok::RBrace) break;
      if (t.kind == Tok::Sep) continue;
      if (t.kind == Tok::LBrace) {
        if (depth + 1 > kMaxDepth) return TooDeep();
        if (!SkipBody(depth + 1)) return false;
        continue;
      }
      if (t.kind != Tok::Name) return Unexpected(t, "in a Material");
      if (EqualsNoCase(t.text, "TextureFilename")) {
        if (!OpenObject(t.text, depth + 1)) return false;
        Token s = NextNonSep();
        if (s.kind != Tok::String) return Unexpected(s, "in TextureFilename");
        // Has to be a copy: the token only views the input, which may be gone when the result is
        // used.
        m.textureFile = std::string(s.text);
        if (!CloseObject("TextureFilename")) return false;
      } else if (!OpenObject(t.text, depth + 1) || !SkipBody(depth + 1)) {
        return false;
      }
    }
    // Recorded only once the whole body has been read. A repeated name replaces the earlier
    // material for references that follow, while lists already read keep their copies.
    if (!name.empty()) namedMaterials_.insert_or_assign(std::string(name), m);
    return true;
  }

  // Positions and faces come first because the optional sections check their counts against them.
  // Build waits for the '}', when all sections are in.
  bool ParseMeshBody(int depth) {
    RawMesh raw;
    uint32_t vertexCount = 0;
    if (!ReadUint(vertexCount, "vertex count") || !CheckCount(vertexCount, 3, "vertex")) {
      return false;
    }
    raw.positions.resize(size_t(vertexCount) * 3);
    if (!ReadFloats(raw.positions.data(), raw.positions.size())) return false;

    uint32_t faceCount = 0;
    if (!ReadUint(faceCount, "face count") || !CheckCount(faceCount, 1, "face")) return false;
    raw.faceStart.reserve(size_t(faceCount) + 1);
    // With the leading 0 a Mesh without faces still has one entry, and FaceCount gives 0.
    raw.faceStart.push_back(0);
    for (uint32_t f = 0; f < faceCount; ++f) {
      uint32_t n = 0;
      if (!ReadUint(n, "corner count") || !CheckCount(n, 1, "corner")) return false;
      for (uint32_t k = 0; k < n; ++k) {
        uint32_t index = 0;
        if (!ReadUint(index, "vertex index")) return false;
        // Checked once here, so that Build can index its vertices by corner without a test.
        if (index >= vertexCount) {
          return Fail("face " + std::to_string(f) + " uses vertex " + std::to_string(index) +
                      " of a Mesh with " + std::to_string(vertexCount) + " vertices");
        }
        raw.corners.push_back(index);
      }
      raw.faceStart.push_back(static_cast<uint32_t>(raw.corners.size()));
    }

    for (;;) {
      Token t = lex_.Next();
      if (t.kind == Tok::RBrace) break;
      if (t.kind == Tok::Sep) continue;
      if (t.kind == Tok::LBrace) {
        if (depth + 1 > kMaxDepth) return TooDeep();
        if (!SkipBody(depth + 1)) return false;
        continue;
      }
      if (t.kind != Tok::Name) return Unexpected(t, "in a Mesh");
      bool ok;
      if (EqualsNoCase(t.text, "MeshNormals")) {
        ok = OpenObject(t.text, depth + 1) && ParseNormals(raw);
      } else if (EqualsNoCase(t.text, "MeshTextureCoords")) {
        ok = OpenObject(t.text, depth + 1) && ParseTexcoords(raw);
      } else if (EqualsNoCase(t.text, "MeshVertexColors")) {
        ok = OpenObject(t.text, depth + 1) && ParseColors(raw);
      } else if (EqualsNoCase(t.text, "MeshMaterialList")) {
        ok = OpenObject(t.text, depth + 1) && ParseMaterialList(raw, depth + 1);
      } else {
        ok = OpenObject(t.text, depth + 1) && SkipBody(depth + 1);
      }
      if (!ok) return false;
    }
    return Build(raw);
  }

  // Normals have an index list of their own, since one position may need a different normal in
  // each face. Build joins the two lists corner by corner.
  bool ParseNormals(RawMesh& raw) {
    uint32_t normalCount = 0;
    if (!ReadUint(normalCount, "normal count") || !CheckCount(normalCount, 3, "normal")) {
      return false;
    }
    // Assigning here and clearing the corners below lets a second MeshNormals block replace the
    // first instead of adding to it.
    raw.normals.assign(size_t(normalCount) * 3, 0.0f);
    if (!ReadFloats(raw.normals.data(), raw.normals.size())) return false;
    uint32_t faceCount = 0;
    if (!ReadUint(faceCount, "normal face count")) return false;
    if (faceCount != raw.FaceCount()) {
      return Fail("MeshNormals has " + std::to_string(faceCount) + " faces for a Mesh with " +
                  std::to_string(raw.FaceCount()));
    }
    raw.normalCorners.clear();
    raw.normalCorners.reserve(raw.corners.size());
    for (uint32_t f = 0; f < faceCount; ++f) {
      const uint32_t expected = raw.faceStart[f + 1] - raw.faceStart[f];
      uint32_t n = 0;
      if (!ReadUint(n, "corner count")) return false;
      // Build uses one corner number for both lists, so a single face of another length would
      // shift the normals of all faces after it.
      if (n != expected) {
        return Fail("MeshNormals face " + std::to_string(f) + " has " + std::to_string(n) +
                    " corners, the Mesh face has " + std::to_string(expected));
      }
      for (uint32_t k = 0; k < n; ++k) {
        uint32_t index = 0;
        if (!ReadUint(index, "normal index")) return false;
        if (index >= normalCount) {
          return Fail("MeshNormals face " + std::to_string(f) + " uses normal " +
                      std::to_string(index) + " of " + std::to_string(normalCount));
        }
        raw.normalCorners.push_back(index);
      }
    }
    raw.hasNormals = true;
    return CloseObject("MeshNormals");
  }

  bool ParseTexcoords(RawMesh& raw) {
    const uint32_t vertexCount = static_cast<uint32_t>(raw.positions.size() / 3);
    uint32_t count = 0;
    if (!ReadUint(count, "texture coordinate count")) return false;
    // The pairs carry no index and belong to the vertices in file order, so the counts have to be
    // equal.
    if (count != vertexCount) {
      return Fail("MeshTextureCoords has " + std::to_string(count) +
                  " coordinates for a Mesh with " + std::to_string(vertexCount) + " vertices");
    }
    if (!CheckCount(count, 2, "texture coordinate")) return false;
    raw.texcoords.assign(size_t(count) * 2, 0.0f);
    if (!ReadFloats(raw.texcoords.data(), raw.texcoords.size())) return false;
    raw.hasTexcoords = true;
    return CloseObject("MeshTextureCoords");
  }

  bool ParseColors(RawMesh& raw) {
    const uint32_t vertexCount = static_cast<uint32_t>(raw.positions.size() / 3);
    uint32_t count = 0;
    // An entry is five numbers: the vertex index and four channels.
    if (!ReadUint(count, "vertex colour count") || !CheckCount(count, 5, "vertex colour")) {
      return false;
    }
    // Entries name their vertex, so they may come in any order. Vertices left out stay white, and
    // a repeated index keeps its last colour.
    raw.colors.assign(vertexCount, kWhite);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t index = 0;
      float rgba[4];
      if (!ReadUint(index, "vertex index") || !ReadFloats(rgba, 4)) return false;
      if (index >= vertexCount) {
        return Fail("MeshVertexColors names vertex " + std::to_string(index) + " of a Mesh with " +
                    std::to_string(vertexCount) + " vertices");
      }
      // The file gives red, green, blue, alpha; the result is 0xAARRGGBB, so 1, 0, 0, 1 becomes
      // 0xFFFF0000.
      raw.colors[index] = uint32_t(ColorByte(rgba[3])) << 24 | uint32_t(ColorByte(rgba[0])) << 16 |
                          uint32_t(ColorByte(rgba[1])) << 8 | uint32_t(ColorByte(rgba[2]));
    }
    raw.hasColors = true;
    return CloseObject("MeshVertexColors");
  }

  bool ParseMaterialList(RawMesh& raw, int depth) {
    const uint32_t faceCount = raw.FaceCount();
    uint32_t materialCount = 0, indexCount = 0;
    // The declared count is charged to the file's limit, not the materials actually present,
    // because missing ones are filled in below and take memory too.
    if (!ReadUint(materialCount, "material count") || !CheckCount(materialCount, 1, "material") ||
        !CountMaterials(materialCount) || !ReadUint(indexCount, "face index count")) {
      return false;
    }
    // One index stands for every face; otherwise there is one per face.
    if (indexCount != faceCount && indexCount != 1) {
      return Fail("MeshMaterialList has " + std::to_string(indexCount) +
                  " face indexes for a Mesh with " + std::to_string(faceCount) + " faces");
    }
    raw.faceMaterial.assign(faceCount, 0);
    for (uint32_t i = 0; i < indexCount; ++i) {
      uint32_t m = 0;
      if (!ReadUint(m, "material index")) return false;
      if (m >= materialCount) {
        return Fail("face " + std::to_string(i) + " uses material " + std::to_string(m) +
                    " of a MeshMaterialList with " + std::to_string(materialCount));
      }
      if (indexCount == faceCount) {
        raw.faceMaterial[i] = m;
      } else {
        // Reached when one index stands for all faces. Assigning also suits a Mesh without faces,
        // where writing to faceMaterial[0] would be out of range.
        raw.faceMaterial.assign(faceCount, m);
      }
    }

    raw.materials.clear();
    raw.materials.reserve(materialCount);
    for (;;) {
      Token t = lex_.Next();
      if (t.kind == Tok::RBrace) break;
      if (t.kind == Tok::Sep) continue;
      if (t.kind == Tok::LBrace) {
        if (!ParseMaterialReference(raw, depth + 1)) return false;
      } else if (t.kind == Tok::Name && EqualsNoCase(t.text, "Material")) {
        Material m;
        if (!ParseMaterial(depth + 1, m)) return false;
        raw.materials.push_back(std::move(m));
      } else if (t.kind == Tok::Name) {
        if (!OpenObject(t.text, depth + 1) || !SkipBody(depth + 1)) return false;
        continue;
      } else {
        return Unexpected(t, "in a MeshMaterialList");
      }
      // Materials beyond the declared count were never charged to the file's limit, so the list is
      // stopped at the first one too many.
      if (raw.materials.size() > materialCount) {
        return Fail("MeshMaterialList declares " + std::to_string(materialCount) +
                    " materials but holds more");
      }
    }
    // Materials the list declares but does not give are plain white.
    while (raw.materials.size() < materialCount) raw.materials.push_back(DefaultMaterial());
    // A list that declares no materials is treated as no list, so Build supplies a default
    // material.
    raw.hasMaterialList = materialCount > 0;
    return true;
  }

  // `{ Name }` (optionally with a GUID) inside a MeshMaterialList; '{' has been read.
  bool ParseMaterialReference(RawMesh& raw, int depth) {
    if (depth > kMaxDepth) {
      return TooDeep();
    }
    std::string_view name;
    for (;;) {
      Token t = lex_.Next();
      if (t.kind == Tok::RBrace) break;
      if (t.kind == Tok::Guid) continue;
      // Only the first name is taken; a second one falls through to the error, as does a
      // separator.
      if ((t.kind == Tok::Name || t.kind == Tok::Number) && name.empty()) {
        name = t.text;
        continue;
      }
      return Unexpected(t, "in a material reference");
    }
    if (name.empty()) return Fail("material reference without a name");
    // The latest declaration of that name before this point.
    auto it = namedMaterials_.find(std::string(name));
    if (it == namedMaterials_.end()) {
      return Fail("reference to unknown material '" + std::string(name) + "'");
    }
    // Copied, not shared: a material that three Meshes refer to appears three times in the result.
    raw.materials.push_back(it->second);
    return true;
  }

  // Expands a Mesh into vertices and a fanned triangle list.
  bool Build(RawMesh& raw) {
    // Begins with one vertex per position, adds copies where normals differ, cuts the faces into
    // triangles and appends the result to meshes_. The materials are moved out of raw, so raw is
    // spent afterwards.
    BuiltMesh mesh;
    const uint32_t vertexCount = static_cast<uint32_t>(raw.positions.size() / 3);
    mesh.hasNormals = raw.hasNormals;
    mesh.hasTexcoords = raw.hasTexcoords;
    mesh.hasColors = raw.hasColors;
    mesh.vertices.resize(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i) {
      Vertex& v = mesh.vertices[i];
      v.px = raw.positions[size_t(i) * 3 + 0];
      v.py = raw.positions[size_t(i) * 3 + 1];
      v.pz = raw.positions[size_t(i) * 3 + 2];
      v.nx = v.ny = v.nz = 0.0f;
      v.u = raw.hasTexcoords ? raw.texcoords[size_t(i) * 2 + 0] : 0.0f;
      v.v = raw.hasTexcoords ? raw.texcoords[size_t(i) * 2 + 1] : 0.0f;
      v.color = raw.hasColors ? raw.colors[i] : kWhite;
    }

    // Corner -> vertex. A position keeps its own index for the first normal it meets; each
    // different normal on the same position gets an extra vertex at the end.
    std::vector<uint32_t> cornerVertex(raw.corners.begin(), raw.corners.end());
    if (raw.hasNormals) {
      // A separate flag is needed because a zero normal in the vertex could just as well be one
      // the file gave.
      std::vector<uint8_t> normalSet(vertexCount, 0);
      std::unordered_map<NormalKey, uint32_t, NormalKeyHash> extra;
      for (size_t c = 0; c < raw.corners.size(); ++c) {
        const uint32_t p = raw.corners[c];
        const float* n = &raw.normals[size_t(raw.normalCorners[c]) * 3];
        // Not to be used after the push_back below, which may move the vertices and leave this
        // reference dangling.
        Vertex& base = mesh.vertices[p];
        if (!normalSet[p]) {
          base.nx = n[0];
          base.ny = n[1];
          base.nz = n[2];
          normalSet[p] = 1;
          continue;
        }
        // Comparing as floats treats -0 and +0 as equal, in step with FloatBits.
        if (base.nx == n[0] && base.ny == n[1] && base.nz == n[2]) continue;
        const NormalKey key{p, FloatBits(n[0]), FloatBits(n[1]), FloatBits(n[2])};
        // Take 8 positions, the first of which meets three normals: the first normal goes on
        // vertex 0, the second makes vertex 8 and the third vertex 9. A later corner with the
        // second normal finds 8 here instead of making another copy.
        auto it = extra.find(key);
        if (it != extra.end()) {
          cornerVertex[c] = it->second;
          continue;
        }
        // Vertex numbers have 32 bits; without this limit a new one could wrap onto an existing
        // vertex.
        if (mesh.vertices.size() >= UINT32_MAX) return Fail("too many vertices");
        // Copying the base carries over position, texture coordinate and colour, so the two differ
        // in the normal alone.
        Vertex split = base;
        split.nx = n[0];
        split.ny = n[1];
        split.nz = n[2];
        const uint32_t index = static_cast<uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back(split);
        extra.emplace(key, index);
        cornerVertex[c] = index;
      }
    }

    const uint32_t faceCount = raw.FaceCount();
    for (uint32_t f = 0; f < faceCount; ++f) {
      // n is unsigned, hence the test k + 1 < n in the loop below: n - 1 would wrap for a face
      // without corners.
      const uint32_t first = raw.faceStart[f], n = raw.faceStart[f + 1] - first;
      const uint32_t material = raw.hasMaterialList ? raw.faceMaterial[f] : 0;
      // Points and lines (fewer than 3 corners) have no area and give no triangle.
      for (uint32_t k = 1; k + 1 < n; ++k) {
        // Fans out from the first corner and keeps the winding: a quad 4, 5, 6, 7 gives 4 5 6 and
        // 4 6 7. This covers the polygon exactly when it is convex.
        mesh.triangles.push_back(cornerVertex[first]);
        mesh.triangles.push_back(cornerVertex[first + k]);
        mesh.triangles.push_back(cornerVertex[first + k + 1]);
        mesh.triMaterial.push_back(material);
      }
    }

    if (raw.hasMaterialList) {
      mesh.materials = std::move(raw.materials);
    } else {
      // The default counts towards the limit as well, since many small Meshes without a list add
      // one each.
      if (!CountMaterials(1)) return false;
      mesh.materials.push_back(DefaultMaterial());
    }
    meshes_.push_back(std::move(mesh));
    return true;
  }

  Lexer lex_;
  std::string error_;
  // In file order. Frames still open find their Meshes here by index and transform them in place.
  std::vector<BuiltMesh> meshes_;
  // Keyed by the exact name, case included, unlike the type names.
  std::unordered_map<std::string, Material> namedMaterials_;
  uint64_t materialTotal_ = 0;
};

// A counting sort by material: count the triangles of each, turn the counts into offsets, then
// drop each triangle into its place. Local material numbers become file-wide by adding the
// materials of earlier Meshes. It moves the materials out of meshes_, so it can succeed only once
// per parse.
bool Parser::Assemble(MeshData& out) {
  uint64_t vertexTotal = 0, triangleTotal = 0, materialTotal = 0;
  for (const BuiltMesh& m : meshes_) {
    vertexTotal += m.vertices.size();
    triangleTotal += m.triMaterial.size();
    materialTotal += m.materials.size();
  }
  if (triangleTotal == 0) return Fail("the file holds no faces");
  // The totals have 64 bits and cannot wrap here; past this test the casts to uint32_t below lose
  // nothing.
  if (vertexTotal > UINT32_MAX || triangleTotal * 3 > UINT32_MAX) {
    return Fail("the file holds more than 32-bit indices can address");
  }

  out.vertices.reserve(vertexTotal);
  out.materials.reserve(materialTotal);
  std::vector<uint64_t> start(materialTotal + 1, 0);  // triangle counts, then offsets
  {
    size_t materialBase = 0;
    for (const BuiltMesh& m : meshes_) {
      // Each count goes one place to the right, so that the running sum leaves in start[i] the
      // triangles before material i. Counts of 2, 0 and 3 are stored as 0, 2, 0, 3 and become 0,
      // 2, 2, 5.
      for (uint32_t local : m.triMaterial) ++start[materialBase + local + 1];
      materialBase += m.materials.size();
    }
  }
  for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  out.subsets.resize(materialTotal);
  // Has to run before the triangles are placed, since that moves the offsets along. Subset i
  // belongs to material i and may be empty: with the offsets 0, 2, 2, 5, subset 1 has no indexes
  // and subset 2 starts at index 6 with 9 of them.
  for (size_t i = 0; i < materialTotal; ++i) {
    out.subsets[i].firstIndex = static_cast<uint32_t>(start[i] * 3);
    out.subsets[i].indexCount = static_cast<uint32_t>((start[i + 1] - start[i]) * 3);
  }

  out.indices.resize(triangleTotal * 3);
  size_t materialBase = 0;
  for (BuiltMesh& m : meshes_) {
    // Taken before this Mesh's vertices are appended, so it is the number its local vertex 0 will
    // have.
    const uint32_t vertexBase = static_cast<uint32_t>(out.vertices.size());
    for (size_t t = 0; t < m.triMaterial.size(); ++t) {
      // A reference, so the increment below makes the entry point at the material's next free
      // place. Triangles of one material therefore keep their file order.
      uint64_t& slot = start[materialBase + m.triMaterial[t]];
      for (int k = 0; k < 3; ++k) out.indices[slot * 3 + k] = vertexBase + m.triangles[t * 3 + k];
      ++slot;
    }
    out.vertices.insert(out.vertices.end(), m.vertices.begin(), m.vertices.end());
    for (Material& mat : m.materials) out.materials.push_back(std::move(mat));
    // Moving the elements out leaves the vector's size as it was, so it still counts them.
    materialBase += m.materials.size();
    // One Mesh with normals sets the flag for the whole result; vertices from Meshes without them
    // keep zeros, and those without colours stay white.
    out.hasNormals = out.hasNormals || m.hasNormals;
    out.hasTexcoords = out.hasTexcoords || m.hasTexcoords;
    out.hasColors = out.hasColors || m.hasColors;
  }
  return true;
}

// The header "xof 0303txt 0032" splits into version 0303, format "txt " and float size 0032. The
// size is tested first, so the views stay inside the data.
bool CheckHeader(const char* data, size_t size, std::string& error) {
  if (size < kHeaderBytes || std::memcmp(data, "xof ", 4) != 0) {
    error = "not a .x file (no \"xof \" header)";
    return false;
  }
  const std::string_view version(data + 4, 4), format(data + 8, 4), floatSize(data + 12, 4);
  if (format == "bin " || format == "bzip" || format == "tzip") {
    error = format == "bin " ? "binary .x files are not supported, only text (\"txt \")"
                             : "compressed .x files are not supported, only text (\"txt \")";
    return false;
  }
  if (format != "txt ") {
    error = "unknown .x format '" + std::string(format) + "'";
    return false;
  }
  if (version.substr(0, 2) != "03" || !IsDigit(version[2]) || !IsDigit(version[3])) {
    error = "unsupported .x version '" + std::string(version) + "'";
    return false;
  }
  // The size is only checked: numbers are text here and are read as floats whichever of the two is
  // named.
  if (floatSize != "0032" && floatSize != "0064") {
    error = "unsupported .x float size '" + std::string(floatSize) + "'";
    return false;
  }
  return true;
}

}  // namespace

// out is emptied at the start and again on failure, so a caller does not get part of a mesh.
// Texture names are copied out of the input, which may be freed once this returns.
bool ParseX(const char* data, size_t size, MeshData& out, std::string& error) {
  out = MeshData{};
  error.clear();
  if (data == nullptr && size != 0) {
    error = "no data";
    return false;
  }
  if (!CheckHeader(data, size, error)) return false;
  Parser parser(data, size);
  if (!parser.ParseFile() || !parser.Assemble(out)) {
    out = MeshData{};
    error = parser.Error();
    return false;
  }
  return true;
}

bool LoadXFile(const std::string& path, MeshData& out, std::string& error) {
  out = MeshData{};
  error.clear();
  std::vector<uint8_t> bytes;
  if (!datafile::ReadDataFile(path, &bytes, &error)) return false;
  if (!ParseX(reinterpret_cast<const char*>(bytes.data()), bytes.size(), out, error)) {
    // The parser knows lines but no file name, so the path is put in front here.
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace meshx
