// hullsmith end to end: the command line, the main screen, navigation, the
// key table, the help screen and the farewell.
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"
#include "save_file.h"

// These tests start hullsmith on a temporary save, type keys at it through a pseudo-terminal and
// compare whole screens, the cursor and the file's bytes with what is expected. Test data begins
// as the sample save; at() finds a design's word so that put_word can change it before the run
// starts. HullsmithRun keeps the bytes, the file and the session together, and its quit() ends a
// run with Esc and checks that nothing outside the allowed ranges changed. The command line cases
// go through run_piped instead, since there the program prints one line and ends.
void PrintTo(const CursorPos& p, std::ostream* os) { *os << "(" << p.column << ", " << p.row << ")"; }

namespace {

// Columns and rows count from 1. The status line is 62 characters long, so the cursor right behind
// it stands in column 63 of row 25.
constexpr CursorPos behind_status_line{63, 25};
const std::string status_line = "<-- Previous        Next -->      ESC to exit      F1 for help";

// Fields are two-byte words, so an index steps by two: index 3 of design_weapon_type lies 6 bytes
// past the field's start. The index must not be negative, because it is cast to unsigned.
uint32_t at(int design, DesignField field, int index = 0) {
  return design_offset(design) + field + 2u * static_cast<unsigned>(index);
}

// The main screen as it reads: weapons as "Laser x5" or "Nothing", ratings
// warp, shields, attack, defence, hit points.
std::vector<std::string> design_screen(const std::string& name, const std::array<std::string, 4>& weapons,
                                       const std::array<std::string, 3>& specials, const std::array<int, 5>& ratings) {
  // The rows must keep this order, as they are compared by position: the name is row 3, weapon
  // bays are rows 5 to 8, special bays 10 to 12 and ratings 14 to 18.
  std::vector<std::string> rows = {"                 Ship Editor for Velkanar", "", "Ship name: " + name, ""};
  for (int b = 0; b < 4; ++b) rows.push_back("Weapon bay " + std::to_string(b + 1) + ": " + weapons[b]);
  rows.push_back("");
  // Special bays continue the numbering of the four weapon bays, so index 0 is bay 5 and index 2
  // is bay 7, the same digits that open them.
  for (int s = 0; s < 3; ++s) rows.push_back("Special bay " + std::to_string(s + 5) + ": " + specials[s]);
  rows.push_back("");
  rows.push_back("Warp: " + std::to_string(ratings[0]));
  rows.push_back("Shields: " + std::to_string(ratings[1]));
  rows.push_back("Attack rating: " + std::to_string(ratings[2]));
  rows.push_back("Defence rating: " + std::to_string(ratings[3]));
  rows.push_back("Hit Points: " + std::to_string(ratings[4]));
  // The 18 rows so far are padded with empty ones to 24, which puts the status line on row 25.
  rows.resize(24);
  rows.push_back(status_line);
  return rows;
}

// Design 0 of the unchanged sample save, which the program shows first. Tests use it to prove that
// a key left the editor on its main screen.
std::vector<std::string> scout_screen() {
  return design_screen("Scout", {"Nothing", "Nothing", "Nothing", "Nothing"},
                       {"Reserve Fuel Tank", "Nothing", "Nothing"}, {1, 0, 1, 2, 3});
}

// One run of hullsmith on a temporary copy of `content`.
struct HullsmithRun {
  // The file has to exist before the program opens it, so the session starts in the body, after
  // every member is built. Tests check started themselves, because a constructor cannot make a
  // fatal assertion.
  explicit HullsmithRun(const Bytes& content) : before(content), save(content) {
    started = session.start("hullsmith", {save.path()});
  }
  // Esc, a clean end, and the file changed only within `allowed`.
  void quit(const std::vector<ByteRange>& allowed = {}) {
    // The exit is awaited before the file is read, so a write made on the way out would be seen
    // too. With the default empty list no byte may differ.
    session.type(keys::esc);
    EXPECT_EQ(session.wait_exit(), 0);
    EXPECT_TRUE(only_changed(before, save.read(), allowed));
  }
  // Returns the whole row, label included, so it is compared with "Ship name: Scout" and not with
  // "Scout".
  std::string ship_name() const { return session.row(3); }

