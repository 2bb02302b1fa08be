// Placeholder until the terminal layer lands.
#include "terminal.h"
#include <unistd.h>
void terminal_start() {}
void terminal_stop() {}
void terminal_write_plain(std::string_view text) { (void)!write(1, text.data(), text.size()); }
int terminal_read_byte(int, const Screen&) { return terminal_ended; }
void terminal_draw(const Screen&) {}
