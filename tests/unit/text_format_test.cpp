// put_text's formatting: which formats match their arguments, and the text built.
#include "text_format.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using K = FormatArg::Kind;

// Turns an array of any length into the span format_matches takes. Being constexpr, it lets the
// checks below run at compile time, so a wrong result stops the build instead of failing a test.
template <size_t N>
constexpr bool matches(std::string_view format, const std::array<K, N>& kinds) {
  return format_matches(format, std::span<const K>(kinds.data(), N));
}

constexpr std::array<K, 0> none{};
constexpr std::array<K, 1> one_number{K::number};
constexpr std::array<K, 1> one_text{K::text};
constexpr std::array<K, 2> text_number{K::text, K::number};

static_assert(matches("Planet %d of %i\n", std::array<K, 2>{K::number, K::number}));
static_assert(matches("%s\t%d", text_number));
// A doubled percent sign consumes no argument, so the empty list matches.
static_assert(matches("100%% sure", none));
static_assert(matches("", none));
static_assert(!matches("%d", none), "a directive without an argument");
static_assert(!matches("plain", one_number), "an argument without a directive");
static_assert(!matches("%s", one_number), "a number for a text");
static_assert(!matches("%d", one_text), "a text for a number");
// Directives and arguments are paired from left to right: %d meets the text first, and having one
// of each kind isn't enough.
static_assert(!matches("%d%s", text_number), "arguments out of order");
static_assert(!matches("%x", one_number), "a directive the tools never use");
static_assert(!matches("50%", none), "a lone percent sign at the end");

// Collects the output bytes in a string, so a case can compare them without a screen.
std::string built(std::string_view format, const std::vector<FormatArg>& args) {
  std::string out;
  format_text(format, std::span<const FormatArg>(args), [&](uint8_t c) { out += static_cast<char>(c); });
  return out;
}

TEST(FormatText, BuildsTheText) {
  struct Case {
    std::string_view format;
    std::vector<FormatArg> args;
    std::string text;
  };
  // The numbers include both int16_t limits; -32768 has no positive counterpart in that type. The
  // explicit lengths 5 and 2 keep the zero byte inside the view, and the text must end at it:
  // "ab\0cd" gives "ab". Other bytes, such as \x01 and \xff, pass unchanged.
  const Case cases[] = {
      {"%d", {format_arg(int16_t{-32768})}, "-32768"},
      {"%d", {format_arg(int16_t{32767})}, "32767"},
      {"%i", {format_arg(int16_t{0})}, "0"},
      {"[%d]", {format_arg(int16_t{-1})}, "[-1]"},
      {"%d/%d", {format_arg(int16_t{7}), format_arg(int16_t{100})}, "7/100"},
      {"Name: %s.", {format_arg(std::string_view("Sol"))}, "Name: Sol."},
      {"%s|", {format_arg(std::string_view("ab\0cd", 5))}, "ab|"},
      {"%s|", {format_arg(std::string_view("\0x", 2))}, "|"},
      {"%s", {format_arg(std::string_view("\t\x01\xff"))}, "\t\x01\xff"},
      {"100%%\n", {}, "100%\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(built(c.format, c.args), c.text) << c.format;
}

}  // namespace
