/*
 * Checks an RGB pixel buffer, encodes it as PNG into an output file and commits that file only
 * once encoding has succeeded.
 */
#include "platform/image/png_writer.h"

#include <png.h>

#include "platform/file/output_file.h"

namespace img {

bool WriteRgbPng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height,
                 std::string* error) {
  // A 2x2 picture needs at least 12 bytes; a longer buffer passes and its tail is ignored.
  if (width <= 0 || height <= 0 || rgb.size() < static_cast<size_t>(width) * height * 3) {
    *error = "no picture to write to " + path;
    return false;
  }
  datafile::OutputFile out;
  if (!out.Open(path, error)) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // The positive stride means rows run top to bottom, packed without padding.
  if (!png_image_write_to_stdio(&image, out.Stream(), 0, rgb.data(), width * 3, nullptr)) {
    *error = "cannot write " + path + ": " + image.message;
    return false;
  }
  return out.Commit(error);
}

}  // namespace img
