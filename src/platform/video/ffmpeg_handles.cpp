/*
 * Turns FFmpeg error codes into text and silences its log once per process, even with several
 * threads calling.
 */
#include "platform/video/ffmpeg_handles.h"

#include <mutex>

namespace video {

std::string AvErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

void SilenceFfmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace video
