// What the end-to-end harness and the benchmarks both need to know about a
// program in a pseudo-terminal: whether it waits for a key, and what a row
// of the emulated screen shows.
#pragma once

#include <sys/types.h>

#include <string>

struct VTerm;

// Whether typed bytes are still waiting to be read on the terminal side.
bool pty_input_pending(int slave_fd);

// Whether the process is blocked waiting for input: in poll or ppoll with no
// timeout (a finite one is the Esc wait, not idleness), or in a read of
// standard input.
bool waiting_for_input(pid_t pid);

// Row `row` (1-based) of the emulator's screen as UTF-8, trailing blanks removed.
std::string vterm_row_text(VTerm* vt, int row, int columns);
