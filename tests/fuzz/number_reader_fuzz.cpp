// read_number over any typed lines, checked call by call against a small
// model of its rules written here from scratch.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "number_reader.h"

namespace {

[[noreturn]] void fail(const char* what, long a, long b) {
  std::fprintf(stderr, "number reader: %s (%ld, %ld)\n", what, a, b);
  std::abort();
}

// The typed lines, each as the line source hands it over, and whether the
// input ends on the last one (the end-of-input key) or after it.
struct Typed {
  std::vector<std::string> lines;
  bool ends_on_last = false;
  size_t next = 0;
};

// The real reader's source of lines.
void hand_over_line(NumberInput& in, void* context) {
  Typed& t = *static_cast<Typed*>(context);
  if (t.next >= t.lines.size()) {
    in.length = 0;
    in.ended = true;
    return;
  }
  const std::string& line = t.lines[t.next++];
  std::memcpy(in.chars, line.data(), line.size());
  in.length = static_cast<int>(line.size());
  in.position = 0;
  if (t.next == t.lines.size() && t.ends_on_last) in.ended = true;
}

// The model: one stream of characters, read a line at a time on demand.
struct Model {
  const Typed* typed;
  std::string stream;
  size_t position = 0;
  size_t loaded_end = 0;  // end of the line read last
  size_t lines_read = 0;

  int peek() {
    while (position >= loaded_end) {
      if (lines_read == typed->lines.size()) return -1;
      stream += typed->lines[lines_read++];
      loaded_end = stream.size();
    }
    return static_cast<unsigned char>(stream[position]);
  }
  void discard() { position = loaded_end; }

  static int digit(int c, int base) {
    int v = 99;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'z') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') v = c - 'A' + 10;
    return v < base ? v : -1;
  }

  int read(int16_t& destination) {
    int c = peek();
    while (c == ' ' || (c >= 9 && c <= 13)) {
      ++position;
      c = peek();
    }
    bool minus = false;
    if (c == '+' || c == '-') {
      minus = c == '-';
      ++position;
      c = peek();
    }
    if (c < 0) return -1;
    if (c < '0' || c > '9') return 0;
    int base = 10;
    unsigned long long value = 0;
    if (c == '0') {
      base = 8;
      ++position;
      c = peek();
      if (c == 'x' || c == 'X') {
        base = 16;
        ++position;
        c = peek();
      }
    }
    bool too_big = false;
    while (!too_big && digit(c, base) >= 0) {
      value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit(c, base));
      ++position;
      too_big = value > 0xFFFFFFFFull;
      if (!too_big) c = peek();
    }
    long long result = static_cast<long long>(value);
    if (too_big) result = minus ? -2147483648LL : 2147483647LL;
    else if (minus) result = -result;
    destination = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long long>(result) & 0xFFFF));
    return 1;
  }
};

}  // namespace

// The input's first byte chooses when to discard what is left (bit k: after
// read k) and whether the input ends on the last line; the rest is the typed
// text, one line per line end, each cut to what a prompt accepts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choices = data[0];
  Typed typed;
  typed.ends_on_last = (choices & 0x80) != 0;
  std::string line;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == '\n') {
      typed.lines.push_back(line + '\n');
      line.clear();
    } else if (line.size() < static_cast<size_t>(number_line_max)) {
      line += static_cast<char>(data[i]);
    }
  }
  if (typed.ends_on_last || !line.empty()) typed.lines.push_back(line + (typed.ends_on_last ? "" : "\n"));

  NumberInput in;
  number_input_reset(in);
  Model model{&typed, {}};
  for (int call = 0;; ++call) {
    int16_t real_value = 12345;
    int16_t model_value = 12345;
    const int real = number_read(in, real_value, hand_over_line, &typed);
    const int expected = model.read(model_value);
    if (real != expected) fail("a result differs from the rules", real, expected);
    if (real_value != model_value) fail("a stored value differs from the rules", real_value, model_value);
    if (in.position < 0 || in.position > in.length || in.length > number_line_max + 2)
      fail("the buffer position left the buffer", in.position, in.length);
    if (real == -1) break;
    if (call < 7 && (choices & (1 << call)) != 0) {
      number_input_discard(in);
      model.discard();
    }
    // A call that takes nothing would be asked again for ever.
    if (real == 0) {
      number_input_discard(in);
      model.discard();
    }
  }
  return 0;
}
