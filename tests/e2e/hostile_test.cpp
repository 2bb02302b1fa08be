// Hostile save files against all three tools: counts and codes out of range,
// names with no end or holding terminal controls, short files and paths that
// are no save file. Every screen must still work, nothing from the file may
// reach the terminal as a control, and no-change answers change no byte.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"

namespace {

// ---- The tools, their screens and the bytes they may write ------------------

// One key of the main screen, and the no-change answer to the screen it opens
// (empty for a key that opens none). The answer is typed only when the screen
// opened: with no planet or no such player the key does nothing, and an Esc
// would end the tool.
struct Step {
  std::string key;
  std::string answer;
};

struct Tool {
  const char* name;
  const char* main_title;  // row 1 of the main screen
  // Every screen the tool has, each key typed on its own so that an Esc is
  // never read as Alt with the key after it.
  std::vector<Step> tour;
  std::vector<ByteRange> records;
};

std::vector<ByteRange> planet_records() { return {{planet_offset(0), planet_slots * region::planet_record_size}}; }
std::vector<ByteRange> design_records() { return {{design_offset(0), ship_design_slots * region::ship_design_record_size}}; }
std::vector<ByteRange> race_words() {
  std::vector<ByteRange> r;
  for (int n = 0; n < player_slots; ++n) r.push_back({race_word_offset(n), 2});
  return r;
}

const std::string esc(keys::esc);
const std::string left(keys::left);
const std::string right(keys::right);
const std::string f1(keys::f1);

const std::vector<Tool>& tools() {
  static const std::vector<Tool> list = {
      {"planet",
       "                 Planet Editor for Velkanar",
       {{right, ""}, {left, ""}, {left, ""}, {f1, "x"}, {"o", esc}, {"s", "-1\r"}, {"p", "-1\r"}, {"f", "-1\r"},
        {"b", "-1\r"}, {"d", esc}, {"t", esc}, {"e", esc}, {"w", esc}, {"x", "-1\r"}, {"y", "-1\r"}, {"q", ""}},
       planet_records()},
      {"hullsmith",
       "                 Ship Editor for Velkanar",
       {{right, ""}, {left, ""}, {left, ""}, {f1, "x"}, {"1", "-1\r"}, {"2", "-1\r"}, {"3", "-1\r"}, {"4", "-1\r"},
        {"5", "-1\r"}, {"6", "-1\r"}, {"7", "-1\r"}, {"w", "-1\r"}, {"s", "-1\r"}, {"a", "-1\r"}, {"d", "-1\r"},
        {"h", "-1\r"}, {esc, ""}},
       design_records()},
      {"kinsmith",
       "      Velkanar Race Selector",
       {{f1, "x"}, {"0", esc}, {"1", esc}, {"2", esc}, {"3", esc}, {"4", esc}, {"5", esc}, {f1, right}, {esc, ""}},
       race_words()},
  };
  return list;
}

// ---- What may reach the terminal --------------------------------------------

// The first control in the tool's output that the drawing itself never sends,
// or an empty text. The drawing sends only CSI sequences that move the cursor
// or erase (numbers and a final A, B, C, D, H, J or K), line ends, carriage
// returns and printable characters in UTF-8; a bell only for a typed Ctrl+G,
// which no tour types. Colours, titles, strings and C1 codes never go out.
std::string foreign_control(const std::string& out) {
  auto at = [&](size_t i) { return "at byte " + std::to_string(i); };
  for (size_t i = 0; i < out.size();) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b == 0x1B) {
      if (i + 1 >= out.size() || out[i + 1] != '[') return "ESC not starting a CSI " + at(i);
      size_t j = i + 2;
      while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
      if (j >= out.size() || std::string_view("ABCDHJK").find(out[j]) == std::string_view::npos)
        return "a CSI the drawing does not send " + at(i);
      i = j + 1;
      continue;
    }
    if (b == '\r' || b == '\n') {
      ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7F) return "control byte " + std::to_string(b) + " " + at(i);
    if (b < 0x80) {
      ++i;
      continue;
    }
    const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (more < 0 || i + static_cast<size_t>(more) >= out.size())
      return "a byte that is not UTF-8 " + at(i);
    uint32_t c = b & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
      const auto cont = static_cast<unsigned char>(out[i + static_cast<size_t>(k)]);
      if ((cont & 0xC0) != 0x80) return "a byte that is not UTF-8 " + at(i);
      c = (c << 6) | (cont & 0x3F);
    }
    if (c >= 0x80 && c <= 0x9F) return "a C1 control " + at(i);
    i += static_cast<size_t>(more) + 1;
  }
  return {};
}

