// The key decoder fed any bytes and pauses: every byte is taken, every key
// is a valid code, and every scan code is one a PC keyboard BIOS gives.
#include <cstdio>
#include <cstdlib>

#include "key_decoder.h"

namespace {

// The BIOS's extended codes (INT 16h): Alt, Ctrl and Shift forms of the
// function, cursor and keypad keys, Alt with letters, digits and punctuation,
// and 03 for Ctrl+@.
constexpr bool bios_scan_code(uint8_t s) {
  return s == 0x01 || s == 0x03 || (s >= 0x0E && s <= 0x1C) || (s >= 0x1E && s <= 0x29) ||
         (s >= 0x2B && s <= 0x35) || s == 0x37 || (s >= 0x3B && s <= 0x44) || (s >= 0x47 && s <= 0xA6);
}

// A pause: the byte 0xFF followed by 0x00 (0xFF 0xFF is the byte 0xFF itself).
constexpr uint8_t escape_byte = 0xFF;

[[noreturn]] void fail(const char* what, int detail) {
  std::fprintf(stderr, "key decoder: %s (%d)\n", what, detail);
  std::abort();
}

void check_events(const KeyEvent* events, int count) {
  if (count < 0 || count > key_events_max) fail("an event count out of range", count);
  for (int i = 0; i < count; ++i) {
    if (events[i].kind == KeyEvent::extended) {
      if (!bios_scan_code(events[i].code)) fail("a scan code outside the BIOS set", events[i].code);
    } else if (events[i].kind != KeyEvent::character) {
      fail("an event of no kind", events[i].kind);
    }
  }
}

void check_state(const KeyDecoder& d) {
  if (d.length < 0 || d.length > key_sequence_max) fail("a pending length out of range", d.length);
  const int wait = decoder_wait_ms(d);
  if (wait != -1 && wait <= 0) fail("a wait that never ends", wait);
  if ((wait >= 0) != decoder_waiting(d)) fail("waiting and its wait disagree", wait);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KeyDecoder d;
  decoder_reset(d);
  KeyEvent events[key_events_max];
  for (size_t i = 0; i < size; ++i) {
    uint8_t byte = data[i];
    if (byte == escape_byte && i + 1 < size) {
      if (data[++i] != escape_byte) {
        check_events(events, decoder_timeout(d, events));
        check_state(d);
        continue;
      }
    }
    const bool idle = !decoder_waiting(d);
    const int count = decoder_feed(d, byte, events);
    check_events(events, count);
    check_state(d);
    // Outside a sequence a byte is one key at once: Esc alone waits.
    if (idle && byte != 0x1B) {
      if (count != 1) fail("a plain byte did not give one key", byte);
      const bool as_is = events[0].kind == KeyEvent::character && events[0].code == byte;
      const bool mapped = byte == 0x7F || byte == 0x08 || byte == 0x00;
      if (!as_is && !mapped) fail("a plain byte changed", byte);
    }
  }
  // At the end of the input a wait or two settles whatever is held.
  for (int pause = 0; pause < 2 && decoder_waiting(d); ++pause) check_events(events, decoder_timeout(d, events));
  if (decoder_waiting(d) || d.length != 0) fail("bytes left over after the input went quiet", d.length);
  return 0;
}
