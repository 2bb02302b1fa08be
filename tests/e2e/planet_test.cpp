// The planet editor's frame in a terminal: command line, main screen,
// navigation, help, farewell, the open cases of the counts and codes, and a
// write-back that fails.
#include <sys/resource.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"
#include "save_file.h"

namespace {

// Checks the planet program around its field editors: how it starts, draws a record, moves between
// planets, shows help, quits and reports a failed write. Start-up errors are run through pipes,
// the rest in a terminal session on a temporary save. A typical test plants words in the sample
// bytes, types keys, compares rows and cursor, then quits and compares the file with what it held
// before. The file is mostly expected to be unchanged, because codes the program cannot name must
// survive being shown and written back.
const std::string number_row_0 = std::string(72, ' ') + "0";
const std::string status_row = "<-- Previous    Next -->    (Q)uit          F1 for help";

// The unnamed namespace keeps this apart from the helper of the same name in the field editor
// tests, so the two can be linked into one program.
ByteRange field_of(int planet, PlanetField f) { return {planet_offset(planet) + f, 2}; }

// The sample save with planet 0 given a distinct value in every shown field,
// so a field on the wrong row cannot go unnoticed.
Bytes distinct_planet_0() {
  Bytes b = sample_save_bytes();
  put_name(b, planet_offset(0), "Nova Prime", planet_name_size);
  put_word(b, planet_offset(0) + planet_owner, 3);
  put_word(b, planet_offset(0) + planet_base_size, 120);
  // This size has no row on the main screen. It differs from the base size by one, so a screen
  // that printed it in place of the base size would fail.
  put_word(b, planet_offset(0) + planet_middle_size, 121);
  put_word(b, planet_offset(0) + planet_terraformed_size, 140);
  put_word(b, planet_offset(0) + planet_population, 55);
  put_word(b, planet_offset(0) + planet_factories, 66);
  put_word(b, planet_offset(0) + planet_missile_bases, 7);
  put_word(b, planet_offset(0) + planet_shield, 10);
  // The codes from here to the wealth lie inside their tables, so each row shows a real name: 12
  // is Jungle, 2 is Fertile, 4 is Rich.
  put_word(b, planet_offset(0) + planet_type, 12);
  put_word(b, planet_offset(0) + planet_ecology, 2);
  put_word(b, planet_offset(0) + planet_wealth, 4);
  put_word(b, planet_offset(0) + planet_x, 301);
  // Negative, so the screen must print the word as signed.
  put_word(b, planet_offset(0) + planet_y, -12);
  return b;
}

// The text is compared exactly as the program prints it, spelling included, so a wording change
// has to be made in both places. The shield is on row 13 and the status line on row 24; other
// tests rely on these positions.
const std::vector<std::string> distinct_planet_0_rows = {
    "                 Planet Editor for Velkanar",
    number_row_0,
    "Name: Nova Prime",
    "Owner: Compter player (Mindrax)",
    "",
    "Base planet size: 120",
    "Terraformed planet size: 140",
    "Current population: 55",
    "",
    "Number of factories: 66",
    "",
    "Missle Bases: 7",
    "Planetary Shield: Class X",
    "",
    "Planet type: Jungle",
    "Ecology: Fertile",
    "Wealth: Rich",
    "",
    "Xpos:  301  Ypos: -12",
    "",
    "",
    "",
    "",
    status_row,
};

TEST(PlanetStartup, WrongArgumentCountPrintsUsageAndOpensNothing) {
  // No argument and two arguments lie on either side of the single one expected. Both end with
  // status 0, so the printed usage is what tells them from a normal run.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"a", "b"}}) {
    const PipedRun run = run_piped("planet", args, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "Usage: planet <save?.gam>\n");
  }
}

TEST(PlanetStartup, UnopenableFileIsReported) {
  TempSave save(sample_save_bytes());
  // Cuts the file name off the path. The directory exists but cannot be opened for writing as a
  // file, which makes it a different failure from the missing name beside the save.
  const std::string dir = save.path().substr(0, save.path().rfind('/'));
  for (const std::string& path : {save.path() + ".missing", dir}) {
    const PipedRun run = run_piped("planet", {path}, "");
    EXPECT_EQ(run.status, 0) << path;
    EXPECT_EQ(run.output, "Could not open file - exiting\n") << path;
  }
}

