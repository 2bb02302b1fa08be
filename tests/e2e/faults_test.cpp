// Faults during a run: a write-back the file system refuses, a terminal that
// hangs up, and the signals that end a tool, on each kind of screen. Edits
// already written stay; the terminal gets its modes back; nothing hangs.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"

namespace {

bool start_limited(PtySession& s, const std::string& tool, const std::string& path, rlim_t limit) {
  const WriteLimit held(limit);
  return s.start(tool, {path});
}

const std::string notice(write_failed_notice);

uint32_t planet_word(int planet, PlanetField f) { return planet_offset(planet) + f; }

// ---- Write-backs that fail -----------------------------------------------------

// Output that nobody reads any more (a pipe closed at its far end) stops the
// drawing, not the tool: the piped keys still make their edit.
TEST(ClosedOutput, EditsStillReachTheFile) {
  const Bytes before = sample_save_bytes();
  TempSave save(before);
  int keys[2], out[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(pipe(out), 0);
  close(out[0]);  // every write the tool makes now fails
  const std::string program = std::string(TEST_BIN_DIR) + "/planet";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(keys[0], 0);
    dup2(out[1], 1);
    close(keys[0]);
    close(keys[1]);
    close(out[1]);
    execl(program.c_str(), "planet", save.path().c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(keys[0]);
  close(out[1]);
  const std::string typed = "s250\n";
  ASSERT_EQ(write(keys[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  close(keys[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const Bytes after = save.read();
  EXPECT_TRUE(only_changed(before, after,
                           {{planet_offset(0) + planet_base_size, 2},
                            {planet_offset(0) + planet_middle_size, 2},
                            {planet_offset(0) + planet_terraformed_size, 2}}));
  EXPECT_EQ(word(after, planet_offset(0) + planet_base_size), 250);
}

TEST(FailedWriteBack, PlanetKeepsEarlierEditsAndEndsWith255) {
  const Bytes before = sample_save_bytes();
  TempSave save(before);
  PtySession s;
  // Planet 0 lies below the limit, planet 99 above it.
  ASSERT_TRUE(start_limited(s, "planet", save.path(), planet_offset(50)));
  s.type("p");
  s.type("1234\r");
  EXPECT_EQ(s.row(8), "Current population: 1234");
  EXPECT_EQ(s.row(25), "");
  s.type(keys::left);
  s.type("p");
  s.type("777\r");
  EXPECT_EQ(s.row(2), "                                                                        99");
  EXPECT_EQ(s.row(8), "Current population: 777");
  EXPECT_EQ(s.row(24), "<-- Previous    Next -->    (Q)uit          F1 for help");
  EXPECT_EQ(s.row(25), notice);
  EXPECT_EQ(s.cursor(), (CursorPos{73, 2}));
  // A later write that succeeds clears the notice; the run still ends with 255.
  s.type(keys::right);
  s.type("f");
  s.type("55\r");
  EXPECT_EQ(s.row(25), "");
  s.type("q");
  EXPECT_EQ(s.wait_exit(), write_failed_status);
  const Bytes after = save.read();
  EXPECT_TRUE(only_changed(before, after, {{planet_word(0, planet_population), 2}, {planet_word(0, planet_factories), 2}}));
  EXPECT_EQ(word(after, planet_word(0, planet_population)), 1234);
  EXPECT_EQ(word(after, planet_word(0, planet_factories)), 55);
}

TEST(FailedWriteBack, KinsmithKeepsEarlierEditsAndEndsWith255) {
  const Bytes before = sample_save_bytes();
  TempSave save(before);
  PtySession s;
  ASSERT_TRUE(start_limited(s, "kinsmith", save.path(), race_word_offset(1)));
  s.type("0");
  s.type("8");
  EXPECT_EQ(s.row(6), "  Player 0 is Mecklar");
  EXPECT_EQ(s.row(25), "");
  s.type("1");
  s.type("9");
  EXPECT_EQ(s.row(7), "  Player 1 is Darlock");
  EXPECT_EQ(s.row(25), notice);
  s.type(keys::esc);
  EXPECT_EQ(s.wait_exit(), write_failed_status);
  const Bytes after = save.read();
  EXPECT_TRUE(only_changed(before, after, {{race_word_offset(0), 2}}));
  EXPECT_EQ(word(after, race_word_offset(0)), 8);
}

// The file ends inside design 0 and may not grow: the write-back of the whole
// record cannot be completed, and the tool must not report it as saved.
TEST(FailedWriteBack, RecordLongerThanAFileThatCannotGrow) {
  Bytes before = sample_save_bytes();
  before.resize(design_offset(0) + design_warp + 10);
  TempSave save(before);
  PtySession s;
  ASSERT_TRUE(start_limited(s, "hullsmith", save.path(), before.size()));
  s.type("w");
  s.type("9\r");
  EXPECT_EQ(s.row(14), "Warp: 9");
  EXPECT_EQ(s.row(23), notice);
  s.type(keys::esc);
  EXPECT_EQ(s.wait_exit(), write_failed_status);
  EXPECT_TRUE(only_changed(before, save.read(), {{design_offset(0), region::ship_design_record_size}}));
}

// ---- Hang-ups and signals on each kind of screen ----------------------------------

enum class Fault { hang_up, terminate, hang_up_signal };

struct FaultCase {
  std::string name;
  const char* tool;
  std::vector<std::string> edit;  // an edit made and written first
  uint32_t edited_word;
  int16_t edited_value;
  std::vector<std::string> to_screen;  // keys that open the screen the fault comes on
  Fault fault;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const std::vector<FaultCase>& fault_cases() {
  static const std::vector<FaultCase> list = [] {
    struct Screen {
      const char* name;
      std::vector<std::string> keys;
    };
    struct ToolScreens {
      const char* tool;
      std::vector<std::string> edit;
      uint32_t word;
      int16_t value;
      std::vector<Screen> screens;
    };
    const std::vector<ToolScreens> tools = {
        {"planet", {"p", "1234\r"}, planet_word(0, planet_population), 1234,
         {{"Main", {}}, {"Help", {std::string(keys::f1)}}, {"Choice", {"d"}}, {"Number", {"b"}}}},
        {"hullsmith", {"w", "9\r"}, design_offset(0) + design_warp, 9,
         {{"Main", {}}, {"Help", {std::string(keys::f1)}}, {"List", {"5"}}, {"Number", {"h"}}}},
        {"kinsmith", {"0", "8"}, race_word_offset(0), 8,
         {{"Main", {}}, {"Help", {std::string(keys::f1)}}, {"Choice", {"2"}}}},
    };
    const std::pair<const char*, Fault> faults[] = {
        {"HangUp", Fault::hang_up}, {"Sigterm", Fault::terminate}, {"Sighup", Fault::hang_up_signal}};
    std::vector<FaultCase> cases;
    for (const ToolScreens& t : tools)
      for (const Screen& screen : t.screens)
        for (const auto& [fault_name, fault] : faults) {
          cases.push_back({std::string(t.tool) + screen.name + fault_name, t.tool, t.edit, t.word, t.value, screen.keys, fault});
        }
    return cases;
  }();
  return list;
}

class FaultOnScreen : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultOnScreen, EndsKeepingEditsAndModes) {
  const FaultCase& c = GetParam();
  const Bytes before = sample_save_bytes();
  ASSERT_NE(word(before, c.edited_word), c.edited_value);
  TempSave save(before);
  PtySession s;
  ASSERT_TRUE(s.start(c.tool, {save.path()}));
  const std::string main_title = s.row(1);
  for (const std::string& k : c.edit) s.type(k);
  ASSERT_EQ(s.row(1), main_title) << "the edit did not come back to the main screen";
  for (const std::string& k : c.to_screen) s.type(k);
  if (!c.to_screen.empty()) {
    ASSERT_NE(s.row(1), main_title) << "the screen did not open";
  }
  ASSERT_TRUE(s.running());

  int status = -1;
  switch (c.fault) {
    case Fault::hang_up:
      s.hang_up();
      status = s.wait_exit();
      // The hang-up signal ends it, or the ended input reads as Esc until it quits.
      EXPECT_TRUE(status == 128 + SIGHUP || status == 0) << status;
      break;
    case Fault::terminate:
    case Fault::hang_up_signal: {
      const int sig = c.fault == Fault::terminate ? SIGTERM : SIGHUP;
      s.signal(sig);
      status = s.wait_exit();
      EXPECT_TRUE(status == 128 + sig || status == 0) << status;
      expect_same_modes(s.modes(), s.initial_modes());
      break;
    }
  }
  ASSERT_NE(status, -1) << "the tool did not end";
  const Bytes after = save.read();
  EXPECT_TRUE(only_changed(before, after, {{c.edited_word, 2}}));
  EXPECT_EQ(word(after, c.edited_word), c.edited_value);
}

std::string fault_case_name(const ::testing::TestParamInfo<FaultCase>& c) { return c.param.name; }

INSTANTIATE_TEST_SUITE_P(Screens, FaultOnScreen, ::testing::ValuesIn(fault_cases()), fault_case_name);

}  // namespace
