// The key decoder against what each terminal family sends: keys and their
// modifiers, split sequences, Esc and Alt, unknown sequences and pastes.
#include "key_decoder.h"

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

// std::vector's comparison looks this up by argument type, so it has to stand in KeyEvent's own
// namespace, the global one, and not in the unnamed namespace below.
bool operator==(const KeyEvent& a, const KeyEvent& b) { return a.kind == b.kind && a.code == b.code; }

// GoogleTest finds this by argument type when an assertion fails. Both kinds are printed in hex,
// so Enter shows as "char d" and Up as "scan 0x48". The int conversion keeps the code from being
// written as a raw character.
void PrintTo(const KeyEvent& e, std::ostream* os) {
  *os << (e.kind == KeyEvent::character ? "char " : "scan 0x") << std::hex << int(e.code) << std::dec;
}

namespace {

using Events = std::vector<KeyEvent>;

// Taking an int lets the tables give codes as characters or numbers; the cast is needed because
// braces refuse a narrowing conversion.
KeyEvent ch(int code) { return {KeyEvent::character, static_cast<uint8_t>(code)}; }
KeyEvent scan(int code) { return {KeyEvent::extended, static_cast<uint8_t>(code)}; }

const KeyEvent esc = ch(27);

// Bytes written as words: ESC, CSI (ESC [), SS3 (ESC O), ST (ESC \), BEL, SP,
// 0xNN for one byte; any other word stands for its own characters.
std::string bytes(std::string_view words) {
  std::string out;
  std::istringstream in{std::string(words)};
  std::string w;
  // Blanks only separate words and are dropped: "CSI 1;5D" becomes the six bytes ESC [ 1 ; 5 D,
  // and a real blank has to be written SP. Words match whole, so "ESC P" is ESC followed by the
  // letter P. A 0x00 is kept too, since std::string carries its length.
  while (in >> w) {
    if (w == "ESC") out += '\x1b';
    else if (w == "CSI") out += "\x1b[";
    else if (w == "SS3") out += "\x1bO";
    else if (w == "ST") out += "\x1b\\";
    else if (w == "BEL") out += '\x07';
    else if (w == "SP") out += ' ';
    else if (w.size() == 4 && w.rfind("0x", 0) == 0) out += static_cast<char>(std::stoi(w.substr(2), nullptr, 16));
    else out += w;
  }
  return out;
}

// Each case builds its own, so nothing held from one case reaches the next. The KeyDecoder stays
// accessible because some tests ask it for its current wait.
struct Decoder {
  KeyDecoder d;
  Decoder() { decoder_reset(d); }

  // Feeds byte by byte, as the decoder takes them, and joins the events in order. Only the first n
  // entries of the array are read after a call. The cast matters where char is signed: 0xE9 must
  // arrive as 233, not as a negative number.
  Events feed(std::string_view input) {
    Events got;
    for (char c : input) {
      KeyEvent out[key_events_max];
      const int n = decoder_feed(d, static_cast<uint8_t>(c), out);
      // EXPECT and not ASSERT, because the fatal form returns without a value and so cannot be
      // used in a function that returns Events.
      EXPECT_GE(n, 0);
      EXPECT_LE(n, key_events_max);
      got.insert(got.end(), out, out + n);
    }
    return got;
  }

  // Stands for the wait running out. No real time passes, so the tests don't depend on the speed
  // of the machine.
  Events timeout() {
    KeyEvent out[key_events_max];
    const int n = decoder_timeout(d, out);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, key_events_max);
    return Events(out, out + n);
  }

  bool waiting() const { return decoder_waiting(d); }
};

// An empty `gives` means that the bytes are swallowed: they must still complete at the last byte,
// but deliver no key.
struct Sequence {
  const char* what;
  const char* sent;  // in the words of bytes()
  Events gives;
};

// Every byte but the last leaves the decoder waiting with nothing delivered;
// the last byte completes the key at once, with nothing left for the wait.
void expect_whole_key(const Sequence& s) {
  SCOPED_TRACE(std::string(s.what) + ": " + s.sent);
  const std::string input = bytes(s.sent);
  // Must be fatal: with an empty input, size() - 1 below would wrap round to a huge position.
  ASSERT_FALSE(input.empty());
  Decoder k;
  // Stops one short of the end. For "CSI A" it feeds ESC and [, each of which must leave the
  // decoder waiting; for a single byte it does not run at all.
  for (size_t i = 0; i + 1 < input.size(); ++i) {
    EXPECT_EQ(k.feed(input.substr(i, 1)), Events{}) << "after byte " << i;
    EXPECT_TRUE(k.waiting()) << "after byte " << i;
  }
  EXPECT_EQ(k.feed(input.substr(input.size() - 1)), s.gives);
  EXPECT_FALSE(k.waiting());
  // An event here would mean that a part of the finished key was still held. The plain letter
  // after it then shows that the decoder is not still inside a sequence, where the x would be
  // swallowed or read as a final byte.
  EXPECT_EQ(k.timeout(), Events{});
  EXPECT_EQ(k.feed("x"), Events{ch('x')}) << "the decoder is ready for the next key";
}

