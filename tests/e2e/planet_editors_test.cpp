// The planet editor's field editors in a terminal: each screen row by row,
// its keys and limits, and the bytes that the write-back leaves in the file.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"
#include "save_file.h"

namespace {

// Runs the planet program in a terminal session on a temporary save, types keys, and checks both
// what appears on screen and what reaches the file. A test plants field values in the sample
// bytes, opens an editor from the main screen, answers it, then reads the file back while the
// program is still running. Two checks work as a pair: one that nothing outside the named fields
// changed, and one that the field holds the expected word. The choice screens share one table of
// cases, so a row added there is run both with a valid key and with Esc.
const std::string main_title = "                 Planet Editor for Velkanar";
// The index is the owner code stored in a planet, so the order must match the sample save: owner 4
// is Kallista.
const std::vector<std::string> player_names = {"Tarkin", "Ssalsa", "Vorrel", "Mindrax", "Kallista", "Oberon"};

// Gives the two bytes of one field as the span allowed to change; a write that spills into the
// neighbouring word falls outside it.
ByteRange field_of(int planet, PlanetField f) { return {planet_offset(planet) + f, 2}; }
// Reads the word as signed, so stored codes such as -1 compare directly with the tables.
int16_t field(const Bytes& b, int planet, PlanetField f) { return word(b, planet_offset(planet) + f); }

// A session on the sample save (or a variant), moved to planet `planet`.
struct PlanetRun {
  // Starts the program but only records whether that worked, since gtest's ASSERT macros cannot be
  // used in a constructor. Each test has to assert `started` before it relies on the session.
  explicit PlanetRun(const Bytes& content, int planet = 0) : before(content), save(content) {
    started = s.start("planet", {save.path()});
    // The program opens on planet 0 and each right arrow moves on by one, so the planet number is
    // also the number of key presses.
    for (int i = 0; i < planet; ++i) s.type(keys::right);
  }
  Bytes before;
  // Declared before the session, so it is destroyed after it: members go in reverse order, and the
  // file outlasts the program using it.
  TempSave save;
  PtySession s;
  bool started = false;
};

// This screen takes several digits in a row and Esc keeps the last one, unlike the choice screens,
// where Esc abandons the edit. The file is read only after Esc, so the test does not settle
// whether each digit is written at once.
TEST(PlanetOwner, OldOwnerStaysWhileTheCurrentOwnerChangesUntilEsc) {
  PlanetRun run(sample_save_bytes(), 1);
  ASSERT_TRUE(run.started);
  PtySession& s = run.s;
  s.type("o");
  expect_screen(s,
                {"Planetary Ownership (ESC to exit)", "", "Available owners: (player 0 is you)", " 0. Tarkin",
                 " 1. Ssalsa", " 2. Vorrel", " 3. Mindrax", " 4. Kallista", " 5. Oberon", "",
                 "Old owner is: Ssalsa", "Current owner is: Ssalsa", "Your choice ->"},
                {16, 13});
  // Rows count from 1: three heading rows, six players and a blank put the old owner on row 11 and
  // the current owner on row 12.
  s.type("2");
  EXPECT_EQ(s.row(11), "Old owner is: Ssalsa");
  EXPECT_EQ(s.row(12), "Current owner is: Vorrel");
  s.type("4");
  EXPECT_EQ(s.row(11), "Old owner is: Ssalsa");
  EXPECT_EQ(s.row(12), "Current owner is: Kallista");
  EXPECT_EQ(s.cursor(), (CursorPos{16, 13}));
  s.type(keys::esc);
  EXPECT_EQ(s.row(4), "Owner: Compter player (Kallista)");
  EXPECT_EQ(s.cursor(), (CursorPos{73, 2}));
  const Bytes after = run.save.read();
  // The owner went from 1 to 2 to 4 on screen; the file must end with 4 and no other field
  // touched.
  EXPECT_TRUE(only_changed(run.before, after, {field_of(1, planet_owner)}));
  EXPECT_EQ(field(after, 1, planet_owner), 4);
}

// Every digit from '9' down to '0' in turn: only players that are listed are taken.
TEST(PlanetOwner, ListsAndAcceptsOnlyThePlayersThatExist) {
  struct Case {
    int16_t player_count;
    // How many players the screen lists, which is the count held to the range 0 to 6.
    int listed;
    int16_t owner;
    std::string owner_shown;
  };
  // A count of 9 lists six players and -1 lists none. The name of the present owner does not
  // depend on the count: with nobody listed, owner 5 still shows as Oberon, while 9 and -2 have no
  // name at all.
  const Case cases[] = {
      {6, 6, -1, "Uninhabited"},     {3, 3, 0, "Tarkin"}, {1, 1, -2, "(unknown code)"},
      {9, 6, 9, "(unknown code)"}, {0, 0, -1, "Uninhabited"}, {-1, 0, 5, "Oberon"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("player_count " + std::to_string(c.player_count) + ", owner " + std::to_string(c.owner));
    Bytes b = sample_save_bytes();
    put_word(b, region::player_count, c.player_count);
    put_word(b, planet_offset(0) + planet_owner, c.owner);
    PlanetRun run(b);
    ASSERT_TRUE(run.started);
    PtySession& s = run.s;
    s.type("O");
    std::vector<std::string> rows = {"Planetary Ownership (ESC to exit)", "", "Available owners: (player 0 is you)"};
    for (int i = 0; i < c.listed; ++i) rows.push_back(" " + std::to_string(i) + ". " + player_names[size_t(i)]);
    rows.push_back("");
    rows.push_back("Old owner is: " + c.owner_shown);
    rows.push_back("Current owner is: " + c.owner_shown);
    rows.push_back("Your choice ->");
    // Seven rows surround the list, so three players put the prompt on row 10 and none puts it on
    // row 7.
    expect_screen(s, rows, {16, 7 + c.listed});

    int16_t owner = c.owner;
    std::string shown = c.owner_shown;
    // Going downwards tries the refused digits first, while the original owner is still in place.
    // With three players, 9 to 3 must leave it alone, then 2, 1 and 0 each take effect.
    for (char d = '9'; d >= '0'; --d) {
      s.type(std::string(1, d));
      // Mirrors the rule under test: a digit counts only if it is below the number listed. With
      // nobody listed no digit passes, and the starting owner is expected to the end.
      if (d - '0' < c.listed) {
        owner = static_cast<int16_t>(d - '0');
        shown = player_names[size_t(owner)];
      }
      EXPECT_EQ(s.row(6 + c.listed), "Current owner is: " + shown) << "after " << d;
      EXPECT_EQ(s.row(5 + c.listed), "Old owner is: " + c.owner_shown) << "after " << d;
    }
    s.type(keys::esc);
    EXPECT_EQ(s.row(1), main_title);
    // With no players listed the expected owner is still the planted one, so this also shows that
    // leaving the screen does not alter an owner it could not offer.
    const Bytes after = run.save.read();
    EXPECT_TRUE(only_changed(run.before, after, {field_of(0, planet_owner)}));
    EXPECT_EQ(field(after, 0, planet_owner), owner);
  }
}

// Builds the expected shield screen, where only the current value varies. A shield outside the
// five classes is passed as "ERROR", not as the placeholder used by the other choice screens.
const std::vector<std::string> shield_rows(const std::string& current) {
  return {"Editing Planetary Shield    (ESC to exit with no change)", "", "Available planetary shields:",
          " 1. None", " 2. Class V", " 3. Class X", " 4. Class XV", " 5. Class XX", "", "",
          "Current planetary shield: " + current, "Your choice ->"};
}

// Pairs each letter with the type name at the same position, and that position is the stored code:
// O is at index 11 and M at 7. Reordering the letters would therefore change what the test expects
// on every row.
std::vector<std::string> type_rows(const std::string& current) {
  std::vector<std::string> rows = {"Editing Planetary Type   (ESC to exit with no change)", "Available planetary types:"};
  const std::string letters = "NRPIEUBMDSAOJT";
  for (size_t c = 0; c < letters.size(); ++c) rows.push_back(std::string(" ") + letters[c] + ". " + std::string(planet_type_names[c]));
  // A braced list in a range-for needs one element type, hence the explicit strings. With 14
  // types, these four rows end with the prompt on row 20.
  for (const std::string& r : {std::string(), std::string(), "Current planetary type is: " + current, std::string("Your choice ->")})
    rows.push_back(r);
  return rows;
}

// The digits listed here are the stored codes themselves, unlike the shield screen, whose keys 1
// to 5 stand for other values.
std::vector<std::string> ecology_rows(const std::string& current) {
  return {"Editing Planetary Ecology    (ESC to exit with no change)", "Available ecologies:", " 0. Hostile",
          " 1. Normal", " 2. Fertile", " 3. Gaia", "", "", "Current ecology is: " + current, "Your choice ->"};
}

std::vector<std::string> wealth_rows(const std::string& current) {
  return {"Editing Planetary Wealth    (ESC to exit with no change)", "Available categories:", " 0. Ultra-Poor",
          " 1. Poor", " 2. Normal", " 3. Artifact", " 4. Rich", " 5. Ultra-Rich", " 6. 4xTech", "", "",
          "Current planetary wealth: " + current, "Your choice ->"};
}

// One pass through a choice screen: plant `start`, open with `key`, try the ignored keys, then
// pick `chosen` and expect `stored`. The string views must refer to literals or key constants,
// because the cases are returned by value and outlive the function that builds them.
struct ChoiceCase {
  std::string name;
  std::string key;  // opens the screen from the main screen
  PlanetField field;
  int16_t start;
  std::vector<std::string> rows;
  int prompt_row;
  std::vector<std::string_view> ignored;  // each shows the screen again
  std::string_view chosen;
  int16_t stored;
  int main_row;  // where the main screen shows the new value
  std::string main_text;
};

// Each field is tried from a code inside its table and from one outside it, and opened with both
// the small and the capital letter. Ignored keys include the nearest misses, such as 0 and 6
// around the shield's 1 to 5. The shield stores its class number and not the key: 3 gives 10.
std::vector<ChoiceCase> choice_cases() {
  return {
      {"shield 7", "d", planet_shield, 7, shield_rows("ERROR"), 12, {"0", "6", "a", keys::f1}, "3", 10, 13,
       "Planetary Shield: Class X"},
      {"shield 5", "D", planet_shield, 0, shield_rows("None"), 12, {}, "5", 20, 13, "Planetary Shield: Class XX"},
      {"type o", "t", planet_type, 12, type_rows("Jungle"), 20, {"x", "Z", "1"}, "o", 11, 15, "Planet type: Ocean"},
      {"type O", "T", planet_type, 0, type_rows("None"), 20, {}, "O", 11, 15, "Planet type: Ocean"},
      // The arrow's 0 shows the screen again; its scan code 0x4D is 'M'.
      {"type arrow", "t", planet_type, 14, type_rows("(unknown code)"), 20, {}, keys::right, 7, 15,
       "Planet type: Minimal"},
      {"ecology", "e", planet_ecology, 1, ecology_rows("Normal"), 10, {"4", "a"}, "3", 3, 16, "Ecology: Gaia"},
      {"ecology unknown", "E", planet_ecology, -3, ecology_rows("(unknown code)"), 10, {}, "0", 0, 16,
       "Ecology: Hostile"},
      {"wealth", "w", planet_wealth, 0, wealth_rows("Ultra-Poor"), 13, {"7", "W"}, "6", 6, 17, "Wealth: 4xTech"},
      {"wealth unknown", "W", planet_wealth, 7, wealth_rows("(unknown code)"), 13, {}, "4", 4, 17, "Wealth: Rich"},
  };
}

TEST(PlanetChoiceScreens, OtherKeysRepeatTheScreenAndAKeyOfItsTableSetsTheField) {
  for (const ChoiceCase& c : choice_cases()) {
    SCOPED_TRACE(c.name);
    Bytes b = sample_save_bytes();
    put_word(b, planet_offset(0) + c.field, c.start);
    PlanetRun run(b);
    ASSERT_TRUE(run.started);
    PtySession& s = run.s;
    s.type(c.key);
    expect_screen(s, c.rows, {16, c.prompt_row});
    // The whole screen is compared after every ignored key, so a key that changed the current
    // value without leaving would be noticed.
    for (std::string_view key : c.ignored) {
      s.type(key);
      expect_screen(s, c.rows, {16, c.prompt_row});
    }
    // A valid key returns to the main screen by itself. No Esc follows, so the file read below
    // shows that the key alone caused the write.
    s.type(c.chosen);
    EXPECT_EQ(s.row(1), main_title);
    EXPECT_EQ(s.row(c.main_row), c.main_text);
    EXPECT_EQ(s.cursor(), (CursorPos{73, 2}));
    const Bytes after = run.save.read();
    EXPECT_TRUE(only_changed(run.before, after, {field_of(0, c.field)}));
    EXPECT_EQ(field(after, 0, c.field), c.stored);
  }
}

// The planted codes include ones outside the tables, such as shield 7 and ecology -3. Comparing
// the whole file shows that they are neither corrected nor replaced on the way out.
TEST(PlanetChoiceScreens, EscLeavesTheFieldAsItWas) {
  for (const ChoiceCase& c : choice_cases()) {
    SCOPED_TRACE(c.name);
    Bytes b = sample_save_bytes();
    put_word(b, planet_offset(0) + c.field, c.start);
    PlanetRun run(b);
    ASSERT_TRUE(run.started);
    run.s.type(c.key);
    run.s.type(keys::esc);
    EXPECT_EQ(run.s.row(1), main_title);
    EXPECT_EQ(run.save.read(), run.before);
  }
}

TEST(PlanetChoiceScreens, ShieldKeysSetTheFiveClasses) {
  PlanetRun run(sample_save_bytes(), 1);
  ASSERT_TRUE(run.started);
  const int16_t values[] = {0, 5, 10, 15, 20};
  // Key '1' + k must store values[k], so '4' stores 15. Each choice returns to the main screen,
  // which is why "d" can open the editor again on every turn.
  for (int k = 0; k < 5; ++k) {
    run.s.type("d");
    run.s.type(std::string(1, char('1' + k)));
    EXPECT_EQ(field(run.save.read(), 1, planet_shield), values[k]);
  }
  EXPECT_TRUE(only_changed(run.before, run.save.read(), {field_of(1, planet_shield)}));
}

TEST(PlanetNumberPrompts, ShowTheCurrentValueAndStoreAnyAnswerButMinusOne) {
  struct Case {
    char key;
    PlanetField field;
    std::vector<std::string> rows;  // for planet 1 of the sample
    // Two columns past the end of the prompt, leaving room for one blank: 36 characters put the
    // cursor in column 38.
    int answer_column;
  };
  const Case cases[] = {
      {'b', planet_missile_bases,
       {"Editing Missle Bases", "", "Current number of missle bases is: 1", "Enter new number (-1 for no change):"},
       38},
      {'f', planet_factories,
       {"Editing Number of Factories", "", "Current number of factories is: 11",
        "Enter new number (-1 for no change):"},
       38},
      {'x', planet_x,
       {"Editing Planetary x-position", "", "Current x-position: 73", "Enter new x-position (-1 for no change):"}, 42},
      {'y', planet_y,
       {"Editing Planetary y-position", "", "Current y-position: 44", "Enter new y-position (-1 for no change):"}, 42},
      {'p', planet_population,
       {"Editing Planetary Population", "", "Current planetary population: 17", "Enter new value (-1 for no change):"},
       37},
  };
  struct Answer {
    std::string typed;
    int16_t stored;
  };
  // Run in this order on one field, so each answer starts from the previous result. The -1 must
  // keep the 32767 just stored, and 40000 wraps in a signed 16-bit word: 40000 - 65536 = -25536.
  const Answer answers[] = {{"-2", -2}, {"32767", 32767}, {"-1", 32767}, {"40000", -25536}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key));
    PlanetRun run(sample_save_bytes(), 1);
    ASSERT_TRUE(run.started);
    PtySession& s = run.s;
    s.type(std::string(1, c.key));
    expect_screen(s, c.rows, {c.answer_column, 4});
    // Tried first, while the file is untouched, so the entire file can be compared and not just
    // the field.
    s.type("-1\r");
    EXPECT_EQ(s.row(1), main_title);
    EXPECT_EQ(run.save.read(), run.before);
    for (const Answer& a : answers) {
      // Subtracting 32 turns a small ASCII letter into its capital ('b' 98 to 'B' 66), so the
      // repeated edits cover the other form of the key.
      s.type(std::string(1, char(c.key - 32)));
      s.type(a.typed + "\r");
      EXPECT_EQ(s.row(1), main_title);
      EXPECT_EQ(field(run.save.read(), 1, c.field), a.stored) << a.typed;
    }
    EXPECT_TRUE(only_changed(run.before, run.save.read(), {field_of(1, c.field)}));
  }
}

