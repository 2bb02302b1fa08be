// Test helpers: the screen model's rows as text and a whole-screen check.
#pragma once

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "screen.h"

using Rows = std::map<int, std::string>;  // row number -> expected text, trailing blanks trimmed

inline std::string row_of(const Screen& s, int row) {
  char text[screen_columns + 1];
  screen_row_text(s, row, text);
  std::string r(text, screen_columns);
  r.erase(r.find_last_not_of(' ') + 1);
  return r;
}

// Every row is compared: the listed ones with their text, all others blank.
inline void expect_screen(const Screen& s, const Rows& rows, int column, int row) {
  for (int r = 1; r <= screen_rows; ++r) {
    const auto it = rows.find(r);
    EXPECT_EQ(row_of(s, r), it == rows.end() ? "" : it->second) << "row " << r;
  }
  EXPECT_EQ(s.column, column);
  EXPECT_EQ(s.row, row);
}
