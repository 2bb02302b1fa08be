// The console on a real terminal, through the probe program: raw mode and its
// restore, key codes, how text with control bytes is drawn, number lines,
// piped input and its end, small and resized terminals, and the last screen.
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

const char* const probe = "console_probe";

// Checks the modes the key tests depend on: without ICANON a key arrives before Enter, without
// ISIG Ctrl-C is a key and not a signal, and without ICRNL Enter stays 13 instead of becoming 10.
// VMIN 1 makes a read wait for at least one byte.
void expect_raw(const termios& t) {
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (IXON | ICRNL), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_cc[VMIN], 1);
}

// Each case of a table is named by its `name`, in test names and failure messages.
template <class Case>
  requires requires(const Case& c) { c.name; }
// GoogleTest finds this overload by the type of the case; the constraint limits it to types with a
// name member, so other values keep their usual printing.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Makes the suffix of a parameterized test's name. GoogleTest accepts just letters, digits and
// underscores there, and no duplicates within a suite, which the name fields of the tables must
// respect.
struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& i) const {
    return i.param.name;
  }
};

// The tab before "last line" moves to column 9, hence eight spaces. The nine letters and blanks
// after it fill columns 9 to 17, which leaves the cursor at column 18.
const std::vector<std::string> farewell_rows = {"Probe done", "        last line"};
constexpr CursorPos farewell_cursor = {18, 2};

// ---- Raw mode and its restore ------------------------------------------------

struct EndCase {
  const char* name;
  int sig;  // 0: the probe's quit key
  // The expected result of wait_exit; for a signal it is 128 plus its number, so SIGTERM (15)
  // gives 143.
  int status;
};

class ModesRestored : public ::testing::TestWithParam<EndCase> {};

TEST_P(ModesRestored, RawWhileRunningAndAsBeforeAfterTheEnd) {
  const EndCase& c = GetParam();
  // A crash signal dumps core by default; none is wanted here.
  const rlimit no_core = {0, 0};
  // Child processes inherit resource limits, so this has to come before the probe is started.
  setrlimit(RLIMIT_CORE, &no_core);

  PtySession s;
  ASSERT_TRUE(s.start(probe, {"keys"}));
  expect_raw(s.modes());
  if (c.sig == 0)
    s.type("q");
  else
    s.signal(c.sig);
  // The modes are compared after the exit, since the restore is part of the probe's ending.
  EXPECT_EQ(s.wait_exit(), c.status);
  expect_same_modes(s.modes(), s.initial_modes());
}

INSTANTIATE_TEST_SUITE_P(Ends, ModesRestored,
                         ::testing::Values(EndCase{"quit_key", 0, 0}, EndCase{"sigterm", SIGTERM, 128 + SIGTERM},
                                           EndCase{"sighup", SIGHUP, 128 + SIGHUP},
                                           EndCase{"sigint", SIGINT, 128 + SIGINT},
                                           EndCase{"sigabrt", SIGABRT, 128 + SIGABRT},
                                           EndCase{"sigusr1", SIGUSR1, 128 + SIGUSR1},
                                           EndCase{"sigalrm", SIGALRM, 128 + SIGALRM}),
                         CaseName());

// Here the fault arises inside the probe, from a write to a page without access rights, whereas
// the signals of ModesRestored are sent from outside.
TEST(Console, ARealCrashStillRestoresTheModes) {
  const rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  PtySession s;
  s.expect_sanitizer_report();  // the crash is deliberate
  ASSERT_TRUE(s.start(probe, {"crash"}));
  expect_raw(s.modes());
  // The probe waits for this key before it faults, which leaves time to check the raw modes above.
  s.send("x");
  const int status = s.wait_exit();
  // 1: a sanitizer build's own crash report ended it, as it should still do.
  EXPECT_TRUE(status == 128 + SIGSEGV || status == 1) << status;
  expect_same_modes(s.modes(), s.initial_modes());
}

// The probe's keys mode stops after three Esc in a row, so input that keeps reading as Esc after
// the hang-up leads to a normal exit with 0.
TEST(Console, HangUpEndsTheToolWithoutSpinning) {
  PtySession s;
  ASSERT_TRUE(s.start(probe, {"keys"}));
  s.hang_up();
  const int status = s.wait_exit();
  // Either the hang-up signal ends it, or the ended input reads as Esc.
  EXPECT_TRUE(status == 128 + SIGHUP || status == 0) << status;
}