// The number left over on a line stays in the input for the next prompt: x takes 12, and the 34 is
// still there when y asks.
TEST(PlanetNumberPrompts, OneLineWithTwoNumbersAnswersTwoPrompts) {
  PlanetRun run(sample_save_bytes());
  ASSERT_TRUE(run.started);
  run.s.type("x");
  run.s.type("12 34\r");
  run.s.type("y");  // takes 34 without waiting
  EXPECT_EQ(run.s.row(1), main_title);
  EXPECT_EQ(run.s.row(19), "Xpos:  12  Ypos: 34");
  const Bytes after = run.save.read();
  EXPECT_TRUE(only_changed(run.before, after, {field_of(0, planet_x), field_of(0, planet_y)}));
  EXPECT_EQ(field(after, 0, planet_x), 12);
  EXPECT_EQ(field(after, 0, planet_y), 34);
}

// A line without a number is thrown away whole. If "abc" stayed in the input, the next prompt
// would meet it again instead of waiting.
TEST(PlanetNumberPrompts, AnAnswerWithNoNumberStoresNothingAndIsDropped) {
  PlanetRun run(sample_save_bytes(), 1);
  ASSERT_TRUE(run.started);
  PtySession& s = run.s;
  s.type("f");
  s.type("abc\r");
  EXPECT_EQ(s.row(10), "Number of factories: 11");
  EXPECT_EQ(run.save.read(), run.before);
  s.type("b");  // waits for a line of its own
  EXPECT_EQ(s.row(1), "Editing Missle Bases");
  EXPECT_EQ(s.cursor(), (CursorPos{38, 4}));
  s.type("5\r");
  EXPECT_EQ(s.row(12), "Missle Bases: 5");
  const Bytes after = run.save.read();
  EXPECT_TRUE(only_changed(run.before, after, {field_of(1, planet_missile_bases)}));
  EXPECT_EQ(field(after, 1, planet_missile_bases), 5);
}

