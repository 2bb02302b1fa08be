// The 80 x 25 character grid and its one cursor, with the rules by which
// text, echoed keys and cursor moves change it. Pure: no terminal here.
#pragma once

#include <cstdint>

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;

// A Screen that was never cleared still has its cursor on the grid.
struct Screen {
  uint8_t cells[screen_rows][screen_columns]{};  // character codes; 32 is blank
  int16_t column = 1;                            // cursor, 1..80
  int16_t row = 1;                               // cursor, 1..25
  uint16_t bells = 0;                            // bells rung since the terminal last drew
};

// Every cell blank, the cursor at (1, 1).
void screen_clear(Screen& s);

// Takes (column, row) when it lies on the screen; ignores it otherwise.
void screen_move_cursor(Screen& s, int column, int row);

// One character of put_text: 10 is a line end, 9 a tab to the next stop
// (every 8 columns from column 1, the cells passed blanked), anything else
// fills the cell at the cursor; writing into column 80 moves to the next row,
// and below row 25 the screen scrolls. A tab at column 73 or further right has
// no stop left: it blanks the rest of the row and wraps to the next one.
void screen_put(Screen& s, uint8_t c);

// The echo of read_key_echo: 7 rings the bell, 8 steps left (not past column 1)
// without erasing, 10 moves down a row in the same column (scrolling on row
// 25), 13 goes to column 1, 0 shows a blank, and any other code, 9 included,
// fills one cell as screen_put does.
void screen_echo(Screen& s, uint8_t code);

// Row `row` (1..25) as 80 characters and a NUL, each cell's code as it is;
// an empty text for a row off the screen.
void screen_row_text(const Screen& s, int row, char out[screen_columns + 1]);