// ---- Keys ----------------------------------------------------------------------

struct KeyCase {
  const char* name;
  std::string_view typed;
  // An extended key fills two rows, its 0 and then its scan code.
  std::vector<std::string> rows;  // below the title row
};

class KeyCodes : public ::testing::TestWithParam<KeyCase> {};

// The probe prints a row for each code it reads, so the cursor ends at the start of the row after
// the last one: F1 gives the title and two rows, with the cursor on row 4.
TEST_P(KeyCodes, ArriveAsTheirCodes) {
  const KeyCase& c = GetParam();
  PtySession s;
  ASSERT_TRUE(s.start(probe, {"keys"}));
  s.type(c.typed);
  std::vector<std::string> rows = {"Keys (q ends)"};
  rows.insert(rows.end(), c.rows.begin(), c.rows.end());
  expect_screen(s, rows, {1, static_cast<int>(rows.size()) + 1});
  // Shows that Ctrl-C did not end the probe and that a single Esc is short of the three that
  // would.
  EXPECT_TRUE(s.running());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyCodes,
    ::testing::Values(KeyCase{"ctrl_c", keys::ctrl_c, {"key 3"}},
                      KeyCase{"f1", keys::f1, {"key 0", "key 59"}},
                      KeyCase{"arrows", "\x1b[D\x1b[C", {"key 0", "key 75", "key 0", "key 77"}},
                      KeyCase{"lone_esc", keys::esc, {"key 27"}},
                      KeyCase{"letters_and_enter", "aZ\r", {"key 97", "key 90", "key 13"}}),
    CaseName());

// An Esc that is typed alone must be delivered by itself and not held back as the start of a
// sequence with the next key.
TEST(Console, EscTypedApartFromALetterIsTwoKeys) {
  PtySession s;
  ASSERT_TRUE(s.start(probe, {"keys"}));
  s.type(keys::esc);
  s.type("x");
  expect_screen(s, {"Keys (q ends)", "key 27", "key 120"}, {1, 4});
}

TEST(Console, EchoShowsKeysAtTheCursorAndRingsTheBell) {
  PtySession s;
  ASSERT_TRUE(s.start(probe, {"echo"}));
  s.type("ab");
  expect_screen(s, {"Echo: ab"}, {9, 1});
  // Marks the end of the output so far, so that the search below finds just a bell sent in answer
  // to the key.
  const size_t before = s.output().size();
  s.type("\x07");
  expect_screen(s, {"Echo: ab"}, {9, 1});
  // Echoing code 7 sends a real bell and fills no cell, while put_text draws the same code as a
  // glyph.
  EXPECT_NE(s.output().find('\a', before), std::string::npos);
  s.type(keys::esc);
  EXPECT_EQ(s.wait_exit(), 0);
}

// ---- Drawing -------------------------------------------------------------------

TEST(Console, ControlBytesOfATextShowAsGlyphsAndNeverReachTheTerminal) {
  PtySession s;
  ASSERT_TRUE(s.start(probe, {"name"}));
  expect_screen(s, {"Name: ←[31mRED•←]0;owned•¢2J.|", "High: ☺⌂Ç░█ß■ |"}, {1, 3});
  // The raw bytes are searched as well, because a terminal can act on a sequence without leaving a
  // trace on the screen. The search for 0x9B works bytewise because no glyph in these two rows has
  // that byte in its UTF-8 form; a new character in the texts could break that.
  const std::string& out = s.output();
  EXPECT_EQ(out.find('\a'), std::string::npos);
  EXPECT_EQ(out.find('\x9b'), std::string::npos);
  EXPECT_EQ(out.find("\x1b[31m"), std::string::npos);
  EXPECT_EQ(out.find("\x1b]"), std::string::npos);
  s.type("x");
  EXPECT_EQ(s.wait_exit(), 0);
}

