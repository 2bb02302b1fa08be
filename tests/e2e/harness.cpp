// Pseudo-terminal sessions and piped runs of the built programs, with the
// screen read back through libvterm.
#include "harness.h"
#include "pty_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;

// Far beyond anything a healthy program needs, even a sanitizer build on a
// loaded machine; only a hung program reaches it.
constexpr auto patience = std::chrono::seconds(10);

// A name with a slash is taken as a path, anything else as a program in TEST_BIN_DIR. execve does
// no PATH search, so the result must name the file itself.
std::string program_path(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  return std::string(TEST_BIN_DIR) + "/" + program;
}

// The child gets a fixed, small environment so that nothing of the test
// runner's shell leaks into what the programs see.
std::vector<std::string> child_environment() {
  std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  const char* path = std::getenv("PATH");
  env.push_back(std::string("PATH=") + (path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin"));
  // Passed on when set, so that the options chosen for a sanitizer run also govern the programs
  // under test.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  return env;
}

// The list points into the strings' own storage: `texts` must stay alive and unchanged until the
// exec. The closing null is the end mark execve needs.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  for (std::string& t : texts) list.push_back(t.data());
  list.push_back(nullptr);
  return list;
}

// In the child between fork and exec: dispositions the test runner ignored
// (SIGPIPE, SIGHUP under nohup) would otherwise survive the exec.
void reset_signals() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  // The loop also meets numbers whose disposition cannot be set, such as SIGKILL; sigaction just
  // fails for those, and the result is ignored.
  for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
  // The blocked-signal mask survives an exec as well, so it is emptied too.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Only async-signal-safe calls from here on: the child of fork.
[[noreturn]] void exec_or_report(char* const* argv, char* const* envp, int report_fd) {
  // execve returns only on failure, so the lines below it are the failure path.
  execve(argv[0], argv, envp);
  const int err = errno;
  ssize_t ignored = write(report_fd, &err, sizeof err);
  (void)ignored;
  // _exit skips the exit handlers and stdio buffers copied from the test process, which exit would
  // run and flush a second time.
  _exit(127);
}

// Reads the exec report pipe: 0 when the exec went through (the pipe closed
// on exec), otherwise the child's errno.
int exec_error(int report_fd) {
  // Blocks until the child has either replaced itself or reported. The caller must close its own
  // copy of the write end first, or the end of the pipe would not be seen.
  int err = 0;
  ssize_t n;
  do n = read(report_fd, &err, sizeof err);
  while (n < 0 && errno == EINTR);
  close(report_fd);
  return n == static_cast<ssize_t>(sizeof err) ? err : 0;
}

// Follows the shell's convention: exit code 3 gives 3, an end by SIGTERM (15) gives 128 + 15 =
// 143. The -1 stands apart from both.
int decode_status(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}


void write_fully(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A full queue is waited on for up to 10 ms at a time; an error other than EAGAIN or EINTR
    // drops the rest without a report.
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 10);
      continue;
    }
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// ---- Sanitizer reports ---------------------------------------------------------

// What AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer write
// when they find a fault; a sanitizer build's programs write none otherwise.
bool holds_sanitizer_report(const std::string& error) {
  for (const char* marker : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer",
                             "ERROR: UndefinedBehaviorSanitizer"})
    if (error.find(marker) != std::string::npos) return true;
  return false;
}

}  // namespace

void PtySession::check_sanitizer_report() {
  // Both wait_exit and the destructor come here; the flag keeps one report from failing the test
  // twice.
  if (sanitizer_checked_ || pid_ <= 0 || stderr_path_.empty()) return;
  sanitizer_checked_ = true;
  const std::string error = error_output();
  if (!sanitizer_report_expected_ && holds_sanitizer_report(error))
    ADD_FAILURE() << "the program wrote a sanitizer report:\n" << error;
}

// The child is killed and reaped before its error file is read, so nothing can be added to it
// afterwards. The file is then unlinked before the directory that holds it.
PtySession::~PtySession() {
  if (running()) {
    kill(pid_, SIGKILL);
    int st = 0;
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
  }
  check_sanitizer_report();
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (vt_ != nullptr) vterm_free(vt_);
  if (!stderr_path_.empty()) unlink(stderr_path_.c_str());
  if (!temp_dir_.empty()) rmdir(temp_dir_.c_str());
}

