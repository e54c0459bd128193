// JPEG through libjpeg-turbo.
//
// libjpeg reports errors by calling error_exit, which by default ends the process. Here it
// jumps back (longjmp) into the small functions below that called setjmp. Those functions
// hold only plain C data, so no destructor is ever skipped by the jump; everything with a
// destructor lives in DecodeJpeg, outside the jump's reach.
//
// libjpeg treats damaged data (a premature end of file, a corrupt entropy segment) as a
// warning and fills the rest of the picture with grey. A warning is a failure here.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "decoders.h"

namespace img::detail {
namespace {

// A progressive JPEG may hold any number of scans; each costs a pass over the whole
// coefficient buffer, so a crafted file with millions of tiny scans would take forever.
constexpr int kMaxScans = 1000;

struct JpegErrorState {
  jpeg_error_mgr mgr;  // first member: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

struct JpegJob {
  jpeg_decompress_struct cinfo;
  JpegErrorState err;
  jpeg_progress_mgr progress;
  bool created;
  bool cmyk;          // output is CMYK, to be turned into RGBA by us
  bool adobeInverted;  // CMYK written by Adobe software: 0 means full ink
};

JpegErrorState* ErrorStateOf(j_common_ptr cinfo) {
  return reinterpret_cast<JpegErrorState*>(cinfo->err);
}

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
  JpegErrorState* state = ErrorStateOf(cinfo);
  (*cinfo->err->format_message)(cinfo, state->message);
  std::longjmp(state->jump, 1);
}

void OnJpegMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace output: ignored
  // A warning means the data is damaged: fail rather than return a grey-filled picture.
  JpegErrorState* state = ErrorStateOf(cinfo);
  (*cinfo->err->format_message)(cinfo, state->message);
  std::longjmp(state->jump, 1);
}

void OnJpegProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  const auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (dinfo->input_scan_number > kMaxScans) {
    JpegErrorState* state = ErrorStateOf(cinfo);
    std::snprintf(state->message, sizeof state->message,
                  "more than %d progressive scans", kMaxScans);
    std::longjmp(state->jump, 1);
  }
}

enum class StartResult { Ok, Failed, TooLarge, Unsupported };

// Reads the header, checks the size, chooses the output colour space and starts the
// decompressor. Returns the reason on failure (the message is in job->err.message).
StartResult StartJpeg(JpegJob* job, const uint8_t* data, size_t size) {
  job->cinfo.err = jpeg_std_error(&job->err.mgr);
  job->err.mgr.error_exit = OnJpegError;
  job->err.mgr.emit_message = OnJpegMessage;
  job->err.message[0] = '\0';
  if (setjmp(job->err.jump)) return StartResult::Failed;

  job->created = true;
  jpeg_create_decompress(&job->cinfo);
  job->progress.progress_monitor = OnJpegProgress;
  job->cinfo.progress = &job->progress;
  jpeg_mem_src(&job->cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&job->cinfo, TRUE);

  if (job->cinfo.image_width == 0 || job->cinfo.image_height == 0 ||
      job->cinfo.image_width > static_cast<JDIMENSION>(kMaxImageSide) ||
      job->cinfo.image_height > static_cast<JDIMENSION>(kMaxImageSide)) {
    return StartResult::TooLarge;
  }

  switch (job->cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
      job->cinfo.out_color_space = JCS_EXT_RGBA;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      job->cinfo.out_color_space = JCS_CMYK;
      job->cmyk = true;
      job->adobeInverted = job->cinfo.saw_Adobe_marker != 0;
      break;
    default:
      std::snprintf(job->err.message, sizeof job->err.message,
                    "unsupported colour space (%d components)", job->cinfo.num_components);
      return StartResult::Unsupported;
  }

  jpeg_start_decompress(&job->cinfo);
  if (job->cinfo.output_components != 4 ||
      job->cinfo.output_width != job->cinfo.image_width ||
      job->cinfo.output_height != job->cinfo.image_height) {
    std::snprintf(job->err.message, sizeof job->err.message, "unexpected output layout");
    return StartResult::Unsupported;
  }
  return StartResult::Ok;
}

// Decodes every row into `pixels` (4 bytes per texel, `stride` bytes per row).
bool ReadJpegRows(JpegJob* job, uint8_t* pixels, size_t stride) {
  if (setjmp(job->err.jump)) return false;
  while (job->cinfo.output_scanline < job->cinfo.output_height) {
    JSAMPROW row = pixels + static_cast<size_t>(job->cinfo.output_scanline) * stride;
    if (jpeg_read_scanlines(&job->cinfo, &row, 1) != 1) {
      std::snprintf(job->err.message, sizeof job->err.message, "decoder returned no row");
      return false;
    }
  }
  jpeg_finish_decompress(&job->cinfo);
  return true;
}

void CmykToRgba(uint8_t* texels, size_t count, bool inverted) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t* p = texels + i * 4;
    // Inverted (Adobe) CMYK stores 255 - ink; either way we want (1 - c)(1 - k).
    const unsigned k = inverted ? p[3] : 255u - p[3];
    for (int ch = 0; ch < 3; ++ch) {
      const unsigned c = inverted ? p[ch] : 255u - p[ch];
      p[ch] = static_cast<uint8_t>((c * k + 127) / 255);
    }
    p[3] = 255;
  }
}

struct JpegJobGuard {
  JpegJob* job;
  ~JpegJobGuard() {
    if (job->created) jpeg_destroy_decompress(&job->cinfo);
  }
};

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, Image& out, std::string& error) {
  JpegJob job{};  // zeroed: jpeg_destroy_decompress is safe on a struct that never started
  JpegJobGuard guard{&job};

  switch (StartJpeg(&job, data, size)) {
    case StartResult::Ok:
      break;
    case StartResult::TooLarge:
      if (CheckImageSize("JPEG", job.cinfo.image_width, job.cinfo.image_height, error)) {
        error = "JPEG: bad image size";
      }
      return false;
    case StartResult::Failed:
    case StartResult::Unsupported:
      error = std::string("JPEG: ") + job.err.message;
      return false;
  }

  Image image;
  image.width = static_cast<int>(job.cinfo.output_width);
  image.height = static_cast<int>(job.cinfo.output_height);
  image.hasAlpha = false;
  const size_t stride = static_cast<size_t>(image.width) * 4;
  image.rgba.resize(stride * static_cast<size_t>(image.height));

  if (!ReadJpegRows(&job, image.rgba.data(), stride)) {
    error = std::string("JPEG: ") + job.err.message;
    return false;
  }
  if (job.cmyk) {
    CmykToRgba(image.rgba.data(), static_cast<size_t>(image.width) * image.height,
               job.adobeInverted);
  }
  out = std::move(image);
  return true;
}

}  // namespace img::detail
