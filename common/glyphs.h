// How each of the 256 character codes is shown on the terminal: code page 437
// glyphs in UTF-8, or a plain placeholder where the locale is not UTF-8. No
// code ever reaches the terminal as a control character.
#pragma once

#include <cstdint>
#include <string_view>

// The bytes that show `code` in one cell.
std::string_view glyph_utf8(uint8_t code);    // for a UTF-8 terminal
std::string_view glyph_ascii(uint8_t code);   // 32..126 as themselves, others a placeholder
