// The fuzz targets: one function per reader of outside data, each taking one whole input file.
//
// Each target feeds the bytes to a reader the way the show does and checks what the reader promises
// about its result (sizes, ranges, consistency between two ways of reading). A broken promise aborts,
// which the fuzzer reports as a crash; a memory error is caught by the sanitizers of the fuzz build.
// The same functions replay the seed corpus and the kept regression inputs in the ordinary test build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

using TargetFunction = int (*)(const uint8_t* data, size_t size);

int FuzzCameraKeys(const uint8_t* data, size_t size);  // camera.txt: key reader and table
int FuzzJpeg(const uint8_t* data, size_t size);        // JPEG decoder alone
int FuzzPng(const uint8_t* data, size_t size);         // PNG decoder alone
int FuzzTga(const uint8_t* data, size_t size);         // TGA decoder alone
int FuzzPicture(const uint8_t* data, size_t size);     // LoadTexture: file, decoder, mips, texture
int FuzzXMesh(const uint8_t* data, size_t size);       // text .x reader and LoadMesh
int FuzzMp3(const uint8_t* data, size_t size);         // gapless MP3 decoding from memory

struct Target {
  std::string_view name;  // the folder name under fuzz/corpus and fuzz/regressions
  TargetFunction function;
};

inline constexpr Target kTargets[] = {
    {"camera_keys", FuzzCameraKeys}, {"jpeg", FuzzJpeg},   {"png", FuzzPng}, {"tga", FuzzTga},
    {"picture", FuzzPicture},        {"xmesh", FuzzXMesh}, {"mp3", FuzzMp3},
};

}  // namespace fuzz
