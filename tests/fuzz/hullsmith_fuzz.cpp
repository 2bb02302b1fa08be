// The ship design editor run in-process on any save-file image and key stream.
#include "save_file.h"
#include "tool_run.h"

int hullsmith_main(int argc, char** argv);

namespace {

int design_records(const uint8_t*, size_t, WritableRange out[writable_ranges_max]) {
  out[0] = {region::ship_design_table, design_offset(ship_design_slots)};
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return run_tool(data, size, hullsmith_main, design_records);
}
