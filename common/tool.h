// What the three tools do alike at the start and the end of a run: the
// command line, opening the save, keeping track of failed write-backs, and
// the exit status.
#pragma once

#include <string_view>

#include "save_file.h"

// Start-up steps 2 and 3: exactly one argument, naming a file that opens.
// Otherwise prints the usage line or "Could not open file - exiting" and gives
// false; the tool then ends with status 0.
bool open_save_from_arguments(int argc, char** argv, std::string_view usage_line, SaveFile& file);

// Whether the most recent write-back failed (its notice is on the main screen
// while it holds), and whether any did (the run then ends with write_failed_status).
struct WriteBacks {
  bool last_failed = false;
  bool any_failed = false;
};

inline void note_write_back(WriteBacks& w, bool written) {
  w.last_failed = !written;
  if (!written) w.any_failed = true;
}

// Closes the save and gives the terminal back; the run's exit status.
int end_run(SaveFile& file, const WriteBacks& writes);