// The code points of a UTF-8 text; an empty list when it is not valid UTF-8.
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> points;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The number of bytes that follow the lead byte; 0x80 to 0xBF can only continue a character,
    // so as a lead it gives -1.
    const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    // i + extra is the index of the character's last byte, so this also catches a text cut off
    // inside a character.
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) return {};
    // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for one, two or three
    // following bytes. For C2 A2 that leaves 2, and the loop makes it (2 << 6) | 0x22 = 0xA2, the
    // cent sign.
    char32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) return {};
      point = (point << 6) | (next & 0x3F);
    }
    points.push_back(point);
    i += static_cast<size_t>(extra) + 1;
  }
  return points;
}

// The output without the drawing's own cursor moves (CSI H, CSI C, a carriage
// return) and clears.
std::string without_screen_sequences(const std::string& out) {
  std::string rest;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\r') continue;
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      size_t end = i + 2;
      while (end < out.size() && (isdigit(static_cast<unsigned char>(out[end])) || out[end] == ';')) ++end;
      // Other sequences, such as a colour change, are kept with their escape byte, so that the
      // test of all codes sees it and fails. Line feeds are kept for the same reason.
      if (end < out.size() && (out[end] == 'H' || out[end] == 'J' || out[end] == 'C')) {
        // Stops on the final letter; the loop's own step then moves past it.
        i = end;
        continue;
      }
    }
    rest += out[i];
  }
  return rest;
}

TEST(Console, EveryCodeIsOneCellAndNoneReachesTheTerminalAsAControl) {
  PtySession s;
  ASSERT_TRUE(s.start(probe, {"codes"}));
  const std::vector<char32_t> sent = code_points(without_screen_sequences(s.output()));
  ASSERT_FALSE(sent.empty()) << "not valid UTF-8";
  // Covers the codes below 0x20, DEL, and the range 0x80 to 0x9F, which some terminals obey as
  // controls.
  for (char32_t c : sent) EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0)) << "control " << static_cast<int>(c);
  for (int r = 1; r <= 16; ++r) {
    const std::vector<char32_t> row = code_points(s.row(r));
    // Sixteen codes and the closing bar make 17 cells. This must stop the test on failure, as
    // back() needs a row that is not empty.
    ASSERT_EQ(row.size(), 17u) << "row " << r << "\n" << s.dump();
    EXPECT_EQ(row.back(), U'|');
  }
  // Row r starts at code (r - 1) * 16, so row 3 holds 32 to 47 and row 8 holds 112 to 127, where
  // 127 shows as a glyph.
  EXPECT_EQ(s.row(3), " !\"#$%&'()*+,-./|");
  EXPECT_EQ(s.row(8), "pqrstuvwxyz{|}~⌂|");
}

TEST(Console, TheLastScreenStaysWithTheCursorWhereTheToolLeftIt) {
  PtySession s;
  ASSERT_TRUE(s.start(probe, {"keys"}));
  s.type("q");
  EXPECT_EQ(s.wait_exit(), 0);
  expect_screen(s, farewell_rows, farewell_cursor);
}

// The title is already on the screen, so the frame after a key must hold the new row but neither
// the title nor a full clear.
TEST(Console, LaterFramesSendOnlyTheCellsThatChanged) {
  PtySession s;
  ASSERT_TRUE(s.start(probe, {"keys"}));
  const size_t before = s.output().size();
  s.type("x");
  const std::string frame = s.output().substr(before);
  EXPECT_NE(frame.find("key 120"), std::string::npos) << frame;
  EXPECT_EQ(frame.find("Keys"), std::string::npos) << frame;
  EXPECT_EQ(frame.find("\x1b[2J"), std::string::npos) << frame;
}

TEST(Console, AMessageBeforeTheFirstClearIsPlainOutput) {
  PtySession s;
  ASSERT_TRUE(s.start(probe, {}));
  EXPECT_EQ(s.wait_exit(), 0);
  // The probe ends its text with a bare line feed; the carriage return is what a terminal adds
  // while its output processing is still on.
  EXPECT_EQ(s.output(), "Usage: console_probe keys|echo|numbers|name|codes|crash\r\n");
  expect_screen(s, {"Usage: console_probe keys|echo|numbers|name|codes|crash"}, {1, 2});
  expect_same_modes(s.modes(), s.initial_modes());
}

// ---- Terminal size -------------------------------------------------------------

