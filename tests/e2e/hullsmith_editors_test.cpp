// hullsmith end to end: the weapon, special and rating editors, their
// answers, and the write-back of the edited design.
#include <sys/resource.h>

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"
#include "save_file.h"

// Tests the editors of hullsmith by running the program on a temporary sample save. A test opens
// an editor with one key on the main screen, answers its questions, checks the main screen that
// returns, then quits with Esc and compares the file with the copy taken before. HullsmithRun
// holds the session, file and copy these steps share; quit() comes last, since it ends the
// program. Piped input and failing writes are tested without it. PrintTo stands beside CursorPos
// in the global namespace, so that GoogleTest finds it by argument-dependent lookup.
void PrintTo(const CursorPos& p, std::ostream* os) { *os << "(" << p.column << ", " << p.row << ")"; }

namespace {

// The status line on row 25 is 62 characters long, so the cursor rests directly behind it. The two
// prompts below are 14 characters and one blank, which puts the typed answer at column 16.
constexpr CursorPos behind_status_line{63, 25};
constexpr CursorPos behind_weapon_prompt{16, 24};
constexpr CursorPos behind_special_prompt{16, 21};

// Offset in the file of a 16-bit word of a design. `index` counts bays from 0, so weapon bay 2 is
// index 1 and lies 2 bytes after bay 1.
uint32_t at(int design, DesignField field, int index = 0) {
  return design_offset(design) + field + 2u * static_cast<unsigned>(index);
}

// Writes `text` into `row` from `column` on, over blanks.
void place(std::string& row, int column, const std::string& text) {
  // resize() also cuts, so a row must be filled from left to right. Bytes count as columns here,
  // which holds for ASCII text.
  row.resize(static_cast<size_t>(column - 1), ' ');
  row += text;
}

// Builds the expected list from weapon_names: codes 0 to 21, 22 to 43 and 44 to 63 in three
// columns, each starting on row 2. Code 41, for example, goes to index 41 - 21 = 20, which is row
// 21. Going through the codes in rising order fills each row from the left, as place() needs.
std::vector<std::string> weapon_list_screen() {
  std::vector<std::string> rows(25);
  rows[0] = "Available weapons:                     (-1 to exit with no change)";
  for (int c = 0; c < 64; ++c) {
    const std::string entry = std::to_string(c) + " " + std::string(weapon_names[static_cast<size_t>(c)]);
    if (c <= 21) place(rows[static_cast<size_t>(c + 1)], 1, " " + entry);
    else if (c <= 43) place(rows[static_cast<size_t>(c - 21)], 26, entry);
    else place(rows[static_cast<size_t>(c - 43)], 50, entry);
  }
  rows[23] = "Your choice ->";
  return rows;
}

std::vector<std::string> special_list_screen(const std::string& current) {
  std::vector<std::string> rows(25);
  rows[0] = "Availale Specials:        (-1 to exit with no change)";
  for (int c = 0; c < 31; ++c) {
    const std::string entry = " " + std::to_string(c) + ". " + std::string(special_names[static_cast<size_t>(c)]);
    // Both columns start at index 2, which is row 3. Code 15 lands on index 17 and has no
    // neighbour, because the right column ends with code 30 on index 16.
    if (c <= 15) place(rows[static_cast<size_t>(c + 2)], 1, entry);
    else place(rows[static_cast<size_t>(c - 14)], 40, entry);
  }
  rows[19] = "Current special is: " + current;
  rows[20] = "Your choice ->";
  return rows;
}

// One run of hullsmith on a temporary copy of `content`.
struct HullsmithRun {
  // A fatal assertion cannot be used in a constructor, so the result of the start is kept in
  // `started` for each test to assert before it types anything.
  explicit HullsmithRun(const Bytes& content) : before(content), save(content) {
    started = session.start("hullsmith", {save.path()});
  }
  void to_design(int design) {
    for (int i = 0; i < design; ++i) session.type(keys::right);
  }
  // Types each line with Enter; every line but the last `answered` ones must be
  // turned down: the same screen drawn again, waiting for new input.
  void answer(const std::vector<std::string>& lines, size_t answered) {
    // Taken before the first line is typed, so answer() must be called while the question is open
    // and still empty.
    const std::vector<std::string> asked = session.screen();
    const CursorPos prompt = session.cursor();
    for (size_t i = 0; i < lines.size(); ++i) {
      session.type(lines[i] + std::string(keys::enter));
      if (i + answered >= lines.size()) continue;
      // type() has already waited but reports nothing; this call turns a program that never became
      // idle into a failure.
      EXPECT_TRUE(session.wait_idle());
      EXPECT_EQ(session.screen(), asked) << "after " << lines[i];
      EXPECT_EQ(session.cursor(), prompt) << "after " << lines[i];
    }
  }
  // Esc, a clean end, and the file changed only within `allowed`.
  Bytes quit(const std::vector<ByteRange>& allowed) {
    // Expects the main screen, so every editor must have been left first.
    session.type(keys::esc);
    EXPECT_EQ(session.wait_exit(), 0);
    // Read only after the program has ended, so no write can still follow. `allowed` says where
    // bytes may differ, not that they do, which is why callers also check the new words. An empty
    // list demands an unchanged file.
    Bytes after = save.read();
    EXPECT_TRUE(only_changed(before, after, allowed));
    return after;
  }