TEST(PlanetSizePrompt, SetsAllThreeSizesHeldTo300AndIgnoresNegatives) {
  PlanetRun run(sample_save_bytes(), 1);  // base 77, terraformed 87
  ASSERT_TRUE(run.started);
  PtySession& s = run.s;
  s.type("s");
  expect_screen(s,
                {"Editing Planetary Size", "", "NOTE: changing this value changes the base planet size. This",
                 "can still be increased by terraforming the planet as normal.",
                 "The maximum size a planet can have is 300 (including terraforming).", "",
                 "Current planet base size: 77", "Enter new value (-1 for no change):"},
                {37, 8});
  // Only at this point do the base and terraformed sizes still differ, 77 against 87. A refused
  // answer that nevertheless copied one over the other would show here, but not after the first
  // accepted answer has made them equal.
  s.type("-1\r");
  EXPECT_EQ(run.save.read(), run.before);
  struct Answer {
    std::string typed;
    int16_t size;  // all three words afterwards
  };
  // Each answer builds on the one before: 250 is stored and -1 keeps it, 301 is held to 300, 0 is
  // a valid size, -5 keeps that 0, and 999 is held to 300 again.
  const Answer answers[] = {{"250", 250}, {"-1", 250}, {"301", 300}, {"0", 0}, {"-5", 0}, {"999", 300}};
  for (const Answer& a : answers) {
    s.type("S");
    s.type(a.typed + "\r");
    const Bytes after = run.save.read();
    EXPECT_EQ(field(after, 1, planet_base_size), a.size) << a.typed;
    EXPECT_EQ(field(after, 1, planet_middle_size), a.size) << a.typed;
    EXPECT_EQ(field(after, 1, planet_terraformed_size), a.size) << a.typed;
    // The main screen shows just the base and terraformed sizes, so the middle one can be checked
    // only in the file.
    EXPECT_EQ(s.row(6), "Base planet size: " + std::to_string(a.size));
    EXPECT_EQ(s.row(7), "Terraformed planet size: " + std::to_string(a.size));
  }
  EXPECT_TRUE(only_changed(run.before, run.save.read(),
                           {field_of(1, planet_base_size), field_of(1, planet_middle_size),
                            field_of(1, planet_terraformed_size)}));
}

}  // namespace
