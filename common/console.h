// The operations every screen of the three tools is built from: one 80 x 25
// text screen with one cursor, single keys, and numbers typed as a line.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "text_format.h"

inline constexpr int16_t KEY_EXTENDED = 0;
inline constexpr int16_t KEY_ESC = 27;
inline constexpr int16_t SCAN_F1 = 0x3B;
inline constexpr int16_t SCAN_LEFT = 0x4B;
inline constexpr int16_t SCAN_RIGHT = 0x4D;

// Every cell blank, the cursor at (1, 1). The first call takes over the terminal.
void clear_screen();

// Moves the cursor to (column, row), both from 1; a position off the screen is ignored.
void move_cursor(int16_t column, int16_t row);

// Writes text at the cursor (line end, tab stops, wrap at column 80, scroll
// below row 25). Before the first clear_screen the text goes plainly to
// standard output, like any command's message.
void put_text_args(std::string_view format, const FormatArg* args, size_t count);

// ---- put_text argument conversion ----------------------------------------

template <class T>
FormatArg to_format_arg(const T& value) {
  if constexpr (std::is_integral_v<T>) {
    return format_arg(static_cast<int16_t>(value));
  } else {
    return format_arg(std::string_view(value));
  }
}

template <class... Args>
void put_text(CheckedFormat<std::decay_t<Args>...> format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    put_text_args(format.text, nullptr, 0);
  } else {
    const FormatArg list[] = {to_format_arg(args)...};
    put_text_args(format.text, list, sizeof...(Args));
  }
}

// Waits for a key and returns its code 0..255; a key without a character gives
// KEY_EXTENDED and then, on the next read, its PC BIOS scan code. When key input
// has ended (the end of piped keys, a terminal whose reads end) every read returns KEY_ESC.
int16_t read_key();

// As read_key, then shows the code at the cursor.
int16_t read_key_echo();

// Reads one number from the number input buffer, reading a typed line when it
// is empty. 1: stored into destination; 0: no number there; -1: input ended.
int16_t read_number(int16_t& destination);

// Drops what is left of the last typed line, so the next read_number waits for
// a new one. The tools use it after an answer that held no number.
void discard_number_input();

// Draws the last screen and gives the terminal back as it was. Called once at
// the end of a run; harmless when the console never took the terminal.
void console_end();
