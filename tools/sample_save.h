// A complete, plausible and deterministic save file: six named players, a
// hundred named planets, six ship designs, the race words and the counts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "save_file.h"

// The file reaches just past planet_count, the last region the tools use.
inline constexpr size_t sample_save_size = region::planet_count + 2;
inline constexpr int sample_planet_count = 100;
inline constexpr int sample_player_count = 6;
inline constexpr int sample_design_count = 6;

// Fills out[0 .. sample_save_size) with the sample save.
void make_sample_save(uint8_t* out);
