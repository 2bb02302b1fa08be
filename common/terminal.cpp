// The tty itself: raw mode and its restore on every way out, the terminal's
// size, waiting for input bytes, and frames that send only what changed.
#include "terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "glyphs.h"

namespace {

constexpr int input_fd = 0;
constexpr int output_fd = 1;

// How long one frame may wait for a terminal that does not take output; past
// that the rest is dropped and the next frame draws everything again.
constexpr int output_stall_ms = 1000;

// ---- Low-level state, shared with the signal handlers -----------------------

termios saved_modes;
termios raw_modes;
volatile sig_atomic_t modes_changed = 0;
int saved_output_flags = 0;
volatile sig_atomic_t output_nonblocking = 0;
int resize_pipe[2] = {-1, -1};

bool started = false;
bool input_ended = false;
bool output_dead = false;
bool use_utf8 = false;

uint8_t input_buffer[256];
int input_length = 0;
int input_position = 0;

// ---- Signals -----------------------------------------------------------------

// Every signal whose default action ends the process, so none of them can
// leave the shell's terminal in raw mode. SIGPIPE is not among them: a closed
// output only stops the drawing (the edits go on to the file).
constexpr int fatal_signals[] = {SIGTERM, SIGHUP,  SIGQUIT, SIGINT,    SIGUSR1, SIGUSR2, SIGALRM,
                                 SIGVTALRM, SIGPROF, SIGXCPU, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
                                 SIGABRT, SIGTRAP, SIGSYS};

// Async-signal-safe: gives the terminal back its modes and its blocking output.
void restore_terminal_now() {
  if (output_nonblocking) fcntl(output_fd, F_SETFL, saved_output_flags);
  if (modes_changed) tcsetattr(input_fd, TCSANOW, &saved_modes);
}

// What each signal did before the takeover: the default action, or a handler
// of the runtime's own (a sanitizer's crash report) that must still run.
struct sigaction previous_action[NSIG];

void set_handler(int sig, void (*handler)(int), int flags) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

// From a handler: wakes the main wait, which then reads the size and redraws.
void poke_resize_pipe(char why) {
  if (resize_pipe[1] >= 0) (void)!write(resize_pipe[1], &why, 1);
}

void unblock(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// The process then ends the way the signal means, with the shell's terminal
// intact. A fault the hardware raised is left to happen again on return, so
// whatever reports it sees where it happened.
void on_fatal_signal(int sig, siginfo_t* info, void*) {
  restore_terminal_now();
  sigaction(sig, &previous_action[sig], nullptr);
  const bool fault = info != nullptr && info->si_code > 0 &&
                     (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL);
  if (fault) return;
  unblock(sig);
  raise(sig);
}

// Only a signal from outside stops the tool (Ctrl+Z is a key here); the shell
// gets its modes while the tool is stopped, and the tool takes them back after.
void on_stop_signal(int) {
  const int saved_errno = errno;
  restore_terminal_now();
  set_handler(SIGTSTP, SIG_DFL, 0);
  unblock(SIGTSTP);
  raise(SIGTSTP);
  set_handler(SIGTSTP, on_stop_signal, SA_RESTART);
  if (modes_changed) tcsetattr(input_fd, TCSANOW, &raw_modes);
  poke_resize_pipe('c');
  errno = saved_errno;
}

void on_resize_signal(int) {
  const int saved_errno = errno;
  poke_resize_pipe('w');
  errno = saved_errno;
}

// A signal the tool's parent has set to be ignored stays ignored.
bool catchable(int sig) {
  if (sigaction(sig, nullptr, &previous_action[sig]) != 0) return false;
  return (previous_action[sig].sa_flags & SA_SIGINFO) != 0 || previous_action[sig].sa_handler != SIG_IGN;
}

void catch_fatal_signal(int sig) {
  if (!catchable(sig)) return;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = on_fatal_signal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

void catch_signal(int sig, void (*handler)(int)) {
  if (catchable(sig)) set_handler(sig, handler, SA_RESTART);
}

void open_resize_pipe() {
  if (pipe(resize_pipe) != 0) {
    resize_pipe[0] = resize_pipe[1] = -1;
    return;
  }
  for (int fd : resize_pipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

void drain_resize_pipe() {
  char sink[64];
  while (read(resize_pipe[0], sink, sizeof sink) > 0) {
  }
}

// ---- Output ------------------------------------------------------------------

int64_t now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Writes all of `data`, but never waits on a stuck terminal for longer than
// output_stall_ms. False when not everything went out.
bool write_all(const char* data, size_t size) {
  if (output_dead) return false;
  const int flags = fcntl(output_fd, F_GETFL);
  if (flags < 0) {
    output_dead = true;
    return false;
  }
  saved_output_flags = flags;
  if ((flags & O_NONBLOCK) == 0) {
    output_nonblocking = 1;
    fcntl(output_fd, F_SETFL, flags | O_NONBLOCK);
  }
  const int64_t deadline = now_ms() + output_stall_ms;
  bool complete = true;
  while (size > 0) {
    const ssize_t n = write(output_fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const int64_t left = deadline - now_ms();
    if (n < 0 && errno == EAGAIN && left > 0) {
      pollfd out = {output_fd, POLLOUT, 0};
      poll(&out, 1, static_cast<int>(left));
      continue;
    }
    // A hung-up terminal (EIO), a closed descriptor, or a stall: give up on it.
    if (n < 0 && errno != EAGAIN) output_dead = true;
    complete = false;
    break;
  }
  if (output_nonblocking) {
    fcntl(output_fd, F_SETFL, flags);
    output_nonblocking = 0;
  }
  return complete;
}

// One frame collects here and goes out in one write.
char frame[16384];
size_t frame_length = 0;
bool frame_lost = false;

void frame_flush() {
  if (frame_length > 0 && !write_all(frame, frame_length)) frame_lost = true;
  frame_length = 0;
}

void frame_add(std::string_view text) {
  if (frame_length + text.size() > sizeof frame) frame_flush();
  memcpy(frame + frame_length, text.data(), text.size());
  frame_length += text.size();
}

void frame_add_number(int value) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 11);
  char text[12];
  for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  frame_add(std::string_view(text, static_cast<size_t>(n)));
}

// Cursor to (column, row), both from 1, with an absolute move.
void frame_move(int column, int row) {
  frame_add("\x1b[");
  frame_add_number(row);
  if (column != 1) {
    frame_add(";");
    frame_add_number(column);
  }
  frame_add("H");
}

void frame_add_glyph(uint8_t code) { frame_add(use_utf8 ? glyph_utf8(code) : glyph_ascii(code)); }

// ---- What the terminal shows -------------------------------------------------

int terminal_columns = screen_columns;
int terminal_rows = screen_rows;

uint8_t shown[screen_rows][screen_columns];
bool shown_valid = false;  // false: the next frame clears the terminal and draws all
int shown_column = 0;
int shown_row = 0;
bool notice_shown = false;

bool terminal_too_small() { return terminal_columns < screen_columns || terminal_rows < screen_rows; }

void read_terminal_size() {
  winsize size;
  if (ioctl(output_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    terminal_columns = size.ws_col;
    terminal_rows = size.ws_row;
  } else {
    terminal_columns = screen_columns;
    terminal_rows = screen_rows;
  }
}

void frame_clear_terminal() {
  frame_add("\x1b[H\x1b[2J");
  memset(shown, ' ', sizeof shown);
  shown_valid = true;
  shown_column = 1;  // ESC [ H left the cursor at the top-left
  shown_row = 1;
  notice_shown = false;
}

// Shown in place of the screen while the terminal is too small for it.
void frame_size_notice() {
  if (notice_shown) return;
  frame_clear_terminal();
  shown_valid = false;
  frame_add("The screen needs 80 x 25 characters;\r\nthis terminal has ");
  frame_add_number(terminal_columns);
  frame_add(" x ");
  frame_add_number(terminal_rows);
  frame_add(".\r\nEnlarge it to see the screen.");
  notice_shown = true;
}

int digits_of(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// Bytes of ESC [ n C, which moves the cursor n columns right.
int right_move_cost(int n) { return n == 1 ? 3 : 3 + digits_of(n); }

// Cursor to (column, row) from where the terminal's cursor is known to be
// (shown_column and shown_row; 0 when unknown), with the shortest sequence.
void frame_move_near(int column, int row) {
  if (shown_column > 0 && shown_row == row) {
    if (column == shown_column) return;
    if (column == 1) {
      frame_add("\r");
      return;
    }
    if (column > shown_column && right_move_cost(column - shown_column) < 3 + digits_of(row) + 1 + digits_of(column) + 1) {
      frame_add("\x1b[");
      if (column - shown_column > 1) frame_add_number(column - shown_column);
      frame_add("C");
      return;
    }
  }
  frame_move(column, row);
}

size_t glyph_size(uint8_t code) { return (use_utf8 ? glyph_utf8(code) : glyph_ascii(code)).size(); }

// Changed cells go out in runs. Unchanged cells between two changed ones are
// sent again when that is no longer than the move that would skip them. After
// a run the cursor's place is known only when every glyph in it was plain
// ASCII (a terminal may draw other glyphs two cells wide) and it did not end
// in column 80 (where terminals differ on the pending wrap).
void frame_changed_cells(const Screen& s) {
  for (int r = 0; r < screen_rows; ++r) {
    int c = 0;
    while (c < screen_columns) {
      if (s.cells[r][c] == shown[r][c]) {
        ++c;
        continue;
      }
      int end = c;
      for (;;) {
        int next = end + 1;
        while (next < screen_columns && s.cells[r][next] == shown[r][next]) ++next;
        if (next == screen_columns) break;
        size_t gap = 0;
        for (int i = end + 1; i < next; ++i) gap += glyph_size(shown[r][i]);
        if (gap > static_cast<size_t>(right_move_cost(next - end - 1))) break;
        end = next;
      }
      frame_move_near(c + 1, r + 1);
      bool plain = true;
      for (int i = c; i <= end; ++i) {
        const uint8_t code = s.cells[r][i];
        plain = plain && glyph_size(code) == 1;
        frame_add_glyph(code);
        shown[r][i] = code;
      }
      const bool known = plain && end + 1 < screen_columns;
      shown_column = known ? end + 2 : 0;
      shown_row = known ? r + 1 : 0;
      c = end + 1;
    }
  }
}

void frame_bells(Screen& s) {
  // A burst of bells sounds as a few; the rest would only hold up the frame.
  const int bells = s.bells < 3 ? s.bells : 3;
  for (int i = 0; i < bells; ++i) frame_add("\a");
  s.bells = 0;
}

void frame_send() {
  frame_flush();
  if (frame_lost) {
    shown_valid = false;
    notice_shown = false;
    frame_lost = false;
  }
}

void choose_glyphs() {
  char previous[64] = "C";
  if (const char* name = setlocale(LC_CTYPE, nullptr)) {
    strncpy(previous, name, sizeof previous - 1);
    previous[sizeof previous - 1] = '\0';
  }
  setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  use_utf8 = codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
  setlocale(LC_CTYPE, previous);
}

void enter_raw_mode() {
  if (!isatty(input_fd) || tcgetattr(input_fd, &saved_modes) != 0) return;
  raw_modes = saved_modes;
  raw_modes.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  raw_modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw_modes.c_cflag |= CS8;
  raw_modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw_modes.c_cc[VMIN] = 1;
  raw_modes.c_cc[VTIME] = 0;
  // Set before the change, so a signal that comes in between still restores.
  modes_changed = 1;
  if (tcsetattr(input_fd, TCSANOW, &raw_modes) != 0) modes_changed = 0;
}

// Reads what standard input has; false when the input ended for good.
bool fill_input() {
  for (;;) {
    const ssize_t n = read(input_fd, input_buffer, sizeof input_buffer);
    if (n > 0) {
      input_length = static_cast<int>(n);
      input_position = 0;
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;  // another holder of the descriptor made it non-blocking
    input_ended = true;  // end of file, a hang-up (EIO), a closed descriptor
    return false;
  }
}

}  // namespace

void terminal_start() {
  if (started) return;
  started = true;
  choose_glyphs();
  open_resize_pipe();
  for (int sig : fatal_signals) catch_fatal_signal(sig);
  signal(SIGPIPE, SIG_IGN);
  catch_signal(SIGTSTP, on_stop_signal);
  catch_signal(SIGWINCH, on_resize_signal);
  read_terminal_size();
  enter_raw_mode();
}

void terminal_stop() {
  restore_terminal_now();
  modes_changed = 0;
}

// A command's message: a plain blocking write, leaving the descriptor's
// flags alone (no handler would restore them yet).
void terminal_write_plain(std::string_view text) {
  const char* data = text.data();
  size_t size = text.size();
  while (size > 0) {
    const ssize_t n = write(output_fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void terminal_draw(Screen& s) {
  if (terminal_too_small()) {
    frame_size_notice();
  } else {
    if (!shown_valid) frame_clear_terminal();
    frame_changed_cells(s);
    if (s.column != shown_column || s.row != shown_row) {
      frame_move(s.column, s.row);
      shown_column = s.column;
      shown_row = s.row;
    }
  }
  frame_bells(s);
  frame_send();
}

void terminal_draw_last(Screen& s) {
  if (!terminal_too_small()) {
    terminal_draw(s);
    return;
  }
  int last_row = s.row;
  for (int r = s.row + 1; r <= screen_rows; ++r)
    for (int c = 0; c < screen_columns; ++c)
      if (s.cells[r - 1][c] != ' ' && s.cells[r - 1][c] != 0) last_row = r;
  frame_add("\x1b[H\x1b[2J");
  for (int r = 1; r <= last_row; ++r) {
    int width = screen_columns;
    while (width > 0 && (s.cells[r - 1][width - 1] == ' ' || s.cells[r - 1][width - 1] == 0)) --width;
    for (int c = 0; c < width; ++c) frame_add_glyph(s.cells[r - 1][c]);
    if (r < last_row) frame_add("\r\n");
  }
  frame_bells(s);
  frame_send();
}

int terminal_read_byte(int timeout_ms, Screen& screen) {
  if (input_position < input_length) return input_buffer[input_position++];
  if (input_ended) return terminal_ended;
  const int64_t deadline = timeout_ms < 0 ? 0 : now_ms() + timeout_ms;
  bool drawn = false;
  for (;;) {
    int wait = 0;  // first only look, so frames nobody would see are skipped
    if (drawn) {
      wait = -1;
      if (timeout_ms >= 0) {
        const int64_t left = deadline - now_ms();
        if (left <= 0) return terminal_timeout;
        wait = static_cast<int>(left);
      }
    }
    pollfd fds[2] = {{input_fd, POLLIN, 0}, {resize_pipe[0], POLLIN, 0}};
    const nfds_t count = resize_pipe[0] >= 0 ? 2 : 1;
    const int ready = poll(fds, count, wait);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      input_ended = true;
      return terminal_ended;
    }
    if (count == 2 && (fds[1].revents & POLLIN) != 0) {
      drain_resize_pipe();
      read_terminal_size();
      shown_valid = false;
      notice_shown = false;
      drawn = false;
      continue;
    }
    if ((fds[0].revents & POLLNVAL) != 0) {
      input_ended = true;
      return terminal_ended;
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      if (!fill_input()) return terminal_ended;
      if (input_position < input_length) return input_buffer[input_position++];
      continue;
    }
    if (!drawn) {
      terminal_draw(screen);
      drawn = true;
    }
  }
}
