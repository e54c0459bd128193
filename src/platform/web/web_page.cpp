/*
 * Carries calls and events between C++ and the page: the EM_JS functions reach out to browser APIs
 * and to optional hooks on Module, and the callbacks bring the user's input back in. A key, a
 * click or a seek ends in one of three stored handlers, which the On... functions set and which
 * are skipped while empty. The browser's key and mouse callbacks are registered in OnInput, so a
 * handler given to OnPlayerKey is not reached until OnInput has run.
 */
#include "platform/web/web_page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <memory>
#include <utility>

// Gives -1 for an absent name, so that "?name=" with its length of 0 still counts as present.
EM_JS(int, brindle_query_length, (const char* name), {
  var value = new URLSearchParams(location.search).get(UTF8ToString(name));
  return value === null ? -1 : lengthBytesUTF8(value);
});

EM_JS(int, brindle_prefers_reduced_motion, (), {
  return window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches ? 1 : 0;
});

EM_JS(void, brindle_query_copy, (const char* name, char* out, int capacity), {
  stringToUTF8(new URLSearchParams(location.search).get(UTF8ToString(name)) || "", out, capacity);
});

EM_JS(void, brindle_set_title, (const char* title), { document.title = UTF8ToString(title); });

EM_JS(void, brindle_set_notice, (const char* text), {
  var s = UTF8ToString(text);
  if (Module.setNotice) Module.setNotice(s);
});

// A Latin-1 byte is the code point of its character, so the bytes convert one by one; UTF8ToString
// would garble those from 128 up.
EM_JS(void, brindle_show_error_log, (const uint8_t* text, size_t length), {
  var s = "";
  for (var i = 0; i < length; ++i) s += String.fromCharCode(HEAPU8[text + i]);  // Latin-1
  console.warn(s);
  if (Module.showErrorLog) Module.showErrorLog(s);
});

// A browser may refuse full screen, for instance outside a user gesture, by rejecting the promise;
// the empty catch keeps that from surfacing as an unhandled rejection.
EM_JS(void, brindle_request_full_screen, (), {
  var page = document.documentElement;
  if (!document.fullscreenElement && page.requestFullscreen) page.requestFullscreen().catch(function () {});
});

EM_JS(void, brindle_exit_full_screen, (), {
  if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(function () {});
});

EM_JS(void, brindle_set_time_bar, (int shown, int ms, int endMs, int scene, int paused, int looping), {
  if (Module.setTimeBar) Module.setTimeBar(!!shown, ms, endMs, scene, !!paused, !!looping);
});

namespace web {
namespace {

std::function<void(Input)>& InputHandler() {
  static std::function<void(Input)> handler;
  return handler;
}

void Dispatch(Input input) {
  if (InputHandler()) InputHandler()(input);
}

std::function<bool(win::Key, bool)>& PlayerKeyHandler() {
  static std::function<bool(win::Key, bool)> handler;
  return handler;
}

std::function<void(double)>& TimeBarSeek() {
  static std::function<void(double)> seek;
  return seek;
}

// The player's key of a keyboard event's key value; false for the others.
bool PlayerKeyOf(const std::string& key, win::Key* out) {
  static const struct {
    const char* name;
    win::Key key;
  } kKeys[] = {{" ", win::Key::kSpace},         {"ArrowLeft", win::Key::kLeft}, {"ArrowRight", win::Key::kRight},
               {"ArrowUp", win::Key::kUp},      {"ArrowDown", win::Key::kDown}, {"PageUp", win::Key::kPageUp},
               {"PageDown", win::Key::kPageDown}, {"Home", win::Key::kHome},    {"l", win::Key::kL},
               {"L", win::Key::kL},             {"m", win::Key::kM},            {"M", win::Key::kM},
               {"q", win::Key::kQ},             {"Q", win::Key::kQ}};
  for (const auto& k : kKeys) {
    if (key == k.name) {
      *out = k.key;
      return true;
    }
  }
  // Relies on the digits being consecutive in win::Key: "7" gives kDigit0 + 7, which is kDigit7.
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
    *out = static_cast<win::Key>(static_cast<int>(win::Key::kDigit0) + (key[0] - '0'));
    return true;
  }
  return false;
}

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void*) {
  // Combinations such as Ctrl+R stay with the browser and do not start the show.
  if (e->ctrlKey || e->altKey || e->metaKey) return EM_FALSE;
  const std::string key = e->key;
  win::Key playerKey;
  // The order of the tests matters: playerKey has no value until PlayerKeyOf has returned true.
  // Repeats are passed on here but dropped just below, so a held F does not flip full screen over
  // and over.
  if (PlayerKeyHandler() && PlayerKeyOf(key, &playerKey) && PlayerKeyHandler()(playerKey, e->repeat != 0)) {
    return EM_TRUE;
  }
  if (e->repeat) return EM_FALSE;
  if (key == "Escape") {
    Dispatch(Input::kEscape);
  } else if (key == "f" || key == "F") {
    Dispatch(Input::kFullScreen);
  } else if (key == "Shift" || key == "Control" || key == "Alt" || key == "Meta" || key == "Tab") {
    return EM_FALSE;
  } else {
    Dispatch(Input::kStart);
  }
  // EM_TRUE makes the browser skip its own action for the key, such as scrolling the page on a
  // space.
  return EM_TRUE;
}