TEST(KeyDecoder, PlainBytesGiveTheirCharacters) {
  // Both Backspace bytes fold into code 8, while a line feed keeps its 10 and is not turned into
  // Enter's 13. Bytes from 0x80 up pass unchanged, so 0x9B does not open a sequence the way ESC [
  // does.
  const Sequence cases[] = {
      {"letter", "a", {ch('a')}},
      {"capital", "Q", {ch('Q')}},
      {"digit", "7", {ch('7')}},
      {"blank", "SP", {ch(' ')}},
      {"Backspace as DEL", "0x7F", {ch(8)}},
      {"Backspace as BS", "0x08", {ch(8)}},
      {"Enter", "0x0D", {ch(13)}},
      {"line feed stays", "0x0A", {ch(10)}},
      {"Tab", "0x09", {ch(9)}},
      {"Ctrl+A", "0x01", {ch(1)}},
      {"Ctrl+C", "0x03", {ch(3)}},
      {"Ctrl+Z", "0x1A", {ch(26)}},
      {"8-bit low end", "0x80", {ch(128)}},
      {"8-bit high end", "0xFF", {ch(255)}},
      {"a lone CSI byte is a code like any", "0x9B", {ch(0x9B)}},
      // A NUL is the PC's Ctrl+@ (0 then 3), never a bare KEY_EXTENDED.
      {"Ctrl+@ / Ctrl+Space", "0x00", {scan(0x03)}},
  };
  for (const Sequence& s : cases) expect_whole_key(s);
}

