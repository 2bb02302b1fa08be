// The typed line of a number prompt: what is kept and how the screen shows it.
#include "line_editor.h"

namespace {

constexpr uint8_t KEY_BACKSPACE = 8;
constexpr uint8_t KEY_LINE_FEED = 10;
constexpr uint8_t KEY_ENTER = 13;
constexpr uint8_t first_printable = 32;
constexpr uint8_t last_printable = 126;

// The cell before the cursor, which may be column 80 of the row above, is blanked.
void erase_before_cursor(Screen& s) {
  if (s.column > 1) {
    --s.column;
  } else if (s.row > 1) {
    --s.row;
    s.column = screen_columns;
  }
  s.cells[s.row - 1][s.column - 1] = ' ';
}

}  // namespace

void line_begin(LineEditor& e) { e.length = 0; }

LineResult line_key(LineEditor& e, Screen& s, uint8_t code) {
  switch (code) {
    case KEY_BACKSPACE:
      if (e.length > 0) {
        --e.length;
        erase_before_cursor(s);
      }
      return line_goes_on;
    case KEY_ENTER:
    case KEY_LINE_FEED:
      screen_put(s, '\n');
      return line_done;
    case end_of_input_key:
      return line_input_ended;
    default:
      if (code >= first_printable && code <= last_printable && e.length < number_line_max) {
        e.chars[e.length++] = static_cast<char>(code);
        screen_put(s, code);
      }
      return line_goes_on;
  }
}