// ---- The files ---------------------------------------------------------------

// Each named player's name, each planet's name and each design's name as they
// are drawn: the drawn glyphs of the control bytes below, in code page 437.
const std::string planet_payload = "\x1b]2;PWN\x07\x9b" "1J";                      // 11 bytes
const std::string player_payload = "\x1b[2J\x1bP\x90\x9d\x07Zq";                   // 11 bytes
const std::string design_payload = "\x1b]52;c;QUFB\x07\x1b[31m\x9c\x85\x80\x9f";    // 22 bytes

Bytes with_words(std::vector<std::pair<uint32_t, int16_t>> words) {
  Bytes b = sample_save_bytes();
  for (const auto& [offset, value] : words) put_word(b, offset, value);
  return b;
}

Bytes truncated(size_t size) {
  Bytes b = sample_save_bytes();
  b.resize(size);
  return b;
}

Bytes codes_out_of_tables(int16_t owner, int16_t type, int16_t weapon, int16_t race) {
  Bytes b = sample_save_bytes();
  put_word(b, planet_offset(0) + planet_owner, owner);
  put_word(b, planet_offset(0) + planet_type, type);
  put_word(b, planet_offset(1) + planet_owner, owner);
  put_word(b, planet_offset(1) + planet_ecology, 4);
  put_word(b, planet_offset(1) + planet_wealth, 7);
  put_word(b, planet_offset(1) + planet_shield, 3);
  for (int bay = 0; bay < weapon_bays; ++bay) {
    put_word(b, design_offset(0) + design_weapon_type + 2 * bay, weapon);
    put_word(b, design_offset(0) + design_weapon_count + 2 * bay, 1);
  }
  for (int bay = 0; bay < special_bays; ++bay) put_word(b, design_offset(0) + design_special + 2 * bay, 31);
  for (int n = 0; n < player_slots; ++n) put_word(b, race_word_offset(n), race);
  return b;
}

Bytes names_filling_their_fields() {
  Bytes b = sample_save_bytes();
  put_name(b, planet_offset(0), "ABCDEFGHIJKL", planet_name_size);
  put_word(b, planet_offset(0) + planet_owner, 0);
  for (int n = 0; n < player_slots; ++n) put_name(b, player_name_offset(n), "NNNNNNNNNNNNNNN", region::player_name_size);
  put_name(b, design_offset(0), "DDDDDDDDDDDDDDDDDDDDDDDDDDDD", design_name_size);
  return b;
}

Bytes names_with_controls() {
  Bytes b = sample_save_bytes();
  put_name(b, planet_offset(0), planet_payload, planet_name_size);
  put_word(b, planet_offset(0) + planet_owner, 0);
  for (int n = 0; n < player_slots; ++n) put_name(b, player_name_offset(n), player_payload, region::player_name_size);
  put_name(b, design_offset(0), design_payload, design_name_size);
  return b;
}

// A row that a tool must show exactly on its first screen.
struct ShownRow {
  const char* tool;
  int row;
  std::string text;
};

struct HostileCase {
  const char* name;
  std::function<Bytes()> file;
  std::vector<ShownRow> rows = {};
  // Tools on which some editing keys rightly open nothing: no planet is
  // loaded, or players 1 to 5 are not in the game.
  std::vector<std::string> editors_missing = {};
};

