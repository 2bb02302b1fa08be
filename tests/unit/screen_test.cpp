// The screen model: put_text's placement rules, cursor moves and read_key_echo's echo.
#include "screen.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen_rows.h"

#include "text_format.h"

namespace {

// Feeds each byte that format_text produces straight into screen_put. The text is always read as a
// format, even without arguments, so a literal percent sign has to be doubled.
void put(Screen& s, std::string_view format, const std::vector<FormatArg>& args = {}) {
  format_text(format, std::span<const FormatArg>(args), [&](uint8_t c) { screen_put(s, c); });
}

// From column 1, 79 characters leave the cursor at column 80 of the same row, while 80 fill the
// row and wrap to column 1 of the next. The cases use the first to fill a row without moving off
// it.
const std::string x79(79, 'x');
const std::string x80(80, 'x');
std::string blanks(size_t n) { return std::string(n, ' '); }

// One run of put on a fresh screen. Rows missing from the map are expected blank, and the expected
// text carries no trailing blanks because row_of trims them: a tab at column 73 over 79 x's is
// listed as just 72 x's.
struct PutCase {
  const char* name;
  std::string before;  // written from (1, 1) after clearing
  int column, row;     // where the cursor is moved then
  std::string format;
  std::vector<FormatArg> args;
  Rows rows;
  int cursor_column, cursor_row;
};

TEST(ScreenPut, PlacesTextByPutTextRules) {
  // Tab stops lie at columns 1, 9, 17 and so on up to 73, so nine tabs from column 1 reach 1 + 9 *
  // 8 = 73. A tab blanks the cells it passes, and from 73 on it blanks up to column 80 and wraps.
  // On row 25 a wrap or a line end scrolls instead, which moves "second" from row 2 to row 1 and
  // leaves the cursor at (1, 25).
  const PutCase cases[] = {
      {"text after clear", "", 1, 1, "abc", {}, {{1, "abc"}}, 4, 1},
      {"nine tabs reach 73", "", 1, 1, "\t\t\t\t\t\t\t\t\t%d\n", {format_arg(int16_t{5})}, {{1, blanks(72) + "5"}}, 1, 2},
      {"tab from 8 to 9", x79, 8, 1, "\t", {}, {{1, std::string(7, 'x') + " " + std::string(71, 'x')}}, 9, 1},
      {"tab from 9 to 17", x79, 9, 1, "\t", {}, {{1, std::string(8, 'x') + blanks(8) + std::string(63, 'x')}}, 17, 1},
      {"tab from 72 to 73", x79, 72, 1, "\t", {}, {{1, std::string(71, 'x') + " " + std::string(7, 'x')}}, 73, 1},
      {"tab at 73 blanks the row's rest and wraps", x79, 73, 1, "\t", {}, {{1, std::string(72, 'x')}}, 1, 2},
      {"tab at 80 blanks that cell and wraps", x79 + "\n" + x80, 80, 1, "\t", {}, {{1, x79}, {2, x80}}, 1, 2},
      {"tab at 73 of row 25 scrolls", "top\nsecond", 73, 25, "\t", {}, {{1, "second"}}, 1, 25},
      {"wrap at column 80", "", 79, 1, "abc", {}, {{1, blanks(78) + "ab"}, {2, "c"}}, 2, 2},
      {"line end keeps the row below", "", 3, 1, "ab\ncd", {}, {{1, "  ab"}, {2, "cd"}}, 3, 2},
      {"line end on row 25 scrolls", "top\nsecond", 1, 25, "last\n", {}, {{1, "second"}, {24, "last"}}, 1, 25},
      {"column 80 of row 25 scrolls", "top\nsecond", 79, 25, "yz", {}, {{1, "second"}, {24, blanks(78) + "yz"}}, 1, 25},
      {"other control codes take a cell", "", 1, 1, "%s", {format_arg(std::string_view("a\rb\x1b"))}, {{1, "a\rb\x1b"}}, 5, 1},
  };
  for (const PutCase& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s;
    screen_clear(s);
    put(s, c.before);
    // Moving the cursor separately lets a case start at column 80 or row 25 without first writing
    // there, which would wrap or scroll.
    screen_move_cursor(s, c.column, c.row);
    put(s, c.format, c.args);
    expect_screen(s, c.rows, c.cursor_column, c.cursor_row);
  }
}

TEST(ScreenPut, ClearBlanksEverythingAndHomesTheCursor) {
  Screen s;
  screen_clear(s);
  // The two full rows wrap to row 3 and the line ends lead on to row 6, so both the cells and the
  // cursor differ from a cleared screen before the second clear.
  put(s, x80 + x80 + "\n\n\nabc");
  screen_clear(s);
  expect_screen(s, {}, 1, 1);
}

TEST(ScreenPut, ScrollingManyRowsKeepsTheLastOnes) {
  Screen s;
  screen_clear(s);
  // The first 24 lines bring the cursor to row 25. Each of the remaining six is written there and
  // then scrolled up by its own line end.
  for (int i = 1; i <= 30; ++i) put(s, "line %d\n", {format_arg(static_cast<int16_t>(i))});
  Rows rows;
  for (int r = 1; r <= 24; ++r) rows[r] = "line " + std::to_string(r + 6);
  expect_screen(s, rows, 1, 25);
}

TEST(ScreenMoveCursor, TakesOnlyPositionsOnTheScreen) {
  struct Case {
    int column, row;
    int expect_column, expect_row;
  };
  // A rejected move leaves the cursor at (5, 7) as a whole: {0, 5} has a valid row, yet the row
  // isn't taken either. The accepted cases include both extreme corners, (1, 1) and (80, 25).
  const Case cases[] = {
      {0, 0, 5, 7}, {0, 5, 5, 7}, {81, 1, 5, 7}, {1, 26, 5, 7}, {1, 0, 5, 7}, {-1, 3, 5, 7}, {80, 25, 80, 25}, {1, 1, 1, 1}, {73, 2, 73, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "move_cursor(" << c.column << ", " << c.row << ")");
    Screen s;
    screen_clear(s);
    put(s, "abc");
    // Parks the cursor away from (1, 1) and from every tested target, so that an ignored move can
    // be told from one that was clamped or sent home.
    screen_move_cursor(s, 5, 7);
    screen_move_cursor(s, c.column, c.row);
    expect_screen(s, {{1, "abc"}}, c.expect_column, c.expect_row);
  }
}

// One key code echoed at a given position. The bell count is checked beside the cells and cursor,
// since code 7 changes nothing else.
struct EchoCase {
  const char* name;
  std::string before;
  int column, row;
  uint8_t code;
  Rows rows;
  int cursor_column, cursor_row;
  int bells;
};

TEST(ScreenEcho, ShowsKeysByReadKeyEchoRules) {
  // Echo differs from put for several codes: a line feed keeps its column, a carriage return moves
  // instead of taking a cell, and a tab fills one cell rather than running to the next stop.
  // Wrapping at column 80 and scrolling on row 25 work the same in both.
  const EchoCase cases[] = {
      {"a letter fills the cell", "abcde", 3, 1, 'q', {{1, "abqde"}}, 4, 1, 0},
      {"bell writes nothing", "abcde", 3, 1, 7, {{1, "abcde"}}, 3, 1, 1},
      {"backspace steps left without erasing", "abcde", 3, 1, 8, {{1, "abcde"}}, 2, 1, 0},
      {"backspace stops at column 1", "abcde", 1, 2, 8, {{1, "abcde"}}, 1, 2, 0},
      {"line feed keeps the column", "abcde", 4, 1, 10, {{1, "abcde"}}, 4, 2, 0},
      {"line feed on row 25 scrolls", "abcde\nfg", 4, 25, 10, {{1, "fg"}}, 4, 25, 0},
      {"carriage return goes to column 1", "abcde", 4, 1, 13, {{1, "abcde"}}, 1, 1, 0},
      {"0 shows a blank", "abcde", 3, 1, 0, {{1, "ab de"}}, 4, 1, 0},
      {"tab takes one cell", "abcde", 3, 1, 9, {{1, "ab\tde"}}, 4, 1, 0},
      {"column 80 wraps", "", 80, 3, 'z', {{3, blanks(79) + "z"}}, 1, 4, 0},
      {"column 80 of row 25 scrolls", "abcde\nfg", 80, 25, 'z', {{1, "fg"}, {24, blanks(79) + "z"}}, 1, 25, 0},
      {"a high code lands as it is", "", 1, 1, 0xDB, {{1, "\xDB"}}, 2, 1, 0},
  };
  for (const EchoCase& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s;
    screen_clear(s);
    put(s, c.before);
    screen_move_cursor(s, c.column, c.row);
    screen_echo(s, c.code);
    expect_screen(s, c.rows, c.cursor_column, c.cursor_row);
    EXPECT_EQ(s.bells, c.bells);
  }
}

TEST(ScreenRowText, GivesEveryCellAndNothingForRowsOffTheScreen) {
  Screen s;
  screen_clear(s);
  put(s, x80);
  char text[screen_columns + 1];
  screen_row_text(s, 1, text);
  // Building the string from the bare pointer also checks the terminator after the 80th cell.
  EXPECT_EQ(std::string(text), x80);
  for (int row : {0, 26}) {
    // The marker makes sure that the terminator found below was written by this call and isn't
    // left from the row read before.
    text[0] = 'q';
    screen_row_text(s, row, text);
    EXPECT_EQ(text[0], '\0') << "row " << row;
  }
}

}  // namespace
