// Turns what terminals send for a key into the PC keyboard's codes: plain
// bytes, the escape sequences of the common terminal families, and Alt as ESC.
#include "key_decoder.h"

#include <array>
#include <span>

namespace {

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t BEL = 0x07;

// Modifier bits as the xterm modifier parameter carries them (its value minus 1).
constexpr uint8_t MOD_SHIFT = 1;
constexpr uint8_t MOD_ALT = 2;
constexpr uint8_t MOD_CTRL = 4;
constexpr uint8_t MOD_META = 8;

enum class Key : uint8_t {
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  home, up, page_up, left, right, end, down, page_down, insert, del,
  back_tab,
};

struct ScanRow {
  uint8_t plain, shift, ctrl, alt;
};

// Indexed by Key. Shift leaves the grey cursor keys as they are.
constexpr ScanRow scan_rows[] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x49, 0x49, 0x84, 0x99},  // Page Up
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x51, 0x51, 0x76, 0xA1},  // Page Down
    {0x52, 0x52, 0x92, 0xA2},  // Insert
    {0x53, 0x53, 0x93, 0xA3},  // Delete
    {0x0F, 0x0F, 0x94, 0xA5},  // Tab as it comes with Shift held
};

// A final byte (CSI or SS3) naming a key, with the modifiers the form implies.
struct FinalKey {
  uint8_t final;
  Key key;
  uint8_t mods;
};

constexpr FinalKey csi_finals[] = {
    {'A', Key::up, 0},         {'B', Key::down, 0},  {'C', Key::right, 0},
    {'D', Key::left, 0},       {'H', Key::home, 0},  {'F', Key::end, 0},
    {'P', Key::f1, 0},         {'Q', Key::f2, 0},    {'R', Key::f3, 0},
    {'S', Key::f4, 0},         {'Z', Key::back_tab, MOD_SHIFT},
    // rxvt's Shift+arrows
    {'a', Key::up, MOD_SHIFT}, {'b', Key::down, MOD_SHIFT},
    {'c', Key::right, MOD_SHIFT}, {'d', Key::left, MOD_SHIFT},
};

constexpr FinalKey ss3_finals[] = {
    {'A', Key::up, 0},        {'B', Key::down, 0}, {'C', Key::right, 0},
    {'D', Key::left, 0},      {'H', Key::home, 0}, {'F', Key::end, 0},
    {'P', Key::f1, 0},        {'Q', Key::f2, 0},   {'R', Key::f3, 0},
    {'S', Key::f4, 0},
    // rxvt's Ctrl+arrows
    {'a', Key::up, MOD_CTRL}, {'b', Key::down, MOD_CTRL},
    {'c', Key::right, MOD_CTRL}, {'d', Key::left, MOD_CTRL},
};

// The number of a CSI n ~ sequence (or rxvt's n $, n ^, n @).
struct NumberKey {
  uint8_t number;
  Key key;
  uint8_t mods;
};

constexpr NumberKey tilde_keys[] = {
    // 1 and 4 are VT220 Find and Select, Home and End on tmux, screen, Linux, PuTTY
    {1, Key::home, 0},       {2, Key::insert, 0},     {3, Key::del, 0},
    {4, Key::end, 0},        {5, Key::page_up, 0},    {6, Key::page_down, 0},
    {7, Key::home, 0},       {8, Key::end, 0},  // rxvt
    // 11..15: rxvt and PuTTY; 13 is also kitty's F3
    {11, Key::f1, 0},        {12, Key::f2, 0},        {13, Key::f3, 0},
    {14, Key::f4, 0},        {15, Key::f5, 0},        {17, Key::f6, 0},
    {18, Key::f7, 0},        {19, Key::f8, 0},        {20, Key::f9, 0},
    {21, Key::f10, 0},
    // xterm's F11 and F12; rxvt, the Linux console and PuTTY send these for
    // Shift+F1 and Shift+F2, but the xterm family is the common case.
    {23, Key::f11, 0},       {24, Key::f12, 0},
    // Shift+F3..F10 on rxvt, Linux and PuTTY (VT220 F13..F20)
    {25, Key::f3, MOD_SHIFT}, {26, Key::f4, MOD_SHIFT},  {28, Key::f5, MOD_SHIFT},
    {29, Key::f6, MOD_SHIFT}, {31, Key::f7, MOD_SHIFT},  {32, Key::f8, MOD_SHIFT},
    {33, Key::f9, MOD_SHIFT}, {34, Key::f10, MOD_SHIFT},
};

