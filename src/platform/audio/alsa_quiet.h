// ALSA prints its own errors on stderr (eight lines when a machine has no sound card) before SDL
// reports the failure in one. Our own line says what happened; this keeps ALSA's lines off the terminal.
#pragma once

namespace audio {

// Installs a silent error handler in ALSA's library when it is present on the machine (SDL loads it
// at run time the same way). Safe to call more than once; does nothing without ALSA.
void SilenceAlsaErrorPrinting();

}  // namespace audio