TEST(KeyDecoder, XtermFamily) {
  // The modifier parameter is 1 plus a sum: Shift 1, Alt 2, Ctrl 4, Meta 8. Where several are held
  // one wins, Alt before Ctrl before Shift: 7 is 1+2+4, Alt and Ctrl, so Left gives Alt's 0x9B; 6
  // is 1+1+4, Shift and Ctrl, so it gives Ctrl's 0x73. Shift alone leaves cursor keys at their
  // plain code but gives function keys a code of their own. In the old forms a single parameter
  // before a letter is that modifier.
  const Sequence cases[] = {
      {"Up", "CSI A", {scan(0x48)}},
      {"Down", "CSI B", {scan(0x50)}},
      {"Right", "CSI C", {scan(0x4D)}},
      {"Left", "CSI D", {scan(0x4B)}},
      {"Home", "CSI H", {scan(0x47)}},
      {"End", "CSI F", {scan(0x4F)}},
      {"Up, application mode", "SS3 A", {scan(0x48)}},
      {"Down, application mode", "SS3 B", {scan(0x50)}},
      {"Right, application mode", "SS3 C", {scan(0x4D)}},
      {"Left, application mode", "SS3 D", {scan(0x4B)}},
      {"Home, application mode", "SS3 H", {scan(0x47)}},
      {"End, application mode", "SS3 F", {scan(0x4F)}},
      {"Insert", "CSI 2~", {scan(0x52)}},
      {"Delete", "CSI 3~", {scan(0x53)}},
      {"Page Up", "CSI 5~", {scan(0x49)}},
      {"Page Down", "CSI 6~", {scan(0x51)}},
      {"F1", "SS3 P", {scan(0x3B)}},
      {"F2", "SS3 Q", {scan(0x3C)}},
      {"F3", "SS3 R", {scan(0x3D)}},
      {"F4", "SS3 S", {scan(0x3E)}},
      {"F5", "CSI 15~", {scan(0x3F)}},
      {"F6", "CSI 17~", {scan(0x40)}},
      {"F7", "CSI 18~", {scan(0x41)}},
      {"F8", "CSI 19~", {scan(0x42)}},
      {"F9", "CSI 20~", {scan(0x43)}},
      {"F10", "CSI 21~", {scan(0x44)}},
      {"F11 (xterm's meaning of 23~)", "CSI 23~", {scan(0x85)}},
      {"F12", "CSI 24~", {scan(0x86)}},
      {"Shift+Tab", "CSI Z", {scan(0x0F)}},
      {"Shift+Left keeps Left", "CSI 1;2D", {scan(0x4B)}},
      {"Shift+Home keeps Home", "CSI 1;2H", {scan(0x47)}},
      {"Shift+Delete keeps Delete", "CSI 3;2~", {scan(0x53)}},
      {"Ctrl+Left", "CSI 1;5D", {scan(0x73)}},
      {"Ctrl+Right", "CSI 1;5C", {scan(0x74)}},
      {"Ctrl+Up", "CSI 1;5A", {scan(0x8D)}},
      {"Ctrl+Down", "CSI 1;5B", {scan(0x91)}},
      {"Ctrl+Home", "CSI 1;5H", {scan(0x77)}},
      {"Ctrl+End", "CSI 1;5F", {scan(0x75)}},
      {"Ctrl+Page Up", "CSI 5;5~", {scan(0x84)}},
      {"Ctrl+Page Down", "CSI 6;5~", {scan(0x76)}},
      {"Ctrl+Insert", "CSI 2;5~", {scan(0x92)}},
      {"Ctrl+Delete", "CSI 3;5~", {scan(0x93)}},
      {"Alt+Left", "CSI 1;3D", {scan(0x9B)}},
      {"Alt+Home", "CSI 1;3H", {scan(0x97)}},
      {"Alt+Page Down", "CSI 6;3~", {scan(0xA1)}},
      {"Alt+Delete", "CSI 3;3~", {scan(0xA3)}},
      {"Shift+F1", "CSI 1;2P", {scan(0x54)}},
      {"Ctrl+F1", "CSI 1;5P", {scan(0x5E)}},
      {"Alt+F1", "CSI 1;3P", {scan(0x68)}},
      {"Shift+F3 (not a cursor report)", "CSI 1;2R", {scan(0x56)}},
      {"Shift+F4", "CSI 1;2S", {scan(0x57)}},
      {"Shift+F5", "CSI 15;2~", {scan(0x58)}},
      {"Ctrl+F10", "CSI 21;5~", {scan(0x67)}},
      {"Shift+F11", "CSI 23;2~", {scan(0x87)}},
      {"Ctrl+F12", "CSI 24;5~", {scan(0x8A)}},
      {"Alt+F12", "CSI 24;3~", {scan(0x8C)}},
      {"Ctrl+Alt+Left: Alt first", "CSI 1;7D", {scan(0x9B)}},
      {"Ctrl+Shift+Left: Ctrl before Shift", "CSI 1;6D", {scan(0x73)}},
      {"Alt+Shift+F1: Alt first", "CSI 1;4P", {scan(0x68)}},
      {"Ctrl+Shift+F5", "CSI 15;6~", {scan(0x62)}},
      {"Ctrl+Alt+Shift+Up", "CSI 1;8A", {scan(0x98)}},
      {"Meta+Left counts as Alt", "CSI 1;9D", {scan(0x9B)}},
      {"kitty: Ctrl+F3", "CSI 13;5~", {scan(0x60)}},
      {"kitty: Shift+F3", "CSI 13;2~", {scan(0x56)}},
      {"iTerm2: Alt+Left", "ESC CSI D", {scan(0x9B)}},
      {"iTerm2: Alt+Up", "ESC CSI A", {scan(0x98)}},
      {"Alt+Left, application mode", "ESC SS3 D", {scan(0x9B)}},
      {"old form: Shift+F1", "SS3 2P", {scan(0x54)}},
      {"old form: Ctrl+Left", "SS3 5D", {scan(0x73)}},
      {"old form: Ctrl+Left", "CSI 5D", {scan(0x73)}},
      {"old form: Ctrl+F1", "SS3 1;5P", {scan(0x5E)}},
  };
  for (const Sequence& s : cases) expect_whole_key(s);
}

