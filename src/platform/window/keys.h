// The keys a player in the window answers to (WindowOptions::controls), as the window reports them:
// named for what is on the key, whatever the keyboard layout puts there. Escape is not among them: the
// window always answers it itself (Window::RequestClose).
#pragma once

namespace win {

enum class Key {
  kSpace,
  kLeft,
  kRight,
  kUp,
  kDown,
  kPageUp,
  kPageDown,
  kHome,
  kDigit0,  // kDigit0 + n is the key n, 0 to 9 on the main block
  kDigit1,
  kDigit2,
  kDigit3,
  kDigit4,
  kDigit5,
  kDigit6,
  kDigit7,
  kDigit8,
  kDigit9,
  kL,
  kM,
  kF,
  kQ,
};

struct KeyPress {
  Key key = Key::kSpace;
  bool repeat = false;  // sent again by the keyboard because the key is held down
};

}  // namespace win
