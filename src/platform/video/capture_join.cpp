#include "platform/video/capture_join.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstring>

#include "platform/video/container_file.h"
#include "platform/video/soundtrack_stream.h"

namespace video {
namespace {

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// The one H.264 picture stream of a capture, or null.
AVStream* PictureStream(AVFormatContext* format) {
  AVStream* found = nullptr;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    AVStream* s = format->streams[i];
    if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    if (found || s->codecpar->codec_id != AV_CODEC_ID_H264) return nullptr;
    found = s;
  }
  return found;
}

// Whether two picture streams can follow one another in one stream: the same decoder set-up. The H.264
// parameter sets (profile, level, size, picture format, reference and reordering limits) travel in the
// extradata, which x264 writes alike for every encode of one size, rate and setting.
bool SameCoding(const AVCodecParameters& a, const AVCodecParameters& b) {
  return a.extradata_size == b.extradata_size &&
         (a.extradata_size == 0 || std::memcmp(a.extradata, b.extradata, static_cast<size_t>(a.extradata_size)) == 0);
}

// Where the pictures of the joined file go, and how far they have come.
struct JoinedPictures {
  ContainerFile& file;
  SoundtrackStream& sound;
  AVStream* stream;
  AVRational frameTime;  // 1/fps: the times of the copy are frame numbers
  int delay;             // frames the decoding order runs ahead of the display order
  int64_t firstFrame = 0;  // frame number of the current file's first frame in the joined file
  int64_t decoded = 0;     // packets written so far
};

// Copies the picture packets of one capture, which holds frames [0, frames) of its own stretch.
bool CopyPictures(AVFormatContext* format, AVStream* source, const std::string& path, int64_t frames,
                  JoinedPictures& out, const std::atomic<bool>* stop, std::string* error) {
  auto damaged = [&](const std::string& what) {
    *error = path + " is damaged: " + what;
    return false;
  };
  PacketPtr packet(av_packet_alloc());
  if (!packet) {
    *error = "out of memory reading " + path;
    return false;
  }
  std::vector<bool> seen(static_cast<size_t>(frames), false);
  int64_t count = 0;
  for (;;) {
    if (stop && stop->load()) {
      *error = "stopped";
      return false;
    }
    const int rc = av_read_frame(format, packet.get());
    if (rc == AVERROR_EOF) break;
    if (rc < 0) return damaged(AvErrorText(rc));
    if (packet->stream_index != source->index) {
      av_packet_unref(packet.get());
      continue;
    }
    if (packet->flags & AV_PKT_FLAG_CORRUPT) return damaged("a picture is cut short");
    if (packet->pts == AV_NOPTS_VALUE) return damaged("a picture has no time");
    // Frames count from the stream's first picture: a container that cannot store a time before 0
    // (Matroska) moves every stream on by as much as the sound, cut at the MP3 frame before the
    // stretch, starts before the pictures, so a part's first picture may lie some milliseconds after 0.
    const int64_t origin = source->start_time == AV_NOPTS_VALUE ? 0 : source->start_time;
    const int64_t frame = av_rescale_q(packet->pts - origin, source->time_base, out.frameTime);
    if (frame < 0 || frame >= frames) {
      return damaged("a picture at frame " + std::to_string(frame) + " lies outside its " + std::to_string(frames) +
                     " frames");
    }
    if (seen[static_cast<size_t>(frame)]) return damaged("frame " + std::to_string(frame) + " comes twice");
    seen[static_cast<size_t>(frame)] = true;
    ++count;
    // Display times move on by the frames before; decoding times run on from the joined stream's own
    // count, as the encoder stamps a stream it makes whole.
    packet->pts = out.firstFrame + frame;
    packet->dts = out.decoded - out.delay;
    if (packet->dts > packet->pts) return damaged("its pictures are in an order a joined stream cannot keep");
    packet->duration = 1;
    packet->pos = -1;
    packet->stream_index = out.stream->index;
    const int64_t shown = packet->pts;
    av_packet_rescale_ts(packet.get(), out.frameTime, out.stream->time_base);
    if (!out.sound.WriteUntil(out.file, shown, out.frameTime, error)) return false;
    if (!out.file.Write(packet.get(), error)) return false;
    ++out.decoded;
  }
  if (count != frames) {
    return damaged("it holds " + std::to_string(count) + " of the " + std::to_string(frames) +
                   " frames of its stretch");
  }
  out.firstFrame += frames;
  return true;
}

}  // namespace

