// Builds the save file of one fuzz input, runs the tool on it, and checks
// that nothing outside the tool's own records changed.
#include "tool_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fake_terminal.h"
#include "sample_save.h"

namespace {

// As an offset this value is taken as the size marker, so no patch can begin at that byte.
constexpr uint32_t size_patch = 0xFFFF;

// Empty until the temporary file exists; temporary_save and remove_save both read that as "nothing
// made yet".
char save_path[256] = "";
char program_name[] = "tool";

void remove_save() {
  if (save_path[0] != '\0') unlink(save_path);
}

// Makes one file per process and hands the same path to each later run, so the removal at exit is
// registered once.
const char* temporary_save() {
  if (save_path[0] != '\0') return save_path;
  const char* dir = std::getenv("TMPDIR");
  std::snprintf(save_path, sizeof save_path, "%s/velkanar-fuzz-XXXXXX", dir != nullptr && *dir != '\0' ? dir : "/tmp");
  const int fd = mkstemp(save_path);
  if (fd < 0) {
    std::perror("mkstemp");
    std::abort();
  }
  close(fd);
  std::atexit(remove_save);
  return save_path;
}

// The sample save, made once: every patched image starts from it.
const std::vector<uint8_t>& sample_image() {
  static const std::vector<uint8_t> image = [] {
    std::vector<uint8_t> b(sample_save_size);
    make_sample_save(b.data());
    return b;
  }();
  return image;
}

// Applies the patches in order, a later one winning. The bytes 10 00 02 AA BB put AA at 0x10 and
// BB at 0x11; FF FF 00 01 sets the size to 256. A size above the current one, after an earlier
// cut, adds zeros.
std::vector<uint8_t> build_image(const uint8_t* data, size_t size, bool patched) {
  if (!patched) return {data, data + size};
  std::vector<uint8_t> image = sample_image();
  size_t i = 0;
  // A patch needs its three header bytes; a shorter tail is ignored.
  while (i + 3 <= size) {
    const uint32_t offset = data[i] | (data[i + 1] << 8);
    if (offset == size_patch) {
      // When the input stops before the high byte of the size, that byte counts as 0. The step of
      // 4 then passes the end by one, and the loop condition ends the parse.
      const uint32_t new_size = data[i + 2] | (i + 3 < size ? data[i + 3] << 8 : 0);
      image.resize(new_size < sample_save_size ? new_size : sample_save_size);
      i += 4;
      continue;
    }
    const size_t length = data[i + 2];
    i += 3;
    // Bytes aimed past the image are skipped but still consumed, so the next patch header is read
    // from the right place.
    for (size_t k = 0; k < length && i < size; ++k, ++i)
      if (offset + k < image.size()) image[offset + k] = data[i];
  }
  return image;
}

void write_file(const char* path, const std::vector<uint8_t>& image) {
  // There is no O_CREAT: the file must exist already. O_TRUNC drops what the previous run left,
  // which could be longer than this image.
  const int fd = open(path, O_WRONLY | O_TRUNC);
  if (fd < 0 || (!image.empty() && write(fd, image.data(), image.size()) != static_cast<ssize_t>(image.size()))) {
    std::perror("writing the save file");
    std::abort();
  }
  close(fd);
}

// A file that cannot be opened reads as empty, which check_file reports as shrunk unless the image
// was empty too.
std::vector<uint8_t> read_file(const char* path) {
  std::vector<uint8_t> content;
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return content;
  uint8_t chunk[8192];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof chunk)) > 0) content.insert(content.end(), chunk, chunk + n);
  close(fd);
  return content;
}

bool writable_at(size_t offset, const WritableRange* ranges, int count) {
  for (int r = 0; r < count; ++r)
    if (offset >= ranges[r].begin && offset < ranges[r].end) return true;
  return false;
}

// A write-back into a file too short for its record lengthens the file; the
// bytes it adds outside the record can only be the hole's zeros.
void check_file(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, const WritableRange* ranges,
                int count) {
  if (after.size() < before.size()) {
    std::fprintf(stderr, "the save file shrank from %zu to %zu bytes\n", before.size(), after.size());
    std::abort();
  }
  // With 100 bytes before and a record at [40, 120), the file may grow to 120 bytes but not to
  // 121.
  size_t furthest = before.size();
  for (int r = 0; r < count; ++r)
    if (ranges[r].end > furthest) furthest = ranges[r].end;
  if (after.size() > furthest) {
    std::fprintf(stderr, "the save file grew to %zu bytes, past every record\n", after.size());
    std::abort();
  }
  for (size_t i = 0; i < after.size(); ++i) {
    if (writable_at(i, ranges, count)) continue;
    const uint8_t was = i < before.size() ? before[i] : 0;
    if (after[i] != was) {
      std::fprintf(stderr, "byte 0x%zx changed from %02x to %02x outside the tool's records\n", i, was, after[i]);
      std::abort();
    }
  }
}

}  // namespace

int run_tool(const uint8_t* data, size_t size, int (*tool_main)(int, char**), WritableRanges writable) {
  if (size < 2) return 0;
  const bool patched = (data[0] & 1) != 0;
  // The key count is cut to what the input holds: with 10 bytes in all and a count of 200, 8 are
  // keys and the image part is empty.
  const size_t keys = data[1] < size - 2 ? data[1] : size - 2;
  const std::vector<uint8_t> image = build_image(data + 2 + keys, size - 2 - keys, patched);

  const char* path = temporary_save();
  write_file(path, image);
  WritableRange ranges[writable_ranges_max];
  // Worked out from the image before the run, so a tool that alters a count in the file cannot
  // widen its own limits.
  const int count = writable(image.data(), image.size(), ranges);

  fake_terminal_load_keys(data + 2, keys);
  console_fuzz_reset();
  // The tool gets a copy because argv is writable: a change there must not reach save_path, which
  // later runs and the removal at exit depend on.
  char path_argument[sizeof save_path];
  std::memcpy(path_argument, path, sizeof path_argument);
  char* argv[] = {program_name, path_argument, nullptr};
  const int status = tool_main(2, argv);
  if (status != 0) {
    std::fprintf(stderr, "the tool ended with status %d\n", status);
    std::abort();
  }
  check_file(image, read_file(path), ranges, count);
  return 0;
}
