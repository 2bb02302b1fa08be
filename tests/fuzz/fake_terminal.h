// A terminal for in-process runs of the tools: keys come from a buffer, and
// every frame is checked to show each cell as one glyph and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

// The key bytes the next run reads; after them every read finds the input
// ended. A byte of fake_timeout_byte stands for a pause longer than any wait.
inline constexpr uint8_t fake_timeout_byte = 0xFF;
void fake_terminal_load_keys(const uint8_t* keys, size_t count);

// Gives the console the state it has when a program starts.
void console_fuzz_reset();
