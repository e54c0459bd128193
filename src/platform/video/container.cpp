/*
 * Looks up container properties in kContainers, by kind or by a file name's ending in either case.
 */
#include "platform/video/container.h"

#include <cctype>
#include <filesystem>

namespace video {

const ContainerInfo& InfoOf(Container kind) {
  for (const ContainerInfo& info : kContainers)
    if (info.kind == kind) return info;
  return kContainers[0];  // every enumerator has its row
}

bool ContainerForPath(const std::string& path, Container* out, std::string* error) {
  std::string ext = std::filesystem::path(path).extension().string();
  // tolower is undefined for negative values, which a plain char may hold for non-ASCII bytes.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string endings;
  for (const ContainerInfo& info : kContainers) {
    if (ext == info.extension) {
      *out = info.kind;
      return true;
    }
    // Builds ".mp4 or .mkv" for the refusal, used only if no row matches.
    endings += endings.empty() ? "" : " or ";
    endings += info.extension;
  }
  *error = "cannot tell the video format of " + path + " (name it " + endings + ")";
  return false;
}

}  // namespace video
