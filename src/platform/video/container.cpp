#include "platform/video/container.h"

#include <cctype>
#include <filesystem>

namespace video {

bool ContainerForPath(const std::string& path, Container* out, std::string* error) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".mp4") {
    *out = Container::kMp4;
    return true;
  }
  if (ext == ".mkv") {
    *out = Container::kMatroska;
    return true;
  }
  *error = "cannot tell the video format of " + path + " (name it .mp4 or .mkv)";
  return false;
}

}  // namespace video
