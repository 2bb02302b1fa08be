// The formatting rules of put_text: "%d" and "%i" print a signed 16-bit
// integer, "%s" a text; a format that does not match its arguments fails to
// compile. Pure: characters go to any sink.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

struct FormatArg {
  enum Kind : uint8_t { number, text } kind;
  int16_t value;
  std::string_view chars;
};

constexpr FormatArg format_arg(int16_t v) { return {FormatArg::number, v, {}}; }
constexpr FormatArg format_arg(std::string_view s) { return {FormatArg::text, 0, s}; }

template <class T>
constexpr FormatArg::Kind format_kind_of() {
  if constexpr (std::is_integral_v<T>) {
    return FormatArg::number;
  } else {
    static_assert(std::is_convertible_v<T, std::string_view>, "put_text takes integers and texts only");
    return FormatArg::text;
  }
}

// Whether `format` holds exactly one directive per argument, each of the
// argument's kind. "%%" prints a percent sign; any other directive is a mismatch.
constexpr bool format_matches(std::string_view format, std::span<const FormatArg::Kind> kinds) {
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (++i == format.size()) return false;
    const char d = format[i];
    if (d == '%') continue;
    if (next == kinds.size()) return false;
    const FormatArg::Kind k = kinds[next++];
    if ((d == 'd' || d == 'i') && k == FormatArg::number) continue;
    if (d == 's' && k == FormatArg::text) continue;
    return false;
  }
  return next == kinds.size();
}

// Not constexpr: reaching it while checking a format at compile time is the error.
void put_text_format_does_not_match_its_arguments();

template <class... Args>
struct CheckedFormat {
  std::string_view text;
  template <class S>
    requires std::convertible_to<const S&, std::string_view>
  consteval CheckedFormat(const S& s) : text(s) {
    constexpr FormatArg::Kind kinds[sizeof...(Args) + 1] = {format_kind_of<Args>()..., FormatArg::number};
    if (!format_matches(text, std::span<const FormatArg::Kind>(kinds, sizeof...(Args))))
      put_text_format_does_not_match_its_arguments();
  }
};

// Sends the built text, one byte at a time, to `emit`.
template <class Emit>
constexpr void format_text(std::string_view format, std::span<const FormatArg> args, Emit&& emit) {
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%' || i + 1 == format.size()) {
      emit(static_cast<uint8_t>(c));
      continue;
    }
    const char d = format[++i];
    if (d == '%' || next == args.size()) {
      emit(static_cast<uint8_t>('%'));
      continue;
    }
    const FormatArg& a = args[next++];
    if (a.kind == FormatArg::text) {
      for (char t : a.chars) {
        if (t == '\0') break;  // a text ends at its first NUL
        emit(static_cast<uint8_t>(t));
      }
      continue;
    }
    char digits[6];
    int n = 0;
    int v = a.value;
    if (v < 0) emit(static_cast<uint8_t>('-'));
    unsigned u = v < 0 ? static_cast<unsigned>(-v) : static_cast<unsigned>(v);
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    while (n > 0) emit(static_cast<uint8_t>(digits[--n]));
  }
}