TEST(PlanetMainScreen, ShowsEveryFieldOnItsRowWithTheCursorOnTheNumber) {
  const Bytes before = distinct_planet_0();
  TempSave save(before);
  PtySession s;
  ASSERT_TRUE(s.start("planet", {save.path()}));
  // The number row holds 72 blanks before the number, so column 73 on row 2 is its first digit.
  expect_screen(s, distinct_planet_0_rows, {73, 2});
  s.type(keys::esc);
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(save.read(), before);
}

TEST(PlanetMainScreen, OwnerLineByOwner) {
  struct Case {
    int16_t owner;
    std::string row;
  };
  // The sample has six players, so 5 is the last valid owner and 6 the first without a name. Owner
  // 0 is the human player, and -1 alone among the negative codes tried here means uninhabited.
  const Case cases[] = {
      {-1, "Owner: Uninhabited"},
      {0, "Owner: Human player (Tarkin)"},
      {3, "Owner: Compter player (Mindrax)"},
      {5, "Owner: Compter player (Oberon)"},
      {6, "Owner: (unknown code)"},
      {9, "Owner: (unknown code)"},
      {-2, "Owner: (unknown code)"},
  };
  for (const Case& c : cases) {
    Bytes b = sample_save_bytes();
    put_word(b, planet_offset(0) + planet_owner, c.owner);
    TempSave save(b);
    PtySession s;
    ASSERT_TRUE(s.start("planet", {save.path()}));
    EXPECT_EQ(s.row(4), c.row) << "owner " << c.owner;
    // Opening and leaving an editor writes the record back: the odd owner must survive it.
    s.type("d");
    // This Esc only leaves the shield editor; the next one is typed on the main screen and ends
    // the program.
    s.type(keys::esc);
    EXPECT_EQ(s.row(4), c.row) << "owner " << c.owner;
    s.type(keys::esc);
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(save.read(), b);
  }
}

// For a shield with no class, the label stands alone and the blank row after it is missing.
// Everything below moves up by one: the planet type from row 15 to 14, the status line from 24 to
// 23.
TEST(PlanetMainScreen, ShieldOutsideItsClassesShiftsTheLowerRowsUp) {
  Bytes b = distinct_planet_0();
  put_word(b, planet_offset(0) + planet_shield, 7);
  TempSave save(b);
  PtySession s;
  ASSERT_TRUE(s.start("planet", {save.path()}));
  // The first 12 rows, down to the missile bases, are the same as for a valid shield.
  std::vector<std::string> rows(distinct_planet_0_rows.begin(), distinct_planet_0_rows.begin() + 12);
  for (const char* r : {"Planetary Shield:", "Planet type: Jungle", "Ecology: Fertile", "Wealth: Rich", "",
                        "Xpos:  301  Ypos: -12", "", "", "", ""})
    rows.emplace_back(r);
  rows.push_back(status_row);
  expect_screen(s, rows, {73, 2});
}

TEST(PlanetMainScreen, CodesOutsideTheirTablesShowAPlaceholderAndAreKept) {
  Bytes b = sample_save_bytes();
  // 14 is one past the last type and 4 one past the last ecology, while the wealth of -1 lies
  // below its table.
  put_word(b, planet_offset(0) + planet_type, 14);
  put_word(b, planet_offset(0) + planet_ecology, 4);
  put_word(b, planet_offset(0) + planet_wealth, -1);
  TempSave save(b);
  PtySession s;
  ASSERT_TRUE(s.start("planet", {save.path()}));
  EXPECT_EQ(s.row(15), "Planet type: (unknown code)");
  EXPECT_EQ(s.row(16), "Ecology: (unknown code)");
  EXPECT_EQ(s.row(17), "Wealth: (unknown code)");
  // Opens a number prompt and declines it, so the record passes through an editor with its odd
  // codes before the file is compared.
  s.type("x");
  s.type("-1\r");
  EXPECT_EQ(s.row(15), "Planet type: (unknown code)");
  s.type("q");
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(save.read(), b);
}