bool PtySession::start(const std::string& program, const std::vector<std::string>& args, int columns,
                       int rows) {
  // A session runs one program: pid_ keeps its value after the program ends, so a second start is
  // refused.
  if (pid_ != -1) return false;
  columns_ = columns;
  rows_ = rows;

  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velkanar-pty-XXXXXX";
  // mkdtemp replaces the X's in place, so tmpl holds the real directory name afterwards.
  if (mkdtemp(tmpl.data()) == nullptr) return false;
  temp_dir_ = tmpl;
  stderr_path_ = temp_dir_ + "/stderr";

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return false;
  // Another session's child must not inherit this pty: it would keep the
  // master open and hang_up() would no longer hang anything up.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // With a non-blocking master, send gets EAGAIN on a full input queue and can drain output
  // instead of stalling.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  // Sets the modes a login terminal would have, with line editing, echo and signal keys on, so
  // that a program's own changes to them show up.
  termios t{};
  tcgetattr(slave_, &t);
  t.c_iflag |= ICRNL | IUTF8;
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
  t.c_cc[VINTR] = 0x03;
  t.c_cc[VEOF] = 0x04;
  t.c_cc[VERASE] = 0x7f;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(slave_, TCSANOW, &t);
  // Read back rather than copied from t, so the baseline is what the terminal really holds when
  // modes() is compared with it.
  tcgetattr(slave_, &initial_modes_);

  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  VTermScreen* screen = vterm_obtain_screen(vt_);
  // Like xterm, so that a program that draws on the alternate screen loses
  // its last screen when it switches back, as a user would see.
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);

  // The argument and environment lists are built before the fork, because the child must not
  // allocate memory.
  std::vector<std::string> argv_text = {program_path(program)};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<std::string> env_text = child_environment();
  std::vector<char*> argv = pointers(argv_text);
  std::vector<char*> envp = pointers(env_text);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (pid == 0) {
    close(report[0]);
    reset_signals();
    // A process needs to lead a session without a terminal before TIOCSCTTY can give it one. As
    // its controlling terminal, the pty can then deliver SIGHUP on a hang-up.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    // The copies made by dup2 do not carry close-on-exec, so descriptors 0 and 1 outlive the exec
    // while slave_ itself closes.
    dup2(slave_, 0);
    dup2(slave_, 1);
    // Errors go to a file, so they neither disturb the screen under test nor get lost when the
    // program ends.
    const int err = open(stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err >= 0) dup2(err, 2);
    exec_or_report(argv.data(), envp.data(), report[1]);
  }
  // Must come before exec_error: with this copy open, its read would wait for ever after a
  // successful exec.
  close(report[1]);
  pid_ = pid;
  const int err = exec_error(report[0]);
  if (err != 0) {
    int st = 0;
    // The failed child is reaped at once. Its exit code 127 goes into status_, so running() is
    // false from here on.
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    status_ = decode_status(st);
    return false;
  }
  // A program that does not settle fails the test but still counts as started, so the caller can
  // go on to look at it.
  if (!wait_idle()) ADD_FAILURE() << program << " did not settle after starting:\n" << dump();
  return true;
}

// Feeds whatever the program has written to the emulated screen and to output_, and tells whether
// anything came. Only the wait for the first bytes uses timeout_ms; after that it polls with 0 and
// stops as soon as nothing more is ready.
bool PtySession::pump(int timeout_ms) {
  if (master_ < 0) return false;
  bool got = false;
  char buffer[4096];
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    const int ready = poll(&p, 1, got ? 0 : timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) break;
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got = true;
    output_.append(buffer, static_cast<size_t>(n));
    vterm_input_write(vt_, buffer, static_cast<size_t>(n));
    // Answers to queries such as a cursor position report go back as a
    // terminal would send them.
    char reply[256];
    size_t r;
    while ((r = vterm_output_read(vt_, reply, sizeof reply)) > 0) write_fully(master_, reply, r);
  }
  return got;
}

bool PtySession::input_pending() const { return slave_ >= 0 && pty_input_pending(slave_); }

bool PtySession::blocked_waiting_for_input() const { return waiting_for_input(pid_); }

void PtySession::send(std::string_view bytes) {
  if (master_ < 0) return;
  const auto deadline = Clock::now() + patience;
  // After ten seconds the bytes still unsent are dropped without a report; the wait_idle in type()
  // is what notices a stuck program.
  while (!bytes.empty() && Clock::now() < deadline) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      // The input queue is full: let the program's output flow meanwhile, or
      // a program blocked writing to us could never read the rest.
      pump(10);
    } else if (!(n < 0 && errno == EINTR)) {
      return;
    }
  }
}

