// The ship design editor's field editors: weapon bays, special bays and the
// five ratings, each asking until it gets -1 or an answer in range.
#include <array>
#include <cstdint>
#include <string_view>

#include "console.h"
#include "hullsmith.h"
#include "save_file.h"

namespace {

constexpr int16_t NO_CHANGE = -1;
constexpr int16_t MAX_WEAPON_COUNT = 99;
constexpr int16_t LAST_WEAPON = static_cast<int16_t>(weapon_names.size() - 1);
constexpr int16_t LAST_SPECIAL = static_cast<int16_t>(special_names.size() - 1);

struct RatingScreen {
  DesignField field;
  std::string_view title;
  std::string_view current_value;  // takes the field's present value
  std::string_view prompt;
  int16_t maximum;
};

constexpr std::array<RatingScreen, 5> rating_screens = {{
    {design_warp, "Editing ship warp modifier          (-1 to exit with no change)\n",
     "\n\nCurrent warp modifier: %d\n", "Enter new value (max. 255) -> ", 255},
    {design_shields, "Editing ship shielding               (-1 to exit with no change)\n",
     "\n\nCurrent ship shielding: %d\n", "Enter new value (max. 255) -> ", 255},
    {design_attack, "Editing ship attack strength         (-1 to exit with no change)\n",
     "\n\nCurrent ship attack strength: %d\n", "Enter new value (max. 255) -> ", 255},
    {design_defence, "Editing ship defence strength        (-1 to exit with no change)\n",
     "\n\nCurrent ship defence strength: %d\n", "Enter new value (max. 255) -> ", 255},
    {design_hit_points, "Editing ship hit points            (-1 to exit with no change)\n",
     "\n\nCurrent ship hit points: %d\n", "Enter new value (max. 30000) -> ", 30000},
}};

// The table's texts go out through put_text_args, so check their directives here.
constexpr bool rating_texts_match() {
  constexpr FormatArg::Kind one_number[] = {FormatArg::number};
  for (const RatingScreen& r : rating_screens) {
    if (!format_matches(r.title, {}) || !format_matches(r.prompt, {})) return false;
    if (!format_matches(r.current_value, one_number)) return false;
  }
  return true;
}
static_assert(rating_texts_match());

// Asks for the answer to a main question. False when the line held no number:
// that line is dropped so the question waits for new input when asked again.
// The end of input leaves `answer` at NO_CHANGE.
bool read_answer(int16_t& answer) {
  answer = NO_CHANGE;
  if (read_number(answer) != 0) return true;
  discard_number_input();
  return false;
}

void draw_weapon_list() {
  clear_screen();
  put_text("Available weapons:                     (-1 to exit with no change)\n");
  for (int c = 0; c <= 21; ++c) put_text(" %i %s\n", c, weapon_names[static_cast<size_t>(c)]);
  for (int c = 22; c <= 43; ++c) {
    move_cursor(26, static_cast<int16_t>(c - 20));
    put_text("%i %s\n", c, weapon_names[static_cast<size_t>(c)]);
  }
  for (int c = 44; c <= LAST_WEAPON; ++c) {
    move_cursor(50, static_cast<int16_t>(c - 42));
    put_text("%i %s\n", c, weapon_names[static_cast<size_t>(c)]);
  }
  put_text("\n\nYour choice -> ");
}

// The count is limited, never rejected; a line without a number, or the end
// of input, counts as no weapons, as -1 does.
int16_t read_weapon_count() {
  put_text("Enter number of weapons (max. 99): ");
  int16_t count = 0;
  if (read_number(count) == 0) discard_number_input();
  if (count < 0) return 0;
  if (count > MAX_WEAPON_COUNT) return MAX_WEAPON_COUNT;
  return count;
}

void draw_special_list(const ShipDesignRecord& design, int bay) {
  clear_screen();
  put_text("Availale Specials:        (-1 to exit with no change)\n\n");
  for (int c = 0; c <= 15; ++c) put_text(" %i. %s\n", c, special_names[static_cast<size_t>(c)]);
  for (int c = 16; c <= LAST_SPECIAL; ++c) {
    move_cursor(40, static_cast<int16_t>(c - 13));
    put_text(" %i. %s\n", c, special_names[static_cast<size_t>(c)]);
  }
  put_text("\n\nCurrent special is: ");
  put_text("%s\n", name_of(special_names, get(design, design_special, bay - 1)));
  put_text("Your choice -> ");
}

}  // namespace

void edit_weapon_bay(ShipDesignRecord& design, int bay) {
  for (;;) {
    draw_weapon_list();
    int16_t answer = NO_CHANGE;
    if (!read_answer(answer)) continue;
    if (answer == NO_CHANGE) return;
    if (answer < 0 || answer > LAST_WEAPON) continue;
    set(design, design_weapon_type, bay - 1, answer);
    set(design, design_weapon_count, bay - 1, answer == 0 ? int16_t{0} : read_weapon_count());
    return;
  }
}

void edit_special_bay(ShipDesignRecord& design, int bay) {
  for (;;) {
    draw_special_list(design, bay);
    int16_t answer = NO_CHANGE;
    if (!read_answer(answer)) continue;
    if (answer == NO_CHANGE) return;
    if (answer < 0 || answer > LAST_SPECIAL) continue;
    set(design, design_special, bay - 1, answer);
    return;
  }
}

void edit_rating(ShipDesignRecord& design, DesignField field) {
  const RatingScreen* screen = &rating_screens[0];
  for (const RatingScreen& r : rating_screens)
    if (r.field == field) screen = &r;
  for (;;) {
    clear_screen();
    put_text_args(screen->title, nullptr, 0);
    const FormatArg value = format_arg(get(design, field));
    put_text_args(screen->current_value, &value, 1);
    put_text_args(screen->prompt, nullptr, 0);
    int16_t answer = NO_CHANGE;
    if (!read_answer(answer)) continue;
    if (answer == NO_CHANGE) return;
    if (answer < 0 || answer > screen->maximum) continue;
    set(design, field, answer);
    return;
  }
}
