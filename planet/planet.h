// What the planet editor's main loop and its field editors share: the player
// name table and the editors, each working on the record it is handed.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "save_file.h"

using PlayerName = std::array<uint8_t, region::player_name_size>;
using PlayerNames = std::array<PlayerName, player_slots>;

// Shown wherever an owner of -1 is named.
inline constexpr std::string_view uninhabited_name = "Uninhabited";

// A player's name by number; a number outside the six names gives the
// unknown-code placeholder instead of reading past the table.
inline std::string_view player_name(const PlayerNames& names, int player) {
  if (player < 0 || player >= player_slots) return unknown_code_name;
  return text_field(names[static_cast<size_t>(player)].data(), region::player_name_size);
}

// The players that exist and have a name: player_count held to 0..6.
inline int listed_players(int16_t player_count) {
  if (player_count < 0) return 0;
  return player_count > player_slots ? player_slots : player_count;
}

void edit_owner(PlanetRecord& planet, const PlayerNames& names, int16_t player_count);
void edit_shield(PlanetRecord& planet);
void edit_planet_type(PlanetRecord& planet);
void edit_ecology(PlanetRecord& planet);
void edit_wealth(PlanetRecord& planet);
void edit_missile_bases(PlanetRecord& planet);
void edit_factories(PlanetRecord& planet);
void edit_x_position(PlanetRecord& planet);
void edit_y_position(PlanetRecord& planet);
void edit_population(PlanetRecord& planet);
void edit_size(PlanetRecord& planet);
