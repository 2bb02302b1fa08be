// read_number's rules over the number input buffer: white space, sign, base,
// the unsigned 32-bit build-up with its overflow rule, the low 16 bits stored.
// Pure: typed lines come from a callback.
#pragma once

#include <cstdint>

// The longest line a number prompt accepts; keys beyond it are ignored.
inline constexpr int number_line_max = 64;

struct NumberInput {
  char chars[number_line_max + 2];  // the line and its line end
  int length;
  int position;  // next character to take
  bool ended;    // the end-of-input mark; never cleared
};

// Fills `in` with a freshly typed line (chars, length, position 0), with a line
// end at its end unless the input ended on that line, in which case it sets
// `ended` too. Called only when the buffer is empty and not ended.
using LineSource = void (*)(NumberInput& in, void* context);

void number_input_reset(NumberInput& in);

// 1: a number was stored into destination; 0: no number at this point (the
// character stays in the buffer); -1: the input ended before any digit.
int16_t number_read(NumberInput& in, int16_t& destination, LineSource read_line, void* context);

// Drops what is left in the buffer (the end-of-input mark stays).
void number_input_discard(NumberInput& in);
