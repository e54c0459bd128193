// Decoding the soundtrack from memory: gapless (no encoder padding at the start), exact length, and
// clean failures on data that is not MP3.
#include <gtest/gtest.h>
#include <lame/lame.h>

#include <cmath>
#include <vector>

#include "platform/audio/mp3_decode.h"

namespace {

// One second of a 441 Hz tone encoded at 192 kbit/s, with the LAME tag frame written back over the
// first frame as a gapless encoder does.
std::vector<uint8_t> EncodeTone(int frames) {
  lame_global_flags* gf = lame_init();
  lame_set_in_samplerate(gf, 44100);
  lame_set_num_channels(gf, 2);
  lame_set_brate(gf, 192);
  lame_set_bWriteVbrTag(gf, 1);
  lame_init_params(gf);
  std::vector<short> left(frames), right(frames);
  for (int i = 0; i < frames; ++i) {
    left[i] = right[i] = static_cast<short>(12000 * std::sin(2 * 3.14159265 * 441 * i / 44100.0));
  }
  std::vector<uint8_t> out(static_cast<size_t>(frames) * 2 + 20000);
  int n = lame_encode_buffer(gf, left.data(), right.data(), frames, out.data(), static_cast<int>(out.size()));
  n += lame_encode_flush(gf, out.data() + n, static_cast<int>(out.size()) - n);
  out.resize(static_cast<size_t>(n));
  unsigned char tag[2880];
  const size_t tagSize = lame_get_lametag_frame(gf, tag, sizeof tag);
  if (tagSize > 0 && tagSize <= out.size()) std::copy(tag, tag + tagSize, out.begin());
  lame_close(gf);
  return out;
}

}  // namespace

TEST(Mp3Decode, GaplessGivesTheExactLengthAndStartsWithTheMusic) {
  const std::vector<uint8_t> mp3 = EncodeTone(44100);
  audio::Pcm pcm;
  std::string error;
  ASSERT_TRUE(audio::DecodeMp3(mp3.data(), mp3.size(), &pcm, &error)) << error;
  EXPECT_EQ(pcm.sampleRate, 44100);
  EXPECT_NEAR(static_cast<double>(pcm.Frames()), 44100.0, 2.0);
  // The tone starts at full level within the first millisecond: no encoder delay of silence.
  int peak = 0;
  for (int i = 0; i < 2 * 100; ++i) peak = std::max(peak, std::abs(static_cast<int>(pcm.samples[i])));
  EXPECT_GT(peak, 4000);
}

TEST(Mp3Decode, RefusesDataThatIsNotMp3) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  } cases[] = {
      {"empty", {}},
      {"text", std::vector<uint8_t>(4000, 'a')},
      {"zeros", std::vector<uint8_t>(4000, 0)},
  };
  for (const auto& c : cases) {
    audio::Pcm pcm;
    std::string error;
    EXPECT_FALSE(audio::DecodeMp3(c.data.data(), c.data.size(), &pcm, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  // A cut stream keeps what decodes and never reads past the end.
  std::vector<uint8_t> mp3 = EncodeTone(44100);
  mp3.resize(mp3.size() / 2);
  audio::Pcm pcm;
  std::string error;
  EXPECT_TRUE(audio::DecodeMp3(mp3.data(), mp3.size(), &pcm, &error)) << error;
  EXPECT_LT(pcm.Frames(), 44100);
}
