// The screen model under any text, echoes and cursor moves: the cursor never
// leaves the grid, and a move is taken exactly when it lies on the screen.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "screen.h"

namespace {

[[noreturn]] void fail(const char* what, int column, int row) {
  std::fprintf(stderr, "screen: %s at (%d, %d)\n", what, column, row);
  std::abort();
}

void check_cursor(const Screen& s) {
  if (s.column < 1 || s.column > screen_columns || s.row < 1 || s.row > screen_rows)
    fail("the cursor is off the screen", s.column, s.row);
}

}  // namespace

// Each operation is one byte naming it, then its operands.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Screen s;
  size_t i = 0;
  auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
  while (i < size) {
    const uint8_t op = next();
    switch (op % 5) {
      case 0:
        screen_clear(s);
        if (s.column != 1 || s.row != 1) fail("clearing left the cursor", s.column, s.row);
        break;
      case 1: {
        const int column = static_cast<int8_t>(next());
        const int row = static_cast<int8_t>(next());
        const Screen before = s;
        screen_move_cursor(s, column, row);
        const bool on_screen = column >= 1 && column <= screen_columns && row >= 1 && row <= screen_rows;
        const bool taken = s.column == column && s.row == row;
        const bool kept = s.column == before.column && s.row == before.row;
        if (on_screen ? !taken : !kept) fail("a move taken wrongly", column, row);
        if (std::memcmp(before.cells, s.cells, sizeof s.cells) != 0) fail("a move changed cells", column, row);
        break;
      }
      case 2: {
        const uint8_t c = next();
        const int column = s.column;
        const int row = s.row;
        screen_put(s, c);
        // A character other than line end and tab lands in the cell at the cursor.
        if (c != '\n' && c != '\t') {
          const int shown_row = (column == screen_columns && row == screen_rows) ? row - 1 : row;
          if (s.cells[shown_row - 1][column - 1] != c) fail("a character did not land at the cursor", column, row);
        }
        break;
      }
      case 3:
        screen_echo(s, next());
        break;
      case 4: {
        const int row = static_cast<int8_t>(next());
        char text[screen_columns + 1];
        std::memset(text, 'x', sizeof text);
        screen_row_text(s, row, text);
        const size_t length = strnlen(text, sizeof text);
        const bool on_screen = row >= 1 && row <= screen_rows;
        if (length == sizeof text) fail("a row text without its end", 0, row);
        if (!on_screen && length != 0) fail("a row off the screen gave text", 0, row);
        break;
      }
    }
    check_cursor(s);
  }
  return 0;
}