// Application keypad: SS3 and a final give the key's character; Alt gives
// the scan code where the keypad key has one, else nothing.
struct KeypadKey {
  uint8_t final;
  uint8_t character;
  uint8_t alt_scan;
};

constexpr KeypadKey keypad_keys[] = {
    {'M', 13, 0xA6}, {'X', '=', 0},  {'j', '*', 0x37}, {'k', '+', 0x4E},
    {'l', ',', 0},   {'m', '-', 0x4A}, {'n', '.', 0},  {'o', '/', 0xA4},
    {'p', '0', 0},   {'q', '1', 0},  {'r', '2', 0},    {'s', '3', 0},
    {'t', '4', 0},   {'u', '5', 0},  {'v', '6', 0},    {'w', '7', 0},
    {'x', '8', 0},   {'y', '9', 0},
};

// Scan code of Alt with the key that sends byte b (US layout), 0 for none.
// Ctrl with a letter under Alt is Alt with that letter: Alt resolves first.
constexpr std::array<uint8_t, 256> make_alt_scans() {
  std::array<uint8_t, 256> t{};
  auto row = [&t](const char* letters, uint8_t first) {
    for (int i = 0; letters[i] != '\0'; ++i) {
      const auto c = static_cast<uint8_t>(letters[i]);
      const auto code = static_cast<uint8_t>(first + i);
      t[c] = code;
      t[c - 'a' + 'A'] = code;
      t[c & 0x1F] = code;
    }
  };
  row("qwertyuiop", 0x10);
  row("asdfghjkl", 0x1E);
  row("zxcvbnm", 0x2C);
  auto pairs = [&t](const char* plain, const char* shifted, uint8_t first) {
    for (int i = 0; plain[i] != '\0'; ++i) {
      t[static_cast<uint8_t>(plain[i])] = static_cast<uint8_t>(first + i);
      t[static_cast<uint8_t>(shifted[i])] = static_cast<uint8_t>(first + i);
    }
  };
  pairs("1234567890-=", "!@#$%^&*()_+", 0x78);
  pairs("[]", "{}", 0x1A);
  pairs(";'`", ":\"~", 0x27);
  pairs("\\", "|", 0x2B);
  pairs(",./", "<>?", 0x33);
  t[0x08] = t[0x7F] = 0x0E;  // Backspace
  t[0x09] = 0xA5;            // Tab
  t[0x0D] = 0x1C;            // Enter
  t[0x1C] = 0x2B;            // Ctrl+\ ...
  t[0x1D] = 0x1B;
  t[0x1E] = 0x7D;
  t[0x1F] = 0x82;            // ... Ctrl+_
  return t;
}

constexpr std::array<uint8_t, 256> alt_scans = make_alt_scans();

// Bytes that open a terminal string (OSC, DCS, APC, PM) after ESC.
constexpr bool opens_string(uint8_t b) { return b == ']' || b == 'P' || b == '_' || b == '^'; }

constexpr bool printable(uint8_t b) { return b >= 0x20 && b <= 0x7E; }
constexpr bool is_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
constexpr bool is_digit(uint8_t b) { return b >= '0' && b <= '9'; }

constexpr KeyEvent character(uint8_t code) { return {KeyEvent::character, code}; }
constexpr KeyEvent extended(uint8_t code) { return {KeyEvent::extended, code}; }

uint8_t scan_of(Key key, uint8_t mods) {
  const ScanRow& r = scan_rows[static_cast<int>(key)];
  if (mods & MOD_ALT) return r.alt;
  if (mods & MOD_CTRL) return r.ctrl;
  if (mods & MOD_SHIFT) return r.shift;
  return r.plain;
}

