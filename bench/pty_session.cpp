// The benchmark's pseudo-terminal: starts a program, times its output to the
// nanosecond and tells when it has gone back to waiting for keys.
#include "pty_session.h"

#include "pty_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Runs a child program on the slave side of a pseudo-terminal while the parent holds both ends.
// Everything hangs on start(), which opens the pair, builds the emulated screen and forks. From
// then on pump() is the one place that reads the master: it stamps the time, counts, optionally
// records and feeds libvterm. settle(), send() and wait_exit() call it in their loops, so output
// keeps draining while they wait, and running() reaps the child and keeps its status.
int64_t now_ns() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

namespace {

constexpr int columns = 80;
constexpr int rows = 25;

// Exit status 3 stays 3, while death by SIGKILL (9) gives 137, as a shell reports it.
int decode_status(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return -1;
}

}  // namespace

BenchPty::~BenchPty() {
  // running() reaps a child that has already ended, so the signal can't reach a reused pid.
  if (running()) {
    kill(pid_, SIGKILL);
    int st = 0;
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (vt_ != nullptr) vterm_free(vt_);
}

bool BenchPty::start(const std::string& path, const std::vector<std::string>& args) {
  winsize size{};
  size.ws_row = rows;
  size.ws_col = columns;
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return false;
  // Close-on-exec isn't copied by dup2, so the child keeps descriptors 0 and 1 while the originals
  // close at exec.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // send() relies on EAGAIN from a full queue to go and drain output; a blocking write could
  // deadlock with the child.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  // A cooked terminal as a shell leaves it; the program takes it raw itself.
  termios t{};
  tcgetattr(slave_, &t);
  t.c_iflag |= ICRNL | IUTF8;
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  tcsetattr(slave_, TCSANOW, &t);

  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  VTermScreen* screen = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);

  // Everything the child needs is built before the fork, so the child only
  // makes async-signal-safe calls.
  std::vector<std::string> argv_text = {path};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into argv_text, which must not grow or change from here on.
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string env_text[] = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin"};
  char* envp[] = {env_text[0].data(), env_text[1].data(), env_text[2].data(), env_text[3].data(), nullptr};
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);

  started_at_ = now_ns();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    // Ignored signals and the blocked mask survive exec, so both are reset.
    for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Only a session leader can acquire a controlling terminal, so this precedes TIOCSCTTY.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, 0);
    dup2(slave_, 1);
    if (null_fd >= 0) dup2(null_fd, 2);
    execve(argv[0], argv.data(), envp);
    // A failed exec shows up only as exit status 127, since start() has already returned true in
    // the parent.
    _exit(127);
  }
  if (null_fd >= 0) close(null_fd);
  pid_ = pid;
  return true;
}

bool BenchPty::pump(int timeout_ms) {
  bool got = false;
  char buffer[65536];
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    // Only the first byte is waited for; after that, poll just checks whether more is ready.
    const int ready = poll(&p, 1, got ? 0 : timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) break;
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    last_output_at_ = now_ns();
    got = true;
    output_bytes_ += static_cast<size_t>(n);
    if (recording_) recorded_.append(buffer, static_cast<size_t>(n));
    vterm_input_write(vt_, buffer, static_cast<size_t>(n));
    // Answers to terminal queries go back as a terminal would send them.
    char reply[256];
    size_t r;
    while ((r = vterm_output_read(vt_, reply, sizeof reply)) > 0) {
      if (write(master_, reply, r) < 0) break;
    }
  }
  return got;
}

bool BenchPty::input_pending() const { return pty_input_pending(slave_); }

bool BenchPty::blocked_on_input() const { return waiting_for_input(pid_); }

bool BenchPty::settle(int limit_ms) {
  const int64_t deadline = now_ns() + static_cast<int64_t>(limit_ms) * 1000000;
  while (now_ns() < deadline) {
    if (pump(2)) continue;
    if (!running()) {
      while (pump(0)) {
      }
      return true;
    }
    // The order matters: quiet output, empty input, then a blocked program. The last pump(0)
    // catches output written between the first pump and the blocked check, and if any came the
    // round starts again.
    if (input_pending()) continue;
    if (!blocked_on_input()) continue;
    if (pump(0)) continue;
    return true;
  }
  return false;
}

bool BenchPty::send(std::string_view bytes) {
  const int64_t deadline = now_ns() + 10 * int64_t{1000000000};
  while (!bytes.empty()) {
    if (now_ns() > deadline) return false;
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      // A write may take only part of the bytes; the rest goes in the next round.
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      // The input queue is full: take the program's output meanwhile, or a
      // program blocked writing to us would never read the rest.
      pump(1);
    } else if (!(n < 0 && errno == EINTR)) {
      return false;
    }
  }
  return true;
}

bool BenchPty::running() {
  // Once reaped, the pid must not be waited for again, so ended_ answers from then on.
  if (pid_ <= 0 || ended_) return false;
  int st = 0;
  const pid_t r = wait4(pid_, &st, WNOHANG, &exit_.usage);
  if (r == pid_) {
    ended_ = true;
    exit_.status = decode_status(st);
    return false;
  }
  return !(r < 0 && errno == ECHILD);
}

ExitInfo BenchPty::wait_exit(int limit_ms) {
  const int64_t deadline = now_ns() + static_cast<int64_t>(limit_ms) * 1000000;
  while (running() && now_ns() < deadline) pump(5);
  // Output can outlast the program, so the rest is drained. After a timeout the status is still -1
  // and the program is left running.
  while (pump(0)) {
  }
  return exit_;
}

std::string BenchPty::row(int r) const {
  if (r < 1 || r > rows) return {};
  return vterm_row_text(vt_, r, columns);
}

Cursor BenchPty::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  // libvterm counts from 0, so its (0, 0) becomes column 1, row 1.
  return {pos.col + 1, pos.row + 1};
}

std::string BenchPty::dump() const {
  std::string text;
  for (int r = 1; r <= rows; ++r) text += row(r) + "\n";
  return text;
}
