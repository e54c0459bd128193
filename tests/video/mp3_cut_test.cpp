// Cutting the soundtrack's MP3 frames for a stretch of show time: decoded and with the preroll
// dropped, the cut gives exactly the samples the show's gapless decoder plays for that stretch.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>
#include <vector>

#include "platform/audio/mp3_decode.h"
#include "platform/video/mp3_cut.h"
#include "video_fixtures.h"

namespace {

// Decodes the cut's frames in order with FFmpeg's MP3 decoder (nothing skipped) into mono samples.
std::vector<float> DecodeCut(const video::Mp3Cut& cut) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MP3);
  video::CodecContextPtr c(avcodec_alloc_context3(codec));
  avcodec_parameters_to_context(c.get(), cut.params.get());
  EXPECT_EQ(avcodec_open2(c.get(), codec, nullptr), 0);
  video::FramePtr frame(av_frame_alloc());
  std::vector<float> mono;
  auto drain = [&] {
    while (avcodec_receive_frame(c.get(), frame.get()) == 0) {
      const auto* left = reinterpret_cast<const float*>(frame->extended_data[0]);
      const auto* right = reinterpret_cast<const float*>(frame->extended_data[1]);
      for (int i = 0; i < frame->nb_samples; ++i) mono.push_back((left[i] + right[i]) / 2);
    }
  };
  for (const video::PacketPtr& p : cut.frames) {
    video::PacketPtr copy(av_packet_clone(p.get()));
    avcodec_send_packet(c.get(), copy.get());
    drain();
  }
  avcodec_send_packet(c.get(), nullptr);
  drain();
  return mono;
}

TEST(Mp3Cut, GivesTheGaplessSamplesOfTheRange) {
  const std::vector<uint8_t>& mp3 = videotest::BurstSoundtrack();
  audio::Pcm reference;
  std::string error;
  ASSERT_TRUE(audio::DecodeMp3(mp3.data(), mp3.size(), &reference, &error)) << error;

  struct Case {
    int fromMs;
    int toMs;
  };
  // From the very start (only the encoder delay is cut), mid-frame starts, and a range running past
  // the end of the music.
  const Case cases[] = {{0, 500}, {1100, 1600}, {1137, 1500}, {3700, 9000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fromMs) + ".." + std::to_string(c.toMs));
    video::Mp3Cut cut;
    ASSERT_TRUE(video::CutMp3(mp3, c.fromMs, c.toMs, &cut, &error)) << error;
    EXPECT_EQ(cut.sampleRate, videotest::kRate);
    // LAME's delay (576 at 44.1 kHz) plus the decoder's 529.
    EXPECT_EQ(cut.leadSamples, 576 + 529);
    ASSERT_FALSE(cut.frames.empty());
    EXPECT_EQ(cut.frames.front()->pts, -cut.prerollSamples);
    EXPECT_GT(cut.prerollSamples, 0);
    for (size_t i = 1; i < cut.frames.size(); ++i) {
      EXPECT_EQ(cut.frames[i]->pts, cut.frames[i - 1]->pts + cut.frames[i - 1]->duration);
    }

    const std::vector<float> decoded = DecodeCut(cut);
    const int64_t first = std::llround(c.fromMs * videotest::kRate / 1000.0);
    const int64_t wanted = std::min<int64_t>(std::llround(c.toMs * videotest::kRate / 1000.0), reference.Frames()) - first;
    ASSERT_GE(static_cast<int64_t>(decoded.size()) - cut.prerollSamples, wanted);
    // Sample for sample: the best alignment is no shift at all, and there the two decoders agree.
    auto squaredError = [&](int64_t lag) {
      double sum = 0;
      for (int64_t i = 0; i < wanted; ++i) {
        const size_t r = static_cast<size_t>(first + i);
        const double ref = (reference.samples[2 * r] + reference.samples[2 * r + 1]) / 65536.0;
        const double got = decoded[static_cast<size_t>(cut.prerollSamples + i + lag)];
        sum += (got - ref) * (got - ref);
      }
      return sum;
    };
    const double atZero = squaredError(0);
    for (int lag : {-300, -40, -1, 1, 40, 300}) EXPECT_LT(atZero * 20, squaredError(lag)) << "lag " << lag;
    EXPECT_LT(atZero / static_cast<double>(wanted), 1e-6);
  }
}

TEST(Mp3Cut, RefusesWhatIsNoMusicOrOutsideIt) {
  const std::vector<uint8_t>& mp3 = videotest::BurstSoundtrack();
  const std::vector<uint8_t> noise(4000, 0x37);
  struct Case {
    const char* name;
    std::span<const uint8_t> bytes;
    int fromMs;
    int toMs;
  };
  const Case cases[] = {
      {"no bytes", {}, 0, 1000},          {"not MP3", noise, 0, 1000},
      {"after the end", mp3, 4100, 5000}, {"empty range", mp3, 1000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    video::Mp3Cut cut;
    std::string error;
    EXPECT_FALSE(video::CutMp3(c.bytes, c.fromMs, c.toMs, &cut, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(cut.frames.empty());
  }
}

// The bit-reservoir back-pointer sits right after the header (and its CRC): 9 bits in MPEG-1,
// 8 bits in MPEG-2; the side information after it is 17/32 (MPEG-1) or 9/17 (MPEG-2) bytes.
TEST(Mp3Cut, ReadsTheReservoirPointer) {
  struct Case {
    const char* name;
    std::vector<uint8_t> head;  // padded with zeros to `size`
    size_t size;
    int back;
    int own;
  };
  const Case cases[] = {
      {"MPEG-1 stereo", {0xFF, 0xFB, 0x90, 0x00, 0xFF, 0x80}, 417, 511, 417 - 4 - 32},
      {"MPEG-1 mono with CRC", {0xFF, 0xFA, 0x90, 0xC0, 0x12, 0x34, 0x02, 0x80}, 200, 5, 200 - 6 - 17},
      {"MPEG-2 stereo", {0xFF, 0xF3, 0x90, 0x00, 0xC8}, 300, 200, 300 - 4 - 17},
      {"MPEG-2.5 mono", {0xFF, 0xE3, 0x90, 0xC0, 0x07}, 100, 7, 100 - 4 - 9},
      {"Layer II", {0xFF, 0xFD, 0x90, 0x00, 0xFF, 0x80}, 400, 0, 0},
      {"no frame sync", {0x00, 0xFB, 0x90, 0x00, 0xFF, 0x80}, 400, 0, 0},
      {"cut short", {0xFF, 0xFB, 0x90, 0x00, 0xFF, 0x80}, 20, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> frame(c.size, 0);
    std::copy(c.head.begin(), c.head.begin() + static_cast<long>(std::min(c.head.size(), c.size)), frame.begin());
    const video::ReservoirUse use = video::Mp3Reservoir(frame);
    EXPECT_EQ(use.backBytes, c.back);
    EXPECT_EQ(use.ownBytes, c.own);
  }
}

}  // namespace
