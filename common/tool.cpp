// Start and end of a tool's run.
#include "tool.h"

#include "console.h"

bool open_save_from_arguments(int argc, char** argv, std::string_view usage_line, SaveFile& file) {
  if (argc != 2) {
    put_text("%s", usage_line);
  } else if (!open_save_file(argv[1], file)) {
    put_text("Could not open file - exiting\n");
  } else {
    return true;
  }
  // Both failures end the console here, so the caller just returns and must not go on to end_run.
  console_end();
  return false;
}

int end_run(SaveFile& file, const WriteBacks& writes) {
  const int status = close_save_file(file);
  console_end();
  // One failed write-back outranks the close status, even if later ones succeeded.
  return writes.any_failed ? write_failed_status : status;
}
