/*
 * Demuxes an MP3 held in memory into its frames and picks the run of them that covers a time
 * range, without decoding. ReadMp3Frames does the shared work: libavformat reads through the two
 * memory callbacks, and packets, start samples and reservoir use come out as vectors parallel by
 * index. CutMp3 turns milliseconds into decoder-output samples, finds the frame there, walks back
 * through the reservoir and moves the chosen packets out. Mp3LengthMs takes the end and the lead
 * from the same reading, so both agree on where the music ends.
 */
#include "platform/video/mp3_cut.h"

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstring>

namespace video {
namespace {

constexpr int kIoBufferBytes = 32 * 1024;

struct MemorySource {
  std::span<const uint8_t> bytes;
  size_t pos = 0;
};

// A request beyond the end is shortened to what is left. With nothing left it returns AVERROR_EOF,
// since libavformat does not take 0 as the end. The subtraction cannot wrap because this function
// and SeekMemory both keep pos within the size.
int ReadMemory(void* opaque, uint8_t* buffer, int size) {
  auto* src = static_cast<MemorySource*>(opaque);
  const size_t n = std::min(static_cast<size_t>(size), src->bytes.size() - src->pos);
  if (n == 0) return AVERROR_EOF;
  std::memcpy(buffer, src->bytes.data() + src->pos, n);
  src->pos += n;
  return static_cast<int>(n);
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
  auto* src = static_cast<MemorySource*>(opaque);
  const auto size = static_cast<int64_t>(src->bytes.size());
  // AVSEEK_SIZE asks for the length and must leave the position alone. AVSEEK_FORCE is a hint that
  // may be or-ed into whence, so it is masked off below.
  if (whence & AVSEEK_SIZE) return size;
  int64_t base = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<int64_t>(src->pos); break;
    case SEEK_END: base = size; break;
    default: return AVERROR(EINVAL);
  }
  const int64_t target = base + offset;
  if (target < 0 || target > size) return AVERROR(EINVAL);
  src->pos = static_cast<size_t>(target);
  return target;
}

// The frames of a whole MP3 file as the cut reads them.
struct Mp3Frames {
  CodecParametersPtr params;
  int sampleRate = 0;
  int64_t leadSamples = 0;            // encoder + decoder delay before the music's first sample
  int64_t endSample = 0;              // one past the last decoder-output sample
  std::vector<PacketPtr> frames;      // one MP3 frame each; duration in samples
  std::vector<int64_t> starts;        // first decoder-output sample of each frame
  std::vector<ReservoirUse> reservoir;
};

// The earliest frame whose bytes frame `k` needs for its own data (k itself when it uses no
// reservoir). A back-pointer reaching before the first frame gives 0.
size_t FirstFrameFeeding(const std::vector<ReservoirUse>& use, size_t k) {
  // Only a frame's own data bytes count, not its header or side information. With backBytes 500
  // and 300 own bytes in each earlier frame, missing goes 500, 200, -100 and the result is k - 2.
  int64_t missing = use[k].backBytes;
  size_t j = k;
  while (missing > 0 && j > 0) {
    --j;
    missing -= use[j].ownBytes;
  }
  return j;
}

}  // namespace