// What the pending bytes amount to so far.
struct Scan {
  enum Status : uint8_t {
    more,         // a proper beginning of a sequence: wait for the next byte
    key,          // complete, gives `event`
    nothing,      // complete, gives nothing (unknown, or no scan code)
    broken,       // the last byte cannot continue it: the rest is dropped, that byte stands alone
    lone_escape,  // ESC ESC x: the first ESC was Esc; ESC x starts afresh
    string,       // a terminal string has begun: drop to its end
  } status;
  KeyEvent event;
};

constexpr Scan scan_more{Scan::more, {}};
constexpr Scan scan_nothing{Scan::nothing, {}};
constexpr Scan scan_broken{Scan::broken, {}};

Scan key_scan(Key key, uint8_t mods) { return {Scan::key, extended(scan_of(key, mods))}; }

constexpr int param_absent = -1;
constexpr int param_limit = 1000;  // larger numbers name no key; the cap keeps the sum small

struct Params {
  int count;
  int value[2];
};

// Plain decimal parameters separated by ';', at most two; false for anything else.
bool parse_params(std::span<const uint8_t> bytes, Params& p) {
  p = {0, {param_absent, param_absent}};
  if (bytes.empty()) return true;
  p.count = 1;
  for (uint8_t b : bytes) {
    if (b == ';') {
      if (p.count == 2) return false;
      ++p.count;
      continue;
    }
    if (!is_digit(b)) return false;
    int& v = p.value[p.count - 1];
    v = (v == param_absent ? 0 : v) * 10 + (b - '0');
    if (v > param_limit) v = param_limit;
  }
  return true;
}

// The xterm modifier parameter; Meta counts as Alt. False for a value no terminal sends.
bool modifier_bits(int value, uint8_t& mods) {
  mods = 0;
  if (value == param_absent) return true;
  if (value < 1 || value > 16) return false;
  const int bits = value - 1;
  mods = static_cast<uint8_t>(bits & (MOD_SHIFT | MOD_ALT | MOD_CTRL));
  if (bits & MOD_META) mods |= MOD_ALT;
  return true;
}

// A letter final: no parameter, the old one-parameter form (CSI 5D, SS3 2P)
// or 1;m.
Scan decode_letter(std::span<const FinalKey> table, std::span<const uint8_t> params,
                   uint8_t final, uint8_t mods) {
  const FinalKey* entry = nullptr;
  for (const FinalKey& f : table) {
    if (f.final == final) entry = &f;
  }
  Params p;
  if (entry == nullptr || !parse_params(params, p)) return scan_nothing;
  int modifier = p.value[0];
  if (p.count == 2) {
    if (p.value[0] != param_absent && p.value[0] != 1) return scan_nothing;
    modifier = p.value[1];
  }
  uint8_t bits;
  if (!modifier_bits(modifier, bits)) return scan_nothing;
  return key_scan(entry->key, entry->mods | bits | mods);
}

// CSI n ~ and CSI n;m ~, and rxvt's CSI n $ (Shift), n ^ (Ctrl), n @ (Ctrl+Shift).
// The bracketed paste markers 200 and 201 are among the numbers that give nothing.
Scan decode_number(std::span<const uint8_t> params, uint8_t final, uint8_t mods) {
  Params p;
  if (!parse_params(params, p) || p.value[0] == param_absent) return scan_nothing;
  uint8_t suffix = 0;
  switch (final) {
    case '~': break;
    case '$': suffix = MOD_SHIFT; break;
    case '^': suffix = MOD_CTRL; break;
    case '@': suffix = MOD_CTRL | MOD_SHIFT; break;
    default: return scan_nothing;
  }
  if (final != '~' && p.count != 1) return scan_nothing;
  uint8_t bits;
  if (!modifier_bits(p.value[1], bits)) return scan_nothing;
  for (const NumberKey& k : tilde_keys) {
    if (k.number == p.value[0]) return key_scan(k.key, k.mods | suffix | bits | mods);
  }
  return scan_nothing;
}

bool all_digits(std::span<const uint8_t> bytes) {
  for (uint8_t b : bytes) {
    if (!is_digit(b)) return false;
  }
  return true;
}