EM_BOOL OnClick(int, const EmscriptenMouseEvent*, void*) {
  Dispatch(Input::kStart);
  return EM_FALSE;
}

// The browser sends two clicks ahead of a double click, so the handler gets kStart twice before
// kFullScreen.
EM_BOOL OnDoubleClick(int, const EmscriptenMouseEvent*, void*) {
  Dispatch(Input::kFullScreen);
  return EM_FALSE;
}

void FrameCallback(void* arg) {
  auto* frame = static_cast<std::function<bool()>*>(arg);
  if (!(*frame)()) emscripten_cancel_main_loop();
}

void SoonCallback(void* arg) {
  // Takes over the copy that RunSoon allocated and frees it once the task has run.
  std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(arg));
  (*task)();
}

}  // namespace

bool PrefersReducedMotion() { return brindle_prefers_reduced_motion() != 0; }

bool QueryParameter(const char* name, std::string* value) {
  const int length = brindle_query_length(name);
  if (length < 0) return false;
  // One byte more for the zero that stringToUTF8 appends: "abc" needs 4 bytes and is then cut to
  // 3.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  brindle_query_copy(name, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  if (value) *value = std::move(text);
  return true;
}

void SetTitle(const std::string& title) { brindle_set_title(title.c_str()); }

void SetNotice(const std::string& text) { brindle_set_notice(text.c_str()); }

void ShowErrorLog(const std::string& latin1) {
  brindle_show_error_log(reinterpret_cast<const uint8_t*>(latin1.data()), latin1.size());
}

void OnInput(std::function<void(Input)> handler) {
  InputHandler() = std::move(handler);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKey);
  emscripten_set_click_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, OnClick);
  emscripten_set_dblclick_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_FALSE, OnDoubleClick);
}

void OnPlayerKey(std::function<bool(win::Key, bool)> handler) { PlayerKeyHandler() = std::move(handler); }

void SetTimeBar(bool shown, int32_t ms, int32_t endMs, int scene, bool paused, bool looping) {
  brindle_set_time_bar(shown ? 1 : 0, ms, endMs, scene, paused ? 1 : 0, looping ? 1 : 0);
}

void OnTimeBarSeek(std::function<void(double)> seek) { TimeBarSeek() = std::move(seek); }

void RunFrameLoop(std::function<bool()> frame) {
  // The loop lives as long as the page; it is set once.
  static std::function<bool()> loop;
  loop = std::move(frame);
  // A rate of 0 selects requestAnimationFrame, and EM_FALSE lets this call return at once, so
  // whatever `frame` refers to must outlive the caller's scope.
  emscripten_set_main_loop_arg(FrameCallback, &loop, 0, EM_FALSE);
}

void RunSoon(std::function<void()> task) {
  emscripten_async_call(SoonCallback, new std::function<void()>(std::move(task)), 0);
}

void RequestFullScreen() { brindle_request_full_screen(); }

void ExitFullScreen() { brindle_exit_full_screen(); }

double NowMs() { return emscripten_get_now(); }

}  // namespace web

// The page's time bar was clicked or dragged at `place` (0..1).
extern "C" EMSCRIPTEN_KEEPALIVE void brindle_time_bar_seek(double place) {
  if (web::TimeBarSeek()) web::TimeBarSeek()(place);
}
