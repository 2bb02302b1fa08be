// read_number's rules over typed lines: white space, sign, bases, overflow,
// the low 16 bits stored, what stays for the next read and the end of input.
#include "number_reader.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr char end_key = '\x04';  // in a typed line: the end-of-input key pressed there
// No case expects 1234 as a parsed number, so finding it in the destination after a read means
// that nothing was stored.
constexpr int16_t untouched = 1234;

// Typed lines in order; a line that ends with end_key ends the input without a line end.
struct FakeKeyboard {
  std::vector<std::string> lines;
  // Index of the next line to hand out, and therefore also the number of lines handed out so far.
  size_t read = 0;
};

// Line source handed to number_read, with the FakeKeyboard coming back through context. Typed "42"
// becomes three characters, the two digits and a line feed, with position 0; "12\x04" becomes two
// characters and sets ended.
void read_fake_line(NumberInput& in, void* context) {
  FakeKeyboard& k = *static_cast<FakeKeyboard*>(context);
  // Asking too often fails the test, and ended is set as well so that a reader which stops at the
  // end of input does not keep asking.
  if (k.read == k.lines.size()) {
    ADD_FAILURE() << "a line was asked for after the last typed one";
    in.ended = true;
    return;
  }
  std::string line = k.lines[k.read++];
  if (!line.empty() && line.back() == end_key) {
    line.pop_back();
    in.ended = true;
  } else {
    line += '\n';
  }
  // The copy is as long as the line, so a typed line and its line feed must fit in in.chars. No
  // NUL is added; length alone marks the end.
  std::memcpy(in.chars, line.data(), line.size());
  in.length = static_cast<int>(line.size());
  in.position = 0;
}

// What the next read would start with: after "08" has given 0, the 8 and the line feed.
std::string left_over(const NumberInput& in) { return std::string(in.chars + in.position, in.chars + in.length); }

struct Read {
  int16_t result;
  int16_t stored;  // `untouched` when the destination must keep its value
};

struct Case {
  const char* name;
  std::vector<std::string> typed;
  std::vector<Read> reads;  // successive read_number calls
  std::string left;         // the buffer after the last of them
  // Tells a read served from the buffer from one that fetched a line: "12 34" answers two reads
  // from 1 line, an empty line before "7" makes it 2.
  size_t lines_read;
};

void run(const Case& c) {
  SCOPED_TRACE(c.name);
  FakeKeyboard keys{c.typed};
  NumberInput in;
  number_input_reset(in);
  for (size_t i = 0; i < c.reads.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "read " << i + 1);
    // Set afresh for every read, so a number stored by an earlier read cannot pass for one stored
    // now.
    int16_t destination = untouched;
    EXPECT_EQ(number_read(in, destination, read_fake_line, &keys), c.reads[i].result);
    EXPECT_EQ(destination, c.reads[i].stored);
  }
  EXPECT_EQ(left_over(in), c.left);
  EXPECT_EQ(keys.read, c.lines_read);
}

