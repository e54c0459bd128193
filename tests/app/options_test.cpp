// The command line: what is accepted, what is refused, and the messages that say why.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/options.h"

// The capture's stretch: --from, else --start, else 0; --to defaults to the end.
TEST(Options, CaptureStretch) {
  // Each row is a whole command line with the program name first, then the three times expected
  // after parsing. The rows keep start and from apart: with --start 6000 --from 5000 the capture
  // begins at 5000, before the start time, and an explicit --start 0 does not override --from
  // 31000.
  struct Case {
    std::vector<const char*> args;
    int32_t start, from, to;
  } cases[] = {
      {{"brindle", "--capture", "a.mp4"}, 0, 0, 203070},
      {{"brindle", "--capture", "a.mp4", "--from", "31000", "--to", "33000"}, 0, 31000, 33000},
      {{"brindle", "--capture", "a.mp4", "--start", "6000", "--from", "5000"}, 6000, 5000, 203070},
      {{"brindle", "--capture", "a.mp4", "--start", "0", "--from", "31000"}, 0, 31000, 203070},
      {{"brindle", "--start", "7000", "--capture", "a.mp4"}, 7000, 7000, 203070},
  };
  // Each row gets its own Options, so a value set by one command line cannot satisfy the checks of
  // the next.
  for (const auto& c : cases) {
    Options o;
    std::string error;
    // The vector's size serves as argc and counts the program name. No null pointer follows the
    // last argument here, unlike in main's argv, so the parser has to stop by the count.
    ASSERT_TRUE(ParseOptions(static_cast<int>(c.args.size()), c.args.data(), &o, &error)) << error;
    EXPECT_EQ(o.startMs, c.start);
    EXPECT_EQ(o.fromMs, c.from);
    // The rows spell out 203070, the value of timeline::kShowEndMs, as the default end. If the
    // show's length changes, these literals have to change with it.
    EXPECT_EQ(o.toMs, c.to);
  }
  Options o;
  std::string error;
  // Size and sample count are given in the joined form and without any mode option. The size
  // splits at the x into width 1600 and height 1200.
  const char* sized[] = {"brindle", "--size=1600x1200", "--msaa=8"};
  ASSERT_TRUE(ParseOptions(3, sized, &o, &error)) << error;
  EXPECT_EQ(o.width, 1600u);
  EXPECT_EQ(o.height, 1200u);
  EXPECT_EQ(o.samples, 8u);
}

