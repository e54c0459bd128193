/*
 * Joins captures of consecutive stretches into one file and reports the result. RunJoin sets up
 * the stop signals and calls Join, which first checks the output name, then opens the captures and
 * has PlanJoin turn their records into the whole stretch and a frame count for each part. That
 * plan goes to the writer with a soundtrack cut for the whole stretch. Refusals all come before
 * Write is called; RunJoin turns the outcome into one line on stderr and the exit code.
 */
#include "app/join_run.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <numeric>

#include "app/capture_run.h"
#include "app/stop_signals.h"
#include "platform/video/capture_join.h"
#include "platform/video/container.h"
#include "show/timeline.h"

// The plan is filled only after every record has passed, so on failure the caller finds it empty.
bool PlanJoin(const std::vector<std::string>& paths, const std::vector<video::CaptureRecord>& records, JoinPlan* plan,
              std::string* error) {
  *plan = JoinPlan{};
  if (records.empty() || records.size() != paths.size()) {
    *error = "no captures to join";
    return false;
  }
  const video::CaptureRecord& first = records.front();
  for (size_t k = 0; k < records.size(); ++k) {
    const video::CaptureRecord& r = records[k];
    if (r.fromMs < 0 || r.toMs <= r.fromMs || r.toMs > timeline::kShowEndMs) {
      *error = paths[k] + " holds " + std::to_string(r.fromMs) + " to " + std::to_string(r.toMs) +
               " ms, which is no stretch of the show (0 to " + std::to_string(timeline::kShowEndMs) + " ms)";
      return false;
    }
    if (k == 0) continue;
    const video::CaptureRecord& before = records[k - 1];
    const std::string follows = paths[k] + " starts at " + std::to_string(r.fromMs) + " ms, " + paths[k - 1] +
                                " ends at " + std::to_string(before.toMs) + " ms";
    if (r.fromMs > before.toMs) {
      *error = follows + ": a gap of " + std::to_string(r.fromMs - before.toMs) + " ms";
      return false;
    }
    if (r.fromMs < before.toMs) {
      *error = follows + ": they overlap by " + std::to_string(before.toMs - r.fromMs) + " ms";
      return false;
    }
    // The whole stretch's frame i is at first.from + i * 1000 / fps, rounded down. A capture starting
    // at a time that is not exactly one of them would draw frames at times of its own, and one frame too
    // many or too few; the exact ones fall every `grid` ms.
    const int64_t grid = 1000 / std::gcd(first.fps, 1000);
    // This start equals the end of the capture before, so it lies past first.fromMs and the
    // remainder is never negative. At 60 fps the gcd with 1000 is 20 and the grid 50 ms: from 0, a
    // start at 1020 leaves 20, and the error offers 1000 and 1050.
    const int64_t offGrid = (r.fromMs - first.fromMs) % grid;
    if (offGrid != 0) {
      const int64_t before = r.fromMs - offGrid;
      *error = paths[k] + " starts at " + std::to_string(r.fromMs) + " ms, off the joined capture's frame grid: at " +
               std::to_string(first.fps) + " fps from " + std::to_string(first.fromMs) + " ms the nearest starts are " +
               std::to_string(before) + " and " + std::to_string(before + grid) + " ms";
      return false;
    }
  }
  // Start, rate and size come from the first record and only the end from the last. That describes
  // the whole because the loop has ruled out gaps and overlaps.
  plan->whole = first;
  plan->whole.toMs = records.back().toMs;
  for (const video::CaptureRecord& r : records) {
    // The casts lose nothing: the loop has checked that both times lie between 0 and the end of
    // the show.
    plan->frames.push_back(CaptureFrameCount(static_cast<int32_t>(r.fromMs), static_cast<int32_t>(r.toMs), r.fps));
  }
  return true;
}

JoinOutcome Join(const ShowEnvironment& env, const JoinRequest& request, const std::atomic<bool>* stop,
                 JoinReport* report, std::string* error) {
  const auto started = std::chrono::steady_clock::now();
  *report = JoinReport{};
  video::Container container{};
  if (!video::ContainerForPath(request.path, &container, error)) return JoinOutcome::kRefused;
  // The joined file replaces whatever has its name once it is complete: never one of its own parts.
  for (const std::string& input : request.inputs) {
    std::error_code ec;
    // Compares the files themselves, so another spelling of a part's path, or a link to it, is
    // caught too. With the error code, an output that does not exist yet gives false instead of an
    // exception.
    if (std::filesystem::equivalent(request.path, input, ec)) {
      *error = "--join " + request.path + " would write over " + input + ", one of the captures it joins: name another file";
      return JoinOutcome::kRefused;
    }
  }
  video::CaptureJoin join;
  if (!join.Open(request.inputs, error)) return JoinOutcome::kRefused;
  if (!PlanJoin(request.inputs, join.Records(), &report->plan, error)) return JoinOutcome::kRefused;
  const StretchSoundtrack sound = SoundtrackForStretch(env, report->plan.whole.fromMs, report->plan.whole.toMs);
  report->silent = sound.mp3.empty();
  report->soundtrackNote = sound.note;
  if (!join.Write(request.path, report->plan.whole, report->plan.frames, sound.mp3, stop, error)) {
    // Write gives false for a stop as well as for an error, and the flag tells them apart; `stop`
    // may be null. A failure while the flag is set counts as stopped.
    return stop && stop->load() ? JoinOutcome::kStopped : JoinOutcome::kFailed;
  }
  report->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return JoinOutcome::kWritten;
}

int RunJoin(const ShowEnvironment& env, const JoinRequest& request) {
  StopSignals signals;
  JoinReport report;
  std::string error;
  const char* out = request.path.c_str();
  switch (Join(env, request, &signals.Flag(), &report, &error)) {
    case JoinOutcome::kWritten: {
      const video::CaptureRecord& whole = report.plan.whole;
      int64_t frames = 0;
      for (int64_t n : report.plan.frames) frames += n;
      // The string built for the soundtrack note lives until the whole fprintf call is done, so
      // its c_str() stays valid while printing. The video length is frames over rate: 600 frames
      // at 60 fps print as 10.0 s.
      std::fprintf(stderr,
                   "brindle: joined %zu capture%s into %s: %lld frames (%.1f s of video at %d fps, %dx%d, %lld to %lld "
                   "ms%s) in %.1f s\n",
                   request.inputs.size(), request.inputs.size() == 1 ? "" : "s", out, static_cast<long long>(frames), static_cast<double>(frames) / whole.fps,
                   whole.fps, whole.width, whole.height, static_cast<long long>(whole.fromMs),
                   static_cast<long long>(whole.toMs),
                   report.soundtrackNote.empty() ? "" : (", " + report.soundtrackNote).c_str(),
                   report.seconds);
      return 0;
    }
    case JoinOutcome::kRefused:
      std::fprintf(stderr, "brindle: cannot join into %s: %s\n", out, error.c_str());
      return 2;
    case JoinOutcome::kFailed:
      std::fprintf(stderr, "brindle: join failed, nothing written to %s: %s\n", out, error.c_str());
      return 1;
    case JoinOutcome::kStopped:
      std::fprintf(stderr, "brindle: join stopped by %s; nothing written to %s\n", signals.SignalName(), out);
      return signals.ExitCode();
  }
  return 1;
}
