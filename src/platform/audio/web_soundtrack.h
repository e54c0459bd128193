// Sound in a browser: audio::PlayFromMemory (platform/audio/soundtrack.h) makes a soundtrack from the MP3
// the browser decoded while the data arrived; it waits, silent and at its start position, until the
// page's start gesture.
#pragma once

namespace web {

// Starts every soundtrack waiting for the gesture. Call it from the handler of the user's click or key
// (browsers refuse sound before one).
void StartSoundtracks();

}  // namespace web