ReservoirUse Mp3Reservoir(std::span<const uint8_t> frame) {
  if (frame.size() < 4 || frame[0] != 0xFF || (frame[1] & 0xE0) != 0xE0) return {};
  const int version = (frame[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const int layer = (frame[1] >> 1) & 3;    // 1: Layer III
  if (layer != 1 || version == 1) return {};
  const bool crc = (frame[1] & 1) == 0;
  const bool mono = ((frame[3] >> 6) & 3) == 3;
  const bool mpeg1 = version == 3;
  // The side information's length depends on version and channel count. It follows the 4-byte
  // header and the optional 2-byte CRC, and the back-pointer is its first field.
  const size_t sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  const size_t at = 4 + (crc ? 2 : 0);
  if (frame.size() < at + sideInfo) return {};
  ReservoirUse use;
  // The back-pointer has 9 bits in MPEG-1 and 8 in the later versions. Bytes 0x81 0x80 give 258 |
  // 1 = 259 in MPEG-1 and 129 otherwise.
  use.backBytes = mpeg1 ? (frame[at] << 1) | (frame[at + 1] >> 7) : frame[at];
  use.ownBytes = static_cast<int>(frame.size() - at - sideInfo);
  return use;
}

// Every MP3 frame of a file in memory with its place in the decoder's output. False with a one-line
// reason when the bytes are no MP3 stream.
static bool ReadMp3Frames(std::span<const uint8_t> mp3, Mp3Frames* out, std::string* error) {
  SilenceFfmpegLog();
  if (mp3.empty()) {
    *error = "the soundtrack is empty";
    return false;
  }
  MemorySource source{mp3, 0};
  // The buffer must come from av_malloc because libavformat may free and replace it. The I/O
  // context takes it over only when its allocation succeeds, hence the av_free by hand below.
  auto* ioBuffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  if (!ioBuffer) {
    *error = "out of memory reading the soundtrack";
    return false;
  }
  CustomIoPtr io(avio_alloc_context(ioBuffer, kIoBufferBytes, 0, &source, ReadMemory, nullptr, SeekMemory));
  if (!io) {
    av_free(ioBuffer);
    *error = "out of memory reading the soundtrack";
    return false;
  }
  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) {
    *error = "out of memory reading the soundtrack";
    return false;
  }
  // The flag tells libavformat that pb belongs to the caller, so closing the input leaves it
  // alone. source, io and input are declared in this order so that they are destroyed in reverse,
  // the demuxer first.
  raw->pb = io.get();
  raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  // On failure avformat_open_input frees the context itself.
  int rc = avformat_open_input(&raw, nullptr, av_find_input_format("mp3"), nullptr);
  if (rc < 0) {
    *error = "the soundtrack is not an MP3 stream: " + AvErrorText(rc);
    return false;
  }
  InputPtr input(raw);
  rc = avformat_find_stream_info(input.get(), nullptr);
  if (rc < 0 || input->nb_streams < 1 || input->streams[0]->codecpar->codec_id != AV_CODEC_ID_MP3 ||
      input->streams[0]->codecpar->sample_rate <= 0) {
    *error = "the soundtrack is not an MP3 stream" + (rc < 0 ? ": " + AvErrorText(rc) : std::string());
    return false;
  }
  AVStream* stream = input->streams[0];
  const int rate = stream->codecpar->sample_rate;

  // The lead comes with the first frame.
  std::vector<PacketPtr>& frames = out->frames;
  std::vector<int64_t>& starts = out->starts;
  std::vector<ReservoirUse>& reservoir = out->reservoir;
  int64_t position = 0;
  int64_t lead = -1;
  for (;;) {
    PacketPtr packet(av_packet_alloc());
    if (!packet) {
      *error = "out of memory reading the soundtrack";
      return false;
    }
    rc = av_read_frame(input.get(), packet.get());
    if (rc == AVERROR_EOF) break;
    if (rc < 0) {
      if (frames.empty()) {
        *error = "the soundtrack could not be read: " + AvErrorText(rc);
        return false;
      }
      break;  // a damaged tail: keep what came before, as the decoder does
    }
    // -1 means not looked at yet, as 0 is a valid lead. The skip-samples side data begins with a
    // little-endian 32-bit count of samples to drop at the start.
    if (lead < 0) {
      size_t size = 0;
      const uint8_t* skip = av_packet_get_side_data(packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &size);
      lead = (skip && size >= 4) ? AV_RL32(skip) : 0;
    }
    // The duration comes in the stream's time base: 368640 at 1/14112000 and 44100 Hz is 1152
    // samples. A packet without one gets the codec's frame size, or the 1152 samples of an MPEG-1
    // Layer III frame.
    int64_t samples = av_rescale_q(packet->duration, stream->time_base, AVRational{1, rate});
    if (samples <= 0) samples = stream->codecpar->frame_size > 0 ? stream->codecpar->frame_size : 1152;
    // The lead is kept as a number, so the skip count must not travel on with the packet into
    // another container.
    av_packet_free_side_data(packet.get());
    reservoir.push_back(Mp3Reservoir({packet->data, static_cast<size_t>(packet->size)}));
    // Stored before the frame's samples are added, so starts[0] is 0 and the list ascends, which
    // the binary search in CutMp3 relies on.
    starts.push_back(position);
    packet->duration = samples;
    position += samples;
    frames.push_back(std::move(packet));
  }
  if (frames.empty()) {
    *error = "the soundtrack holds no MP3 frames";
    return false;
  }
  if (lead < 0) lead = 0;
  out->params.reset(avcodec_parameters_alloc());
  if (!out->params || avcodec_parameters_copy(out->params.get(), stream->codecpar) < 0) {
    *error = "out of memory reading the soundtrack";
    return false;
  }
  out->sampleRate = rate;
  out->leadSamples = lead;
  out->endSample = position;
  return true;
}

bool CutMp3(std::span<const uint8_t> mp3, int64_t fromMs, int64_t toMs, Mp3Cut* out, std::string* error,
            Mp3Start start) {
  *out = Mp3Cut{};
  if (fromMs < 0 || toMs <= fromMs) {
    SilenceFfmpegLog();
    *error = "the soundtrack range " + std::to_string(fromMs) + ".." + std::to_string(toMs) + " ms is empty";
    return false;
  }
  Mp3Frames read;
  if (!ReadMp3Frames(mp3, &read, error)) return false;
  std::vector<PacketPtr>& frames = read.frames;
  const std::vector<int64_t>& starts = read.starts;
  const std::vector<ReservoirUse>& reservoir = read.reservoir;
  const int rate = read.sampleRate;
  const int64_t lead = read.leadSamples;
  const int64_t position = read.endSample;

  // With a lead of 1105 at 44100 Hz, 1000 ms is sample 1105 + 44100 = 45205.
  const int64_t first = lead + av_rescale(fromMs, rate, 1000);
  const int64_t last = lead + av_rescale(toMs, rate, 1000);  // one past
  if (first >= position) {
    *error = "the range starts at " + std::to_string(fromMs) + " ms, after the soundtrack ends (" +
             std::to_string(av_rescale(position - lead, 1000, rate)) + " ms)";
    return false;
  }
  // The frame that sounds `first`, and the earliest one its decoding needs: the frame before it for
  // the overlap, and whatever both take from the reservoir.
  const size_t k = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), first) - starts.begin()) - 1;
  // starts[0] is 0 and `first` is not negative, so the search above ends past index 0 and k cannot
  // wrap: starts 0, 1152, 2304 and first 1500 give k = 1. Frame k - 1 may reach further back than
  // k does, so the earlier of the two answers counts.
  size_t begin = FirstFrameFeeding(reservoir, k);
  if (k > 0) begin = std::min(begin, FirstFrameFeeding(reservoir, k - 1));
  // Replaces the preroll start. With starts 1152 and 2304 and first 1900 the distances are 748 and
  // 404, so the cut begins at k + 1 and prerollSamples becomes -404. A tie stays at k.
  if (start == Mp3Start::kNearestFrame) {
    begin = (k + 1 < frames.size() && starts[k + 1] - first < first - starts[k]) ? k + 1 : k;
  }
  // At least one frame is taken, even when a short range ends before the nearest frame starts. The
  // frame that holds the range's last sample is kept whole.
  size_t end = std::max(k, begin) + 1;
  while (end < frames.size() && starts[end] < last) ++end;

  out->params = std::move(read.params);
  out->sampleRate = rate;
  out->leadSamples = lead;
  out->prerollSamples = first - starts[begin];
  for (size_t i = begin; i < end; ++i) {
    PacketPtr& p = frames[i];
    // Times count from `first`, so preroll frames come out negative; the duration is already in
    // samples. The byte position in the source file means nothing in a new one, so pos is set to
    // unknown.
    p->pts = p->dts = starts[i] - first;
    p->stream_index = 0;
    p->pos = -1;
    out->frames.push_back(std::move(p));
  }
  return true;
}

// Counts from the end of the lead to the last sample: 1105 + 441000 samples at 44100 Hz with a
// lead of 1105 give 10000 ms. On failure lengthMs is left as it was.
bool Mp3LengthMs(std::span<const uint8_t> mp3, int64_t* lengthMs, std::string* error) {
  Mp3Frames read;
  if (!ReadMp3Frames(mp3, &read, error)) return false;
  *lengthMs = av_rescale(read.endSample - read.leadSamples, 1000, read.sampleRate);
  return true;
}

}  // namespace video
