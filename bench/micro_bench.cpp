// Micro-benchmarks of the console layer's pure pieces and of the terminal's
// frame drawing: what one key byte, one typed number, one character of text
// and one frame cost.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "key_decoder.h"
#include "number_reader.h"
#include "save_file.h"
#include "screen.h"
#include "terminal.h"
#include "text_format.h"

namespace {

// Time per unit, shown beside the time per iteration.
benchmark::Counter per_unit(double units) {
  // The library multiplies the units by the iterations and divides by the time; kInvert turns that
  // rate into seconds per unit. With 100 units, 1000 iterations in 1 ms give 10 ns for each.
  return benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- Key decoder ---------------------------------------------------------------

// What a user types: letters and digits of a prompt, Enter, the arrows held
// down, function keys, and the xterm forms with modifiers.
std::string typing_mix() {
  // One round is 33 bytes, so the 16 rounds make 528. Every round ends with a plain letter, so no
  // escape sequence is left open at the end.
  std::string s;
  for (int i = 0; i < 16; ++i) {
    s += "s250\r";
    s += "\x1b[C\x1b[C\x1b[D";
    s += "\x1bOP";
    s += "\x1b[3~";
    s += "\x1b[1;5C";
    s += "\x1b[21~";
    s += "q";
  }
  return s;
}

// Feeds the input byte by byte, as the decoder keeps its state between calls. The input is built
// by the caller, outside the timed loop.
void decode_all(benchmark::State& state, const std::string& input) {
  KeyDecoder d;
  decoder_reset(d);
  KeyEvent out[key_events_max];
  int64_t keys = 0;
  for (auto _ : state) {
    for (char c : input) {
      const int n = decoder_feed(d, static_cast<uint8_t>(c), out);
      keys += n;
      benchmark::DoNotOptimize(out);
    }
    // Closes each iteration the way a pause in typing would, so that a pending key is delivered
    // here and not carried into the next iteration.
    keys += decoder_timeout(d, out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
  state.counters["s_per_byte"] = per_unit(static_cast<double>(input.size()));
  // Events per iteration. It should not move when only the speed changes, so a different value
  // points to a change in decoding.
  state.counters["keys"] = static_cast<double>(keys) / static_cast<double>(state.iterations());
}

void BM_key_decoder_typing(benchmark::State& state) { decode_all(state, typing_mix()); }
BENCHMARK(BM_key_decoder_typing);

void BM_key_decoder_right_arrows(benchmark::State& state) {
  // 100 arrows of 3 bytes, the same key over and over, in contrast to the mix above.
  std::string held;
  for (int i = 0; i < 100; ++i) held += "\x1b[C";
  decode_all(state, held);
}
BENCHMARK(BM_key_decoder_right_arrows);

// ---- read_number ---------------------------------------------------------------

struct Lines {
  // Covers signs, a hexadecimal form, leading zeros and blanks. 40000 lies above 32767, the
  // largest int16_t, so the mix also has a value that does not fit the result.
  std::array<std::string_view, 8> text = {"250", "-1", "0x7FFF", "017", "  30000", "40000", "+7", "12"};
  size_t next = 0;
};

// number_read calls this when it needs input; context carries the Lines object through the untyped
// pointer. The line gets its newline here, and position goes back to 0 so that reading starts at
// its first character.
void next_line(NumberInput& in, void* context) {
  Lines& lines = *static_cast<Lines*>(context);
  // next keeps counting up and only the index wraps, so it also tells how many lines were handed
  // out in total.
  const std::string_view line = lines.text[lines.next++ % lines.text.size()];
  memcpy(in.chars, line.data(), line.size());
  in.chars[line.size()] = '\n';
  in.length = static_cast<int>(line.size()) + 1;
  in.position = 0;
}

void BM_read_number_per_line(benchmark::State& state) {
  Lines lines;
  NumberInput in;
  number_input_reset(in);
  int16_t value = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(number_read(in, value, next_line, &lines));
    benchmark::DoNotOptimize(value);
  }
  // Above 1 when a call asks for more than one line before it returns; the time per iteration then
  // covers all of them.
  state.counters["lines"] = static_cast<double>(lines.next) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_read_number_per_line);

// ---- put_text and frames -------------------------------------------------------

struct Text {
  // A view, not a copy: the text it refers to must outlive the object, as the literals below do.
  std::string_view format;
  std::vector<FormatArg> args;
};

// The texts of the planet editor's main screen for one planet, in order.
std::vector<Text> planet_screen_texts(int number, std::string_view name, std::string_view owner, int16_t base,
                                      int16_t terraformed, int16_t population, int16_t factories, int16_t bases,
                                      std::string_view shield, std::string_view type, std::string_view ecology,
                                      std::string_view wealth, int16_t x, int16_t y) {
  // In the second text nine tabs, at stops of 8 columns, lead to column 73, where build_frame
  // later puts the cursor.
  return {
      {"                 Planet Editor for Velkanar\n", {}},
      {"\t\t\t\t\t\t\t\t\t%d\n", {format_arg(static_cast<int16_t>(number))}},
      {"Name: %s\n", {format_arg(name)}},
      {"Owner: Compter player (%s)\n", {format_arg(owner)}},
      {"\nBase planet size: %d\n", {format_arg(base)}},
      {"Terraformed planet size: %d\n", {format_arg(terraformed)}},
      {"Current population: %d\n", {format_arg(population)}},
      {"\nNumber of factories: %d\n", {format_arg(factories)}},
      {"\nMissle Bases: %d\n", {format_arg(bases)}},
      {"Planetary Shield: ", {}},
      {"%s\n", {format_arg(shield)}},
      {"\nPlanet type: %s\n", {format_arg(type)}},
      {"Ecology: %s\n", {format_arg(ecology)}},
      {"Wealth: %s\n", {format_arg(wealth)}},
      {"\nXpos:  %d  Ypos: %d\n", {format_arg(x), format_arg(y)}},
      {"\n\n\n\n", {}},
      {"<-- Previous    Next -->    (Q)uit          F1 for help", {}},
  };
}

const std::vector<Text>& planet_a() {
  // Static, so the list is built on the first call only and later iterations time the formatting
  // alone.
  static const std::vector<Text> t = planet_screen_texts(0, "Aldebaran", "Vorlan", 40, 50, 0, 0, 0, "None",
                                                         planet_type_names[0], ecology_names[0], wealth_names[0],
                                                         20, 15);
  return t;
}
const std::vector<Text>& planet_b() {
  // Holds the same numbers as planet 1 of the driver's navigation save; every value differs from
  // planet_a.
  static const std::vector<Text> t = planet_screen_texts(1, "Kor", "Sskarith", 180, 230, 95, 187, 8, "Class XX",
                                                         planet_type_names[11], ecology_names[3], wealth_names[6],
                                                         587, 402);
  return t;
}

// Counts the characters after formatting, not those of the format: %d with 587 adds 3.
size_t put_all(Screen& s, const std::vector<Text>& texts) {
  size_t chars = 0;
  for (const Text& t : texts)
    format_text(t.format, std::span<const FormatArg>(t.args), [&](uint8_t c) {
      screen_put(s, c);
      ++chars;
    });
  return chars;
}

// The cursor is set last, because putting the text moves it.
void build_frame(Screen& s, const std::vector<Text>& texts) {
  screen_clear(s);
  put_all(s, texts);
  screen_move_cursor(s, 73, 2);
}

void BM_put_text_per_char(benchmark::State& state) {
  Screen s;
  screen_clear(s);
  size_t chars = 0;
  for (auto _ : state) {
    // Starts again at the top left and writes over the same text, so the cost of clearing the
    // screen stays out of the figure.
    screen_move_cursor(s, 1, 1);
    // Assigned, not added up: the count is the same in each iteration, and per_unit expects the
    // units of a single one.
    chars = put_all(s, planet_a());
    benchmark::ClobberMemory();
  }
  state.counters["chars"] = static_cast<double>(chars);
  state.counters["s_per_char"] = per_unit(static_cast<double>(chars));
}
BENCHMARK(BM_put_text_per_char);

void BM_planet_frame_build(benchmark::State& state) {
  Screen s;
  bool second = false;
  for (auto _ : state) {
    // Alternates between the planets, so the figure is the mean of both and includes clearing the
    // screen.
    build_frame(s, second ? planet_b() : planet_a());
    second = !second;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_planet_frame_build);

// ---- Drawing -----------------------------------------------------------------

// terminal_draw writes to standard output; for the benchmark that is
// /dev/null, and the benchmark's own report goes back to the real one after.
class OutputToNull {
 public:
  OutputToNull() {
    // Text still buffered by stdio would otherwise be written later, when descriptor 1 already
    // leads to /dev/null.
    std::fflush(stdout);
    saved_ = dup(1);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
      // Descriptor 1 now refers to /dev/null by itself, so the extra descriptor can be closed.
      dup2(null_fd, 1);
      close(null_fd);
    }
  }
  ~OutputToNull() {
    if (saved_ >= 0) {
      dup2(saved_, 1);
      close(saved_);
    }
  }
  // A copy would restore and close the same saved descriptor a second time.
  OutputToNull(const OutputToNull&) = delete;
  OutputToNull& operator=(const OutputToNull&) = delete;

 private:
  int saved_ = -1;
};

// Each iteration draws one frame that changes from the one before: planet A
// to planet B (every field different), or a full screen to a blank one.
void draw_alternating(benchmark::State& state, const Screen& a, const Screen& b) {
  Screen frames[2] = {a, b};
  OutputToNull quiet;
  // Drawn before the timing starts, so the first timed frame already has a as its predecessor.
  terminal_draw(frames[0]);
  int next = 1;
  for (auto _ : state) {
    terminal_draw(frames[next]);
    // Switches between 0 and 1, so the same frame is not drawn twice in a row.
    next ^= 1;
  }
}

void BM_terminal_draw_navigation(benchmark::State& state) {
  Screen a;
  Screen b;
  build_frame(a, planet_a());
  build_frame(b, planet_b());
  draw_alternating(state, a, b);
}
BENCHMARK(BM_terminal_draw_navigation);

void BM_terminal_draw_full_frame(benchmark::State& state) {
  Screen a;
  Screen blank;
  build_frame(a, planet_a());
  screen_clear(blank);
  // Half of the iterations draw the text and half blank it out, so the time per iteration is the
  // mean of the two.
  draw_alternating(state, a, blank);
}
BENCHMARK(BM_terminal_draw_full_frame);

}  // namespace

// Expands to the main function, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
