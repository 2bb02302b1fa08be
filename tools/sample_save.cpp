// The sample save's content, chosen so that every screen has something to show.
#include "sample_save.h"

#include <array>
#include <cstring>
#include <string_view>

namespace {

constexpr std::array<std::string_view, player_slots> player_names = {
    "Tarkin", "Ssalsa", "Vorrel", "Mindrax", "Kallista", "Oberon",
};

// Twenty roots times five suffixes give exactly the hundred names needed. A larger planet count
// would index past name_suffixes.
constexpr std::array<std::string_view, 20> name_roots = {
    "Sol",    "Orion",  "Vega",   "Rigel",  "Altair", "Deneb",  "Spica",
    "Castor", "Pollux", "Mira",   "Antares", "Hadar", "Izar",   "Kochab",
    "Nunki",  "Alcor",  "Zaurak", "Tabit",  "Thuban", "Merak",
};
constexpr std::array<std::string_view, 5> name_suffixes = {"", " II", " III", " IV", " V"};

constexpr std::array<int16_t, 5> shield_values = {0, 5, 10, 15, 20};

// The weapons and counts arrays run in parallel: counts[b] belongs to weapons[b], and an unused
// bay has 0 in both.
struct SampleDesign {
  std::string_view name;
  int16_t weapons[weapon_bays];
  int16_t counts[weapon_bays];
  int16_t specials[special_bays];
  int16_t warp, shields, attack, defence, hit_points;
};

constexpr std::array<SampleDesign, ship_design_slots> designs = {{
    {"Scout", {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0}, 1, 0, 1, 2, 3},
    {"Fighter", {2, 3, 0, 0}, {2, 1, 0, 0}, {9, 0, 0}, 2, 2, 3, 3, 12},
    {"Destroyer", {5, 13, 19, 0}, {4, 2, 3, 0}, {10, 16, 0}, 3, 5, 4, 4, 60},
    {"Colony Ship", {0, 0, 0, 0}, {0, 0, 0, 0}, {2, 0, 0}, 1, 0, 0, 1, 150},
    {"Battleship", {28, 33, 44, 1}, {12, 8, 6, 20}, {15, 18, 26}, 5, 9, 7, 6, 900},
    {"Doom Star", {62, 58, 53, 49}, {40, 4, 30, 50}, {22, 27, 30}, 9, 15, 12, 10, 30000},
}};

// Copies the text without a terminator and relies on the field being zeroed beforehand. Text that
// doesn't fit is cut to field - 1 bytes, so at least one zero always remains after it.
void put_name(uint8_t* out, uint32_t offset, std::string_view text, size_t field) {
  const size_t n = text.size() < field ? text.size() : field - 1;
  std::memcpy(out + offset, text.data(), n);
}

}  // namespace

void make_sample_save(uint8_t* out) {
  // Must come first: it supplies the zero bytes that end the names and the value of every byte not
  // set below. The caller's buffer needs room for all sample_save_size bytes.
  std::memset(out, 0, sample_save_size);

  for (int i = 0; i < sample_planet_count; ++i) {
    uint8_t* p = out + planet_offset(i);
    char name[planet_name_size] = {};
    // The root changes with every planet and the suffix after every twenty: planet 45 takes root 5
    // and suffix 2, giving "Deneb III".
    const std::string_view root = name_roots[static_cast<size_t>(i) % name_roots.size()];
    const std::string_view suffix = name_suffixes[static_cast<size_t>(i) / name_roots.size()];
    size_t n = 0;
    for (char c : root) name[n++] = c;
    // Only the suffix is cut to leave room for a terminator. The root is copied unchecked, so each
    // entry of name_roots must be shorter than planet_name_size.
    for (char c : suffix) if (n + 1 < planet_name_size) name[n++] = c;
    put_name(out, planet_offset(i), std::string_view(name, n), planet_name_size);

    // Multiplying and taking the remainder spreads the values while keeping them repeatable. Sizes
    // run from 40 to 149: planet 3 gets 40 + 111 % 110 = 41.
    const int16_t size = static_cast<int16_t>(40 + (i * 37) % 110);
    set_word_at(p, planet_x, static_cast<int16_t>(20 + (i * 53) % 600));
    set_word_at(p, planet_y, static_cast<int16_t>(15 + (i * 29) % 420));
    set_word_at(p, planet_base_size, size);
    set_word_at(p, planet_middle_size, size);
    // Adds 0, 10 or 20, so the terraformed size is never below the base size.
    set_word_at(p, planet_terraformed_size, static_cast<int16_t>(size + (i % 3) * 10));
    set_word_at(p, planet_type, static_cast<int16_t>((i * 5) % 14));
    set_word_at(p, planet_ecology, static_cast<int16_t>(i % 4));
    set_word_at(p, planet_wealth, static_cast<int16_t>((i * 3) % 7));
    // Every fifth planet is uninhabited; the rest are spread over the six players.
    const bool owned = i % 5 != 4;
    // Owner 0 is a player, so an uninhabited planet needs -1; its population, factories and bases
    // are then 0.
    set_word_at(p, planet_owner, owned ? static_cast<int16_t>(i % 6) : int16_t{-1});
    set_word_at(p, planet_population, owned ? static_cast<int16_t>(10 + (i * 7) % 90) : int16_t{0});
    set_word_at(p, planet_factories, owned ? static_cast<int16_t>((i * 11) % 200) : int16_t{0});
    set_word_at(p, planet_missile_bases, owned ? static_cast<int16_t>(i % 9) : int16_t{0});
    set_word_at(p, planet_shield, shield_values[static_cast<size_t>(i) % shield_values.size()]);
  }

  for (int n = 0; n < player_slots; ++n) {
    put_name(out, player_name_offset(n), player_names[static_cast<size_t>(n)], region::player_name_size);
    // For slots 0 to 5 this gives 1, 4, 7, 0, 3 and 6, a different race word for each player.
    set_word_at(out, race_word_offset(n), static_cast<int16_t>((n * 3 + 1) % 10));
  }

  for (int k = 0; k < ship_design_slots; ++k) {
    const SampleDesign& d = designs[static_cast<size_t>(k)];
    uint8_t* r = out + design_offset(k);
    put_name(out, design_offset(k), d.name, design_name_size);
    for (int b = 0; b < weapon_bays; ++b) {
      // Types and counts are separate runs of 16-bit words, so bay b lies 2 * b bytes past the
      // start of each.
      set_word_at(r, design_weapon_type + 2u * b, d.weapons[b]);
      set_word_at(r, design_weapon_count + 2u * b, d.counts[b]);
    }
    for (int s = 0; s < special_bays; ++s) set_word_at(r, design_special + 2u * s, d.specials[s]);
    set_word_at(r, design_warp, d.warp);
    set_word_at(r, design_shields, d.shields);
    set_word_at(r, design_attack, d.attack);
    set_word_at(r, design_defence, d.defence);
    set_word_at(r, design_hit_points, d.hit_points);
  }

  set_word_at(out, region::ship_design_count, sample_design_count);
  set_word_at(out, region::player_count, sample_player_count);
  // This word takes the last two bytes of the image, so a field placed after it would need a
  // larger sample_save_size.
  set_word_at(out, region::planet_count, sample_planet_count);
}
