// Placeholder until the screen model lands.
#include "screen.h"
void screen_clear(Screen& s) { s = Screen{}; }
void screen_move_cursor(Screen&, int, int) {}
void screen_put(Screen&, uint8_t) {}
void screen_echo(Screen&, uint8_t) {}
void screen_row_text(const Screen&, int, char out[screen_columns + 1]) { out[0] = 0; }