TEST(KeyDecoder, OtherTerminalFamilies) {
  // In rxvt's forms the last byte carries the modifier: $ is Shift, ^ is Ctrl, @ is both. The
  // number can already mean a shifted key: 25 is Shift+F3, so 25^ has Shift and Ctrl, and Ctrl
  // wins with 0x60. Lower-case arrows mean Shift behind CSI but Ctrl behind SS3. Some byte strings
  // stand here under two terminals, such as CSI 1~, and must give the same key for both.
  const Sequence cases[] = {
      {"tmux/screen: Home", "CSI 1~", {scan(0x47)}},
      {"tmux/screen: End", "CSI 4~", {scan(0x4F)}},
      {"tmux: Ctrl+Home", "CSI 1;5H", {scan(0x77)}},
      {"tmux: Ctrl+F5", "CSI 15;5~", {scan(0x62)}},
      {"Linux: F1", "CSI [A", {scan(0x3B)}},
      {"Linux: F2", "CSI [B", {scan(0x3C)}},
      {"Linux: F3", "CSI [C", {scan(0x3D)}},
      {"Linux: F4", "CSI [D", {scan(0x3E)}},
      {"Linux: F5", "CSI [E", {scan(0x3F)}},
      {"Linux: Alt+F1", "ESC CSI [A", {scan(0x68)}},
      {"Linux: F6", "CSI 17~", {scan(0x40)}},
      {"Linux/rxvt/PuTTY: Shift+F3", "CSI 25~", {scan(0x56)}},
      {"Linux/rxvt/PuTTY: Shift+F4", "CSI 26~", {scan(0x57)}},
      {"Linux/rxvt/PuTTY: Shift+F5", "CSI 28~", {scan(0x58)}},
      {"Linux/rxvt/PuTTY: Shift+F10", "CSI 34~", {scan(0x5D)}},
      {"rxvt/PuTTY: F1", "CSI 11~", {scan(0x3B)}},
      {"rxvt/PuTTY: F2", "CSI 12~", {scan(0x3C)}},
      {"rxvt/PuTTY: F3", "CSI 13~", {scan(0x3D)}},
      {"rxvt/PuTTY: F4", "CSI 14~", {scan(0x3E)}},
      {"rxvt: Home", "CSI 7~", {scan(0x47)}},
      {"rxvt: End", "CSI 8~", {scan(0x4F)}},
      {"rxvt: Shift+Home", "CSI 7$", {scan(0x47)}},
      {"rxvt: Shift+Insert", "CSI 2$", {scan(0x52)}},
      {"rxvt: Ctrl+Home", "CSI 7^", {scan(0x77)}},
      {"rxvt: Ctrl+End", "CSI 8^", {scan(0x75)}},
      {"rxvt: Ctrl+Page Up", "CSI 5^", {scan(0x84)}},
      {"rxvt: Ctrl+Delete", "CSI 3^", {scan(0x93)}},
      {"rxvt: Ctrl+F1", "CSI 11^", {scan(0x5E)}},
      {"rxvt: Ctrl+F12", "CSI 24^", {scan(0x8A)}},
      {"rxvt: Shift+F11", "CSI 23$", {scan(0x87)}},
      {"rxvt: Shift+F12", "CSI 24$", {scan(0x88)}},
      {"rxvt: Ctrl+Shift+F3 resolves to Ctrl", "CSI 25^", {scan(0x60)}},
      {"rxvt: Ctrl+Shift+F11 resolves to Ctrl", "CSI 23@", {scan(0x89)}},
      {"rxvt: Shift+Up", "CSI a", {scan(0x48)}},
      {"rxvt: Shift+Left", "CSI d", {scan(0x4B)}},
      {"rxvt: Ctrl+Up", "SS3 a", {scan(0x8D)}},
      {"rxvt: Ctrl+Down", "SS3 b", {scan(0x91)}},
      {"rxvt: Ctrl+Right", "SS3 c", {scan(0x74)}},
      {"rxvt: Ctrl+Left", "SS3 d", {scan(0x73)}},
      {"rxvt: Alt+Home", "ESC CSI 7~", {scan(0x97)}},
      {"rxvt: Alt+Ctrl+Left", "ESC SS3 d", {scan(0x9B)}},
      {"PuTTY: F5", "CSI 15~", {scan(0x3F)}},
      {"VT220: Find is Home", "CSI 1~", {scan(0x47)}},
      {"VT220: Select is End", "CSI 4~", {scan(0x4F)}},
      {"VT220: PF1", "SS3 P", {scan(0x3B)}},
      {"VT220: F16", "CSI 29~", {scan(0x59)}},
      {"VT220: F20", "CSI 34~", {scan(0x5D)}},
  };
  for (const Sequence& s : cases) expect_whole_key(s);
}

TEST(KeyDecoder, ApplicationKeypadGivesItsCharacters) {
  // Except for X, the final byte is the character's code plus 0x40: j is 0x6A for * at 0x2A, u is
  // 0x75 for 5 at 0x35, M is 0x4D for Enter at 0x0D. With Alt in front the result is a scan code
  // or nothing, so Alt with a keypad digit cannot pass for the digit.
  const Sequence cases[] = {
      {"Enter", "SS3 M", {ch(13)}},
      {"*", "SS3 j", {ch('*')}},
      {"+", "SS3 k", {ch('+')}},
      {",", "SS3 l", {ch(',')}},
      {"-", "SS3 m", {ch('-')}},
      {".", "SS3 n", {ch('.')}},
      {"/", "SS3 o", {ch('/')}},
      {"0", "SS3 p", {ch('0')}},
      {"5", "SS3 u", {ch('5')}},
      {"9", "SS3 y", {ch('9')}},
      {"=", "SS3 X", {ch('=')}},
      {"Alt+keypad Enter", "ESC SS3 M", {scan(0xA6)}},
      {"Alt+keypad -", "ESC SS3 m", {scan(0x4A)}},
      {"Alt+keypad digit has no scan code", "ESC SS3 q", {}},
  };
  for (const Sequence& s : cases) expect_whole_key(s);
}

