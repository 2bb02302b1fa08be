// Terminal input bytes -> key codes and PC BIOS scan codes. Table-driven and
// pure: fed bytes, and told when no byte came within the wait.
#pragma once

#include <cstdint>

// Long enough for any sequence a terminal sends for one key; a longer one is
// unknown and swallowed whole.
inline constexpr int key_sequence_max = 32;

// How long a lone Esc waits for the rest of a sequence before it counts as Esc.
inline constexpr int escape_wait_ms = 20;

// How long an unfinished sequence is kept after that wait ran out, for the
// rest of it to come over a slow link: it still makes one key then, and its
// tail never arrives as letters that could act as commands.
inline constexpr int late_tail_wait_ms = 250;

struct KeyEvent {
  enum Kind : uint8_t { character, extended } kind;
  uint8_t code;  // the character code, or the scan code of an extended key
};

struct KeyDecoder {
  uint8_t pending[key_sequence_max];
  int length;  // bytes of an unfinished sequence held in pending
  // Bytes that are dropped without being kept: the tail of an over-long
  // control sequence (to its final byte) or a terminal string (to BEL or ESC \).
  enum class Swallow : uint8_t { nothing, to_final, string, string_escape } swallowing;
  bool stale;  // what is held has outlasted one wait: waiting for a late tail
};

// At most this many events come out of one call.
inline constexpr int key_events_max = 4;

void decoder_reset(KeyDecoder& d);

// Feeds one byte; writes the keys it completes into `out` and returns how many.
int decoder_feed(KeyDecoder& d, uint8_t byte, KeyEvent out[key_events_max]);

// No further byte came within escape_wait_ms: settles what is pending (a lone
// Esc becomes Esc) and returns the keys that gives.
int decoder_timeout(KeyDecoder& d, KeyEvent out[key_events_max]);

// How long the caller may wait for the next byte before it calls
// decoder_timeout: escape_wait_ms while a sequence is unfinished,
// late_tail_wait_ms once it has outlasted that, -1 (for ever) when nothing is held.
int decoder_wait_ms(const KeyDecoder& d);

// Whether anything is held, so the next wait is a bounded one.
bool decoder_waiting(const KeyDecoder& d);