const std::vector<HostileCase>& cases() {
  static const std::vector<HostileCase> list = {
      {"PlanetCountFarTooLarge", [] { return with_words({{region::planet_count, 30000}}); }},
      {"PlanetCountNegative", [] { return with_words({{region::planet_count, -5}}); },
       {{"planet", 25, "This file holds no planets: nothing can be edited."}}, {"planet"}},
      {"DesignCountZero", [] { return with_words({{region::ship_design_count, 0}}); }},
      {"DesignCountNegative", [] { return with_words({{region::ship_design_count, -5}}); }},
      {"DesignCountSeven", [] { return with_words({{region::ship_design_count, 7}}); }},
      {"DesignCountHundred", [] { return with_words({{region::ship_design_count, 100}}); }},
      {"PlayerCountZero", [] { return with_words({{region::player_count, 0}}); },
       {{"kinsmith", 3, "Number of players: 0"}}, {"kinsmith"}},
      {"PlayerCountForty", [] { return with_words({{region::player_count, 40}}); },
       {{"kinsmith", 3, "Number of players: 40"}, {"kinsmith", 11, "  Player 5 is Klackon"}}},
      {"PlayerCountNegative", [] { return with_words({{region::player_count, -1}}); },
       {{"kinsmith", 3, "Number of players: -1"}, {"kinsmith", 6, ""}}, {"kinsmith"}},
      {"CodesAboveTheirTables", [] { return codes_out_of_tables(9, 14, 64, 10); },
       {{"planet", 4, "Owner: (unknown code)"},
        {"planet", 15, "Planet type: (unknown code)"},
        {"hullsmith", 5, "Weapon bay 1: (unknown code) x1"},
        {"hullsmith", 10, "Special bay 5: (unknown code)"},
        {"kinsmith", 6, "  Player 0 is (unknown code)"}}},
      {"CodesBelowTheirTables", [] { return codes_out_of_tables(-7, -1, -1, -1); },
       {{"planet", 4, "Owner: (unknown code)"},
        {"planet", 15, "Planet type: (unknown code)"},
        {"kinsmith", 6, "  Player 0 is (unknown code)"}}},
      {"NamesFillingTheirFields", names_filling_their_fields,
       {{"planet", 3, "Name: ABCDEFGHIJKL"},
        {"planet", 4, "Owner: Human player (NNNNNNNNNNNNNNN)"},
        {"hullsmith", 3, "Ship name: DDDDDDDDDDDDDDDDDDDDDDDDDDDD"}}},
      {"NamesHoldingTerminalControls", names_with_controls,
       {{"planet", 3, "Name: ←]2;PWN•¢1J"},
        {"planet", 4, "Owner: Human player (←[2J←PÉ¥•Zq)"},
        {"hullsmith", 3, "Ship name: ←]52;c;QUFB•←[31m£àÇƒ"}}},
      {"EmptyFile", [] { return Bytes{}; }, {}, {"planet", "kinsmith"}},
      {"EndsInsideThePlanetTable", [] { return truncated(planet_offset(3) + 100); }, {}, {"planet", "kinsmith"}},
      {"EndsInsideARaceWord", [] { return truncated(race_word_offset(0) + 1); }, {}, {"planet", "kinsmith"}},
      {"EndsInsideTheDesignCount", [] { return truncated(region::ship_design_count + 1); }, {}, {"planet", "kinsmith"}},
      {"EndsInsideTheDesignTable", [] { return truncated(design_offset(2) + 30); }, {}, {"planet", "kinsmith"}},
      {"EndsInsideThePlayerNames", [] { return truncated(player_name_offset(2) + 5); }, {}, {"planet", "kinsmith"}},
      {"EndsInsideThePlayerCount", [] { return truncated(region::player_count + 1); }, {}, {"planet"}},
      {"EndsInsideThePlanetCount", [] { return truncated(region::planet_count + 1); }},
  };
  return list;
}

// The file after a tour of no-change answers: every byte as it was. A file too
// short for a record the tool writes back grows to hold it, with zeros only,
// never past the end of that record.
::testing::AssertionResult rewritten_identically(const Bytes& before, const Bytes& after,
                                                 const std::vector<ByteRange>& records) {
  if (after.size() < before.size()) return ::testing::AssertionFailure() << "the file shrank to " << after.size();
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i]) return ::testing::AssertionFailure() << "byte " << i << " changed";
  uint32_t furthest = static_cast<uint32_t>(before.size());
  for (const ByteRange& r : records) furthest = std::max(furthest, r.offset + r.size);
  if (after.size() > furthest) return ::testing::AssertionFailure() << "the file grew past every record";
  for (size_t i = before.size(); i < after.size(); ++i)
    if (after[i] != 0) return ::testing::AssertionFailure() << "byte " << i << " added as " << int{after[i]};
  return ::testing::AssertionSuccess();
}