TEST(Options, ParsesAndRejects) {
  // A row records just whether the whole command line is accepted. Many rows test combinations,
  // since an option can be valid in one mode and refused elsewhere: --from 5000 fails by itself,
  // --from 31000 passes with --flash-check r, and --from 1000 fails again once --input names a
  // file to check.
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
      {{"brindle", "--fps", "240", "--shots", "0", "--out", "d"}, true},
      {{"brindle", "--fps", "1000", "--shots", "0", "--out", "d"}, false},
      {{"brindle", "--bogus"}, false},
      // --option=value is the same as --option value
      {{"brindle", "--start=5000"}, true},
      {{"brindle", "--start="}, false},
      {{"brindle", "--window=yes"}, false},
      {{"brindle", "--shots=1000,6000", "--out=/tmp/x"}, true},
      // every shot is the whole show's frame, whatever --start says; none past the end
      {{"brindle", "--start", "5000", "--shots", "1000,6000", "--out", "/tmp/x"}, true},
      {{"brindle", "--shots", "203070", "--out", "/tmp/x"}, true},
      {{"brindle", "--shots", "1000,203071", "--out", "/tmp/x"}, false},
      {{"brindle", "--start", "203070"}, true},
      {{"brindle", "--start", "203071"}, false},
      // capture: a video name, a stretch of the show, even sides
      {{"brindle", "--capture", "show.mp4"}, true},
      {{"brindle", "--capture", "show.MKV", "--from", "31000", "--to", "33000"}, true},
      {{"brindle", "--capture", "show.avi"}, false},
      {{"brindle", "--capture", "show.mp4", "--from", "5000", "--to", "4000"}, false},
      {{"brindle", "--capture", "show.mp4", "--to", "203071"}, false},
      {{"brindle", "--capture", "show.mp4", "--shots", "0", "--out", "d"}, false},
      {{"brindle", "--from", "5000"}, false},
      {{"brindle", "--capture", "show.mp4", "--size", "1921x1080"}, false},
      // join: a video name, then the captures; nothing that would render
      {{"brindle", "--join", "show.mp4", "a.mp4", "b.mp4"}, true},
      {{"brindle", "--data", "d", "--join=show.mkv", "a.mkv"}, true},
      {{"brindle", "--join", "show.mp4"}, false},
      {{"brindle", "--join", "show.avi", "a.mp4"}, false},
      {{"brindle", "--join", "show.mp4", "a.mp4", "--capture", "c.mp4"}, false},
      {{"brindle", "--join", "show.mp4", "a.mp4", "--fps", "30"}, false},
      {{"brindle", "--join", "show.mp4", "a.mp4", "--from", "0"}, false},
      {{"brindle", "a.mp4"}, false},
      // flash check: the show (or a stretch of it) or a file; the filter in every mode but a join
      {{"brindle", "--flash-check", "r"}, true},
      {{"brindle", "--flash-check", "r", "--from", "31000", "--to", "33000", "--reduce-flashing"}, true},
      {{"brindle", "--flash-check", "r", "--input", "c.mp4"}, true},
      {{"brindle", "--flash-check", "r", "--input", "c.mp4", "--from", "1000"}, false},
      {{"brindle", "--flash-check", "r", "--from", "5000", "--to", "5000"}, false},
      {{"brindle", "--flash-check", ""}, false},
      {{"brindle", "--input", "c.mp4"}, false},
      {{"brindle", "--flash-check", "r", "--capture", "c.mp4"}, false},
      {{"brindle", "--flash-check", "r", "--shots", "0", "--out", "d"}, false},
      {{"brindle", "--reduce-flashing", "--window"}, true},
      {{"brindle", "--reduce-flashing", "--capture", "c.mkv"}, true},
      {{"brindle", "--reduce-flashing", "--shots", "0", "--out", "d"}, true},
      {{"brindle", "--reduce-flashing=1"}, false},
      {{"brindle", "--join", "show.mp4", "a.mp4", "--reduce-flashing"}, false},
      // size and samples for every mode
      {{"brindle", "--window", "--size", "1920x1080", "--msaa", "4"}, true},
      {{"brindle", "--size", "1920"}, false},
      {{"brindle", "--size", "0x600"}, false},
      {{"brindle", "--size", "8193x600"}, false},
      {{"brindle", "--msaa", "3"}, false},
      {{"brindle", "--msaa", "16"}, false},
  };
  for (const auto& c : cases) {
    Options o;
    std::string error;
    // The last argument labels a failing row. Several rows end alike, for example in /tmp/x, so
    // the label may not single one out. EXPECT rather than ASSERT lets the remaining rows run
    // after a failure.
    EXPECT_EQ(ParseOptions(static_cast<int>(c.args.size()), c.args.data(), &o, &error), c.ok) << c.args.back();
    if (!c.ok) {
      // Here a refusal must merely explain itself with some text; the exact wording is pinned in
      // RefusalsSayWhatIsWrong.
      EXPECT_FALSE(error.empty());
    }
  }
  {
    Options o;
    std::string error;
    // With --option=value each pair is one argument, so the count is 3 with the program name. The
    // slashes in /x/y must come through unchanged.
    const char* argv[] = {"brindle", "--start=202000", "--data=/x/y"};
    ASSERT_TRUE(ParseOptions(3, argv, &o, &error));
    EXPECT_EQ(o.startMs, 202000);
    EXPECT_EQ(o.dataDir, "/x/y");
    // This flag records that the directory came from the command line, which the path string alone
    // would not tell apart from a default.
    EXPECT_TRUE(o.dataDirGiven);
  }
  {
    // The errors for times past the end name the show's length and the time.
    Options o;
    std::string error;
    const char* past[] = {"brindle", "--start", "300000"};
    EXPECT_FALSE(ParseOptions(3, past, &o, &error));
    EXPECT_NE(error.find("203070"), std::string::npos) << error;
    // The time 1000 is valid, but one late entry refuses the whole list, and the message must name
    // that entry, 250000.
    const char* late[] = {"brindle", "--shots", "1000,250000", "--out", "d"};
    Options o2;
    // The error string still holds the refusal of --start 300000 when this call begins. Finding
    // 250000 in it afterwards shows that the second call wrote its own message.
    EXPECT_FALSE(ParseOptions(5, late, &o2, &error));
    EXPECT_NE(error.find("250000"), std::string::npos) << error;
    EXPECT_NE(error.find("203070"), std::string::npos) << error;
  }
  {
    // The captures to join are the arguments that are no options, in order, wherever they stand.
    Options o;
    std::string error;
    // Two of the bare words belong to options: all.mkv is the value of --join and d the value of
    // --data. That leaves 1.mkv and 2.mkv as inputs, although --data stands between them.
    const char* argv[] = {"brindle", "--join", "all.mkv", "1.mkv", "--data", "d", "2.mkv"};
    ASSERT_TRUE(ParseOptions(7, argv, &o, &error)) << error;
    EXPECT_EQ(o.join, "all.mkv");
    EXPECT_EQ(o.joinInputs, (std::vector<std::string>{"1.mkv", "2.mkv"}));
    EXPECT_EQ(o.dataDir, "d");
  }
  Options o;
  std::string error;
  const char* argv[] = {"brindle", "--shots", "1000,0", "--out", "d", "--fps", "30"};
  ASSERT_TRUE(ParseOptions(7, argv, &o, &error));
  // The times stay in the order given, 1000 before 0; sorting them in the parser would break this
  // check.
  EXPECT_EQ(o.shots, (std::vector<int32_t>{1000, 0}));
  EXPECT_EQ(o.fps, 30);
}

