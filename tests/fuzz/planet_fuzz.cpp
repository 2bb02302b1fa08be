// The planet editor run in-process on any save-file image and key stream.
#include "save_file.h"
#include "tool_run.h"

int planet_main(int argc, char** argv);

namespace {

// As the tool reads it: a byte the file does not hold reads as 0.
int16_t word_in(const uint8_t* image, size_t size, uint32_t offset) {
  uint8_t bytes[2] = {0, 0};
  for (uint32_t i = 0; i < 2; ++i)
    if (offset + i < size) bytes[i] = image[offset + i];
  return word_at(bytes, 0);
}

// The records of the planets the file says it holds, never more than the tool holds.
int planet_records(const uint8_t* image, size_t size, WritableRange out[writable_ranges_max]) {
  int count = word_in(image, size, region::planet_count);
  if (count < 0) count = 0;
  if (count > planet_slots) count = planet_slots;
  out[0] = {region::planet_table, planet_offset(count)};
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return run_tool(data, size, planet_main, planet_records);
}
