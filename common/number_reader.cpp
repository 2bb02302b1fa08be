// read_number's scan of the number input buffer, one character at a time.
#include "number_reader.h"

namespace {

constexpr int end_of_input = -1;

// The next character without taking it; a new line is read only when the
// buffer is used up and the input has not ended.
int peek(NumberInput& in, LineSource read_line, void* context) {
  while (in.position >= in.length) {
    if (in.ended) return end_of_input;
    in.length = 0;
    in.position = 0;
    read_line(in, context);
    // A source that claims more than the buffer holds is cut to the buffer.
    if (in.length < 0) in.length = 0;
    if (in.length > number_line_max + 2) in.length = number_line_max + 2;
  }
  return static_cast<unsigned char>(in.chars[in.position]);
}

void take(NumberInput& in) { ++in.position; }

bool is_white_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == 11 || c == 12 || c == '\r'; }

// The digit's value in `base`, or -1 when it is not one of its digits.
int digit_value(int c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  return v < base ? v : -1;
}

}  // namespace

void number_input_reset(NumberInput& in) { in = NumberInput{}; }

int16_t number_read(NumberInput& in, int16_t& destination, LineSource read_line, void* context) {
  int c = peek(in, read_line, context);
  while (is_white_space(c)) {
    take(in);
    c = peek(in, read_line, context);
  }

  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    take(in);
    c = peek(in, read_line, context);
  }
  if (c == end_of_input) return -1;
  if (c < '0' || c > '9') return 0;

  int base = 10;
  if (c == '0') {
    take(in);
    c = peek(in, read_line, context);
    base = 8;
    if (c == 'x' || c == 'X') {
      take(in);
      c = peek(in, read_line, context);
      base = 16;
    }
  }

  uint32_t value = 0;
  bool overflow = false;
  for (int d = digit_value(c, base); d >= 0; d = digit_value(c, base)) {
    take(in);
    const uint64_t next = uint64_t{value} * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    if (next > UINT32_MAX) {
      overflow = true;
      break;
    }
    value = static_cast<uint32_t>(next);
    c = peek(in, read_line, context);
  }

  if (overflow)
    value = negative ? 0x80000000u : 0x7FFFFFFFu;
  else if (negative)
    value = 0u - value;
  destination = static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu));
  return 1;
}

void number_input_discard(NumberInput& in) { in.position = in.length; }