  Bytes before;
  TempSave save;
  bool started = false;
  PtySession session;  // last, so the program is gone before its file
};

// The count is a signed word, which lets the tests store negative values as well as ones above
// six.
Bytes with_design_count(int16_t count) {
  Bytes b = sample_save_bytes();
  put_word(b, region::ship_design_count, count);
  return b;
}

// A wrong number of arguments gives the usage line, and a path that cannot be opened gives the
// other one. "/" stands for a path that exists but is a directory. The exit status is 0 in all
// four cases, so the text is what tells them apart.
TEST(HullsmithCommandLine, WrongArgumentsOrUnopenableFileEndWithTheirLine) {
  const TempSave save(sample_save_bytes());
  const Bytes before = save.read();
  struct Case {
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {{}, "Usage: hullsmith <save?.gam>\n"},
      {{save.path(), save.path()}, "Usage: hullsmith <save?.gam>\n"},
      {{save.path() + ".missing"}, "Could not open file - exiting\n"},
      {{"/"}, "Could not open file - exiting\n"},
  };
  for (const Case& c : cases) {
    const PipedRun run = run_piped("hullsmith", c.args, "");
    EXPECT_EQ(run.status, 0) << c.output;
    EXPECT_EQ(run.output, c.output);
  }
  // The save is also passed twice in one case, so this shows that a refused command line leaves a
  // valid file alone.
  EXPECT_EQ(save.read(), before);
}

TEST(Hullsmith, MainScreenShowsNoCountForAnEmptyBay) {
  Bytes b = sample_save_bytes();
  put_word(b, at(0, design_weapon_count, 0), 7);  // code 0 with a count
  put_word(b, at(0, design_weapon_type, 1), 2);
  put_word(b, at(0, design_weapon_count, 1), 5);
  // Hit points are signed: -5 has to appear as -5 and not as 65531.
  put_word(b, at(0, design_hit_points), -5);
  HullsmithRun run(b);
  ASSERT_TRUE(run.started);
  expect_screen(run.session,
                design_screen("Scout", {"Nothing", "Laser x5", "Nothing", "Nothing"},
                              {"Reserve Fuel Tank", "Nothing", "Nothing"}, {1, 0, 1, 2, -5}),
                behind_status_line);
  // The hidden count goes back unchanged with the next write-back.
  run.session.type("W");
  run.session.type("-1\r");
  expect_screen(run.session,
                design_screen("Scout", {"Nothing", "Laser x5", "Nothing", "Nothing"},
                              {"Reserve Fuel Tank", "Nothing", "Nothing"}, {1, 0, 1, 2, -5}),
                behind_status_line);
  // No range is allowed here, so the 7 stored behind the empty bay must still be in the file after
  // the visit to the warp editor.
  run.quit();
}

TEST(Hullsmith, CodesOutsideTheTablesShowAPlaceholderAndStayInTheFile) {
  Bytes b = sample_save_bytes();
  put_word(b, at(0, design_weapon_type, 0), 64);
  put_word(b, at(0, design_weapon_count, 0), 3);
  put_word(b, at(0, design_weapon_type, 3), -1);
  put_word(b, at(0, design_special, 1), 31);
  put_word(b, at(0, design_special, 2), -32768);
  HullsmithRun run(b);
  ASSERT_TRUE(run.started);
  // A count is hidden for code 0 alone. Bay 4 holds code -1, so it shows its count even though
  // that is 0.
  const std::vector<std::string> rows =
      design_screen("Scout", {"(unknown code) x3", "Nothing", "Nothing", "(unknown code) x0"},
                    {"Reserve Fuel Tank", "(unknown code)", "(unknown code)"}, {1, 0, 1, 2, 3});
  expect_screen(run.session, rows, behind_status_line);
  // Key 6 opens the second special bay, which holds code 31. Leaving with -1 must keep that code
  // and not replace it with one from the table.
  run.session.type("6");
  EXPECT_EQ(run.session.row(20), "Current special is: (unknown code)");
  run.session.type("-1\r");
  expect_screen(run.session, rows, behind_status_line);
  run.quit();
}

TEST(Hullsmith, ArrowsWrapAtTheDesignCountWithinTheSixDesigns) {
  const std::vector<std::string> names = {"Ship name: Scout",       "Ship name: Fighter",    "Ship name: Destroyer",
                                          "Ship name: Colony Ship", "Ship name: Battleship", "Ship name: Doom Star"};
  // The usable count is held between 1 and 6: 0 and -4 behave like 1, so both arrows stay on
  // design 0, and 9 behaves like 6, so left goes to design 5.
  struct Case {
    int16_t count;
    std::vector<int> right;  // designs shown after each right arrow from design 0
    int left;                // design shown after one left arrow from design 0
  } cases[] = {
      {6, {1, 2, 3, 4, 5, 0}, 5}, {3, {1, 2, 0}, 2}, {1, {0, 0}, 0},
      {0, {0, 0}, 0},             {-4, {0}, 0},       {9, {1, 2, 3, 4, 5, 0}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("ship_design_count " + std::to_string(c.count));
    HullsmithRun run(with_design_count(c.count));
    ASSERT_TRUE(run.started);
    for (int shown : c.right) {
      run.session.type(keys::right);
      EXPECT_EQ(run.ship_name(), names[static_cast<size_t>(shown)]);
      EXPECT_EQ(run.session.cursor(), behind_status_line);
    }
    // Each list above ends on design 0, so this loop presses keys just when an earlier expectation
    // has failed. It brings the left arrow back to its starting point, and the bound of seven
    // stops it if design 0 never appears.
    for (int i = 0; i < 7 && run.ship_name() != names[0]; ++i) run.session.type(keys::right);
    run.session.type(keys::left);
    EXPECT_EQ(run.ship_name(), names[static_cast<size_t>(c.left)]);
    run.quit();
  }
}

TEST(Hullsmith, NavigationShowsTheWholeDesign) {
  HullsmithRun run(sample_save_bytes());
  ASSERT_TRUE(run.started);
  run.session.type(keys::right);
  expect_screen(run.session,
                design_screen("Fighter", {"Laser x2", "Nuclear Missle 2c x1", "Nothing", "Nothing"},
                              {"Battle Scanner", "Nothing", "Nothing"}, {2, 2, 3, 3, 12}),
                behind_status_line);
  // The first left arrow returns from Fighter to Scout and the second wraps to the last design,
  // Doom Star.
  run.session.type(keys::left);
  run.session.type(keys::left);
  expect_screen(run.session,
                design_screen("Doom Star", {"Death Ray x40", "Stellar Converter x4", "Zeon Missle 5c x30",
                                            "Neutronium Bomb 10c x50"},
                              {"Black Hole Generator", "Technology Nullifier", "Displacement Device"},
                              {9, 15, 12, 10, 30000}),
                behind_status_line);
  run.quit();
}

TEST(Hullsmith, UnboundKeysLeaveTheScreenAsItIs) {
  HullsmithRun run(sample_save_bytes());
  ASSERT_TRUE(run.started);
  // The digits 0, 8 and 9 lie just outside the bay keys 1 to 7. The list also holds extended keys,
  // which arrive as a 0 followed by a scan code.
  const std::string_view unbound[] = {"q", "Q", "0", "8", "9", "x", "\r", " ", keys::ctrl_c,
                                      keys::page_up, keys::home, keys::f2, keys::down};
  for (std::string_view key : unbound) {
    run.session.type(key);
    // This is fatal, so a key that wrongly ends the program is named here and no further keys go
    // to a finished session.
    ASSERT_TRUE(run.session.running()) << "after key " << ::testing::PrintToString(std::string(key));
    expect_screen(run.session, scout_screen(), behind_status_line);
  }
  run.quit();
}

TEST(Hullsmith, HelpScreenTakesOneKeyCode) {
  HullsmithRun run(sample_save_bytes());
  ASSERT_TRUE(run.started);
  run.session.type(keys::f1);
  const std::vector<std::string> help = {
      "Main Help Screen",
      "",
      "Available commands:",
      " 1: edit first weapon bay",
      " 2: edit second weapon bay",
      " 3: edit third weapon bay",
      " 4: edit fourth weapon bay",
      " 5: edit first special bay",
      " 6: edit second special bay",
      " 7: edit third special bay",
      " W: edit ship warp modifier",
      " S: edit shield strength",
      " A: edit attack strength",
      " D: edit defence value",
      " H: edit ship hit points",
      " Left arrow: go to previous ship",
      " Right arrow: go to next ship",
      " ESC: exit program",
      "",
      "All changes are written to the file immediately",
      "",
      "",
      "",
      "",
      "Press any key to continue",
  };
  // The prompt has 25 characters on row 25, so the cursor waits in column 26.
  expect_screen(run.session, help, {26, 25});
  run.session.type(keys::esc);  // taken by the help screen, not by the key loop
  ASSERT_TRUE(run.session.running());
  expect_screen(run.session, scout_screen(), behind_status_line);
  run.quit();
}

TEST(Hullsmith, ExtendedKeyOnTheHelpScreenLeavesItsScanCodeForTheKeyLoop) {
  // The help screen takes the leading 0 of an extended key, and the key loop then reads the scan
  // code as a plain character. Up sends 0x48, which is 'H', Delete 0x53 'S', F7 0x41 'A' and F10
  // 0x44 'D'. Left, Right and F1 send 'K', 'M' and ';', which open nothing.
  struct Case {
    std::string_view key;
    std::string editor_title;  // empty: the scan code matches no key
  } cases[] = {
      {keys::up, "Editing ship hit points            (-1 to exit with no change)"},
      {keys::del, "Editing ship shielding               (-1 to exit with no change)"},
      {keys::f7, "Editing ship attack strength         (-1 to exit with no change)"},
      {keys::f10, "Editing ship defence strength        (-1 to exit with no change)"},
      {keys::left, ""},
      {keys::right, ""},
      {keys::f1, ""},
  };
  // One run serves all cases, so each must end on Scout's main screen before the next presses F1.
  HullsmithRun run(sample_save_bytes());
  ASSERT_TRUE(run.started);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editor_title);
    run.session.type(keys::f1);
    run.session.type(c.key);
    if (c.editor_title.empty()) {
      expect_screen(run.session, scout_screen(), behind_status_line);
      continue;
    }
    EXPECT_EQ(run.session.row(1), c.editor_title);
    run.session.type("-1\r");
    expect_screen(run.session, scout_screen(), behind_status_line);
  }
  run.quit();
}