// The bytes after ESC [. Parameters and intermediates run to a final byte.
Scan scan_csi(std::span<const uint8_t> s, uint8_t mods) {
  if (s.empty()) return scan_more;
  if (s[0] == '[') {  // Linux console F1..F5: ESC [ [ A..E
    if (s.size() == 1) return scan_more;
    if (!printable(s[1])) return scan_broken;
    if (s[1] >= 'A' && s[1] <= 'E') return key_scan(static_cast<Key>(s[1] - 'A'), mods);
    return scan_nothing;
  }
  for (size_t i = 0; i < s.size(); ++i) {
    const uint8_t b = s[i];
    if (!printable(b)) return scan_broken;
    const auto params = s.first(i);
    if (is_final(b)) {
      if (b == '~' || b == '^' || b == '@') return decode_number(params, b, mods);
      return decode_letter(csi_finals, params, b, mods);
    }
    // rxvt ends Shift forms with '$', which is otherwise an intermediate byte.
    if (b == '$' && i > 0 && all_digits(params)) return decode_number(params, b, mods);
  }
  return scan_more;
}

// The bytes after ESC O: one more byte, or (old xterm forms) parameters and a final.
Scan scan_ss3(std::span<const uint8_t> s, uint8_t mods) {
  if (s.empty()) return scan_more;
  if (!printable(s[0])) return scan_broken;
  if (!is_digit(s[0]) && s[0] != ';') {
    for (const KeypadKey& k : keypad_keys) {
      if (k.final != s[0]) continue;
      if (!(mods & MOD_ALT)) return {Scan::key, character(k.character)};
      if (k.alt_scan == 0) return scan_nothing;
      return {Scan::key, extended(k.alt_scan)};
    }
    return decode_letter(ss3_finals, {}, s[0], mods);
  }
  for (size_t i = 1; i < s.size(); ++i) {
    if (!printable(s[i])) return scan_broken;
    if (is_final(s[i])) return decode_letter(ss3_finals, s.first(i), s[i], mods);
  }
  return scan_more;
}

// A sequence that starts with ESC and holds at least one more byte.
Scan scan_sequence(std::span<const uint8_t> s, uint8_t mods) {
  const uint8_t b = s[1];
  if (b == '[') return scan_csi(s.subspan(2), mods);
  if (b == 'O') return scan_ss3(s.subspan(2), mods);
  if (opens_string(b) && mods == 0) return s.size() == 2 ? scan_more : Scan{Scan::string, {}};
  // Alt with a key; a byte whose Alt form has no scan code gives nothing
  // rather than Esc (which quits) or the bare byte (which may be a command).
  const uint8_t code = alt_scans[b];
  if (code == 0) return scan_nothing;
  return {Scan::key, extended(code)};
}

Scan scan_pending(const KeyDecoder& d) {
  const std::span<const uint8_t> s(d.pending, static_cast<size_t>(d.length));
  if (s[1] == ESC) {
    // ESC before a CSI or SS3 sequence is Alt with that key (iTerm2, rxvt).
    if (s.size() == 2) return scan_more;
    if (s[2] == '[' || s[2] == 'O') return scan_sequence(s.subspan(1), MOD_ALT);
    return {Scan::lone_escape, {}};
  }
  return scan_sequence(s, 0);
}

void emit(KeyEvent out[key_events_max], int& n, KeyEvent e) {
  if (n < key_events_max) out[n++] = e;
}

// A byte outside any sequence.
void feed_fresh(KeyDecoder& d, uint8_t byte, KeyEvent out[key_events_max], int& n) {
  if (byte == ESC) {
    d.pending[0] = ESC;
    d.length = 1;
    d.stale = false;
    return;
  }
  if (byte == 0x7F || byte == 0x08) {
    emit(out, n, character(8));  // Backspace, whichever the terminal sends
  } else if (byte == 0x00) {
    // Ctrl+@ is 0 then 3 on the PC; a bare 0 would read as KEY_EXTENDED and
    // turn the next key into a scan code.
    emit(out, n, extended(0x03));
  } else {
    emit(out, n, character(byte));
  }
}

