// The race selector run in-process on any save-file image and key stream.
#include "save_file.h"
#include "tool_run.h"

int kinsmith_main(int argc, char** argv);

namespace {

int race_words(const uint8_t*, size_t, WritableRange out[writable_ranges_max]) {
  for (int n = 0; n < player_slots; ++n) out[n] = {race_word_offset(n), race_word_offset(n) + 2};
  return player_slots;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return run_tool(data, size, kinsmith_main, race_words);
}
