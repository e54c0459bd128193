// The --join mode: captures of consecutive stretches of the show, rendered by separate processes or
// machines (`--capture FILE --from A --to B` each), joined into the one file a capture of the whole
// stretch makes, without re-encoding (platform/video/capture_join.h): the same frames at the same
// times, and the soundtrack cut once for the whole stretch as the capture cuts it.
//
// The files must follow on from one another: each one's stretch starts where the one before ends, on
// the frame grid of the whole stretch (frame i at from + i * 1000 / fps, as CaptureFrameTime says), at
// one rate and size.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "app/demo_app.h"
#include "platform/video/capture_record.h"

struct JoinRequest {
  std::string path;                 // .mp4 or .mkv
  std::vector<std::string> inputs;  // the captures, in show order
};

// What the captures make together.
struct JoinPlan {
  video::CaptureRecord whole;   // the stretch, rate and size of the joined file
  std::vector<int64_t> frames;  // frames of each capture, in order
};

// Checks that the records (of `paths`, one rate and size) follow on from one another on the frame grid
// of the whole stretch, and plans the join. False with one line naming the capture at fault: a gap or
// an overlap with the one before, a start between two frames of the whole stretch, a stretch outside
// the show.
bool PlanJoin(const std::vector<std::string>& paths, const std::vector<video::CaptureRecord>& records, JoinPlan* plan,
              std::string* error);

enum class JoinOutcome {
  kWritten,  // the joined file is complete under its name
  kRefused,  // the captures cannot be joined (missing, not captures, not matching, not following on)
  kFailed,   // a capture turned out damaged, or the file could not be written; nothing is left
  kStopped,  // `stop` was set; nothing is left
};

struct JoinReport {
  JoinPlan plan;
  bool silent = false;  // no soundtrack to sound: a video without sound, as the capture makes it
  std::string soundtrackNote;  // what the closing line says about the sound (SoundtrackForStretch)
  double seconds = 0;
};

// Joins the captures. `error` gets one line for kRefused and kFailed.
JoinOutcome Join(const ShowEnvironment& env, const JoinRequest& request, const std::atomic<bool>* stop,
                 JoinReport* report, std::string* error);

// The command: one closing line. Returns the exit code: 0 joined, 2 refused, 1 failed, 130 stopped.
int RunJoin(const ShowEnvironment& env, const JoinRequest& request);
