// Placeholder until the line editor lands.
#include "line_editor.h"
void line_begin(LineEditor& e) { e.length = 0; }
LineResult line_key(LineEditor&, Screen&, uint8_t) { return line_input_ended; }