void PtySession::type(std::string_view bytes) {
  send(bytes);
  if (!wait_idle()) ADD_FAILURE() << "the program did not settle after the keys were typed:\n" << dump();
}

// Settled means that the program has ended, or that it waits for input with none queued and no
// output left to read. Anything else starts the round again, and ten seconds without reaching that
// state give false.
bool PtySession::wait_idle() {
  const auto deadline = Clock::now() + patience;
  while (Clock::now() < deadline) {
    if (pump(5)) continue;
    if (!running()) {
      // The program may have written between the pump above and its end, so its last output is
      // drawn before returning.
      while (pump(0)) {
      }
      return true;
    }
    // Checked in this order: input handed over first (which may wake the
    // program), then where the program waits, then a last look for output
    // it wrote before it went to wait.
    if (input_pending()) continue;
    if (!blocked_waiting_for_input()) continue;
    if (pump(0)) continue;
    return true;
  }
  return false;
}

// Rows count from 1, as on a terminal; a row off the screen, or a session not yet started, gives
// empty text.
std::string PtySession::row(int r) const {
  if (vt_ == nullptr || r < 1 || r > rows_) return {};
  return vterm_row_text(vt_, r, columns_);
}

std::vector<std::string> PtySession::screen() const {
  std::vector<std::string> rows;
  for (int r = 1; r <= rows_; ++r) rows.push_back(row(r));
  return rows;
}

std::string PtySession::dump() const {
  std::string text;
  for (int r = 1; r <= rows_; ++r) {
    if (r > 1) text += '\n';
    text += row(r);
  }
  return text;
}

// libvterm counts from 0 and the tests from 1: its column 72, row 1 becomes {73, 2}, column first.
CursorPos PtySession::cursor() const {
  if (vt_ == nullptr) return {0, 0};
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.col + 1, pos.row + 1};
}

