// A small program on the console for the end-to-end tests: it shows what each
// read returns, on the screen and as a log line on standard error.
//
//   console_probe keys      one row per key code; 'q' or three Esc in a row end it
//   console_probe echo      read_key_echo after a prompt until Esc
//   console_probe numbers   read_number prompts; two results of -1 end it
//   console_probe name      texts holding control bytes, through "%s"; a key ends it
//   console_probe codes     every code 1..255 but tab and line end, 16 a row; a key ends it
//   console_probe crash     a key makes it touch memory it may not: a real fault
//   console_probe           its usage line, written before any clear_screen
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string_view>

#include "console.h"

namespace {

void log_line(const char* what, int a, int b) {
  char line[64];
  const int n = snprintf(line, sizeof line, "%s %d %d\n", what, a, b);
  (void)!write(2, line, static_cast<size_t>(n));
}

void farewell() {
  clear_screen();
  put_text("Probe done\n\tlast line");
}

void show_keys() {
  clear_screen();
  put_text("Keys (q ends)\n");
  int escapes = 0;
  for (;;) {
    const int16_t code = read_key();
    log_line("key", code, 0);
    put_text("key %d\n", code);
    escapes = code == KEY_ESC ? escapes + 1 : 0;
    if (code == 'q' || escapes == 3) break;
  }
  farewell();
}

void echo_keys() {
  clear_screen();
  put_text("Echo: ");
  for (;;) {
    const int16_t code = read_key_echo();
    log_line("echo", code, 0);
    if (code == KEY_ESC) break;
  }
  farewell();
}

void read_numbers() {
  clear_screen();
  int ended = 0;
  while (ended < 2) {
    int16_t value = 7;
    put_text("Number: ");
    const int16_t result = read_number(value);
    log_line("number", result, value);
    put_text("result %d value %d\n", result, value);
    if (result == 0) discard_number_input();
    if (result == -1) ++ended;
  }
  farewell();
}

void show_names() {
  clear_screen();
  // A colour change, a bell, a title-setting OSC and an 8-bit CSI that erases the screen.
  put_text("Name: %s|\n", "\x1b[31mRED\x07\x1b]0;owned\x07\x9b" "2J.");
  put_text("High: %s|\n", "\x01\x7f\x80\xb0\xdb\xe1\xfe\xff");
  read_key();
  farewell();
}

void show_codes() {
  clear_screen();
  for (int row = 0; row < 16; ++row) {
    char text[17];
    for (int i = 0; i < 16; ++i) {
      const int code = row * 16 + i;
      text[i] = static_cast<char>(code == 0 || code == '\t' || code == '\n' ? ' ' : code);
    }
    text[16] = '\0';
    put_text("%s|\n", text);
  }
  read_key();
  farewell();
}

void crash() {
  clear_screen();
  put_text("A key crashes the probe\n");
  read_key();
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page != MAP_FAILED) *static_cast<volatile char*>(page) = 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc == 2 ? argv[1] : "";
  if (mode == "keys") {
    show_keys();
  } else if (mode == "echo") {
    echo_keys();
  } else if (mode == "numbers") {
    read_numbers();
  } else if (mode == "name") {
    show_names();
  } else if (mode == "codes") {
    show_codes();
  } else if (mode == "crash") {
    crash();
  } else {
    put_text("Usage: console_probe keys|echo|numbers|name|codes|crash\n");
  }
  console_end();
  return 0;
}
