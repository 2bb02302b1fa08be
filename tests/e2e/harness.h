// Runs a built program in an 80 x 25 pseudo-terminal, types real key
// sequences, waits until it is idle waiting for input, and reads the screen
// back through libvterm, an independent terminal emulator.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

// Key sequences as an xterm-compatible terminal sends them (normal cursor mode).
namespace keys {
inline constexpr std::string_view esc = "\x1b";
inline constexpr std::string_view enter = "\r";
inline constexpr std::string_view backspace = "\x7f";
inline constexpr std::string_view up = "\x1b[A";
inline constexpr std::string_view down = "\x1b[B";
inline constexpr std::string_view right = "\x1b[C";
inline constexpr std::string_view left = "\x1b[D";
inline constexpr std::string_view home = "\x1b[H";
inline constexpr std::string_view end = "\x1b[F";
inline constexpr std::string_view insert = "\x1b[2~";
inline constexpr std::string_view del = "\x1b[3~";
inline constexpr std::string_view page_up = "\x1b[5~";
inline constexpr std::string_view page_down = "\x1b[6~";
inline constexpr std::string_view f1 = "\x1bOP";
inline constexpr std::string_view f2 = "\x1bOQ";
inline constexpr std::string_view f7 = "\x1b[18~";
inline constexpr std::string_view f10 = "\x1b[21~";
inline constexpr std::string_view ctrl_c = "\x03";
inline constexpr std::string_view ctrl_d = "\x04";
}  // namespace keys

struct CursorPos {
  int column;  // 1..80
  int row;     // 1..25
  bool operator==(const CursorPos&) const = default;
};

class PtySession {
 public:
  PtySession() = default;
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;
  ~PtySession();  // kills the program if it still runs

  // Starts `program` (a name under TEST_BIN_DIR, or a path with a slash) with
  // `args` in a pseudo-terminal of columns x rows with TERM=xterm-256color and
  // a UTF-8 locale, its standard error captured apart. Returns once the program
  // is idle or has ended. False when it could not be started.
  bool start(const std::string& program, const std::vector<std::string>& args, int columns = 80,
             int rows = 25);

  // Writes bytes as typed keys, then waits until the program is idle again
  // (blocked waiting for input with none pending) or has ended.
  void type(std::string_view bytes);
  // Writes bytes without waiting.
  void send(std::string_view bytes);
  // Waits until idle or ended; false if neither came within a generous limit.
  bool wait_idle();

  // Row r (1-based) as UTF-8, trailing blanks removed.
  std::string row(int r) const;
  // All rows, 1..rows, trailing blanks removed.
  std::vector<std::string> screen() const;
  // The screen as one text, rows joined by '\n' (for failure messages).
  std::string dump() const;
  CursorPos cursor() const;

  // Every byte the program has written to the terminal so far.
  const std::string& output() const { return output_; }
  // What the program wrote to standard error (sanitizer reports land here).
  std::string error_output() const;

  // The terminal's modes as the program left them (read on the pty).
  termios modes() const;
  // The modes the pty had before the program started.
  const termios& initial_modes() const { return initial_modes_; }

  // Waits for the program to end: its exit status, or 128 + signal number.
  // -1 when it did not end within a generous limit.
  int wait_exit();
  bool running();
  pid_t pid() const { return pid_; }

  // Sets the terminal's size (the program gets SIGWINCH), then waits until idle.
  void resize(int columns, int rows);
  void signal(int sig);
  // Closes the terminal side, as a hang-up does.
  void hang_up();

  // For a program made to crash on purpose, called before it ends: its
  // sanitizer report is expected. Any other session fails the test when the
  // program's standard error holds a sanitizer report, checked once the
  // program has ended (wait_exit) and at destruction.
  void expect_sanitizer_report() { sanitizer_report_expected_ = true; }

 private:
  bool pump(int timeout_ms);  // reads available output into the emulator; true if any came
  bool input_pending() const;
  bool blocked_waiting_for_input() const;

  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;  // kept open to look at the input queue and the modes
  int columns_ = 80;
  int rows_ = 25;
  int status_ = -1;
  std::string output_;
  std::string stderr_path_;
  std::string temp_dir_;
  termios initial_modes_{};
  struct VTerm* vt_ = nullptr;
  bool sanitizer_report_expected_ = false;
  bool sanitizer_checked_ = false;
  void check_sanitizer_report();
};

// Checks every row of the screen against `rows` (rows past its end are
// expected blank), then the cursor; a failure shows the whole screen.
void expect_screen(const PtySession& s, const std::vector<std::string>& rows, CursorPos cursor);

// The terminal modes that matter to a user are as they were before.
void expect_same_modes(const termios& now, const termios& before);

struct PipedRun {
  int status;          // exit status, or 128 + signal number
  std::string output;  // standard output
  std::string error;   // standard error
};

// Runs `program` with standard input from `input` (a pipe, no terminal) and
// standard output to a pipe, until it ends.
PipedRun run_piped(const std::string& program, const std::vector<std::string>& args,
                   std::string_view input);