TEST(PlanetNavigation, ArrowsWrapAtBothEndsAndWriteNothing) {
  struct Step {
    std::string_view key;
    std::string number;
    std::string name;
  };
  // The steps run in one session, each from where the last one ended. The sample holds 100
  // planets, so left from 0 lands on 99 and right returns to 0. The last three keys are not bound
  // and must leave the planet as it is.
  const Step steps[] = {
      {keys::left, "99", "Name: Merak V"},
      {keys::right, "0", "Name: Sol"},
      {keys::right, "1", "Name: Orion"},
      {keys::left, "0", "Name: Sol"},
      {keys::up, "0", "Name: Sol"},
      {keys::home, "0", "Name: Sol"},
      {keys::f2, "0", "Name: Sol"},
  };
  const Bytes before = sample_save_bytes();
  TempSave save(before);
  PtySession s;
  ASSERT_TRUE(s.start("planet", {save.path()}));
  for (const Step& step : steps) {
    s.type(step.key);
    // The number starts in column 73 whatever its length, so 99 extends to the right and the
    // cursor does not move.
    EXPECT_EQ(s.row(2), std::string(72, ' ') + step.number);
    EXPECT_EQ(s.row(3), step.name);
    EXPECT_EQ(s.row(24), status_row);
    EXPECT_EQ(s.cursor(), (CursorPos{73, 2}));
  }
  s.type(keys::esc);
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(save.read(), before);
}

// With a count of 1 both wraps lead back to planet 0, so neither arrow may step to the next
// record, although the sample bytes still contain it.
TEST(PlanetNavigation, OnePlanetStaysOnPlanetZero) {
  Bytes b = sample_save_bytes();
  put_word(b, region::planet_count, 1);
  TempSave save(b);
  PtySession s;
  ASSERT_TRUE(s.start("planet", {save.path()}));
  for (std::string_view key : {keys::left, keys::right, keys::right}) {
    s.type(key);
    EXPECT_EQ(s.row(2), number_row_0);
    EXPECT_EQ(s.row(3), "Name: Sol");
  }
}

TEST(PlanetMainLoop, UnboundKeysDrawNothing) {
  TempSave save(sample_save_bytes());
  PtySession s;
  ASSERT_TRUE(s.start("planet", {save.path()}));
  const std::vector<std::string> screen = s.screen();
  for (std::string_view key : {"Z", "z", "5", "\r", " ", "M", "\x01"}) {
    // Redrawing the same screen would leave its contents equal, so the amount of output is
    // compared as well: an unbound key must send nothing at all.
    const size_t drawn = s.output().size();
    s.type(key);
    EXPECT_EQ(s.output().size(), drawn) << "key " << int(key[0]);
    EXPECT_EQ(s.screen(), screen);
    EXPECT_EQ(s.cursor(), (CursorPos{73, 2}));
  }
}

// The text ends on row 22 and the cursor waits at the start of row 23, below the prompt.
const std::vector<std::string> help_rows = {
    "                Help screen for OrbSmith",
    "",
    "Available commands:",
    " O: change ownership of a planet",
    " S: change base planet size",
    " P: change current planetary population",
    " F: change the number of factories",
    " B: change the number of missle bases",
    " D: change the planetary shield (0, V, X, XV or XX)",
    " T: change the planet type (terran, jungle etc)",
    " E: change the planet's ecology (hostile, fertile etc)",
    " W: change the planet's wealth (rich, artifact etc)",
    " X: change planet x-position",
    " Y: change planet y-position",
    " Q: quit program (can also press escape)",
    "",
    "Any changes made are written to the file immediately.",
    "",
    "",
    "",
    "",
    "Press and key to return",
};

TEST(PlanetHelp, ShowsTheCommandsAndReturnsOnAnyKey) {
  const Bytes before = distinct_planet_0();
  TempSave save(before);
  PtySession s;
  ASSERT_TRUE(s.start("planet", {save.path()}));
  s.type(keys::f1);
  expect_screen(s, help_rows, {1, 23});
  // On the main screen this letter would open the ownership editor. Here the help screen consumes
  // it, and the main screen comes back with no editor open.
  s.type("o");  // an editing letter only leaves the help screen
  expect_screen(s, distinct_planet_0_rows, {73, 2});
  s.type(keys::esc);
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(save.read(), before);
}

