// The race selector run in a pseudo-terminal: its screens row by row, the
// keys of each screen, and the one race word each visit writes back.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"

// These tests drive kinsmith through a pseudo-terminal and compare its screens, the cursor and the
// bytes of the save. Small builders produce the expected rows of the main, race, help and farewell
// screens, and screen_is() reports all differences at once. A typical test alters the sample save,
// types a player digit and then a race digit or Esc, checks the main screen and ends with quit().
// It then reads the file again, where at most the chosen player's two-byte race word may differ.
// The last tests start the program under a write limit to see how failed writes are shown and
// reported.
std::ostream& operator<<(std::ostream& out, const CursorPos& p) {
  return out << "(" << p.column << ", " << p.row << ")";
}

namespace {

using Rows = std::vector<std::string>;

// The position in this array is the race code stored in the file, so the order matters. Valid
// codes run from 0 to 9.
constexpr std::array<const char*, 10> races = {"Human",  "Mrrshan", "Silicoid", "Sakkra",  "Psilon",
                                               "Alkari", "Klackon", "Bulrathi", "Mecklar", "Darlock"};
// The sample save's players 0..5 play these races, each a different one.
constexpr std::array<int16_t, 6> sample_races = {1, 4, 7, 0, 3, 6};
constexpr const char* unknown = "(unknown code)";
constexpr const char* notice = "Warning: the last change could not be written to the file!";

// Player records are 3540 bytes apart and hold the race word at the same place. Player 2's word is
// at 0x7118 + 7080 = 0x8CC0.
uint32_t race_at(int player) { return 0x7118 + static_cast<uint32_t>(player) * 3540; }
// This lies behind all six race words, the last of which is at 0xB63C. A file cut after a race
// word therefore loses the count as well.
constexpr uint32_t player_count_at = 0xE2D2;

// The count is printed as stored, while the number of player lines comes from names, so the two
// can differ.
Rows main_screen(int count, const std::vector<std::string>& names) {
  Rows rows(25);
  rows[0] = "      Velkanar Race Selector";
  rows[2] = "Number of players: " + std::to_string(count);
  rows[4] = "Current races:";
  for (size_t i = 0; i < names.size(); ++i)
    rows[5 + i] = "  Player " + std::to_string(i) + " is " + names[i];
  // The status line moves down one row for each player listed: row 17 with none and row 23 with
  // six. Row 25 stays free for the write notice.
  rows[16 + names.size()] = "ESC to exit       F1 for help";
  return rows;
}
// Player lines on the main screen: at most the six players that have a race word.
size_t listed(int16_t count) { return count < 0 ? 0 : count > 6 ? 6 : static_cast<size_t>(count); }
// The status line has 29 characters, so the cursor stands in column 30. Its row counts from 1,
// hence 17 where the row index above is 16.
CursorPos main_cursor(size_t lines) { return {30, 17 + static_cast<int>(lines)}; }

// lines must not exceed six, the size of sample_races, as the index is not checked. Callers pass
// the result of listed() or a small constant.
std::vector<std::string> sample_names(size_t lines) {
  std::vector<std::string> names;
  for (size_t i = 0; i < lines; ++i) names.emplace_back(races[static_cast<size_t>(sample_races[i])]);
  return names;
}

Rows race_screen(const std::string& current) {
  Rows rows(25);
  rows[0] = "Race selector for Velkanar      (ESC to exit with no change)";
  rows[2] = "Available races:";
  // Ten races fill rows 4 to 13, numbered with the digit that selects them, which is also the code
  // written to the file.
  for (size_t c = 0; c < races.size(); ++c) rows[3 + c] = " " + std::to_string(c) + ". " + races[c];
  rows[13] = "Current race is " + current;
  rows[14] = "Select new race ->";
  return rows;
}
// The prompt fills columns 1 to 18 of row 15, so one blank column lies between its arrow and the
// cursor.
constexpr CursorPos race_cursor = {20, 15};

Rows help_screen() {
  Rows rows(25);
  rows[0] = "Race selector for Velkanar";
  rows[2] = "Available commands:";
  rows[3] = " 0 - 5: change that player's race";
  rows[4] = " ESC: exit the program";
  rows[6] = "All changes are written to file immediately";
  // The prompt is on row 12 and 25 characters long, which is why the help test expects the cursor
  // at column 26 of that row.
  rows[11] = "Press any key to continue";
  return rows;
}

Rows farewell_screen() {
  Rows rows(25);
  rows[0] = "KinSmith written by the Velkanar save-editor team";
  rows[1] = "Version 1.0";
  return rows;
}

::testing::AssertionResult screen_is(const PtySession& s, const Rows& want, CursorPos cursor) {
  const Rows got = s.screen();
  std::string diff;
  // Differences are gathered over all rows and not stopped at the first, so one failure shows the
  // full extent of a shifted layout.
  for (size_t r = 0; r < want.size(); ++r) {
    // A row missing from the screen counts as empty. The conditional yields a temporary string,
    // which the const reference keeps alive to the end of the loop body.
    const std::string& g = r < got.size() ? got[r] : std::string();
    if (g != want[r]) diff += "\n row " + std::to_string(r + 1) + ": \"" + g + "\", want \"" + want[r] + "\"";
  }
  if (!(s.cursor() == cursor)) {
    std::ostringstream c;
    c << "\n cursor " << s.cursor() << ", want " << cursor;
    diff += c.str();
  }
  if (diff.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << diff << "\n--- screen ---\n" << s.dump();
}

// A signed count, so negative values can be stored too. The race words keep their sample values
// whatever the count says.
Bytes sample_with_players(int16_t count) {
  Bytes b = sample_save_bytes();
  put_word(b, player_count_at, count);
  return b;
}

// Esc on the main screen: the farewell, and the run's exit status.
void quit(PtySession& s, int status) {
  // The status is a parameter because a run in which a write failed ends with 255 and not 0. The
  // farewell is compared after the exit, when no more output can follow.
  s.type(keys::esc);
  EXPECT_EQ(s.wait_exit(), status);
  EXPECT_TRUE(screen_is(s, farewell_screen(), {1, 4}));
}

// ---- Start-up --------------------------------------------------------------

TEST(KinsmithStartup, WrongArgumentsOrUnopenableFile) {
  const Bytes sample = sample_save_bytes();
  TempSave save(sample);
  TempSave read_only(sample);
  chmod(read_only.path().c_str(), 0400);
  const std::string dir = save.path().substr(0, save.path().rfind('/'));
  const std::string fifo = dir + "/pipe.gam";
  // The pipe exists and its owner may read and write it, so neither a missing path nor its mode
  // can explain the refusal expected below.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string usage = "Usage: kinsmith <save?.gam>\n";
  const std::string cannot = "Could not open file - exiting\n";
  struct Case {
    std::vector<std::string> args;
    std::string output;
  };
  std::vector<Case> cases = {
      {{}, usage},
      {{save.path(), save.path()}, usage},
      {{dir + "/missing.gam"}, cannot},
      {{dir}, cannot},
      {{fifo}, cannot},
  };
  // A privileged user may write a read-only file; the case holds only for others.
  if (access(read_only.path().c_str(), W_OK) != 0) cases.push_back({{read_only.path()}, cannot});
  for (const Case& c : cases) {
    // The empty argument list needs its own label, since front() on an empty vector is undefined.
    SCOPED_TRACE(c.args.empty() ? std::string("no argument") : c.args.front());
    const PipedRun run = run_piped("kinsmith", c.args, "");
    // The program ends with 0 even when it refuses its arguments, so the printed line carries the
    // result.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, c.output);
  }
  unlink(fifo.c_str());
  EXPECT_EQ(save.read(), sample);
  EXPECT_EQ(read_only.read(), sample);
}

// ---- Main screen -----------------------------------------------------------

struct LayoutCase {
  int16_t player_count;
  // Written out by hand for each case and not taken from listed(), so the table checks the limit
  // of six independently of that helper.
  size_t lines;
};

class KinsmithLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(KinsmithLayout, PlayerLinesAndStatusLine) {
  const LayoutCase c = GetParam();
  const Bytes before = sample_with_players(c.player_count);
  TempSave save(before);
  PtySession s;
  ASSERT_TRUE(s.start("kinsmith", {save.path()}));
  // The heading keeps the raw number while the lines are limited: -3 is shown above no players,
  // and 9 above six.
  EXPECT_TRUE(screen_is(s, main_screen(c.player_count, sample_names(c.lines)), main_cursor(c.lines)));
  quit(s, 0);
  EXPECT_EQ(save.read(), before);
}

INSTANTIATE_TEST_SUITE_P(PlayerCounts, KinsmithLayout,
                         ::testing::Values(LayoutCase{6, 6}, LayoutCase{1, 1}, LayoutCase{0, 0},
                                           LayoutCase{-3, 0}, LayoutCase{9, 6}, LayoutCase{3, 3}));

TEST(KinsmithMain, ShortFileReadsMissingWordsAsZero) {
  // Player 0's word is in the file, player 1's and player_count lie beyond its end.
  Bytes before = sample_save_bytes();
  // Cutting at player 1's word keeps player 0's word, so key 0 still shows the stored race, code 1
  // or Mrrshan, even though the count reads as 0.
  before.resize(race_at(1));
  TempSave save(before);
  PtySession s;
  ASSERT_TRUE(s.start("kinsmith", {save.path()}));
  EXPECT_TRUE(screen_is(s, main_screen(0, {}), main_cursor(0)));
  s.type("0");
  EXPECT_TRUE(screen_is(s, race_screen("Mrrshan"), race_cursor));
  s.type(keys::esc);
  quit(s, 0);
  EXPECT_EQ(save.read(), before);
}

TEST(KinsmithMain, KeysWithoutActionOnlyRedraw) {
  // A digit works below the player count, with at least one and at most six players reachable. So
  // "1" does nothing with one player, and "6" does nothing even when the count is 9.
  struct Case {
    int16_t player_count;
    std::string_view key;
  } cases[] = {
      {1, "1"},        {1, "5"},        {0, "1"},          {-1, "2"},       {6, "6"},       {6, "9"},
      {6, "a"},        {6, keys::enter}, {6, keys::left},  {6, keys::right}, {6, keys::f2}, {6, keys::del},
      {6, keys::ctrl_c}, {9, "6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("player_count " + std::to_string(c.player_count) + ", key " + ::testing::PrintToString(c.key));
    const Bytes before = sample_with_players(c.player_count);
    TempSave save(before);
    PtySession s;
    ASSERT_TRUE(s.start("kinsmith", {save.path()}));
    const size_t lines = listed(c.player_count);
    const Rows main = main_screen(c.player_count, sample_names(lines));
    s.type(c.key);
    EXPECT_TRUE(screen_is(s, main, main_cursor(lines)));
    // Still on the main screen: the next key acts there.
    s.type("0");
    EXPECT_TRUE(screen_is(s, race_screen(races[static_cast<size_t>(sample_races[0])]), race_cursor));
    s.type(keys::esc);
    quit(s, 0);
    EXPECT_EQ(save.read(), before);
  }
}

// ---- Help screen -------------------------------------------------------------

TEST(KinsmithHelp, AnyKeyReturnsToTheMainScreen) {
  // F1 on the help screen: its 0 closes the help, its scan code then only
  // redraws the main screen. Esc there must not end the program.
  const std::string_view keys_on_help[] = {"x", keys::esc, keys::f1, keys::enter, keys::right};
  // Every key gets a fresh program and file, so one that wrongly ended the run could not disturb
  // the next case.
  for (const std::string_view key : keys_on_help) {
    SCOPED_TRACE(::testing::PrintToString(key));
    const Bytes before = sample_save_bytes();
    TempSave save(before);
    PtySession s;
    ASSERT_TRUE(s.start("kinsmith", {save.path()}));
    s.type(keys::f1);
    EXPECT_TRUE(screen_is(s, help_screen(), {26, 12}));
    s.type(key);
    EXPECT_TRUE(screen_is(s, main_screen(6, sample_names(6)), main_cursor(6)));
    // Opening player 3, whose code 0 is Human, proves that the main key loop is reading again and
    // that no stray key code is left to be taken first.
    s.type("3");
    EXPECT_TRUE(screen_is(s, race_screen("Human"), race_cursor));
    s.type(keys::esc);
    quit(s, 0);
    EXPECT_EQ(save.read(), before);
  }
}

// ---- Race choice screen --------------------------------------------------------

TEST(KinsmithRace, DigitKeysOpenTheirPlayer) {
  struct Case {
    int16_t player_count;
    // Player 0 can be opened even with a count of 0 or -5, and with a count of 9 the last
    // reachable player is still 5.
    char key;
  } cases[] = {{6, '0'}, {6, '1'}, {6, '2'}, {6, '3'}, {6, '4'}, {6, '5'},
               {1, '0'}, {0, '0'}, {-5, '0'}, {2, '1'}, {9, '5'}};
  for (const Case& c : cases) {
    SCOPED_TRACE("player_count " + std::to_string(c.player_count) + ", key " + c.key);
    const Bytes before = sample_with_players(c.player_count);
    TempSave save(before);
    PtySession s;
    ASSERT_TRUE(s.start("kinsmith", {save.path()}));
    const int player = c.key - '0';
    s.type(std::string(1, c.key));
    EXPECT_TRUE(screen_is(s, race_screen(races[static_cast<size_t>(sample_races[static_cast<size_t>(player)])]),
                          race_cursor));
    // Esc leaves with no change: the word written back holds what it held.
    s.type(keys::esc);
    const size_t lines = listed(c.player_count);
    // With a count of 0 or less the race screen returns to a main screen without player lines,
    // although player 0 was just visited.
    EXPECT_TRUE(screen_is(s, main_screen(c.player_count, sample_names(lines)), main_cursor(lines)));
    quit(s, 0);
    EXPECT_EQ(save.read(), before);
  }
}

TEST(KinsmithRace, ChosenRaceIsShownAndWrittenAsOneWord) {
  struct Case {
    int16_t player_count;
    int player;
    // Stored in the file before the start, so a case can begin from a code the table does not
    // know, such as -1.
    int16_t old_race;
    std::string typed;  // on the race choice screen
    int16_t new_race;
  } cases[] = {
      {6, 2, 4, "7", 7},
      {6, 5, 6, "0", 0},
      {6, 0, 1, "9", 9},
      {0, 0, -1, "3", 3},
      // Keys that are no digit only redraw; the digit after them counts.
      {6, 4, 3, std::string("q ") + std::string(keys::enter) + std::string(keys::home) + "8", 8},
      // An extended key acts through its scan code: Alt+N sends 0, then 0x31, the code of '1'.
      {6, 3, 0, "\x1bn", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("player " + std::to_string(c.player) + ", keys " + ::testing::PrintToString(c.typed));
    Bytes before = sample_with_players(c.player_count);
    put_word(before, race_at(c.player), c.old_race);
    TempSave save(before);
    PtySession s;
    ASSERT_TRUE(s.start("kinsmith", {save.path()}));
    s.type(std::string(1, static_cast<char>('0' + c.player)));
    s.type(c.typed);

    const size_t lines = listed(c.player_count);
    std::vector<std::string> names = sample_names(lines);
    // A player can be edited without being listed. With a count of 0, player 0's new race reaches
    // the file but no line on the screen, and this check also keeps the index inside names.
    if (static_cast<size_t>(c.player) < lines) names[static_cast<size_t>(c.player)] = races[static_cast<size_t>(c.new_race)];
    EXPECT_TRUE(screen_is(s, main_screen(c.player_count, names), main_cursor(lines)));

    const Bytes after = save.read();
    EXPECT_TRUE(only_changed(before, after, {{race_at(c.player), 2}}));
    // Fatal, because the two lines below index the file's bytes directly.
    ASSERT_GE(after.size(), race_at(c.player) + 2);
    EXPECT_EQ(after[race_at(c.player)], static_cast<uint8_t>(c.new_race));
    // The word is stored low byte first. Going from -1, bytes FF FF, to race 3 must give 03 00, so
    // a write of just the low byte would be caught here.
    EXPECT_EQ(after[race_at(c.player) + 1], 0);
    quit(s, 0);
    // The race was written when it was chosen, so leaving the program must add nothing.
    EXPECT_EQ(save.read(), after);
  }
}

TEST(KinsmithRace, OtherKeysRedrawTheRaceScreen) {
  const Bytes before = sample_save_bytes();
  TempSave save(before);
  PtySession s;
  ASSERT_TRUE(s.start("kinsmith", {save.path()}));
  s.type("1");
  // Delete's scan code is 0x53 ('S'), F1's 0x3B (';'), Page Down's 0x51 ('Q'): no digit, no Esc.
  const std::string_view other_keys[] = {"a",      "Z",      " ",      keys::enter,    keys::backspace,
                                         "-",      keys::del, keys::f1, keys::page_down};
  // All keys go to one visit of player 1's race screen, which keeps showing code 4, Psilon, until
  // Esc leaves it.
  for (const std::string_view key : other_keys) {
    SCOPED_TRACE(::testing::PrintToString(key));
    s.type(key);
    EXPECT_TRUE(screen_is(s, race_screen("Psilon"), race_cursor));
  }
  s.type(keys::esc);
  EXPECT_TRUE(screen_is(s, main_screen(6, sample_names(6)), main_cursor(6)));
  quit(s, 0);
  EXPECT_EQ(save.read(), before);
}

TEST(KinsmithRace, CodeOutsideTheTableIsShownAndKept) {
  // 10 is the first code past the table's last index, 9, and -32768 is the lowest value a word can
  // hold. Negative codes must not be used as an index.
  for (const int16_t code : {int16_t{12}, int16_t{10}, int16_t{-1}, int16_t{-32768}}) {
    SCOPED_TRACE(code);
    Bytes before = sample_save_bytes();
    put_word(before, race_at(1), code);
    TempSave save(before);
    PtySession s;
    ASSERT_TRUE(s.start("kinsmith", {save.path()}));
    std::vector<std::string> names = sample_names(6);
    names[1] = unknown;
    EXPECT_TRUE(screen_is(s, main_screen(6, names), main_cursor(6)));
    s.type("1");
    EXPECT_TRUE(screen_is(s, race_screen(unknown), race_cursor));
    s.type(keys::esc);
    EXPECT_TRUE(screen_is(s, main_screen(6, names), main_cursor(6)));
    quit(s, 0);
    // Esc writes the word back, so the unknown code has to survive that write unchanged.
    EXPECT_EQ(save.read(), before);
  }
}

// ---- A write-back that fails -------------------------------------------------------

TEST(KinsmithWriteFailure, NoticeUntilAWriteSucceedsAndFailureStatus) {
  const Bytes before = sample_save_bytes();
  TempSave save(before);
  PtySession s;
  {
    // Player 2's word lies at the limit, player 0's below it.
    WriteLimit limit(race_at(2));
    // The limit object lives just long enough to cover the start, so the program is launched under
    // it while the test's later steps run after it is gone.
    ASSERT_TRUE(s.start("kinsmith", {save.path()}));
  }
  // The 2 opens player 2 and the 7 picks Bulrathi. The screen shows the new race from memory
  // although the file still holds the old one.
  s.type("27");
  std::vector<std::string> names = sample_names(6);
  names[2] = "Bulrathi";
  Rows failed = main_screen(6, names);
  // The notice goes on row 25, two rows below the status line, and the cursor stays behind the
  // status line.
  failed[24] = notice;
  EXPECT_TRUE(screen_is(s, failed, main_cursor(6)));
  EXPECT_EQ(save.read(), before);

  // The notice stays on every main screen drawn while the last write failed.
  s.type("x");
  EXPECT_TRUE(screen_is(s, failed, main_cursor(6)));

  // The record stays in memory: a later visit writes it again (and fails again),
  // Esc on the race screen included.
  s.type("2");
  EXPECT_TRUE(screen_is(s, race_screen("Bulrathi"), race_cursor));
  s.type(keys::esc);
  EXPECT_TRUE(screen_is(s, failed, main_cursor(6)));

  // Player 0's word lies below the limit, so this write succeeds and the notice goes away. Player
  // 2 still shows Bulrathi, which exists in memory alone.
  s.type("05");
  names[0] = "Alkari";
  EXPECT_TRUE(screen_is(s, main_screen(6, names), main_cursor(6)));
  const Bytes after = save.read();
  // Player 2's word must not appear among the changes, as both attempts to write it failed.
  EXPECT_TRUE(only_changed(before, after, {{race_at(0), 2}}));
  EXPECT_EQ(word(after, race_at(0)), 5);

  // The last write succeeded, but the status still reports the earlier failure.
  quit(s, 255);
}

TEST(KinsmithWriteFailure, NoticeWithFewPlayersLeavesTheLayoutAlone) {
  // player_count lies beyond the end of this file (0 players); player 0's word too.
  Bytes before = sample_save_bytes();
  // The file now ends below player 0's word at 0x7118, so the race reads as 0, which is Human.
  before.resize(0x7000);
  TempSave save(before);
  PtySession s;
  {
    // With the limit at the file's present size, a write that would make the file longer fails.
    WriteLimit limit(before.size());
    ASSERT_TRUE(s.start("kinsmith", {save.path()}));
  }
  s.type("0");
  EXPECT_TRUE(screen_is(s, race_screen("Human"), race_cursor));
  s.type("6");
  // The chosen race shows nowhere, because no player is listed. The status line stays on row 17
  // and the notice keeps its fixed place on row 25.
  Rows failed = main_screen(0, {});
  failed[24] = notice;
  EXPECT_TRUE(screen_is(s, failed, main_cursor(0)));
  // The failed write must not have lengthened the file either, so the whole content is compared.
  EXPECT_EQ(save.read(), before);
  quit(s, 255);
}

}  // namespace