  Bytes before;
  TempSave save;
  bool started = false;
  PtySession session;  // last, so the program is gone before its file
};

TEST(HullsmithWeaponEditor, ListLayout) {
  HullsmithRun run(sample_save_bytes());
  ASSERT_TRUE(run.started);
  run.session.type("1");
  expect_screen(run.session, weapon_list_screen(), behind_weapon_prompt);
  // The corners of the three columns, spelt out.
  EXPECT_EQ(run.session.row(2), " 0 Nothing               22 Heavy Blast Cannon   44 Hercular Missle 2c");
  EXPECT_EQ(run.session.row(21), " 19 Merculite Missle 2c  41 Tachyon Beam         63 Amoeba Stream");
  // The third column holds 20 entries against 22 in the others, so it ends on row 21 and rows 22
  // and 23 show two entries.
  EXPECT_EQ(run.session.row(23), " 21 Neutron Blaster      43 Particle Beam");
  run.session.type("-1\r");
  run.quit({});
}

TEST(HullsmithWeaponEditor, CountQuestionStandsOnTheLastRow) {
  HullsmithRun run(sample_save_bytes());
  ASSERT_TRUE(run.started);
  run.session.type("2");
  run.session.type("2\r");
  // The choice must still stand on row 24: one line end too many would scroll the 25-row screen
  // and move it up.
  EXPECT_EQ(run.session.row(24), "Your choice -> 2");
  EXPECT_EQ(run.session.row(25), "Enter number of weapons (max. 99):");
  EXPECT_EQ(run.session.cursor(), (CursorPos{36, 25}));
  run.session.type("3\r");
  EXPECT_EQ(run.session.row(6), "Weapon bay 2: Laser x3");
  EXPECT_EQ(run.session.cursor(), behind_status_line);
  const Bytes after = run.quit({{at(0, design_weapon_type, 1), 2}, {at(0, design_weapon_count, 1), 2}});
  EXPECT_EQ(word(after, at(0, design_weapon_type, 1)), 2);
  EXPECT_EQ(word(after, at(0, design_weapon_count, 1)), 3);
}

TEST(HullsmithWeaponEditor, Answers) {
  // The weapon question turns down 64, -2 and text, and asks again. The count question takes
  // whatever comes: 150 becomes 99, while -1, -7 and text become 0, so -1 means no change only at
  // the weapon question. Weapon 0 sets the count to 0 without asking.
  struct Case {
    int design;
    int bay;
    std::vector<std::string> lines;
    size_t answered;  // lines taken as answers; the ones before are turned down
    int16_t type;
    int16_t count;
    std::string row;  // the bay's row on the main screen afterwards
  } cases[] = {
      {0, 2, {"64", "-2", "63", "5"}, 2, 63, 5, "Weapon bay 2: Amoeba Stream x5"},
      {0, 3, {"abc", "5", "2"}, 2, 5, 2, "Weapon bay 3: Heavy Laser x2"},
      {0, 4, {"1", "150"}, 2, 1, 99, "Weapon bay 4: Nuclear Bomb x99"},
      {0, 1, {"1", "99"}, 2, 1, 99, "Weapon bay 1: Nuclear Bomb x99"},
      {0, 1, {"1", "-1"}, 2, 1, 0, "Weapon bay 1: Nuclear Bomb x0"},
      {0, 1, {"1", "-7"}, 2, 1, 0, "Weapon bay 1: Nuclear Bomb x0"},
      {0, 1, {"1", "many"}, 2, 1, 0, "Weapon bay 1: Nuclear Bomb x0"},
      {1, 1, {"0"}, 1, 0, 0, "Weapon bay 1: Nothing"},  // Laser x2 before; no count asked
      {1, 2, {"-1"}, 1, 3, 1, "Weapon bay 2: Nuclear Missle 2c x1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    HullsmithRun run(sample_save_bytes());
    ASSERT_TRUE(run.started);
    run.to_design(c.design);
    run.session.type(std::string(1, static_cast<char>('0' + c.bay)));
    run.answer(c.lines, c.answered);
    // Bays 1 to 4 stand on rows 5 to 8, while the offsets below count bays from 0.
    EXPECT_EQ(run.session.row(4 + c.bay), c.row);
    EXPECT_EQ(run.session.cursor(), behind_status_line);
    const uint32_t type_at = at(c.design, design_weapon_type, c.bay - 1);
    const uint32_t count_at = at(c.design, design_weapon_count, c.bay - 1);
    // Both words may change in every case; for the answer -1 the two checks below show that they
    // kept their old values.
    const Bytes after = run.quit({{type_at, 2}, {count_at, 2}});
    EXPECT_EQ(word(after, type_at), c.type);
    EXPECT_EQ(word(after, count_at), c.count);
  }
}

TEST(HullsmithSpecialEditor, ListLayout) {
  HullsmithRun run(sample_save_bytes());
  ASSERT_TRUE(run.started);
  run.session.type("5");
  expect_screen(run.session, special_list_screen("Reserve Fuel Tank"), behind_special_prompt);
  EXPECT_EQ(run.session.row(3), " 0. Nothing                             16. Auto Repair");
  EXPECT_EQ(run.session.row(17), " 14. Inertia Stabilizer                 30. Displacement Device");
  EXPECT_EQ(run.session.row(18), " 15. Zyro Shield");
  run.session.type("-1\r");
  run.quit({});
}

TEST(HullsmithSpecialEditor, Answers) {
  // Codes run from 0 to 30, so 31 is turned down, as are -2 and text. The final -1 in the last
  // case keeps code 18, Cloaking Device.
  struct Case {
    int design;
    int bay;  // 1..3, labelled 5..7
    std::vector<std::string> lines;
    int16_t special;
    std::string row;
  } cases[] = {
      {0, 1, {"31", "30"}, 30, "Special bay 5: Displacement Device"},
      {4, 3, {"0"}, 0, "Special bay 7: Nothing"},  // Advanced Damage Control before
      {4, 2, {"-2", "none", "-1"}, 18, "Special bay 6: Cloaking Device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    HullsmithRun run(sample_save_bytes());
    ASSERT_TRUE(run.started);
    run.to_design(c.design);
    // Special bays follow the four weapon bays: bay 1 is opened by key 5 and shown on row 10.
    run.session.type(std::string(1, static_cast<char>('4' + c.bay)));
    run.answer(c.lines, 1);
    EXPECT_EQ(run.session.row(9 + c.bay), c.row);
    EXPECT_EQ(run.session.cursor(), behind_status_line);
    const uint32_t special_at = at(c.design, design_special, c.bay - 1);
    const Bytes after = run.quit({{special_at, 2}});
    EXPECT_EQ(word(after, special_at), c.special);
  }
}

// 300 and -4 lie outside what the editor accepts as an answer, yet must be shown as stored.
// Leaving each editor with -1 must not bring them into range, neither on the screen nor in the
// file.
TEST(HullsmithRatingEditor, ScreensShowTheStoredValueEvenOutOfRange) {
  Bytes b = sample_save_bytes();
  put_word(b, at(0, design_warp), 300);
  put_word(b, at(0, design_shields), -4);
  struct Case {
    std::string key;
    std::string title;
    std::string current;
    std::string prompt;
  } cases[] = {
      {"W", "Editing ship warp modifier          (-1 to exit with no change)", "Current warp modifier: 300",
       "Enter new value (max. 255) ->"},
      {"s", "Editing ship shielding               (-1 to exit with no change)", "Current ship shielding: -4",
       "Enter new value (max. 255) ->"},
      {"A", "Editing ship attack strength         (-1 to exit with no change)", "Current ship attack strength: 1",
       "Enter new value (max. 255) ->"},
      {"d", "Editing ship defence strength        (-1 to exit with no change)", "Current ship defence strength: 2",
       "Enter new value (max. 255) ->"},
      {"H", "Editing ship hit points            (-1 to exit with no change)", "Current ship hit points: 3",
       "Enter new value (max. 30000) ->"},
  };
  HullsmithRun run(b);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.session.row(14), "Warp: 300");
  for (const Case& c : cases) {
    run.session.type(c.key);
    std::vector<std::string> rows(25);
    rows[0] = c.title;
    rows[3] = c.current;
    rows[4] = c.prompt;
    // One blank separates prompt and input: the 29 characters of the prompt with maximum 255 put
    // the cursor in column 31.
    expect_screen(run.session, rows, {static_cast<int>(c.prompt.size()) + 2, 5});
    run.session.type("-1\r");
  }
  EXPECT_EQ(run.session.row(14), "Warp: 300");
  EXPECT_EQ(run.session.row(15), "Shields: -4");
  run.quit({});
}

TEST(HullsmithRatingEditor, Answers) {
  // Tries the edges of each range: 255 is taken and 256 turned down, for hit points 30000 and
  // 30001. -1 keeps the stored value, here warp 1 and hit points 3, whereas -2 is turned down like
  // text. Together with the test above, each key is tried in both cases.
  struct Case {
    std::string key;
    DesignField field;
    std::vector<std::string> lines;  // all but the last are turned down
    int16_t stored;
    int row;
    std::string text;
  } cases[] = {
      {"W", design_warp, {"255"}, 255, 14, "Warp: 255"},
      {"w", design_warp, {"256", "-1"}, 1, 14, "Warp: 1"},
      {"S", design_shields, {"256", "-2", "200"}, 200, 15, "Shields: 200"},
      {"a", design_attack, {"255"}, 255, 16, "Attack rating: 255"},
      {"A", design_attack, {"256", "0"}, 0, 16, "Attack rating: 0"},
      {"D", design_defence, {"255"}, 255, 17, "Defence rating: 255"},
      {"d", design_defence, {"256", "0"}, 0, 17, "Defence rating: 0"},
      {"H", design_hit_points, {"30001", "30000"}, 30000, 18, "Hit Points: 30000"},
      {"h", design_hit_points, {"-2", "lots", "0"}, 0, 18, "Hit Points: 0"},
      {"h", design_hit_points, {"-1"}, 3, 18, "Hit Points: 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " " + c.text);
    HullsmithRun run(sample_save_bytes());
    ASSERT_TRUE(run.started);
    run.session.type(c.key);
    run.answer(c.lines, 1);
    EXPECT_EQ(run.session.row(c.row), c.text);
    EXPECT_EQ(run.session.cursor(), behind_status_line);
    const Bytes after = run.quit({{at(0, c.field), 2}});
    EXPECT_EQ(word(after, at(0, c.field)), c.stored);
  }
}

TEST(HullsmithEditors, EditOnALaterDesignWritesOnlyThatDesign) {
  HullsmithRun run(sample_save_bytes());
  ASSERT_TRUE(run.started);
  run.to_design(5);
  run.session.type("H");
  run.session.type("1234\r");
  // The name confirms that five steps to the right reached design 5 before the file is checked.
  EXPECT_EQ(run.session.row(3), "Ship name: Doom Star");
  EXPECT_EQ(run.session.row(18), "Hit Points: 1234");
  const Bytes after = run.quit({{at(5, design_hit_points), 2}});
  EXPECT_EQ(word(after, at(5, design_hit_points)), 1234);
}

TEST(HullsmithEditors, EndedInputNeverSpins) {
  // Piped keys that end inside an editor: the question takes the end as no
  // change, the key loop then reads Esc, and the file is as it was.
  const char* scripts[] = {"1", "5", "W", "Wabc\n", "habc\n"};
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    const TempSave save(sample_save_bytes());
    const PipedRun run = run_piped("hullsmith", {save.path()}, script);
    // An editor that kept asking after the end of input would never reach this exit status.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(save.read(), sample_save_bytes());
  }
}

TEST(HullsmithEditors, FailedWriteBackIsShownUntilOneSucceeds) {
  const std::string notice(write_failed_notice);
  Bytes b = sample_save_bytes();
  TempSave save(b);
  PtySession s;
  {
    // Design 0 can still be written; design 1 and the ones after cannot.
    const WriteLimit limit(design_offset(1));
    ASSERT_TRUE(s.start("hullsmith", {save.path()}));
  }
  s.type(keys::right);
  s.type("W");
  s.type("7\r");
  EXPECT_EQ(s.row(14), "Warp: 7");
  // The notice comes right after the answer, so the write is tried with each edit and not first at
  // the end.
  EXPECT_EQ(s.row(23), notice);
  EXPECT_EQ(s.row(25), "<-- Previous        Next -->      ESC to exit      F1 for help");
  EXPECT_EQ(s.cursor(), behind_status_line);
  // Still shown on the next main screen; the edit is kept in memory.
  s.type(keys::left);
  EXPECT_EQ(s.row(23), notice);
  // An edit of design 0 lies below the limit, so this write succeeds and clears the notice.
  s.type("W");
  s.type("8\r");
  EXPECT_EQ(s.row(23), "");
  EXPECT_EQ(s.cursor(), behind_status_line);
  s.type(keys::right);
  // Design 1 still shows the 7 that never reached the file, and coming back to it does not bring
  // the notice back.
  EXPECT_EQ(s.row(14), "Warp: 7");
  EXPECT_EQ(s.row(23), "");
  s.type(keys::esc);
  // The exit status reports the failure although the notice is gone. In the file only the warp of
  // design 0 has changed; the edit of design 1 is missing.
  EXPECT_EQ(s.wait_exit(), write_failed_status);
  const Bytes after = save.read();
  EXPECT_TRUE(only_changed(b, after, {{at(0, design_warp), 2}}));
  EXPECT_EQ(word(after, at(0, design_warp)), 8);
}

}  // namespace
