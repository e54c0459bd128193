#include "platform/audio/alsa_quiet.h"

#include <dlfcn.h>

namespace audio {

namespace {

// ALSA's error handler type: file, line, function, error number, printf-style message.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void SilenceAlsaErrorPrinting() {
  static bool done = false;
  if (done) return;
  done = true;
  // The handle stays open for the life of the process on purpose: the handler lives in the library's
  // state, and SDL opens the same library later and shares it.
  void* library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return;
  auto setHandler = reinterpret_cast<SetAlsaErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
  if (setHandler != nullptr) setHandler(&IgnoreAlsaError);
}

}  // namespace audio