TEST(Hullsmith, EscShowsTheFarewell) {
  HullsmithRun run(sample_save_bytes());
  ASSERT_TRUE(run.started);
  // Typed directly and not through quit(), because the screen left behind after the exit is what
  // this test compares.
  run.session.type(keys::esc);
  EXPECT_EQ(run.session.wait_exit(), 0);
  std::vector<std::string> rows(25);
  rows[0] = "HullSmith written by the Velkanar save-editor team";
  rows[1] = "Version 1.0";
  expect_screen(run.session, rows, {1, 4});
  EXPECT_EQ(run.save.read(), run.before);
}

TEST(Hullsmith, DesignsMissingFromAShortFileReadAsZeros) {
  // The file ends inside design 0: its name is there, the rest reads as zeros.
  Bytes b = sample_save_bytes();
  // Ten bytes are enough for the name "Scout", while the words behind it fall past the end of the
  // file.
  b.resize(design_offset(0) + 10);
  HullsmithRun run(b);
  ASSERT_TRUE(run.started);
  expect_screen(run.session,
                design_screen("Scout", {"Nothing", "Nothing", "Nothing", "Nothing"}, {"Nothing", "Nothing", "Nothing"},
                              {0, 0, 0, 0, 0}),
                behind_status_line);
  run.quit();
}

}  // namespace
