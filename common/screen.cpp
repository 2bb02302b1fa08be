// The grid's rules: where put_text's characters and read_key_echo's echoes land.
#include "screen.h"

namespace {

constexpr uint8_t blank = ' ';
constexpr int tab_width = 8;
constexpr int last_tab_stop = 73;

// Turns the 1-based cursor into 0-based indexes without a check, so every change to column and row
// must keep them on the grid.
uint8_t& cell_at_cursor(Screen& s) { return s.cells[s.row - 1][s.column - 1]; }

// Rows are copied from the top down, so each is read before it is overwritten. The cursor does not
// move.
void scroll_up(Screen& s) {
  for (int r = 1; r < screen_rows; ++r)
    for (int c = 0; c < screen_columns; ++c) s.cells[r - 1][c] = s.cells[r][c];
  for (int c = 0; c < screen_columns; ++c) s.cells[screen_rows - 1][c] = blank;
}

// Below row 25 the screen scrolls and the cursor stays on row 25.
void next_row(Screen& s) {
  if (s.row == screen_rows)
    scroll_up(s);
  else
    ++s.row;
}

// The wrap happens at once, not at the next character: filling column 80 of row 25 scrolls
// immediately, and that character ends up on row 24.
void fill_cell(Screen& s, uint8_t c) {
  cell_at_cursor(s) = c;
  if (s.column == screen_columns) {
    s.column = 1;
    next_row(s);
  } else {
    ++s.column;
  }
}

void tab(Screen& s) {
  if (s.column >= last_tab_stop) {
    // No stop lies to the right: the rest of the row is blanked, which wraps.
    while (s.column != 1) fill_cell(s, blank);
    return;
  }
  // Stops are 1, 9, 17 and so on to 73. From column 10: 9 / 8 * 8 + 8 + 1 = 17.
  const int stop = (s.column - 1) / tab_width * tab_width + tab_width + 1;
  while (s.column < stop) fill_cell(s, blank);
}

}  // namespace

// Bells not yet sounded are kept.
void screen_clear(Screen& s) {
  for (auto& row : s.cells)
    for (uint8_t& c : row) c = blank;
  s.column = 1;
  s.row = 1;
}

void screen_move_cursor(Screen& s, int column, int row) {
  // Tested before the narrowing to 16 bits, so 65537 cannot pass as column 1.
  if (column < 1 || column > screen_columns || row < 1 || row > screen_rows) return;
  s.column = static_cast<int16_t>(column);
  s.row = static_cast<int16_t>(row);
}

void screen_put(Screen& s, uint8_t c) {
  switch (c) {
    case '\n':
      s.column = 1;
      next_row(s);
      break;
    case '\t':
      tab(s);
      break;
    default:
      fill_cell(s, c);
      break;
  }
}

void screen_echo(Screen& s, uint8_t code) {
  switch (code) {
    case 7:
      ++s.bells;
      break;
    case 8:
      if (s.column > 1) --s.column;
      break;
    case 10:
      next_row(s);
      break;
    case 13:
      s.column = 1;
      break;
    case 0:
      fill_cell(s, blank);
      break;
    default:
      fill_cell(s, code);
      break;
  }
}

void screen_row_text(const Screen& s, int row, char out[screen_columns + 1]) {
  if (row < 1 || row > screen_rows) {
    out[0] = '\0';
    return;
  }
  // Codes are copied raw, so a cell holding 0 ends the text early for string functions.
  for (int c = 0; c < screen_columns; ++c) out[c] = static_cast<char>(s.cells[row - 1][c]);
  out[screen_columns] = '\0';
}