// Results are 1 for a stored number, 0 for text that is no number and -1 for the end of input. The
// low 16 bits are kept, so 40000 gives 40000 - 65536 = -25536. Reading stops at the digit that
// overflows 32 bits: ten nines are already too many, which leaves the eleventh in the buffer.
TEST(NumberRead, TypedLinesGiveTheListedResults) {
  const Case cases[] = {
      {"42", {"42"}, {{1, 42}}, "\n", 1},
      {"-1", {"-1"}, {{1, -1}}, "\n", 1},
      {"+7", {"+7"}, {{1, 7}}, "\n", 1},
      {"hexadecimal", {"0x1F"}, {{1, 31}}, "\n", 1},
      {"hexadecimal with X and lower case", {"0Xff"}, {{1, 255}}, "\n", 1},
      {"octal", {"017"}, {{1, 15}}, "\n", 1},
      {"8 is no octal digit", {"08"}, {{1, 0}}, "8\n", 1},
      {"0x with no digit", {"0x"}, {{1, 0}}, "\n", 1},
      {"0x then a non-digit", {"0xg"}, {{1, 0}}, "g\n", 1},
      {"32767", {"32767"}, {{1, 32767}}, "\n", 1},
      {"32768", {"32768"}, {{1, -32768}}, "\n", 1},
      {"40000", {"40000"}, {{1, -25536}}, "\n", 1},
      {"65535", {"65535"}, {{1, -1}}, "\n", 1},
      {"65536", {"65536"}, {{1, 0}}, "\n", 1},
      {"-40000", {"-40000"}, {{1, 25536}}, "\n", 1},
      {"3000000000", {"3000000000"}, {{1, 24064}}, "\n", 1},
      {"2^32-1 still fits", {"4294967295"}, {{1, -1}}, "\n", 1},
      {"minus 2^32-1 negates modulo 2^32", {"-4294967295"}, {{1, 1}}, "\n", 1},
      {"2^32 overflows", {"4294967296"}, {{1, -1}}, "\n", 1},
      {"minus 2^32 overflows", {"-4294967296"}, {{1, 0}}, "\n", 1},
      {"eleven nines", {"99999999999"}, {{1, -1}}, "9\n", 1},
      {"minus eleven nines", {"-99999999999"}, {{1, 0}}, "9\n", 1},
      {"hexadecimal overflow", {"0x1000000005"}, {{1, -1}}, "5\n", 1},
      {"12 34 answers two reads", {"12 34"}, {{1, 12}, {1, 34}}, "\n", 1},
      {"abc stays", {"abc"}, {{0, untouched}, {0, untouched}}, "abc\n", 1},
      {"a sign alone is gone", {"- 5"}, {{0, untouched}}, " 5\n", 1},
      {"one sign only", {"+-5"}, {{0, untouched}}, "-5\n", 1},
      {"white space of every kind", {" \t\v\f\r9"}, {{1, 9}}, "\n", 1},
      {"an empty line, then 7", {"", "7"}, {{1, 7}}, "\n", 2},
      {"blank lines are skipped whole", {"   ", "\t", " -3 "}, {{1, -3}}, " \n", 3},
      {"the end-of-input key alone", {"\x04"}, {{-1, untouched}, {-1, untouched}}, "", 1},
      {"12, then the end-of-input key", {"12\x04"}, {{1, 12}, {-1, untouched}, {-1, untouched}}, "", 1},
      {"a sign, then the end-of-input key", {"-\x04"}, {{-1, untouched}}, "", 1},
      {"0, then the end-of-input key", {"0\x04"}, {{1, 0}, {-1, untouched}}, "", 1},
      {"white space, then the end-of-input key", {" ", " \x04"}, {{-1, untouched}}, "", 2},
      {"the end of input does not hide what is left", {"5 x\x04"}, {{1, 5}, {0, untouched}}, "x", 1},
  };
  for (const Case& c : cases) run(c);
}

// A failed read leaves "abc 9" waiting, so without the discard the second read would give 0 again.
// With it, the 9 goes too and the answer comes from the second line.
TEST(NumberRead, DiscardMakesTheNextReadWaitForANewLine) {
  FakeKeyboard keys{{"abc 9", "5"}};
  NumberInput in;
  number_input_reset(in);
  int16_t destination = untouched;
  EXPECT_EQ(number_read(in, destination, read_fake_line, &keys), 0);
  number_input_discard(in);
  EXPECT_EQ(number_read(in, destination, read_fake_line, &keys), 1);
  EXPECT_EQ(destination, 5);
  EXPECT_EQ(keys.read, 2u);
}

// The second read must give -1 without asking for a line; if the discard cleared ended, the fake
// keyboard would have nothing left to hand out.
TEST(NumberRead, DiscardKeepsTheEndOfInput) {
  FakeKeyboard keys{{"x\x04"}};
  NumberInput in;
  number_input_reset(in);
  int16_t destination = untouched;
  EXPECT_EQ(number_read(in, destination, read_fake_line, &keys), 0);
  number_input_discard(in);
  EXPECT_EQ(number_read(in, destination, read_fake_line, &keys), -1);
  EXPECT_EQ(destination, untouched);
  EXPECT_EQ(keys.read, 1u);
}

// A source that claims more characters than the buffer holds must not be read past it.
void read_overlong_line(NumberInput& in, void*) {
  // Digits throughout, with no line end, so no character in the buffer stops the reading before
  // its bound.
  std::memset(in.chars, '7', sizeof in.chars);
  in.length = 1000;
  in.position = 0;
  in.ended = true;
}

TEST(NumberRead, ReadsNoFurtherThanTheBuffer) {
  NumberInput in;
  number_input_reset(in);
  int16_t destination = untouched;
  EXPECT_EQ(number_read(in, destination, read_overlong_line, nullptr), 1);
  EXPECT_EQ(destination, -1);  // 66 sevens overflow
  // Ten sevens exceed 2^32-1, so one read does not use up the buffer. Repeating until a result
  // other than 1 carries position as far as it will go before it is checked.
  while (number_read(in, destination, read_overlong_line, nullptr) == 1) {
  }
  EXPECT_LE(in.position, number_line_max + 2);
}

}  // namespace
