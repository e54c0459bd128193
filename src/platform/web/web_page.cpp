#include "platform/web/web_page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <memory>
#include <utility>

EM_JS(int, brindle_query_length, (const char* name), {
  var value = new URLSearchParams(location.search).get(UTF8ToString(name));
  return value === null ? -1 : lengthBytesUTF8(value);
});

EM_JS(void, brindle_query_copy, (const char* name, char* out, int capacity), {
  stringToUTF8(new URLSearchParams(location.search).get(UTF8ToString(name)) || "", out, capacity);
});

EM_JS(void, brindle_set_title, (const char* title), { document.title = UTF8ToString(title); });

EM_JS(void, brindle_set_notice, (const char* text), {
  var s = UTF8ToString(text);
  if (Module.setNotice) Module.setNotice(s);
});

EM_JS(void, brindle_show_error_log, (const uint8_t* text, size_t length), {
  var s = "";
  for (var i = 0; i < length; ++i) s += String.fromCharCode(HEAPU8[text + i]);  // Latin-1
  console.warn(s);
  if (Module.showErrorLog) Module.showErrorLog(s);
});

EM_JS(void, brindle_request_full_screen, (), {
  var page = document.documentElement;
  if (!document.fullscreenElement && page.requestFullscreen) page.requestFullscreen().catch(function () {});
});

EM_JS(void, brindle_exit_full_screen, (), {
  if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(function () {});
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

EM_BOOL OnKey(int, const EmscriptenKeyboardEvent* e, void*) {
  if (e->repeat || e->ctrlKey || e->altKey || e->metaKey) return EM_FALSE;
  const std::string key = e->key;
  if (key == "Escape") {
    Dispatch(Input::kEscape);
  } else if (key == "f" || key == "F") {
    Dispatch(Input::kFullScreen);
  } else if (key == "Shift" || key == "Control" || key == "Alt" || key == "Meta" || key == "Tab") {
    return EM_FALSE;
  } else {
    Dispatch(Input::kStart);
  }
  return EM_TRUE;
}

EM_BOOL OnClick(int, const EmscriptenMouseEvent*, void*) {
  Dispatch(Input::kStart);
  return EM_FALSE;
}

EM_BOOL OnDoubleClick(int, const EmscriptenMouseEvent*, void*) {
  Dispatch(Input::kFullScreen);
  return EM_FALSE;
}

void FrameCallback(void* arg) {
  auto* frame = static_cast<std::function<bool()>*>(arg);
  if (!(*frame)()) emscripten_cancel_main_loop();
}

void SoonCallback(void* arg) {
  std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(arg));
  (*task)();
}

}  // namespace

bool QueryParameter(const char* name, std::string* value) {
  const int length = brindle_query_length(name);
  if (length < 0) return false;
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

void RunFrameLoop(std::function<bool()> frame) {
  // The loop lives as long as the page; it is set once.
  static std::function<bool()> loop;
  loop = std::move(frame);
  emscripten_set_main_loop_arg(FrameCallback, &loop, 0, EM_FALSE);
}

void RunSoon(std::function<void()> task) {
  emscripten_async_call(SoonCallback, new std::function<void()>(std::move(task)), 0);
}

void RequestFullScreen() { brindle_request_full_screen(); }

void ExitFullScreen() { brindle_exit_full_screen(); }

double NowMs() { return emscripten_get_now(); }

}  // namespace web
