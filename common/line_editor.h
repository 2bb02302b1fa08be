// The typed line of a number prompt: echo at the cursor, Backspace never past
// what was typed, Enter (or a line feed) ends it, Ctrl+D ends the input.
// Pure: keys in, screen changes out.
#pragma once

#include <cstdint>

#include "number_reader.h"
#include "screen.h"

inline constexpr uint8_t end_of_input_key = 4;  // Ctrl+D

struct LineEditor {
  char chars[number_line_max];
  int length;
};

enum LineResult : uint8_t { line_goes_on, line_done, line_input_ended };

void line_begin(LineEditor& e);

// One key code of the line (extended keys never reach it). Printable
// characters 32..126 are kept and echoed while the line has room; anything
// else but Backspace, Enter, line feed and the end-of-input key is ignored.
LineResult line_key(LineEditor& e, Screen& s, uint8_t code);
