// Save-file fixtures for the tests.
#include "fixtures.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "sample_save.h"

// Builds save contents in memory, puts them on disk for a tool to work on, and judges what the
// tool changed. A test takes the sample bytes, may alter them by offset with put_word or put_name,
// and hands them to a TempSave, which writes them into a directory of its own. Once the tool has
// run on that path, read() fetches the file afresh, and only_changed compares it with the bytes
// the test kept.
Bytes sample_save_bytes() {
  Bytes b(sample_save_size);
  make_sample_save(b.data());
  return b;
}

TempSave::TempSave(const Bytes& content) {
  char tmpl[] = "/tmp/velkanar-test-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  // Both paths stay empty here, so the destructor removes nothing.
  if (dir == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return;
  }
  dir_ = dir;
  path_ = dir_ + "/save1.gam";
  std::ofstream out(path_, std::ios::binary);
  out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

TempSave::~TempSave() {
  if (!path_.empty()) {
    chmod(path_.c_str(), 0600);
    unlink(path_.c_str());
  }
  // rmdir takes an empty directory, so the file has to go first.
  if (!dir_.empty()) rmdir(dir_.c_str());
}

Bytes TempSave::read() const {
  std::ifstream in(path_, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put_word(Bytes& b, uint32_t offset, int16_t value) {
  // Writing at offset 10 into 4 bytes grows the buffer to 12, with zeros in the gap.
  if (b.size() < offset + 2) b.resize(offset + 2);
  set_word_at(b.data(), offset, value);
}

int16_t word(const Bytes& b, uint32_t offset) { return word_at(b.data(), offset); }

void put_name(Bytes& b, uint32_t offset, const std::string& text, size_t field_size) {
  if (b.size() < offset + field_size) b.resize(offset + field_size);
  for (size_t i = 0; i < field_size; ++i) b[offset + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

::testing::AssertionResult only_changed(const Bytes& before, const Bytes& after,
                                        const std::vector<ByteRange>& allowed) {
  if (before.size() != after.size())
    return ::testing::AssertionFailure() << "file size changed from " << before.size() << " to " << after.size();
  std::ostringstream bad;
  int count = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    bool ok = false;
    // Ranges are half-open: {10, 2} allows bytes 10 and 11, not 12.
    for (const ByteRange& r : allowed) ok = ok || (i >= r.offset && i < r.offset + r.size);
    if (ok) continue;
    // The first eight differences are listed; count goes on to the full total.
    if (count++ < 8) {
      char line[64];
      std::snprintf(line, sizeof line, " 0x%zx: %02x -> %02x", i, before[i], after[i]);
      bad << line;
    }
  }
  if (count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << count << " bytes changed outside the allowed ranges:" << bad.str();
}
