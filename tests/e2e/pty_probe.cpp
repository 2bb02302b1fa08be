// Idleness from /proc and the tty's input queue; screen rows from libvterm.
#include "pty_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

bool pty_input_pending(int slave_fd) {
  // poll() on the tty first: it waits for the kernel to hand over bytes still
  // in flight from the master, which FIONREAD alone would not count yet.
  pollfd p{slave_fd, POLLIN, 0};
  poll(&p, 1, 0);
  int count = 0;
  if (ioctl(slave_fd, FIONREAD, &count) != 0) return false;
  return count > 0;
}

bool waiting_for_input(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/syscall", static_cast<int>(pid));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[256] = {};
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  // "running", or the syscall number followed by its arguments in hex.
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (end == text) return false;
  unsigned long arg[3] = {};
  for (unsigned long& a : arg) a = std::strtoul(end, &end, 16);
#ifdef SYS_poll
  if (number == SYS_poll) return static_cast<int32_t>(static_cast<uint32_t>(arg[2])) < 0;
#endif
  if (number == SYS_ppoll) return arg[2] == 0;
  if (number == SYS_read) return arg[0] == 0;
  return false;
}

std::string vterm_row_text(VTerm* vt, int row, int columns) {
  VTermScreen* screen = vterm_obtain_screen(vt);
  std::string text;
  for (int c = 0; c < columns; ++c) {
    VTermScreenCell cell{};
    VTermPos pos{};
    pos.row = row - 1;
    pos.col = c;
    vterm_screen_get_cell(screen, pos, &cell);
    if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // right half of a wide character
    if (cell.chars[0] == 0) {
      text += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) append_utf8(text, cell.chars[i]);
  }
  const size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
  return text;
}
