// Self-tests of the pseudo-terminal harness, driving small shell scripts.
#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

// Drives PtySession and run_piped with /bin/sh scripts and checks the screen, cursor, modes, exit
// status and standard error that come back. A script whose screen is examined while it runs blocks
// in a `read`, because start(), type() and resize() return once the program waits for input; the
// tests so need no delays of their own. The terminal, not the script, echoes typed keys, so the
// echo belongs to the expected rows.
bool start_script(PtySession& s, const std::string& script) { return s.start("/bin/sh", {"-c", script}); }

TEST(Harness, ScreenRowsAndCursorAsDrawn) {
  struct Case {
    const char* script;
    std::vector<std::string> rows;
    CursorPos cursor;
  };
  // In the wrapping case `ab` fills columns 79 and 80 and `cd` continues on row 2, which leaves
  // the cursor in column 3. The wide 界 takes two columns, so x stands in column 3 and the cursor
  // in 4.
  const Case cases[] = {
      {"printf 'hello\\nworld'; read x", {"hello", "world"}, {6, 2}},
      {"printf 'ab   \\033[5;10Hxyz\\033[2;3H'; read x", {"ab", "", "", "", "         xyz"}, {3, 2}},
      {"printf 'junk\\033[2J\\033[Hok'; read x", {"ok"}, {3, 1}},
      {"printf '\\033[1;79Habcd'; read x", {std::string(78, ' ') + "ab", "cd"}, {3, 2}},
      {"printf '█░ é═☺'; read x", {"█░ é═☺"}, {7, 1}},
      {"printf '界x'; read x", {"界x"}, {4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    PtySession s;
    ASSERT_TRUE(start_script(s, c.script));
    expect_screen(s, c.rows, c.cursor);
  }
}

TEST(Harness, TypingWaitsUntilTheProgramHasAnswered) {
  PtySession s;
  ASSERT_TRUE(start_script(s, "while read -r x; do printf '\\033[H\\033[2J<%s>\\n' \"$x\"; done"));
  for (int i = 0; i < 40; ++i) {
    const std::string word = "w" + std::to_string(i);
    s.type(word + "\r");
    // If type() returned at the echo, row 1 would still show the answer of the round before.
    ASSERT_EQ(s.row(1), "<" + word + ">") << "round " << i;
    ASSERT_EQ(s.cursor(), (CursorPos{1, 2})) << "round " << i;
  }
  // A line still being typed is idle too: the echo shows, nothing is answered yet.
  s.type("ab");
  expect_screen(s, {"<w39>", "ab"}, {3, 2});
  // The terminal has kept `ab` in its line buffer, so the script reads abc as one line.
  s.type("c\r");
  expect_screen(s, {"<abc>"}, {1, 2});
}

TEST(Harness, BusyOrSleepingProgramIsNotIdle) {
  {
    PtySession s;
    // During the sleep the shell waits for a child, not for input, so start() must hold on until
    // `late` is drawn.
    ASSERT_TRUE(start_script(s, "sleep 0.2; echo late; read -r x"));
    expect_screen(s, {"late"}, {1, 2});
  }
  {
    PtySession s;
    ASSERT_TRUE(start_script(
        s, "read -r x; i=0; while [ $i -lt 5000 ]; do i=$((i+1)); done; echo \"done $x\"; read -r y"));
    s.type("go\r");
    expect_screen(s, {"go", "done go"}, {1, 3});
  }
}

TEST(Harness, ExitStatusAndStandardError) {
  struct Case {
    const char* script;
    int status;
    const char* screen_row;
    const char* error;
  };
  const Case cases[] = {
      {"exit 3", 3, "", ""},
      {"echo shown; echo oops >&2", 0, "shown", "oops\n"},
      {"kill -TERM $$", 128 + SIGTERM, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    PtySession s;
    ASSERT_TRUE(start_script(s, c.script));
    EXPECT_EQ(s.wait_exit(), c.status);
    EXPECT_EQ(s.error_output(), c.error);
    EXPECT_EQ(s.row(1), c.screen_row);
    EXPECT_FALSE(s.running());
  }
}

TEST(Harness, SignalAndHangUpEndTheProgram) {
  PtySession signalled;
  ASSERT_TRUE(start_script(signalled, "read -r x"));
  signalled.signal(SIGTERM);
  EXPECT_EQ(signalled.wait_exit(), 128 + SIGTERM);

  // Two sessions at once: the second child must not hold the first pty open.
  PtySession first;
  PtySession second;
  ASSERT_TRUE(start_script(first, "read -r x"));
  ASSERT_TRUE(start_script(second, "read -r x; echo \"got $x\"; read -r y"));
  // The master side counts as closed only when its last descriptor is gone. A copy inherited by
  // the second program would leave the first one blocked in its read, with no SIGHUP.
  first.hang_up();
  EXPECT_EQ(first.wait_exit(), 128 + SIGHUP);
  second.type("on\r");
  EXPECT_EQ(second.row(2), "got on");
  EXPECT_TRUE(second.running());
}

TEST(Harness, StartFailsForAMissingProgram) {
  PtySession s;
  EXPECT_FALSE(s.start("/nonexistent/program", {}));
  EXPECT_FALSE(s.running());
}

TEST(Harness, DestructorEndsAProgramStillRunning) {
  pid_t pid = -1;
  {
    PtySession s;
    ASSERT_TRUE(start_script(s, "read -r x"));
    pid = s.pid();
    ASSERT_TRUE(s.running());
  }
  errno = 0;
  // Signal 0 only asks whether the process exists. A killed child that was not yet waited for
  // would still be found, so ESRCH shows that the destructor also reaped it.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST(Harness, EnvironmentModesAndSize) {
  // Set before start() to show that the caller's variables do not reach the program: the script
  // must print `unset`.
  setenv("VELKANAR_STRAY", "1", 1);
  PtySession s;
  ASSERT_TRUE(start_script(s,
                           "printf '%s|%s|%s|%s\\n' \"$TERM\" \"$LANG\" \"$LC_ALL\" \"${VELKANAR_STRAY-unset}\"; "
                           "stty size; stty -icanon -echo; read -r x; stty size; read -r y"));
  unsetenv("VELKANAR_STRAY");
  expect_screen(s, {"xterm-256color|C.UTF-8|C.UTF-8|unset", "25 80"}, {1, 3});

  const termios before = s.initial_modes();
  const termios now = s.modes();
  EXPECT_TRUE((before.c_lflag & ICANON) && (before.c_lflag & ECHO) && (before.c_lflag & ISIG));
  EXPECT_TRUE((before.c_iflag & ICRNL) && (before.c_oflag & ONLCR));
  EXPECT_FALSE(now.c_lflag & (ICANON | ECHO));

  s.resize(100, 30);
  // Echo is off by now, so this Enter leaves no trace on the screen. stty prints rows before
  // columns, hence `30 100`.
  s.type("\r");
  EXPECT_EQ(s.screen().size(), 30u);
  expect_screen(s, {"xterm-256color|C.UTF-8|C.UTF-8|unset", "25 80", "30 100"}, {1, 4});
}

TEST(Harness, AnswersACursorPositionQuery) {
  PtySession s;
  // The emulator's answer, ESC [3;4R, is six bytes with no line end, so canonical mode must be off
  // for dd to get them. `${r#?}` drops the ESC and leaves five printable characters.
  ASSERT_TRUE(start_script(s,
                           "stty -icanon -echo; printf '\\033[3;4H\\033[6n'; r=$(dd bs=1 count=6 2>/dev/null); "
                           "printf '\\033[H%s' \"${r#?}\"; read -r x"));
  expect_screen(s, {"[3;4R"}, {6, 1});
}

TEST(Harness, RunPipedFeedsInputAndCollectsBothOutputs) {
  std::string big;
  // At least 1 MiB, more than a pipe holds by default: with cat, input and output must be served
  // in turn, or both sides would block on full pipes.
  for (int i = 0; big.size() < (1u << 20); ++i) big += "line " + std::to_string(i) + "\n";

  struct Case {
    const char* script;
    std::string input;
    int status;
    std::string output;
    std::string error;
  };
  const Case cases[] = {
      {"if [ -t 0 ]; then echo tty; fi; printf '%s\\n' \"$TERM\"; cat; echo err >&2; exit 4", big, 4,
       "xterm-256color\n" + big, "err\n"},
      {"exit 0", big, 0, "", ""},  // input never read: no hang, no SIGPIPE in the test
      {"cat", "", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const PipedRun run = run_piped("/bin/sh", {"-c", c.script}, c.input);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(run.output == c.output) << "output of " << run.output.size() << " bytes";
    EXPECT_EQ(run.error, c.error);
  }
  EXPECT_EQ(run_piped("/nonexistent/program", {}, "").status, -1);
}

}  // namespace