bool CaptureJoin::Open(const std::vector<std::string>& paths, std::string* error) {
  SilenceFfmpegLog();
  inputs_.clear();
  records_.clear();
  for (const std::string& path : paths) {
    AVFormatContext* raw = nullptr;
    int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (rc < 0) {
      *error = "cannot read " + path + ": " + AvErrorText(rc);
      return false;
    }
    Input input{path, InputPtr(raw), nullptr};
    rc = avformat_find_stream_info(raw, nullptr);
    if (rc < 0) {
      *error = path + " is damaged: " + AvErrorText(rc);
      return false;
    }
    input.pictures = PictureStream(raw);
    if (!input.pictures) {
      *error = path + " is damaged or no brindle capture: it holds no single H.264 picture stream";
      return false;
    }
    const AVDictionaryEntry* tag = av_dict_get(raw->metadata, kCaptureRecordKey, nullptr, 0);
    if (!tag) {
      *error = path + " is not a brindle capture (it carries no " + std::string(kCaptureRecordKey) + " record)";
      return false;
    }
    CaptureRecord record;
    if (!ParseCaptureRecord(tag->value, &record)) {
      *error = path + " has a capture record this brindle cannot read: '" + tag->value + "'";
      return false;
    }
    const AVCodecParameters& coding = *input.pictures->codecpar;
    if (coding.width != record.width || coding.height != record.height) {
      *error = path + " is damaged: its pictures are " + SizeText(coding.width, coding.height) + ", its record says " +
               SizeText(record.width, record.height);
      return false;
    }
    if (!inputs_.empty()) {
      const CaptureRecord& first = records_.front();
      const std::string& firstPath = inputs_.front().path;
      if (record.fps != first.fps || record.width != first.width || record.height != first.height) {
        *error = path + " is " + std::to_string(record.fps) + " fps at " + SizeText(record.width, record.height) +
                 ", " + firstPath + " is " + std::to_string(first.fps) + " fps at " + SizeText(first.width, first.height) +
                 ": only captures of one rate and size join";
        return false;
      }
      if (record.reduceFlashing != first.reduceFlashing) {
        *error = (record.reduceFlashing ? path : firstPath) + " was captured with --reduce-flashing, " +
                 (record.reduceFlashing ? firstPath : path) + " without: only captures of one kind join";
        return false;
      }
      if (!SameCoding(coding, *inputs_.front().pictures->codecpar)) {
        *error = path + " was encoded with other H.264 parameters than " + firstPath;
        return false;
      }
    }
    inputs_.push_back(std::move(input));
    records_.push_back(record);
  }
  return true;
}

bool CaptureJoin::Write(const std::string& path, const CaptureRecord& whole, const std::vector<int64_t>& frames,
                        std::span<const uint8_t> soundtrack, const std::atomic<bool>* stop, std::string* error) {
  if (inputs_.empty() || frames.size() != inputs_.size()) {
    *error = "nothing to join into " + path;
    return false;
  }
  ContainerFile file;
  if (!file.Create(path, error)) return false;
  const AVRational frameTime{1, whole.fps};
  AVStream* stream = avformat_new_stream(file.Context(), nullptr);
  if (!stream || avcodec_parameters_copy(stream->codecpar, inputs_.front().pictures->codecpar) < 0) {
    *error = "out of memory setting up the video stream";
    return false;
  }
  stream->codecpar->codec_tag = 0;  // the container picks its own
  stream->time_base = frameTime;
  stream->avg_frame_rate = AVRational{whole.fps, 1};
  SoundtrackStream sound;
  if (!sound.Add(file, soundtrack, whole.fromMs, whole.toMs, error)) return false;
  if (!file.Begin(&whole, error)) return false;

  // The decoding order's lead, as the files' first pictures showed it (a damaged file may show none).
  int delay = 0;
  for (const Input& input : inputs_) delay = std::max(delay, input.pictures->codecpar->video_delay);
  stream->codecpar->video_delay = delay;
  JoinedPictures out{file, sound, stream, frameTime, delay};
  for (size_t k = 0; k < inputs_.size(); ++k) {
    Input& input = inputs_[k];
    if (!CopyPictures(input.format.get(), input.pictures, input.path, frames[k], out, stop, error)) return false;
  }
  return sound.WriteRest(file, error) && file.Finish(error);
}

}  // namespace video
