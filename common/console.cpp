// Placeholder until the console glue lands: plain output only.
#include "console.h"
#include "terminal.h"
void clear_screen() {}
void move_cursor(int16_t, int16_t) {}
void put_text_args(std::string_view format, const FormatArg* args, size_t count) {
  char buf[512];
  size_t n = 0;
  format_text(format, std::span<const FormatArg>(args, count), [&](uint8_t c) { if (n < sizeof buf) buf[n++] = static_cast<char>(c); });
  terminal_write_plain(std::string_view(buf, n));
}
int16_t read_key() { return KEY_ESC; }
int16_t read_key_echo() { return KEY_ESC; }
int16_t read_number(int16_t&) { return -1; }
void discard_number_input() {}
void console_end() {}
