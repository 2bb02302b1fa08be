// Save files for the tests: the sample save, byte-level edits, and a check
// that only the expected bytes of a file changed.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "save_file.h"

using Bytes = std::vector<uint8_t>;

// The generator's sample save (complete, deterministic).
Bytes sample_save_bytes();

// A temporary file holding `content`, removed when the object goes.
class TempSave {
 public:
  explicit TempSave(const Bytes& content);
  ~TempSave();
  TempSave(const TempSave&) = delete;
  TempSave& operator=(const TempSave&) = delete;
  const std::string& path() const { return path_; }
  Bytes read() const;

 private:
  std::string dir_;
  std::string path_;
};

void put_word(Bytes& b, uint32_t offset, int16_t value);
int16_t word(const Bytes& b, uint32_t offset);
// Writes text into a field of field_size bytes, NUL-padded (no NUL when it fills the field).
void put_name(Bytes& b, uint32_t offset, const std::string& text, size_t field_size);

struct ByteRange {
  uint32_t offset;
  uint32_t size;
};

// Every byte outside `allowed` is as in `before`, and the files have the same size.
::testing::AssertionResult only_changed(const Bytes& before, const Bytes& after,
                                        const std::vector<ByteRange>& allowed);

// Lowers the file size limit that a program started meanwhile inherits: its
// writes at or past `limit` then fail (the tools ignore SIGXFSZ).
class WriteLimit {
 public:
  explicit WriteLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~WriteLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
  WriteLimit(const WriteLimit&) = delete;
  WriteLimit& operator=(const WriteLimit&) = delete;

 private:
  rlimit saved_{};
};
