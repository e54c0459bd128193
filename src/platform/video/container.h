// The video containers a capture can be written in, and what the writers need to know of each, in one
// table. Kept apart from the writer (and from FFmpeg) so that the command line can refuse a name in any
// build. A new container is one more row of kContainers (and its case in the tests).
#pragma once

#include <string>

namespace video {

enum class Container { kMp4, kMatroska };

// How the music's MP3 frames start in a file cut from the middle of the show.
enum class Mp3Start {
  kPreroll,       // frames from before the start, to be decoded and dropped (MP4's edit list)
  kNearestFrame,  // the frame boundary nearest the start, nothing before it (Matroska)
};

struct ContainerInfo {
  Container kind;
  const char* extension;   // as the file name ends, lower case
  const char* muxer;       // libavformat's name for its writer
  const char* title;       // as messages name it
  // libavformat's "movflags" for the header: the index at the front, and (for files that carry a
  // capture record) every metadata key kept rather than only the iTunes ones. Null: none.
  const char* movFlags;
  const char* recordMovFlags;
  Mp3Start mp3Start;
};

inline constexpr ContainerInfo kContainers[] = {
    {Container::kMp4, ".mp4", "mp4", "MP4", "+faststart", "+use_metadata_tags", Mp3Start::kPreroll},
    {Container::kMatroska, ".mkv", "matroska", "Matroska", nullptr, nullptr, Mp3Start::kNearestFrame},
};

// The row of a container.
const ContainerInfo& InfoOf(Container kind);

// The container a file name's extension asks for (either case); any other ending is refused with a
// one-line reason that lists the endings there are.
bool ContainerForPath(const std::string& path, Container* out, std::string* error);

}  // namespace video
