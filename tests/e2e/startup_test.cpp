// Start-up of the three tools: the usage line for a wrong argument count and
// the message for a path that cannot be opened as a save file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"

namespace {

// The name serves twice: it is the program to start and, through the generator at the end, the
// suffix of the test's name, so it may hold only letters, digits and underscores and must differ
// from its neighbours.
struct Tool {
  const char* name;
  const char* usage;
};

constexpr Tool tools[] = {
    {"planet", "Usage: planet <save?.gam>"},
    {"hullsmith", "Usage: hullsmith <save?.gam>"},
    {"kinsmith", "Usage: kinsmith <save?.gam>"},
};

class Startup : public ::testing::TestWithParam<Tool> {};

struct FileState {
  bool exists;
  mode_t type;
  timespec modified;
};

// Uses lstat, so a symbolic link is described as itself and not as its target. A path that is not
// there gives zeros beside exists = false, which lets two absent states compare equal in
// expect_same.
FileState state_of(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return {false, 0, {}};
  return {true, static_cast<mode_t>(st.st_mode & S_IFMT), st.st_mtim};
}

void expect_same(const FileState& before, const FileState& after) {
  EXPECT_EQ(after.exists, before.exists);
  EXPECT_EQ(after.type, before.type);
  EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
  EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
}

// A scratch directory for paths that are not save files.
class ScratchDir {
 public:
  ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velkanar-start-XXXXXX";
    // mkdtemp writes the chosen name over the six X's, hence a mutable string whose buffer it can
    // change in place.
    if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  }
  // rmdir takes only an empty directory, so the entries go before their parent. The name
  // missing.gam is unlinked too, in case a tool did create it.
  ~ScratchDir() {
    for (const char* name : {"/missing.gam", "/fifo.gam"}) unlink((path_ + name).c_str());
    rmdir((path_ + "/dir.gam").c_str());
    rmdir(path_.c_str());
  }
  // A copy would remove the same directory a second time from its own destructor.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string path(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

TEST_P(Startup, WrongArgumentCountPrintsOnlyTheUsageLine) {
  const Tool& tool = GetParam();
  TempSave save(sample_save_bytes());
  const Bytes bytes = save.read();
  // The modification time complements the bytes: a tool that rewrote the save with identical
  // content would pass the comparison of bytes but not this one.
  const FileState before = state_of(save.path());

  struct Case {
    const char* label;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"no argument", {}},
      {"two arguments", {save.path(), save.path()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PtySession s;
    ASSERT_TRUE(s.start(tool.name, c.args));
    EXPECT_EQ(s.wait_exit(), 0);
    expect_screen(s, {tool.usage}, {1, 2});
    EXPECT_EQ(s.error_output(), "");
    EXPECT_TRUE(save.read() == bytes);
    expect_same(before, state_of(save.path()));
  }

  // The line goes where the cursor stands; what the terminal showed stays.
  PtySession s;
  const std::string program = std::string(TEST_BIN_DIR) + "/" + tool.name;
  // With -c, sh takes the next argument as $0, so the path needs no quoting inside the script. The
  // exec puts the tool in the shell's place, so the exit status is the tool's own, and it runs
  // without arguments.
  ASSERT_TRUE(s.start("/bin/sh", {"-c", "printf 'earlier output\\n'; exec \"$0\"", program}));
  EXPECT_EQ(s.wait_exit(), 0);
  expect_screen(s, {"earlier output", tool.usage}, {1, 3});
}

TEST_P(Startup, PathThatIsNoSaveFileIsReportedAndLeftAlone) {
  const Tool& tool = GetParam();
  ScratchDir scratch;
  const std::string missing = scratch.path("missing.gam");
  const std::string dir = scratch.path("dir.gam");
  const std::string fifo = scratch.path("fifo.gam");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  for (const std::string& path : {missing, dir, fifo}) {
    SCOPED_TRACE(path);
    const FileState before = state_of(path);
    PtySession s;
    ASSERT_TRUE(s.start(tool.name, {path}));
    // A FIFO must not make the open wait for a writer.
    EXPECT_EQ(s.wait_exit(), 0);
    expect_screen(s, {"Could not open file - exiting"}, {1, 2});
    EXPECT_EQ(s.error_output(), "");
    // For the missing path this shows that no file was created; for the other two, that directory
    // and FIFO kept their type and time.
    expect_same(before, state_of(path));
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, Startup, ::testing::ValuesIn(tools), [](const ::testing::TestParamInfo<Tool>& p) {
  return std::string(p.param.name);
});

}  // namespace
