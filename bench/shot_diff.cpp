// shot_diff: compares pairs of RGB pictures of the same size, channel by channel.
//
//   shot_diff A.png B.png [A2.png B2.png ...]
//
// Prints, per pair, the largest channel difference (in 1/255 steps) and how many pixels differ at
// all and by more than 1. Exit status: 0 when no channel differs by more than 1, 1 otherwise, 2 when a
// picture cannot be read or the sizes differ.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool ReadRgb(const char* path, std::vector<unsigned char>* rgb, unsigned* width, unsigned* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  image.format = PNG_FORMAT_RGB;
  rgb->resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) return false;
  *width = image.width;
  *height = image.height;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (argc - 1) % 2 != 0) {
    std::fprintf(stderr, "usage: shot_diff A.png B.png [A2.png B2.png ...]\n");
    return 2;
  }
  int status = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::vector<unsigned char> a, b;
    unsigned wa = 0, ha = 0, wb = 0, hb = 0;
    if (!ReadRgb(argv[i], &a, &wa, &ha) || !ReadRgb(argv[i + 1], &b, &wb, &hb)) {
      std::fprintf(stderr, "shot_diff: cannot read %s or %s\n", argv[i], argv[i + 1]);
      return 2;
    }
    if (wa != wb || ha != hb) {
      std::fprintf(stderr, "shot_diff: %s is %ux%u, %s is %ux%u\n", argv[i], wa, ha, argv[i + 1], wb, hb);
      return 2;
    }
    int maxDiff = 0;
    size_t differ = 0, differMore = 0;
    for (size_t p = 0; p < size_t{wa} * ha; ++p) {
      int d = 0;
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int{a[p * 3 + c]} - int{b[p * 3 + c]}));
      maxDiff = std::max(maxDiff, d);
      differ += d > 0;
      differMore += d > 1;
    }
    std::printf("%s: max %d/255, %zu pixels differ, %zu by more than 1\n", argv[i + 1], maxDiff, differ, differMore);
    if (maxDiff > 1) status = 1;
  }
  return status;
}
