// The video container a file name asks for. Kept apart from the writer (and from FFmpeg) so that the
// command line can refuse a name in any build.
#pragma once

#include <string>

namespace video {

enum class Container { kMp4, kMatroska };

// ".mp4" gives MP4, ".mkv" Matroska (either case); any other ending is refused with a one-line reason.
bool ContainerForPath(const std::string& path, Container* out, std::string* error);

}  // namespace video