// An extended key arrives as a 0 followed by its scan code. The help screen reads just the 0, so
// the main loop takes the scan code for an ordinary key: Down sends 0x50, which is 'P', and opens
// the population editor.
TEST(PlanetHelp, AnExtendedKeyLeavesItsScanCodeToTheMainLoop) {
  struct Case {
    std::string_view key;
    std::string row1, row2;  // after the help screen has taken the key's leading 0
  };
  const Case cases[] = {
      {keys::down, "Editing Planetary Population", ""},  // 0x50 = 'P'
      {keys::end, "Planetary Ownership (ESC to exit)", ""},  // 0x4F = 'O'
      {keys::del, "Editing Planetary Size", ""},  // 0x53 = 'S'
      {keys::right, "                 Planet Editor for Velkanar", number_row_0},  // 0x4D = 'M', unbound
      {keys::f1, "                 Planet Editor for Velkanar", number_row_0},  // 0x3B = ';', unbound
  };
  for (const Case& c : cases) {
    // A new session for each case, because several of them end inside an open editor.
    TempSave save(sample_save_bytes());
    PtySession s;
    ASSERT_TRUE(s.start("planet", {save.path()}));
    s.type(keys::f1);
    s.type(c.key);
    EXPECT_EQ(s.row(1), c.row1) << s.dump();
    EXPECT_EQ(s.row(2), c.row2);
  }
  // Page Down's scan code is 'Q': the program ends, having written nothing.
  const Bytes before = sample_save_bytes();
  // Kept out of the table since the program ends here, so the exit status and the farewell are
  // checked instead of a screen to carry on from.
  TempSave save(before);
  PtySession s;
  ASSERT_TRUE(s.start("planet", {save.path()}));
  s.type(keys::f1);
  s.type(keys::page_down);
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(s.row(1), "OrbSmith written by the Velkanar save-editor team");
  EXPECT_EQ(save.read(), before);
}

TEST(PlanetFarewell, EachQuitKeyEndsWithTheCreditAndWritesNothing) {
  for (std::string_view key : {keys::esc, std::string_view("Q"), std::string_view("q")}) {
    const Bytes before = sample_save_bytes();
    TempSave save(before);
    PtySession s;
    ASSERT_TRUE(s.start("planet", {save.path()}));
    s.type(key);
    EXPECT_EQ(s.wait_exit(), 0);
    // The credit fills two rows and the cursor is left at the start of row 4, with a blank row
    // between.
    expect_screen(s, {"OrbSmith written by the Velkanar save-editor team", "Version 1.0"}, {1, 4});
    EXPECT_EQ(save.read(), before);
  }
}

// Without planets the screen shows an empty record, not the bytes at planet 0's position: the
// first two files still hold Sol there, yet the name is blank and the numbers are 0.
TEST(PlanetCounts, NoPlanetsShowsRecordZeroAndNothingCanBeEdited) {
  struct Case {
    std::string what;
    Bytes file;
  };
  Bytes zero = sample_save_bytes();
  put_word(zero, region::planet_count, 0);
  Bytes negative = sample_save_bytes();
  put_word(negative, region::planet_count, -3);
  // The short file behaves like a count of 0. Its 0x41 bytes must not turn up in any field.
  const Case cases[] = {{"count 0", zero}, {"count -3", negative}, {"file of 10 bytes", Bytes(10, 0x41)}};
  for (const Case& c : cases) {
    TempSave save(c.file);
    PtySession s;
    ASSERT_TRUE(s.start("planet", {save.path()}));
    // The empty record has owner 0, the human player. The full files still supply the name Tarkin,
    // while the 10-byte file has none to give.
    const std::string owner = c.file.size() > 10 ? "Owner: Human player (Tarkin)" : "Owner: Human player ()";
    const std::vector<std::string> rows = {
        "                 Planet Editor for Velkanar", number_row_0, "Name:", owner, "",
        "Base planet size: 0", "Terraformed planet size: 0", "Current population: 0", "",
        "Number of factories: 0", "", "Missle Bases: 0", "Planetary Shield: None", "",
        "Planet type: None", "Ecology: Hostile", "Wealth: Ultra-Poor", "", "Xpos:  0  Ypos: 0",
        "", "", "", "", status_row, "This file holds no planets: nothing can be edited.",
    };
    SCOPED_TRACE(c.what);
    expect_screen(s, rows, {73, 2});
    // Two letter-choice and size editors, a number prompt and both arrows: none may open or move
    // anything, and the notice on row 25 must stay.
    for (std::string_view key : {std::string_view("o"), std::string_view("S"), std::string_view("x"), keys::left,
                                 keys::right}) {
      s.type(key);
      expect_screen(s, rows, {73, 2});
    }
    s.type(keys::esc);
    EXPECT_EQ(s.wait_exit(), 0);
    EXPECT_EQ(save.read(), c.file);
  }
}

