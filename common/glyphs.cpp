// Placeholder until the glyph tables land.
#include "glyphs.h"
std::string_view glyph_utf8(uint8_t) { return "?"; }
std::string_view glyph_ascii(uint8_t) { return "?"; }