TEST(KeyDecoder, AltWithAKey) {
  const Sequence cases[] = {
      {"Alt+a", "ESC a", {scan(0x1E)}},
      {"Alt+Shift+A is Alt+A", "ESC A", {scan(0x1E)}},
      {"Alt+1", "ESC 1", {scan(0x78)}},
      {"Alt+0", "ESC 0", {scan(0x81)}},
      {"Alt+!", "ESC !", {scan(0x78)}},
      {"Alt+-", "ESC -", {scan(0x82)}},
      {"Alt+=", "ESC =", {scan(0x83)}},
      {"Alt+;", "ESC ;", {scan(0x27)}},
      {"Alt+/", "ESC /", {scan(0x35)}},
      {"Alt+Backspace as DEL", "ESC 0x7F", {scan(0x0E)}},
      {"Alt+Backspace as BS", "ESC 0x08", {scan(0x0E)}},
      {"Alt+Tab", "ESC 0x09", {scan(0xA5)}},
      {"Alt+Enter", "ESC 0x0D", {scan(0x1C)}},
      {"Alt+Ctrl+C resolves to Alt+C", "ESC 0x03", {scan(0x2E)}},
      {"Alt+Shift+Tab", "ESC CSI Z", {scan(0xA5)}},
      // Keys whose Alt form has no scan code give nothing: never Esc (which
      // quits) nor the bare byte (which may be a command).
      {"Alt+Space", "ESC SP", {}},
      {"Alt with an 8-bit byte", "ESC 0xE9", {}},
  };
  for (const Sequence& s : cases) expect_whole_key(s);
}

TEST(KeyDecoder, AltLettersFollowTheKeyboardRows) {
  // Keys side by side have consecutive scan codes, so a row needs only its first: E is at index 2
  // of the top row, 0x10 + 2 = 0x12, and C at index 2 of the bottom row, 0x2C + 2 = 0x2E.
  struct Row {
    const char* letters;
    int first;
  };
  for (const Row r : {Row{"QWERTYUIOP", 0x10}, Row{"ASDFGHJKL", 0x1E}, Row{"ZXCVBNM", 0x2C}}) {
    for (int i = 0; r.letters[i] != '\0'; ++i) {
      const char upper = r.letters[i];
      const char lower = static_cast<char>(upper - 'A' + 'a');
      for (char c : {upper, lower}) {
        Decoder k;
        SCOPED_TRACE(std::string("Alt+") + c);
        // ESC O and ESC P may begin a sequence, so those two settle at the wait.
        Events got = k.feed(std::string("\x1b") + c);
        // For letters that were delivered at once this returns nothing, so joining both results
        // serves each letter alike and still catches a key given twice.
        const Events late = k.timeout();
        got.insert(got.end(), late.begin(), late.end());
        EXPECT_EQ(got, Events{scan(r.first + i)});
      }
    }
  }
}

// A sequence in pieces, each arriving within the wait (so no timeout comes
// between them), is still one key, whatever the split.
TEST(KeyDecoder, SplitSequencesAreOneKey) {
  const Sequence cases[] = {
      {"Ctrl+Left", "CSI 1;5D", {scan(0x73)}},
      {"Shift+F5", "CSI 15;2~", {scan(0x58)}},
      {"iTerm2 Alt+Left", "ESC CSI D", {scan(0x9B)}},
      {"Linux F1", "CSI [A", {scan(0x3B)}},
      {"F1", "SS3 P", {scan(0x3B)}},
  };
  for (const Sequence& s : cases) {
    const std::string input = bytes(s.sent);
    // An input of n bytes has n - 1 gaps, and each is either cut or not. The six bytes of "CSI
    // 1;5D" give 2^5 = 32 ways, from mask 0, all in one piece, to 31, byte by byte.
    const unsigned splits = 1u << (input.size() - 1);
    for (unsigned mask = 0; mask < splits; ++mask) {
      SCOPED_TRACE(std::string(s.what) + ", split mask " + std::to_string(mask));
      Decoder k;
      Events got;
      std::string piece;
      for (size_t i = 0; i < input.size(); ++i) {
        piece += input[i];
        // Bit i set means a cut after byte i: mask 2 splits "CSI 1;5D" into ESC [ and 1;5D. The
        // last byte has no bit of its own and must always send off what has gathered.
        if (i + 1 == input.size() || (mask >> i & 1u)) {
          const Events part = k.feed(piece);
          got.insert(got.end(), part.begin(), part.end());
          piece.clear();
          if (i + 1 < input.size()) {
            EXPECT_EQ(got, Events{});
            EXPECT_TRUE(k.waiting()) << "the console must keep waiting between pieces";
          }
        }
      }
      EXPECT_EQ(got, s.gives);
      EXPECT_FALSE(k.waiting());
    }
  }
}

