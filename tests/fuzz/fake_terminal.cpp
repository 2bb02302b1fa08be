// The terminal layer for in-process runs: keys from a buffer, frames checked
// cell by cell against what a terminal may be sent, no tty touched.
#include "fake_terminal.h"

#include <cstdio>
#include <cstdlib>

#include "glyphs.h"
#include "terminal.h"

namespace {

const uint8_t* key_bytes = nullptr;
size_t key_count = 0;
size_t key_position = 0;
size_t reads_after_end = 0;

// A tool that keeps reading long after its input ended would never end.
constexpr size_t reads_after_end_max = 100000;

[[noreturn]] void fail(const char* what, int detail) {
  std::fprintf(stderr, "fake terminal: %s (%d)\n", what, detail);
  std::abort();
}

// One code point decoded from UTF-8; -1 for a malformed sequence.
long next_code_point(const unsigned char*& p, const unsigned char* end) {
  const unsigned char lead = *p++;
  if (lead < 0x80) return lead;
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (more < 0 || end - p < more) return -1;
  long c = lead & (0x3F >> more);
  for (; more > 0; --more) {
    if ((*p & 0xC0) != 0x80) return -1;
    c = (c << 6) | (*p++ & 0x3F);
  }
  return c;
}

// A glyph is one printable character: no C0 control, DEL or C1 control.
void check_glyph(std::string_view glyph, bool utf8, int code) {
  if (glyph.empty()) fail("a code without a glyph", code);
  const auto* p = reinterpret_cast<const unsigned char*>(glyph.data());
  const auto* end = p + glyph.size();
  int count = 0;
  while (p < end) {
    const long c = utf8 ? next_code_point(p, end) : *p++;
    if (c < 0) fail("a glyph that is not UTF-8", code);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (!utf8 && c > 0x7E)) fail("a control code in a glyph", code);
    ++count;
  }
  if (count != 1) fail("a glyph of more than one character", code);
}

// The glyph functions are pure, so each code needs checking only once.
bool glyph_checked[256] = {};

void check_screen(const Screen& s) {
  if (s.column < 1 || s.column > screen_columns || s.row < 1 || s.row > screen_rows)
    fail("the cursor is off the screen", s.column * 100 + s.row);
  for (const auto& row : s.cells)
    for (const uint8_t code : row) {
      if (glyph_checked[code]) continue;
      check_glyph(glyph_utf8(code), true, code);
      check_glyph(glyph_ascii(code), false, code);
      glyph_checked[code] = true;
    }
}

}  // namespace

void fake_terminal_load_keys(const uint8_t* keys, size_t count) {
  key_bytes = keys;
  key_count = count;
  key_position = 0;
  reads_after_end = 0;
}

void terminal_start() {}
void terminal_stop() {}

// Messages before the takeover go out as they are: a line end is the only
// control code they may hold.
void terminal_write_plain(std::string_view text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b != '\n' && (b < 0x20 || b >= 0x7F)) fail("a control code in a plain message", b);
  }
}

int terminal_read_byte(int timeout_ms, Screen& screen) {
  terminal_draw(screen);
  while (key_position < key_count) {
    const uint8_t b = key_bytes[key_position++];
    if (b != fake_timeout_byte) return b;
    if (timeout_ms >= 0) return terminal_timeout;
  }
  if (++reads_after_end > reads_after_end_max) fail("the tool does not end after its input ended", 0);
  return terminal_ended;
}

void terminal_draw(Screen& screen) {
  check_screen(screen);
  screen.bells = 0;
}

void terminal_draw_last(Screen& screen) { terminal_draw(screen); }
