// The console operations: joins the screen model, the key decoder, the number
// reader and the line editor to the terminal.
#include "console.h"

#include <stdlib.h>

#include "key_decoder.h"
#include "line_editor.h"
#include "number_reader.h"
#include "screen.h"
#include "terminal.h"

namespace {

// A key code as read_key hands it out; both codes of an extended key are
// marked, so a typed line can leave them out.
struct QueuedKey {
  uint8_t code;
  bool extended;
};

Screen screen;
KeyDecoder decoder;
NumberInput number_input;
bool taken_over = false;
bool given_back = false;
bool keys_ended = false;

// Refilled only when empty, from one decoder call: two codes per event.
QueuedKey queue[2 * key_events_max];
int queue_head = 0;
int queue_length = 0;

void take_over() {
  if (taken_over) return;
  taken_over = true;
  screen_clear(screen);
  decoder_reset(decoder);
  number_input_reset(number_input);
  terminal_start();
  // A tool that returns without console_end still gives the terminal back.
  atexit(console_end);
}

void queue_events(const KeyEvent* events, int count) {
  for (int i = 0; i < count; ++i) {
    if (events[i].kind == KeyEvent::extended) {
      queue[queue_length++] = {static_cast<uint8_t>(KEY_EXTENDED), true};
      queue[queue_length++] = {events[i].code, true};
    } else {
      queue[queue_length++] = {events[i].code, false};
    }
  }
}

// The next key, oldest first; false once key input has ended and nothing is left.
bool next_key(QueuedKey& key) {
  while (queue_length == 0) {
    if (keys_ended) return false;
    queue_head = 0;
    KeyEvent events[key_events_max];
    const int byte = terminal_read_byte(decoder_wait_ms(decoder), screen);
    if (byte == terminal_ended) keys_ended = true;
    // No byte within the wait, or none ever again: settle what is held.
    const bool settle = byte == terminal_ended || byte == terminal_timeout;
    queue_events(events, settle ? decoder_timeout(decoder, events)
                                : decoder_feed(decoder, static_cast<uint8_t>(byte), events));
  }
  key = queue[queue_head++];
  --queue_length;
  return true;
}

// The LineSource of read_number: one line typed with echo.
void read_typed_line(NumberInput& in, void*) {
  LineEditor editor;
  line_begin(editor);
  in.position = 0;
  for (;;) {
    QueuedKey key;
    LineResult result = line_input_ended;
    if (next_key(key)) {
      if (key.extended) continue;
      result = line_key(editor, screen, key.code);
    }
    if (result == line_goes_on) continue;
    in.length = 0;
    for (int i = 0; i < editor.length; ++i) in.chars[in.length++] = editor.chars[i];
    if (result == line_done)
      in.chars[in.length++] = '\n';
    else
      in.ended = true;
    return;
  }
}

}  // namespace

void clear_screen() {
  take_over();
  screen_clear(screen);
}

void move_cursor(int16_t column, int16_t row) {
  take_over();
  screen_move_cursor(screen, column, row);
}

void put_text_args(std::string_view format, const FormatArg* args, size_t count) {
  const std::span<const FormatArg> list(args, count);
  if (taken_over) {
    format_text(format, list, [](uint8_t c) { screen_put(screen, c); });
    return;
  }
  char chunk[256];
  size_t length = 0;
  format_text(format, list, [&](uint8_t c) {
    if (length == sizeof chunk) {
      terminal_write_plain(std::string_view(chunk, length));
      length = 0;
    }
    chunk[length++] = static_cast<char>(c);
  });
  terminal_write_plain(std::string_view(chunk, length));
}

int16_t read_key() {
  take_over();
  QueuedKey key;
  if (!next_key(key)) return KEY_ESC;
  return key.code;
}

int16_t read_key_echo() {
  const int16_t code = read_key();
  screen_echo(screen, static_cast<uint8_t>(code));
  return code;
}

int16_t read_number(int16_t& destination) {
  take_over();
  return number_read(number_input, destination, read_typed_line, nullptr);
}

void discard_number_input() { number_input_discard(number_input); }

void console_end() {
  if (!taken_over || given_back) return;
  given_back = true;
  terminal_draw_last(screen);
  terminal_stop();
}
