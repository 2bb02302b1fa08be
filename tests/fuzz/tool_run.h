// One in-process run of a tool over a save-file image and a key stream, both
// taken from a fuzz input, with the checks every run must pass.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes of the save file a tool may write, for a file image as it was
// before the run: the ranges are given as [begin, end) pairs.
struct WritableRange {
  uint32_t begin;
  uint32_t end;
};
inline constexpr int writable_ranges_max = 8;
using WritableRanges = int (*)(const uint8_t* image, size_t size, WritableRange out[writable_ranges_max]);

// The fuzz input:
//   byte 0: form of the image: bit 0 clear, the rest of the input is the image
//           itself; bit 0 set, the rest is a list of patches over the sample save
//           (offset: 2 bytes little-endian, length: 1 byte, the bytes; an
//           offset of 0xFFFF instead gives a new file size, 2 bytes);
//   byte 1: the number of key bytes that follow it;
//   then the key bytes, then the image or the patches.
// Runs `tool_main` on it and aborts when the tool ends with a status other
// than 0 or changed the file outside `writable`.
int run_tool(const uint8_t* data, size_t size, int (*tool_main)(int, char**), WritableRanges writable);