TEST(PlanetCounts, AboveTwoHundredHoldsTwoHundredPlanets) {
  Bytes b = sample_save_bytes();
  put_word(b, region::planet_count, 250);
  // Planet 199 is the last one reachable and 200 the first beyond the limit. Both get a name, so
  // landing on the wrong one would be visible.
  put_name(b, planet_offset(199), "Far Edge", planet_name_size);
  put_name(b, planet_offset(200), "Beyond", planet_name_size);
  const Bytes before = b;
  TempSave save(b);
  PtySession s;
  ASSERT_TRUE(s.start("planet", {save.path()}));
  // Left from planet 0 goes to the last planet, which shows the limit in use: 199, not the 249
  // that the stored count of 250 would give.
  s.type(keys::left);
  EXPECT_EQ(s.row(2), std::string(72, ' ') + "199");
  EXPECT_EQ(s.row(3), "Name: Far Edge");
  s.type("x");
  s.type("77\r");
  EXPECT_EQ(s.row(19), "Xpos:  77  Ypos: 0");
  // Right from 199 wraps to Sol instead of going on to "Beyond".
  s.type(keys::right);
  EXPECT_EQ(s.row(3), "Name: Sol");
  s.type(keys::esc);
  EXPECT_EQ(s.wait_exit(), 0);
  const Bytes after = save.read();
  EXPECT_TRUE(only_changed(before, after, {field_of(199, planet_x)}));
  EXPECT_EQ(word(after, planet_offset(199) + planet_x), 77);
}

// A file size limit that planets 0 and 1 fit under and planet 2 does not: its
// write-back fails while theirs succeed.
TEST(PlanetWriteBack, AFailedWriteIsShownKeptAndEndsWithStatus255) {
  const Bytes before = sample_save_bytes();
  // Created before the limit is set, so the complete sample can be written first.
  TempSave save(before);
  PtySession s;
  {
    // Writes from the start of planet 2 onwards fail, while planets 0 and 1 end below the limit.
    // The inner block closes once the program has started, because a process keeps the file size
    // limit it inherited at its start.
    const WriteLimit limit(planet_offset(2));
    ASSERT_TRUE(s.start("planet", {save.path()}));
  }

  const std::string notice = "Warning: the last change could not be written to the file!";
  s.type(keys::right);
  s.type(keys::right);
  s.type("x");
  s.type("5\r");
  // The new value is on screen although the file did not take it, so the notice on row 25 is the
  // user's only sign of the difference.
  EXPECT_EQ(s.row(19), "Xpos:  5  Ypos: 73");
  EXPECT_EQ(s.row(24), status_row);
  EXPECT_EQ(s.row(25), notice);
  EXPECT_EQ(s.cursor(), (CursorPos{73, 2}));
  EXPECT_EQ(save.read(), before);

  s.type(keys::left);  // the notice stays until a write-back succeeds
  EXPECT_EQ(s.row(25), notice);
  // Planet 1 lies under the limit, so this write succeeds and clears the notice.
  s.type("x");
  s.type("9\r");
  EXPECT_EQ(s.row(25), "");
  s.type(keys::right);  // the failed change is still held in memory
  EXPECT_EQ(s.row(19), "Xpos:  5  Ypos: 73");
  s.type(keys::esc);
  // The later success cleared the notice but not the outcome: the exit status still reports the
  // earlier failure.
  EXPECT_EQ(s.wait_exit(), 255);
  const Bytes after = save.read();
  // Planet 2's held value is not in the file even after quitting; only the 9 written to planet 1
  // is.
  EXPECT_TRUE(only_changed(before, after, {field_of(1, planet_x)}));
  EXPECT_EQ(word(after, planet_offset(1) + planet_x), 9);
}

}  // namespace