TEST(Console, ASmallTerminalShowsTheNoticeAndAResizeRedraws) {
  PtySession s;
  ASSERT_TRUE(s.start(probe, {"keys"}, 60, 20));
  const std::vector<std::string> notice = {"The screen needs 80 x 25 characters;", "this terminal has 60 x 20.",
                                           "Enlarge it to see the screen."};
  EXPECT_EQ(s.screen(), (std::vector<std::string>{notice[0], notice[1], notice[2], "", "", "", "", "", "", "",
                                                  "", "", "", "", "", "", "", "", "", ""}));
  s.type("x");  // the tool goes on working behind the notice
  s.resize(80, 25);
  // The key typed behind the notice shows up once the terminal is large enough, so it was neither
  // lost nor left waiting.
  expect_screen(s, {"Keys (q ends)", "key 120"}, {1, 3});
}

TEST(Console, ASmallTerminalStillShowsTheLastScreenAtTheEnd) {
  PtySession s;
  ASSERT_TRUE(s.start(probe, {"keys"}, 60, 20));
  s.type("q");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(s.row(1), farewell_rows[0]);
  EXPECT_EQ(s.row(2), farewell_rows[1]);
  // The notice had text on its third row, so an empty row here shows that the last screen replaced
  // it.
  EXPECT_EQ(s.row(3), "");
}

TEST(Console, ALargerTerminalHasTheScreenAtItsTopLeft) {
  PtySession s;
  ASSERT_TRUE(s.start(probe, {"keys"}, 100, 30));
  s.type("x");
  EXPECT_EQ(s.screen(), (std::vector<std::string>{"Keys (q ends)", "key 120", "", "", "", "", "", "", "", "", "", "",
                                                  "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(s.cursor(), (CursorPos{1, 3}));
}

// ---- Numbers -------------------------------------------------------------------

TEST(Console, NumberLinesAreEchoedAndExtendedKeysLeftOut) {
  PtySession s;
  ASSERT_TRUE(s.start(probe, {"numbers"}));
  // The arrow inside the number is dropped, leaving the line "12 34". The first read takes 12 and
  // the second takes 34 from the rest of the line without waiting, so its result follows the
  // prompt directly.
  s.type("12 3\x1b[D" "4\r");
  expect_screen(s, {"Number: 12 34", "result 1 value 12", "Number: result 1 value 34", "Number:"}, {9, 4});
  s.type("5" + std::string(keys::ctrl_d));
  // The end-of-input key ends the line where it stands; every later read gives -1.
  EXPECT_EQ(s.wait_exit(), 0);
  // The 7 is the value the probe sets before each read, still there because a result of -1 stores
  // nothing.
  EXPECT_EQ(s.error_output(), "number 1 12\nnumber 1 34\nnumber 1 5\nnumber -1 7\nnumber -1 7\n");
}

// ---- Piped input ---------------------------------------------------------------

struct PipedCase {
  const char* name;
  const char* mode;
  std::string_view input;
  // Key lines carry a fixed 0 as their second number; number lines carry the result and then the
  // value.
  const char* log;  // what the probe logs, one read a line
};

class PipedInput : public ::testing::TestWithParam<PipedCase> {};

TEST_P(PipedInput, EndsWithEscAndMinusOne) {
  const PipedCase& c = GetParam();
  const PipedRun run = run_piped(probe, {c.mode}, c.input);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.error, c.log);
}

// Ended input reads as Esc, and three of them stop the keys mode. In the numbers case "abc" gives
// result 0 and is discarded, so the next read reaches the 5, which counts even without a line end.
INSTANTIATE_TEST_SUITE_P(
    Piped, PipedInput,
    ::testing::Values(PipedCase{"keys", "keys", "a\x1b[D", "key 97 0\nkey 0 0\nkey 75 0\nkey 27 0\nkey 27 0\nkey 27 0\n"},
                      PipedCase{"no_keys", "keys", "", "key 27 0\nkey 27 0\nkey 27 0\n"},
                      PipedCase{"numbers", "numbers", "42\n12 34\nabc\n5",
                                "number 1 42\nnumber 1 12\nnumber 1 34\nnumber 0 7\nnumber 1 5\n"
                                "number -1 7\nnumber -1 7\n"},
                      PipedCase{"no_numbers", "numbers", "", "number -1 7\nnumber -1 7\n"}),
    CaseName());

}  // namespace
