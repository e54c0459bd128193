// Reading decimal numbers: both readers, the standard library's and the browser build's.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/math/decimal.h"

namespace {

struct Read {
  std::errc ec;
  long length;  // characters taken
  float value;  // when read
};

Read ReadWith(std::from_chars_result (*reader)(const char*, const char*, float&), const std::string& text) {
  float value = -7.0f;  // left untouched on failure
  const auto r = reader(text.data(), text.data() + text.size(), value);
  return {r.ec, static_cast<long>(r.ptr - text.data()), value};
}

TEST(ParseFloat, ReadsTheNumbersTheFilesSpell) {
  struct Case {
    const char* text;
    std::errc ec;
    long length;
    float value;
  };
  const std::errc ok{}, none = std::errc::invalid_argument, range = std::errc::result_out_of_range;
  const Case cases[] = {
      {"0", ok, 1, 0.0f},
      {"-12.5", ok, 5, -12.5f},
      {"3e-2", ok, 4, 3e-2f},
      {"1E3", ok, 3, 1000.0f},
      {".5", ok, 2, 0.5f},
      {"5.", ok, 2, 5.0f},
      {"0.1", ok, 3, 0.1f},
      {"16777217", ok, 8, 16777216.0f},           // halfway: to even
      {"3.4028235e38", ok, 12, 3.4028235e38f},
      {"1e-40", ok, 5, 1e-40f},                   // a denormal is read
      {"1e", ok, 1, 1.0f},                        // no exponent digits: the number ends before 'e'
      {"2e+", ok, 1, 2.0f},
      {"1.5x", ok, 3, 1.5f},
      {"3.4028236e38", range, 12, -7.0f},
      {"-1e40", range, 5, -7.0f},
      {"1e-50", range, 5, -7.0f},                 // rounds to zero
      {"", none, 0, -7.0f},
      {"-", none, 0, -7.0f},
      {".", none, 0, -7.0f},
      {"+1", none, 0, -7.0f},                      // as from_chars: no '+'
      {"inf", none, 0, -7.0f},
      {"nan", none, 0, -7.0f},
      {"e5", none, 0, -7.0f},
  };
  for (const Case& c : cases) {
    for (auto reader : {&m3d::ParseFloat, &m3d::detail::ParseFloatWithStrtof}) {
      const Read r = ReadWith(reader, c.text);
      EXPECT_EQ(r.ec, c.ec) << c.text;
      EXPECT_EQ(r.length, c.length) << c.text;
      EXPECT_EQ(r.value, c.value) << c.text;
    }
  }
}

TEST(ParseFloat, BothReadersAgreeToTheBit) {
  // Numbers as the generated camera path and meshes write them, and ones near float's rounding edges.
  const std::vector<std::string> texts = {"123.456789", "-0.000123", "1.17549435e-38", "9.999999e-1",
                                          "0.30000001192092896", "2.5e10", "-4096.0625", "7.0e-46"};
  for (const std::string& t : texts) {
    const Read a = ReadWith(&m3d::ParseFloat, t), b = ReadWith(&m3d::detail::ParseFloatWithStrtof, t);
    EXPECT_EQ(a.ec, b.ec) << t;
    EXPECT_EQ(a.length, b.length) << t;
    EXPECT_EQ(std::memcmp(&a.value, &b.value, sizeof(float)), 0) << t;
  }
}

}  // namespace