// Refusals say what is wrong in plain words, naming the value and the limit it breaks.
TEST(Options, RefusalsSayWhatIsWrong) {
  // The message is the complete expected text. Some rows also fix how values are read: in --from
  // -20 the word after the option is taken as its value despite the leading dash, and --start=-5
  // is reported as --start -5, without the equals sign. A range that runs backwards and one with
  // equal ends get different messages.
  struct Case {
    std::vector<const char*> args;
    const char* message;
  } cases[] = {
      {{"brindle", "--capture", "a.mp4", "--from", "5000", "--to", "1000"}, "--from 5000 is after --to 1000"},
      {{"brindle", "--capture", "a.mp4", "--from", "5000", "--to", "5000"},
       "--from 5000 and --to 5000 leave nothing to capture"},
      {{"brindle", "--capture", "a.mp4", "--to", "999999"}, "--to 999999 is past the end of the show (203070 ms)"},
      {{"brindle", "--capture", "a.mp4", "--from", "-20"}, "--from -20 is negative: show times run from 0 to 203070 ms"},
      {{"brindle", "--start", "203071"}, "--start 203071 is past the end of the show (203070 ms)"},
      {{"brindle", "--start=-5"}, "--start -5 is negative: show times run from 0 to 203070 ms"},
      {{"brindle", "--start", "5s"}, "--start wants whole milliseconds from 0 to 203070, not '5s'"},
      {{"brindle", "--shots", "1000,250000", "--out", "d"},
       "--shots time 250000 is past the end of the show (203070 ms)"},
      {{"brindle", "--shots", "-1", "--out", "d"}, "--shots time -1 is negative: show times run from 0 to 203070 ms"},
      {{"brindle", "--contact-sheet", "sheet.jpg"},
       "--contact-sheet writes a PNG picture: name it .png, not 'sheet.jpg'"},
      {{"brindle", "--contact-sheet", "sheet"}, "--contact-sheet writes a PNG picture: name it .png, not 'sheet'"},
      {{"brindle", "--msaa", "3"}, "--msaa wants 1 (no multisampling), 2, 4 or 8 samples, not '3'"},
  };
  for (const auto& c : cases) {
    Options o;
    std::string error;
    EXPECT_FALSE(ParseOptions(static_cast<int>(c.args.size()), c.args.data(), &o, &error)) << c.message;
    // The whole string is compared, so any rewording in the parser, even of punctuation, needs the
    // same change in the table above.
    EXPECT_EQ(error, c.message);
  }
  // Accepted at the edges: the show's last millisecond, a .PNG sheet, one sample (no multisampling).
  for (std::vector<const char*> args : {std::vector<const char*>{"brindle", "--capture", "a.mp4", "--from", "203069"},
                                        std::vector<const char*>{"brindle", "--contact-sheet", "Sheet.PNG"},
                                        std::vector<const char*>{"brindle", "--msaa", "1"}}) {
    // With --to left at its default of 203070, --from 203069 leaves a stretch of one millisecond.
    // Sheet.PNG shows that the case of the extension does not matter.
    Options o;
    std::string error;
    EXPECT_TRUE(ParseOptions(static_cast<int>(args.size()), args.data(), &o, &error)) << args[1] << ": " << error;
  }
}

