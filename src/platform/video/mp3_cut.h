// The soundtrack's MP3 frames for a stretch of show time, taken as they are (no re-encoding) and
// stamped so that a player starts sounding them exactly at the stretch's start.
//
// Sample positions. An MP3 decoder's output starts with the encoder's delay and the decoder's own
// delay (together `leadSamples`, read from the LAME info tag as the project's gapless decoder does);
// show time 0 is the first sample after them. Show time T ms is therefore decoder-output sample
// leadSamples + T * rate / 1000, rounded to the nearest sample.
//
// Preroll. A frame cannot be decoded on its own: its spectral data may start in earlier frames (the
// bit reservoir) and its first half overlaps the frame before. The cut therefore begins a few frames
// early, exactly as many as the reservoir of the first frames needs plus one for the overlap, and
// those frames get negative times, which the MP4 muxer turns into an edit list.
//
// Matroska has no edit list, and FFmpeg writes its codec delay for Opus only: a preroll there would
// start the sound 25 to 60 ms before the first picture (the muxer moves both streams on by it). For
// Matroska the cut therefore starts at the MP3 frame boundary nearest the stretch's start, with no
// preroll: the sound then starts within half an MP3 frame (13 ms at 44.1 kHz, less than a frame of
// picture at 60 fps) of the first picture. The price is the first frame's first half, decoded
// without the overlap of the frame before it (a fade-in of a few ms).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/video/container.h"
#include "platform/video/ffmpeg_handles.h"

namespace video {

struct Mp3Cut {
  CodecParametersPtr params;     // the MP3 stream as it is (codec, rate, channels)
  int sampleRate = 0;
  int64_t leadSamples = 0;       // encoder + decoder delay before show time 0 (0 without an info tag)
  int64_t prerollSamples = 0;    // samples before show time `fromMs` in the first frames (negative
                                 // when a kNearestFrame cut starts after it)
  std::vector<PacketPtr> frames; // one MP3 frame each; pts/dts/duration in samples (time base 1/rate),
                                 // pts 0 is show time `fromMs`; the first ones are negative
};

// Cuts the frames that sound show time [fromMs, toMs) out of an MP3 file held in memory. toMs past the
// end of the music stops at the end. Fails with a one-line reason when the bytes are not an MP3 stream
// or fromMs is not inside the music.
bool CutMp3(std::span<const uint8_t> mp3, int64_t fromMs, int64_t toMs, Mp3Cut* out, std::string* error,
            Mp3Start start = Mp3Start::kPreroll);

// The length of the music in an MP3 file held in memory, in ms (from show time 0 to its last sample), as
// the cut reads it. False with a one-line reason when the bytes are not an MP3 stream.
bool Mp3LengthMs(std::span<const uint8_t> mp3, int64_t* lengthMs, std::string* error);

// How many bytes of earlier frames the frame in `frame` takes its data from (the Layer III
// main_data_begin back-pointer), and how many bytes of data it holds itself. Zero for frames of other
// layers and for data too short to be a frame.
struct ReservoirUse {
  int backBytes = 0;
  int ownBytes = 0;
};
ReservoirUse Mp3Reservoir(std::span<const uint8_t> frame);

}  // namespace video