void feed(KeyDecoder& d, uint8_t byte, KeyEvent out[key_events_max], int& n) {
  using Swallow = KeyDecoder::Swallow;
  switch (d.swallowing) {
    case Swallow::nothing:
      break;
    case Swallow::to_final:
      if (printable(byte)) {
        if (is_final(byte)) d.swallowing = Swallow::nothing;
        return;
      }
      // A control or 8-bit byte is no part of a sequence: it is a key of its own.
      d.swallowing = Swallow::nothing;
      feed_fresh(d, byte, out, n);
      return;
    case Swallow::string:
      if (byte == BEL) d.swallowing = Swallow::nothing;
      if (byte == ESC) d.swallowing = Swallow::string_escape;
      return;
    case Swallow::string_escape:
      d.swallowing = Swallow::nothing;
      if (byte == '\\') return;
      // An ESC that is not the string terminator ends the string and begins
      // the next sequence, so a key behind a cut-off string is not lost.
      d.pending[0] = ESC;
      d.length = 1;
      break;
  }
  if (d.length == 0) {
    feed_fresh(d, byte, out, n);
    return;
  }
  d.pending[d.length++] = byte;
  const Scan r = scan_pending(d);
  switch (r.status) {
    case Scan::more:
      if (d.length == key_sequence_max) {
        d.length = 0;
        d.swallowing = Swallow::to_final;
      }
      return;
    case Scan::key:
      d.length = 0;
      emit(out, n, r.event);
      return;
    case Scan::nothing:
      d.length = 0;
      return;
    case Scan::broken:
      d.length = 0;
      feed_fresh(d, byte, out, n);
      return;
    case Scan::lone_escape:
      d.length = 0;
      emit(out, n, character(ESC));
      feed_fresh(d, ESC, out, n);
      feed(d, byte, out, n);
      return;
    case Scan::string:
      d.length = 0;
      d.swallowing = Swallow::string;
      feed(d, byte, out, n);
      return;
  }
}

}  // namespace

void decoder_reset(KeyDecoder& d) { d = KeyDecoder{}; }

int decoder_feed(KeyDecoder& d, uint8_t byte, KeyEvent out[key_events_max]) {
  int n = 0;
  feed(d, byte, out, n);
  if (d.length == 0 && d.swallowing == KeyDecoder::Swallow::nothing) d.stale = false;
  return n;
}

// A lone ESC is Esc, ESC ESC two of them; ESC with one byte that could have
// begun a sequence ([, O, or a string opener) is Alt with that key, after an
// Esc when ESC ESC came first. Anything longer is an unfinished sequence: it
// is kept for one more, longer wait (a slow link may deliver the rest late,
// which then still makes one key) and after that gives nothing, its leading
// ESC included.
int decoder_timeout(KeyDecoder& d, KeyEvent out[key_events_max]) {
  int n = 0;
  if (!d.stale) {
    const int start = d.length >= 2 && d.pending[1] == ESC ? 1 : 0;
    const bool unfinished_sequence =
        d.length - start >= 3 && (d.pending[start + 1] == '[' || d.pending[start + 1] == 'O');
    if (unfinished_sequence || d.swallowing == KeyDecoder::Swallow::to_final) {
      d.stale = true;
      return 0;
    }
  }
  d.stale = false;
  if (d.swallowing == KeyDecoder::Swallow::nothing) {
    const int start = d.length >= 2 && d.pending[1] == ESC ? 1 : 0;
    const int rest = d.length - start;
    if (start == 1 && rest <= 2) emit(out, n, character(ESC));
    if (rest == 1) {
      emit(out, n, character(ESC));
    } else if (rest == 2 && alt_scans[d.pending[start + 1]] != 0) {
      emit(out, n, extended(alt_scans[d.pending[start + 1]]));
    }
  }
  d.length = 0;
  d.swallowing = KeyDecoder::Swallow::nothing;
  return n;
}

int decoder_wait_ms(const KeyDecoder& d) {
  if (d.length == 0 && d.swallowing == KeyDecoder::Swallow::nothing) return -1;
  return d.stale ? late_tail_wait_ms : escape_wait_ms;
}

bool decoder_waiting(const KeyDecoder& d) { return decoder_wait_ms(d) >= 0; }