// --scenes: the timeline, one line per scene with its window, so a user can pick --start.
TEST(Options, ScenesListTheTimeline) {
  Options o;
  std::string error;
  const char* argv[] = {"brindle", "--scenes"};
  // Parsing just sets the flag; the listing comes from ScenesText, which is called directly below.
  ASSERT_TRUE(ParseOptions(2, argv, &o, &error)) << error;
  EXPECT_TRUE(o.scenes);
  const std::string text = ScenesText();
  // Counting newlines gives 11 only if the last line ends with one too.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11) << text;  // a heading and ten scenes
  // The spaces are part of the check: the scene number is right-aligned in 5 columns, start and
  // end in 10 each, and two spaces precede the summary.
  EXPECT_NE(text.find("    1         0     11000  "), std::string::npos) << text;
  EXPECT_NE(text.find("    6     85900    100100  "), std::string::npos) << text;  // overlaps scene 5
  // This row is matched through its newline, so it also covers the summary text from
  // timeline::kScenes and shows that nothing follows it.
  EXPECT_NE(text.find("   10    170970    203070  the sand figure and the flag\n"), std::string::npos) << text;
  EXPECT_NE(std::string(UsageText()).find("--scenes"), std::string::npos);
}

// The player's keys: on in a window and wherever asked for, off in the show as it always was.
TEST(Options, ControlsAreOnInAWindowOrWhenAskedFor) {
  // The three flags are checked together to show which one implies another: --window turns on the
  // controls, while --controls does not ask for a window and --verbose affects neither.
  struct Case {
    std::vector<const char*> args;
    bool window, controls, verbose;
  } cases[] = {
      {{"brindle"}, false, false, false},
      {{"brindle", "--window"}, true, true, false},
      {{"brindle", "--controls"}, false, true, false},
      {{"brindle", "--window", "--controls", "--verbose"}, true, true, true},
      {{"brindle", "--verbose"}, false, false, true},
  };
  for (const auto& c : cases) {
    Options o;
    std::string error;
    ASSERT_TRUE(ParseOptions(static_cast<int>(c.args.size()), c.args.data(), &o, &error)) << error;
    EXPECT_EQ(o.window, c.window) << c.args.back();
    EXPECT_EQ(o.controls, c.controls) << c.args.back();
    EXPECT_EQ(o.verbose, c.verbose) << c.args.back();
  }
  Options o;
  std::string error;
  // The switch counts by its presence alone, so even an agreeing value such as yes is refused
  // rather than ignored.
  const char* argv[] = {"brindle", "--controls=yes"};
  EXPECT_FALSE(ParseOptions(2, argv, &o, &error)) << "takes no value";
  EXPECT_NE(std::string(UsageText()).find("--controls"), std::string::npos);
}