std::string PtySession::error_output() const {
  std::ifstream in(stderr_path_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Works after the program has ended because the session keeps its own slave_ open. After hang_up
// there is nothing to ask, and the result is all zeros.
termios PtySession::modes() const {
  termios t{};
  if (slave_ >= 0) tcgetattr(slave_, &t);
  return t;
}

// Asks without blocking and, when the child has ended, reaps it. waitpid hands a status out once,
// so it is kept in status_, which answers later calls.
bool PtySession::running() {
  if (pid_ <= 0 || status_ >= 0) return false;
  int st = 0;
  const pid_t r = waitpid(pid_, &st, WNOHANG);
  if (r == pid_) {
    status_ = decode_status(st);
    return false;
  }
  // ECHILD means there is no such child left to wait for; a result of 0 means it still runs.
  return !(r < 0 && errno == ECHILD);
}

// Keeps reading output while it waits, since a program blocked on a full terminal queue could not
// get to its exit. Gives -1 if the program is still running after ten seconds, and leaves it
// running for the destructor to kill.
int PtySession::wait_exit() {
  const auto deadline = Clock::now() + patience;
  while (Clock::now() < deadline) {
    if (!running()) {
      while (pump(0)) {
      }
      check_sanitizer_report();
      return status_;
    }
    if (master_ >= 0) {
      pump(10);
    } else {
      poll(nullptr, 0, 10);
    }
  }
  return -1;
}

void PtySession::resize(int columns, int rows) {
  if (master_ < 0) return;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
  // The emulated screen takes the new size before wait_idle feeds it the redraw that the size
  // change may set off.
  vterm_set_size(vt_, rows, columns);
  columns_ = columns;
  rows_ = rows;
  wait_idle();
}

void PtySession::signal(int sig) {
  // A reaped pid may already belong to another process.
  if (pid_ > 0 && status_ < 0) kill(pid_, sig);
}

// Closing the last master descriptor is what hangs up the terminal. The fields go to -1 so that
// pump, send and the destructor leave the closed numbers alone, which may since belong to other
// files.
void PtySession::hang_up() {
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  master_ = -1;
  slave_ = -1;
}

// Feeds the input and collects both outputs in one poll loop, so neither side can block on a full
// pipe while the other waits. A status of -1 with a text in error means that the program did not
// run.
PipedRun run_piped(const std::string& program, const std::vector<std::string>& args, std::string_view input) {
  PipedRun result{-1, {}, {}};
  std::vector<std::string> argv_text = {program_path(program)};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<std::string> env_text = child_environment();
  std::vector<char*> argv = pointers(argv_text);
  std::vector<char*> envp = pointers(env_text);

  // The -1 marks tell the cleanup which pipes were made before one failed.
  int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1}, report[2] = {-1, -1};
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 ||
      pipe2(report, O_CLOEXEC) != 0) {
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1], report[0], report[1]})
      if (fd >= 0) close(fd);
    result.error = "could not make pipes";
    return result;
  }
  // A program that stops reading early must not kill the test with SIGPIPE.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  // Set before the fork, so the child inherits it; reset_signals puts the default back there.
  sigaction(SIGPIPE, &ignore, &previous);

  const pid_t pid = fork();
  if (pid == 0) {
    reset_signals();
    setsid();  // no controlling terminal: /dev/tty must not reach the test's terminal
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    exec_or_report(argv.data(), envp.data(), report[1]);
  }
  // The child's ends must go: while the test held a write end, reading the outputs would not come
  // to an end.
  for (int fd : {in[0], out[1], err[1], report[1]}) close(fd);
  if (pid < 0 || exec_error(report[0]) != 0) {
    for (int fd : {in[1], out[0], err[0]}) close(fd);
    if (pid > 0) waitpid(pid, nullptr, 0);
    sigaction(SIGPIPE, &previous, nullptr);
    result.error = "could not run " + argv_text[0];
    return result;
  }

  int to_child = in[1];
  // Input larger than the pipe is then written in parts, between reads of the output.
  fcntl(to_child, F_SETFL, fcntl(to_child, F_GETFL) | O_NONBLOCK);
  // With no input the pipe closes at once, and the program reads end of file.
  if (input.empty()) {
    close(to_child);
    to_child = -1;
  }
  int from_child[2] = {out[0], err[0]};
  std::string* sink[2] = {&result.output, &result.error};
  const auto deadline = Clock::now() + patience;
  bool killed = false;
  while (from_child[0] >= 0 || from_child[1] >= 0) {
    // The kill comes once. The loop then goes on until both pipes close, so output written before
    // it is still collected.
    if (!killed && Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      killed = true;
    }
    // poll skips negative descriptors and leaves their revents at 0, so closed pipes can keep
    // their places.
    pollfd p[3] = {{from_child[0], POLLIN, 0}, {from_child[1], POLLIN, 0}, {to_child, POLLOUT, 0}};
    if (poll(p, 3, 10) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up counts too: the read then takes what is left or returns 0, which closes this
      // end.
      if (p[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(from_child[i], buffer, sizeof buffer);
      if (n > 0) {
        sink[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(from_child[i]);
        from_child[i] = -1;
      }
    }
    if (to_child >= 0 && p[2].revents != 0) {
      const ssize_t n = write(to_child, input.data(), input.size());
      if (n > 0) input.remove_prefix(static_cast<size_t>(n));
      // Closing after the last byte gives the program its end of file. A pipe it no longer reads
      // fails with EPIPE, and the rest of the input is dropped.
      if (input.empty() || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        close(to_child);
        to_child = -1;
      }
    }
  }
  if (to_child >= 0) close(to_child);

  int st = 0;
  pid_t r;
  // A program can close both outputs and run on, so this wait keeps to the same deadline.
  while ((r = waitpid(pid, &st, WNOHANG)) == 0) {
    if (!killed && Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      killed = true;
    }
    poll(nullptr, 0, 10);
  }
  if (r == pid) result.status = decode_status(st);
  sigaction(SIGPIPE, &previous, nullptr);
  if (holds_sanitizer_report(result.error))
    ADD_FAILURE() << argv_text[0] << " wrote a sanitizer report:\n" << result.error;
  return result;
}

// Checks the whole screen: with 3 rows given for a 25-row screen, rows 4 to 25 must be empty, so
// leftovers of an earlier screen fail the test.
void expect_screen(const PtySession& s, const std::vector<std::string>& rows, CursorPos cursor) {
  const std::vector<std::string> shown = s.screen();
  EXPECT_LE(rows.size(), shown.size()) << "more rows expected than the screen has";
  for (size_t r = 0; r < shown.size(); ++r) {
    const std::string want = r < rows.size() ? rows[r] : "";
    EXPECT_EQ(shown[r], want) << "row " << r + 1 << " of\n" << s.dump();
  }
  EXPECT_EQ(s.cursor(), cursor) << s.dump();
}

// Compares the four flag words and the two read settings, which a switch to raw input changes. The
// other control characters and the speeds are not compared.
void expect_same_modes(const termios& now, const termios& before) {
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
  EXPECT_EQ(now.c_cflag, before.c_cflag);
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  EXPECT_EQ(now.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(now.c_cc[VTIME], before.c_cc[VTIME]);
}