void tour(const Tool& tool, const TempSave& save, const HostileCase& c, const Bytes& before) {
  SCOPED_TRACE(tool.name);
  PtySession s;
  ASSERT_TRUE(s.start(tool.name, {save.path()}));
  bool may_miss = false;
  for (const std::string& t : c.editors_missing) may_miss = may_miss || t == tool.name;
  for (const ShownRow& r : c.rows)
    if (std::string(r.tool) == tool.name) {
      EXPECT_EQ(s.row(r.row), r.text) << "row " << r.row << " of\n" << s.dump();
    }
  for (const Step& step : tool.tour) {
    ASSERT_TRUE(s.running()) << "ended before the key " << step.key << " of its tour:\n" << s.dump();
    s.type(step.key);
    if (step.answer.empty()) continue;
    if (s.row(1) != tool.main_title) {
      s.type(step.answer);
    } else if (!may_miss) {
      ADD_FAILURE() << "the key " << step.key << " opened no screen:\n" << s.dump();
    }
  }
  EXPECT_EQ(s.wait_exit(), 0) << s.dump();
  EXPECT_EQ(foreign_control(s.output()), "");
  EXPECT_TRUE(rewritten_identically(before, save.read(), tool.records));
}

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileSave : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileSave, EveryScreenWorksAndNoChangeChangesNothing) {
  const Bytes before = GetParam().file();
  for (const Tool& tool : tools()) {
    TempSave save(before);
    tour(tool, save, GetParam(), before);
  }
}

std::string hostile_case_name(const ::testing::TestParamInfo<HostileCase>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Files, HostileSave, ::testing::ValuesIn(cases()), hostile_case_name);

// ---- Paths that are no save file ---------------------------------------------

// Opening fails for each; the tool says so and ends with 0. `as_user` is a
// command that runs the tool as another user, or nothing.
void expect_refused(const std::string& path, const std::vector<std::string>& as_user = {}) {
  for (const Tool& tool : tools()) {
    SCOPED_TRACE(tool.name);
    std::string program = tool.name;
    std::vector<std::string> args = {path};
    if (!as_user.empty()) {
      program = as_user.front();
      args.assign(as_user.begin() + 1, as_user.end());
      args.push_back(std::string(TEST_BIN_DIR) + "/" + tool.name);
      args.push_back(path);
    }
    PtySession s;
    ASSERT_TRUE(s.start(program, args));
    EXPECT_EQ(s.wait_exit(), 0);
    expect_screen(s, {"Could not open file - exiting"}, {1, 2});
  }
}

class OddPath : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    dir_ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velkanar-hostile-XXXXXX";
    ASSERT_NE(mkdtemp(dir_.data()), nullptr);
  }
  void TearDown() override {
    const std::string p = path();
    struct stat st {};
    if (lstat(p.c_str(), &st) == 0) S_ISDIR(st.st_mode) ? rmdir(p.c_str()) : unlink(p.c_str());
    rmdir(dir_.c_str());
  }
  std::string path() const { return dir_ + "/save1.gam"; }
  std::string dir_;
};

TEST_F(OddPath, DirectoryIsRefused) {
  ASSERT_EQ(mkdir(path().c_str(), 0700), 0);
  expect_refused(path());
}

TEST_F(OddPath, FifoIsRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo(path().c_str(), 0600), 0);
  expect_refused(path());
}

// Root may write any file, so the tools run as an unprivileged user there.
TEST_F(OddPath, ReadOnlyFileIsRefusedAndKept) {
  const Bytes content = sample_save_bytes();
  {
    std::FILE* f = std::fopen(path().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  }
  ASSERT_EQ(chmod(path().c_str(), 0444), 0);
  std::vector<std::string> wrapper;
  if (geteuid() == 0) {
    if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to drop root";
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    wrapper = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  expect_refused(path(), wrapper);
  struct stat st {};
  ASSERT_EQ(stat(path().c_str(), &st), 0);
  EXPECT_EQ(static_cast<size_t>(st.st_size), content.size());
}

}  // namespace