// What is held when the wait runs out, and what the bytes after it give. An
// unfinished sequence outlasts the first wait and is dropped at the second.
TEST(KeyDecoder, WaitRunningOut) {
  struct Case {
    const char* what;
    const char* before;  // fed, then the wait runs out
    Events at_timeout;
    bool kept;           // held on for a late tail, until a second wait runs out
    const char* after;   // fed afresh behind it
    Events after_gives;
  };
  // The line runs between what may be a key and what must be a sequence. ESC [ with nothing behind
  // it can be Alt+[ and is delivered as 0x1A at the first wait. Once a parameter has come, as in
  // "CSI 1;", no key press explains the bytes, so nothing is delivered and the decoder holds on
  // for the tail. A string such as "ESC ] 0;title" is given up at the first wait already.
  const Case cases[] = {
      {"lone Esc", "ESC", {esc}, false, "", {}},
      {"Esc, then a letter later", "ESC", {esc}, false, "q", {ch('q')}},
      {"Esc twice", "ESC ESC", {esc, esc}, false, "", {}},
      {"ESC [ alone is Alt+[", "CSI", {scan(0x1A)}, false, "", {}},
      {"ESC O alone is Alt+O", "SS3", {scan(0x18)}, false, "", {}},
      {"ESC P alone is Alt+P", "ESC P", {scan(0x19)}, false, "", {}},
      {"ESC ] alone is Alt+]", "ESC ]", {scan(0x1B)}, false, "", {}},
      {"Esc, then ESC [ alone", "ESC CSI", {esc, scan(0x1A)}, false, "", {}},
      {"Esc, then ESC O alone", "ESC SS3", {esc, scan(0x18)}, false, "", {}},
      {"unfinished parameters are dropped", "CSI 1;", {}, true, "", {}},
      {"unfinished Linux F-key is dropped", "CSI [", {}, true, "", {}},
      {"unfinished SS3 parameters are dropped", "SS3 5", {}, true, "", {}},
      {"unfinished Alt+sequence is dropped", "ESC CSI 1", {}, true, "", {}},
      {"a string that stops is dropped", "ESC ] 0;title", {}, false, "x", {ch('x')}},
      {"an over-long sequence that stops is dropped; a later key counts",
       "CSI 1111111111111111111111111111111111111111", {}, true, "D", {ch('D')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Decoder k;
    EXPECT_EQ(k.feed(bytes(c.before)), Events{});
    // The first wait is the same short one for each case, even those kept longer: the switch to
    // late_tail_wait_ms comes only once it has run out.
    EXPECT_EQ(decoder_wait_ms(k.d), escape_wait_ms);
    EXPECT_EQ(k.timeout(), c.at_timeout);
    if (c.kept) {
      EXPECT_EQ(decoder_wait_ms(k.d), late_tail_wait_ms);
      EXPECT_EQ(k.timeout(), Events{});
    }
    EXPECT_FALSE(k.waiting());
    // A wait of -1 goes with a decoder that holds nothing, so the caller has no reason to wake
    // without a key.
    EXPECT_EQ(decoder_wait_ms(k.d), -1);
    // Fed only when nothing is held any more, so the D behind the over-long sequence is a letter
    // and not its final byte. An empty `after` feeds nothing and must give nothing.
    EXPECT_EQ(k.feed(bytes(c.after)), c.after_gives);
  }
}

// Over a slow link the rest of a sequence may come after the Esc wait: it
// still makes its key, and its bytes never arrive as letters.
TEST(KeyDecoder, LateTailOfASequence) {
  struct Case {
    const char* what;
    const char* head;  // then the Esc wait runs out
    const char* tail;
    Events gives;
  };
  // Head and tail are judged as one sequence: "CSI 1;" and "5D" make CSI 1;5D, Ctrl+Left. An
  // over-long or unknown one is still followed to its final byte, so the P behind the long run of
  // digits is neither F1 nor a letter.
  const Case cases[] = {
      {"Ctrl+Left", "CSI 1;", "5D", {scan(0x73)}},
      {"Shift+F5", "CSI 15", ";2~", {scan(0x58)}},
      {"unknown: swallowed whole", "CSI 1;9", "9Q", {}},
      {"over-long: swallowed to its end", "CSI 1111111111111111111111111111111111111111", "1P", {}},
      {"a control byte ends it and counts", "CSI 1;", "0x0D", {ch(13)}},
      {"a new Esc ends it and waits only the short wait", "CSI 1;", "ESC", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Decoder k;
    EXPECT_EQ(k.feed(bytes(c.head)), Events{});
    // The first wait must deliver nothing here: an Esc or a letter given now could not be taken
    // back when the tail arrives.
    EXPECT_EQ(k.timeout(), Events{});
    EXPECT_EQ(k.feed(bytes(c.tail)), c.gives);
  }
  // The table compares events only, and a new Esc gives none at first. This looks at the wait
  // instead: it must have gone back from the late-tail wait to the one for Esc, or the Esc key
  // would be held for the wrong time.
  Decoder k;
  k.feed(bytes("CSI 1;"));
  k.timeout();
  k.feed(bytes("ESC"));
  EXPECT_EQ(decoder_wait_ms(k.d), escape_wait_ms);
}

TEST(KeyDecoder, EscapeBeforeAnotherKey) {
  struct Case {
    const char* what;
    const char* sent;
    Events gives;
  };
  // Two ESC bytes stay undecided, since ESC ESC [ D is Alt+Left. A third shows that the first was
  // a key by itself: it is delivered, and the other two are held as before. In "ESC ESC CSI D"
  // that makes Esc, then Alt+Left. With x as the third byte, the second ESC is its Alt: 0x2C + 1 =
  // 0x2D.
  const Case cases[] = {
      {"Esc Esc then a letter: Esc, then Alt+letter", "ESC ESC x", {esc, scan(0x2D)}},
      {"Esc then iTerm2's Alt+Left", "ESC ESC CSI D", {esc, scan(0x9B)}},
      {"three Esc: one now, two still waiting", "ESC ESC ESC", {esc}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Decoder k;
    EXPECT_EQ(k.feed(bytes(c.sent)), c.gives);
  }
  Decoder k;
  k.feed(bytes("ESC ESC ESC"));
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(k.timeout(), (Events{esc, esc}));
}

// None of an unknown sequence's bytes ever arrives as a key.
TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  // Through expect_whole_key, each row also shows that the decoder finds the end of what it does
  // not know: waiting up to the last byte, then free. The payload P Q D in the OSC row would come
  // out as letters if the string ended early. In ST, neither its ESC nor its backslash may count
  // as a key, and a BEL that closes a string is not Ctrl+G.
  const Sequence cases[] = {
      {"F1 with a wrong first parameter", "CSI 2;5P", {}},
      {"F2 with an impossible modifier", "CSI 1;20Q", {}},
      {"old form with an impossible modifier", "CSI 50D", {}},
      {"modifier zero", "CSI 1;0D", {}},
      {"three parameters", "CSI 3;2;1~", {}},
      {"sub-parameters", "CSI 1:5D", {}},
      {"unassigned number", "CSI 99~", {}},
      {"huge number", "CSI 99999999999999~", {}},
      {"cursor position report", "CSI 24;80R", {}},
      {"device attributes", "CSI ?1;2c", {}},
      {"SGR mouse", "CSI <0;10;5M", {}},
      {"intermediate byte", "CSI 1 SP q", {}},
      {"keypad Begin has no scan code", "CSI E", {}},
      {"unknown SS3", "SS3 e", {}},
      {"unknown SS3 ending in Q", "SS3 20Q", {}},
      {"mode report", "CSI 2;1$y", {}},
      {"Linux form past F5", "CSI [F", {}},
      {"focus in", "CSI I", {}},
      {"focus out", "CSI O", {}},
      {"paste start alone", "CSI 200~", {}},
      {"paste end alone", "CSI 201~", {}},
      {"OSC ended by BEL", "ESC ] 11;rgb:ffff/0000/0000 BEL", {}},
      {"OSC ended by ST", "ESC ] 0;P Q D ST", {}},
      {"DCS", "ESC P 1$r0m ST", {}},
      {"APC", "ESC _ Gi=1;OK ST", {}},
      {"PM", "ESC ^ note BEL", {}},
      {"over-long, ending in P",
       "CSI 1;1111111111111111111111111111111111111111111111111111111111111P", {}},
  };
  for (const Sequence& s : cases) expect_whole_key(s);
}

// Only the application keypad's SS3 forms give characters; any other final
// byte behind CSI or SS3 gives a scan code or nothing.
TEST(KeyDecoder, SequencesGiveNoStrayCharacters) {
  // The same final bytes as in the keypad test above; a character added there has to be added here
  // as well.
  constexpr std::string_view keypad = "MXjklmnopqrstuvwxy";
  for (int final = 0x20; final <= 0x7E; ++final) {
    // Behind one of these the decoder goes on waiting for a final byte, so the check below would
    // fail for a good reason.
    if ((final >= '0' && final <= '9') || final == ';') continue;  // parameters of the old forms
    Decoder k;
    // The final byte is appended outside bytes(), which would drop a blank, the first value of the
    // loop, as a separator.
    const Events got = k.feed(bytes("SS3") + static_cast<char>(final));
    SCOPED_TRACE(std::string("SS3 ") + static_cast<char>(final));
    EXPECT_FALSE(k.waiting());
    EXPECT_LE(got.size(), 1u);
    const bool is_keypad = keypad.find(static_cast<char>(final)) != std::string_view::npos;
    // Checks both directions: a character from any other final byte fails, and so does a scan code
    // from a keypad one. An unknown form gives no events and passes.
    for (const KeyEvent& e : got) EXPECT_EQ(e.kind == KeyEvent::character, is_keypad);
  }
  // Covers no parameter, a lone number, a key with a modifier, a number that fits no key and two
  // private forms. Final bytes of a CSI sequence begin at 0x40; lower ones are parameters or
  // intermediates, so this loop starts higher than the one for SS3.
  for (const char* params : {"", "1", "2", "1;5", "5;9", "64;1", "?1", ">0;1"}) {
    for (int final = 0x40; final <= 0x7E; ++final) {
      Decoder k;
      const Events got = k.feed(bytes("CSI") + params + static_cast<char>(final));
      SCOPED_TRACE(std::string("CSI ") + params + static_cast<char>(final));
      if (params[0] == '\0' && final == '[') {  // the Linux form wants one more byte
        EXPECT_EQ(got, Events{});
        continue;
      }
      EXPECT_FALSE(k.waiting());
      EXPECT_LE(got.size(), 1u);
      for (const KeyEvent& e : got) EXPECT_EQ(e.kind, KeyEvent::extended);
    }
  }
}

// A control byte cannot be part of a sequence: what came before it is
// dropped and the byte counts as the key it is.
TEST(KeyDecoder, BrokenSequences) {
  struct Case {
    const char* what;
    const char* sent;
    Events gives;
  };
  // ESC is itself such a control byte: in "CSI 1;5 CSI A" it drops the 1;5 and opens a fresh
  // sequence, so the result is plain Up, 0x48, not Ctrl+Up. Inside a string, ESC followed by [ is
  // no terminator but the start of a new sequence. An 8-bit byte after SS3 counts as itself,
  // unlike one straight after ESC, which gives nothing.
  const Case cases[] = {
      {"Enter inside parameters", "CSI 1; 0x0D", {ch(13)}},
      {"Enter after ESC [", "CSI 0x0D", {ch(13)}},
      {"a new sequence cuts the old one", "CSI 1;5 CSI A", {scan(0x48)}},
      {"a string cut by a new sequence", "ESC ] 0;ti CSI B", {scan(0x50)}},
      {"8-bit byte after SS3", "SS3 0xE9", {ch(0xE9)}},
      {"Enter ends an over-long sequence",
       "CSI 1111111111111111111111111111111111111111 0x0D", {ch(13)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Decoder k;
    EXPECT_EQ(k.feed(bytes(c.sent)), c.gives);
    EXPECT_FALSE(k.waiting());
  }
}

TEST(KeyDecoder, PastedTextDecodesAsKeys) {
  Decoder k;
  // Only the two markers are swallowed; the text between them decodes as if typed, its 0x0D as
  // Enter. A sequence inside the paste still makes its key, as the second paste shows with Up.
  EXPECT_EQ(k.feed(bytes("CSI 200~ Hi! 0x0D q CSI 201~")),
            (Events{ch('H'), ch('i'), ch('!'), ch(13), ch('q')}));
  EXPECT_FALSE(k.waiting());
  EXPECT_EQ(k.feed(bytes("CSI 200~ CSI A CSI 201~")), Events{scan(0x48)});
}

// The decoder must hold up on any input: bounded state, bounded output,
// only valid codes (a character is never 0, which would read as KEY_EXTENDED).
TEST(KeyDecoder, ArbitraryInputStaysValid) {
  KeyDecoder d;
  decoder_reset(d);
  // The seed is fixed, so each run feeds the same bytes and a failure can be repeated.
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    // Uses the upper half of the state, because the low bits of a generator modulo a power of two
    // repeat after short periods.
    return state >> 16;
  };
  for (int i = 0; i < 200000; ++i) {
    KeyEvent out[key_events_max];
    const uint32_t r = next();
    int n;
    // About one step in fifty is a pause, often enough to cut sequences at many different points.
    if (r % 50 == 0) {
      // At most two waits running out settle whatever is held.
      n = decoder_timeout(d, out);
      // The second timeout must give no event, so n keeps the count of the first and the checks
      // below still fit the contents of out.
      if (decoder_waiting(d)) {
        ASSERT_EQ(decoder_timeout(d, out), 0);
        ASSERT_FALSE(decoder_waiting(d));
      }
    } else {
      // Lean towards the bytes sequences are made of.
      constexpr char common[] = "\x1b[O;~$^@0123456789PQDAaZ\x07\\]";
      // Bit 8 chooses between any byte at all, from the low eight bits, and one of the common
      // ones. The size is taken less one so that the literal's closing NUL is not among the
      // choices.
      const auto byte = (r & 0x100) ? static_cast<uint8_t>(r) : static_cast<uint8_t>(common[r % (sizeof common - 1)]);
      n = decoder_feed(d, byte, out);
    }
    ASSERT_GE(n, 0);
    ASSERT_LE(n, key_events_max);
    ASSERT_GE(d.length, 0);
    // Strictly below the maximum: between two calls the held bytes must not have reached
    // key_sequence_max, however long the sequence fed so far.
    ASSERT_LT(d.length, key_sequence_max);
    for (int j = 0; j < n; ++j) {
      ASSERT_TRUE(out[j].kind == KeyEvent::character || out[j].kind == KeyEvent::extended);
      ASSERT_NE(out[j].code, 0);
    }
  }
}

}  // namespace
