// A built program in an 80 x 25 pseudo-terminal, with every output byte read
// as soon as it arrives and time-stamped, and the screen kept by libvterm.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Monotonic clock in nanoseconds.
int64_t now_ns();

struct Cursor {
  int column;  // 1..80
  int row;     // 1..25
  bool operator==(const Cursor&) const = default;
};

struct ExitInfo {
  int status = -1;  // exit status, or 128 + signal number; -1 if it did not end
  rusage usage{};   // the child's, from wait4
};

class BenchPty {
 public:
  BenchPty() = default;
  BenchPty(const BenchPty&) = delete;
  BenchPty& operator=(const BenchPty&) = delete;
  ~BenchPty();  // kills the program if it still runs

  // Forks and execs `path` with `args`; returns at once. started_at() is
  // taken just before the fork.
  bool start(const std::string& path, const std::vector<std::string>& args);
  int64_t started_at() const { return started_at_; }

  // Reads everything the program has written, waiting at most timeout_ms for
  // the first byte; true if anything came.
  bool pump(int timeout_ms);

  // Reads until `done()` holds; false when limit_ms passed first.
  template <class Done>
  bool wait_for(Done done, int limit_ms) {
    const int64_t deadline = now_ns() + static_cast<int64_t>(limit_ms) * 1000000;
    while (!done()) {
      const int64_t left_ms = (deadline - now_ns()) / 1000000;
      if (left_ms <= 0) return false;
      pump(static_cast<int>(left_ms < 50 ? left_ms : 50));
    }
    return true;
  }

  // Waits until the program blocks on an empty input with all its output read.
  bool settle(int limit_ms);

  // Writes the bytes as typed keys, reading output while the input queue is full.
  bool send(std::string_view bytes);

  ExitInfo wait_exit(int limit_ms);
  bool running();

  std::string row(int r) const;  // ASCII, trailing blanks removed
  Cursor cursor() const;
  std::string dump() const;

  size_t bytes() const { return output_bytes_; }
  // While on, the output bytes are also kept, to be searched afterwards.
  void record_output(bool on) { recording_ = on; }
  const std::string& recorded() const { return recorded_; }
  int64_t last_output_at() const { return last_output_at_; }

 private:
  bool input_pending() const;
  bool blocked_on_input() const;

  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  bool ended_ = false;
  ExitInfo exit_{};
  size_t output_bytes_ = 0;
  int64_t started_at_ = 0;
  int64_t last_output_at_ = 0;
  bool recording_ = false;
  std::string recorded_;
  struct VTerm* vt_ = nullptr;
};
