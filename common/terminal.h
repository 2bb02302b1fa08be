// The one place that touches the tty: raw mode and its restore on every way
// out, size and resize, reading bytes with a wait, drawing the screen by
// sending only the cells that changed.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen.h"

// Takes over the terminal (raw mode when standard input is a tty, signal
// handlers that restore it, the resize pipe). Idempotent.
void terminal_start();

// Restores the terminal modes. Idempotent; safe to call without a start.
void terminal_stop();

// Writes bytes plainly to standard output (messages before the takeover).
void terminal_write_plain(std::string_view text);

inline constexpr int terminal_timeout = -1;   // no byte within the wait
inline constexpr int terminal_ended = -2;     // input ended: end of file, hang-up, read error

// The next input byte (0..255), waiting at most timeout_ms (-1: as long as it
// takes), or terminal_timeout / terminal_ended. Draws `screen` first when it
// has to wait, so what the user sees is current whenever input is awaited.
int terminal_read_byte(int timeout_ms, Screen& screen);

// Draws `screen`: only the cells that differ from what the terminal shows,
// then the cursor, and the bells it has rung (which it then clears).
void terminal_draw(Screen& screen);

// The last frame of a run. On a terminal too small for the screen (which
// shows the size notice instead) the rows go out as plain lines, so the
// farewell can still be read.
void terminal_draw_last(Screen& screen);
