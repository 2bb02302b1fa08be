// The typed line of a number prompt: echo, Backspace limits and wrap, the
// keys that end the line or the input, and the keys that are ignored.
#include "line_editor.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "screen_rows.h"

namespace {

constexpr char BS = '\b';
std::string blanks(size_t n) { return std::string(n, ' '); }

struct Case {
  const char* name;
  std::string before;  // written from (1, 1) after clearing: the screen above the prompt
  int column, row;     // where the prompt leaves the cursor
  std::string keys;
  LineResult last;     // what the last key gives
  std::string line;    // the typed line kept
  Rows rows;
  int cursor_column, cursor_row;
};

TEST(LineEditor, EditsTheLineAndItsEcho) {
  const std::string x60(60, 'x');
  const Case cases[] = {
      {"typed and ended by Enter", "Size: ", 7, 1, "250\r", line_done, "250", {{1, "Size: 250"}}, 1, 2},
      {"a line feed ends it too", "Size: ", 7, 1, "9\n", line_done, "9", {{1, "Size: 9"}}, 1, 2},
      {"Enter alone", "Size: ", 7, 1, "\r", line_done, "", {{1, "Size:"}}, 1, 2},
      {"backspace removes the last", "Size: ", 7, 1, std::string("12") + BS + "3", line_goes_on, "13", {{1, "Size: 13"}}, 9, 1},
      {"backspace never past what was typed", "Size: ", 7, 1, std::string("ab") + BS + BS + BS + BS, line_goes_on, "",
       {{1, "Size:"}}, 7, 1},
      {"backspace on an empty line keeps the prompt", "Size:", 6, 1, std::string(1, BS), line_goes_on, "", {{1, "Size:"}}, 6, 1},
      {"backspace from column 1 goes to column 80 above", "", 79, 3, std::string("abc") + BS + BS, line_goes_on, "a",
       {{3, blanks(78) + "a"}}, 80, 3},
      {"backspace after the line scrolled at the bottom", "top", 79, 25, std::string("ab") + BS, line_goes_on, "a",
       {{24, blanks(78) + "a"}}, 80, 24},
      {"Enter on row 25 scrolls", "top\nnext", 1, 25, "7\r", line_done, "7", {{1, "next"}, {24, "7"}}, 1, 25},
      {"the end-of-input key keeps the line", "Size: ", 7, 1, "12\x04", line_input_ended, "12", {{1, "Size: 12"}}, 9, 1},
      {"other keys are ignored", "Size: ", 7, 1, "1\x1b\t\x7f\x03\x07\x01\x80\xff", line_goes_on, "1", {{1, "Size: 1"}}, 8, 1},
      {"keys beyond the longest line are ignored", "", 1, 1, x60 + "123456789" + BS + "z", line_goes_on, x60 + "123z",
       {{1, x60 + "123z"}}, 65, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s;
    screen_clear(s);
    for (char ch : c.before) screen_put(s, static_cast<uint8_t>(ch));
    screen_move_cursor(s, c.column, c.row);
    LineEditor e;
    line_begin(e);
    LineResult r = line_goes_on;
    for (char k : c.keys) {
      EXPECT_EQ(r, line_goes_on) << "a key after the line was done";
      r = line_key(e, s, static_cast<uint8_t>(k));
    }
    EXPECT_EQ(r, c.last);
    EXPECT_EQ(std::string(e.chars, static_cast<size_t>(e.length)), c.line);
    expect_screen(s, c.rows, c.cursor_column, c.cursor_row);
  }
}

TEST(LineEditor, BeginStartsAnEmptyLine) {
  Screen s;
  screen_clear(s);
  LineEditor e;
  line_begin(e);
  for (char k : std::string("42\r")) line_key(e, s, static_cast<uint8_t>(k));
  line_begin(e);
  EXPECT_EQ(e.length, 0);
  // Backspace cannot reach into the previous line.
  EXPECT_EQ(line_key(e, s, BS), line_goes_on);
  expect_screen(s, {{1, "42"}}, 1, 2);
}

}  // namespace
