// The command line: what is accepted, what is refused, and the messages that say why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

TEST(Options, ParsesAndRejects) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
  } cases[] = {
      {{"brindle"}, true},
      {{"brindle", "--window", "--start", "202900"}, true},
      {{"brindle", "--shots", "0,1000", "--out", "/tmp/x"}, true},
      {{"brindle", "--shots", "0,,1000", "--out", "/tmp/x"}, false},
      {{"brindle", "--shots", "5"}, false},
      {{"brindle", "--start", "-3"}, false},
      {{"brindle", "--start"}, false},
      {{"brindle", "--fps", "0"}, false},
      {{"brindle", "--bogus"}, false},
      // --option=value is the same as --option value
      {{"brindle", "--start=5000"}, true},
      {{"brindle", "--start="}, false},
      {{"brindle", "--window=yes"}, false},
      {{"brindle", "--shots=1000,6000", "--out=/tmp/x"}, true},
      // requested output that could not be written is refused up front
      {{"brindle", "--start", "5000", "--shots", "1000,6000", "--out", "/tmp/x"}, false},
      {{"brindle", "--start", "5000", "--shots", "5000,6000", "--out", "/tmp/x"}, true},
      {{"brindle", "--start", "203070"}, true},
      {{"brindle", "--start", "203071"}, false},
  };
  for (const auto& c : cases) {
    Options o;
    std::string error;
    EXPECT_EQ(ParseOptions(static_cast<int>(c.args.size()), c.args.data(), &o, &error), c.ok) << c.args.back();
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
    }
  }
  {
    Options o;
    std::string error;
    const char* argv[] = {"brindle", "--start=202000", "--data=/x/y"};
    ASSERT_TRUE(ParseOptions(3, argv, &o, &error));
    EXPECT_EQ(o.startMs, 202000);
    EXPECT_EQ(o.dataDir, "/x/y");
    EXPECT_TRUE(o.dataDirGiven);
  }
  {
    // The errors for output that would be lost name the show's length or the start.
    Options o;
    std::string error;
    const char* past[] = {"brindle", "--start", "300000"};
    EXPECT_FALSE(ParseOptions(3, past, &o, &error));
    EXPECT_NE(error.find("203070"), std::string::npos) << error;
    const char* early[] = {"brindle", "--start", "5000", "--shots", "1000", "--out", "d"};
    Options o2;
    EXPECT_FALSE(ParseOptions(7, early, &o2, &error));
    EXPECT_NE(error.find("1000"), std::string::npos) << error;
  }
  Options o;
  std::string error;
  const char* argv[] = {"brindle", "--shots", "1000,0", "--out", "d", "--fps", "30"};
  ASSERT_TRUE(ParseOptions(7, argv, &o, &error));
  EXPECT_EQ(o.shots, (std::vector<int32_t>{1000, 0}));
  EXPECT_EQ(o.fps, 30);
}
