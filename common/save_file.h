// The Velkanar save file: where each region lies, the two record images, the
// value-code name tables, and in-place access to the open file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// ---- Regions (byte offsets from the start of the file) ----------------------

// In a namespace of their own: the programs' state uses the same names
// (player_count, ship_design_count, ...) for the values read from here.
namespace region {
inline constexpr uint32_t planet_table = 0x0000;
inline constexpr uint32_t planet_record_size = 184;
inline constexpr uint32_t race_word = 0x7118;  // player 0; the others follow at player_block_stride
inline constexpr uint32_t player_block_stride = 3540;
inline constexpr uint32_t ship_design_count = 0x74B8;
inline constexpr uint32_t ship_design_table = 0xC410;
inline constexpr uint32_t ship_design_record_size = 68;
inline constexpr uint32_t player_name_table = 0xE1BA;
inline constexpr uint32_t player_name_size = 15;
inline constexpr uint32_t player_count = 0xE2D2;
inline constexpr uint32_t planet_count = 0xE2D6;
}  // namespace region

inline constexpr int ship_design_slots = 6;  // designs in ship_design_table
inline constexpr int player_slots = 6;       // players with a name and a race word
inline constexpr int planet_slots = 200;     // planets the planet editor holds

// Offsets are region start + index x record size, in 32-bit arithmetic.
constexpr uint32_t planet_offset(int i) { return region::planet_table + static_cast<uint32_t>(i) * region::planet_record_size; }
constexpr uint32_t design_offset(int k) {
  return region::ship_design_table + static_cast<uint32_t>(k) * region::ship_design_record_size;
}
constexpr uint32_t race_word_offset(int n) { return region::race_word + static_cast<uint32_t>(n) * region::player_block_stride; }
constexpr uint32_t player_name_offset(int n) {
  return region::player_name_table + static_cast<uint32_t>(n) * region::player_name_size;
}

static_assert(race_word_offset(3) == 0x9A94);
static_assert(race_word_offset(6) == region::ship_design_table);

// ---- Words and text fields --------------------------------------------------

// A signed 16-bit little-endian word, whatever the host's byte order.
constexpr int16_t word_at(const uint8_t* bytes, size_t offset) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8)));
}
constexpr void set_word_at(uint8_t* bytes, size_t offset, int16_t value) {
  const auto v = static_cast<uint16_t>(value);
  bytes[offset] = static_cast<uint8_t>(v & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(v >> 8);
}

// Text of a fixed-size field: up to its first NUL or the end of the field,
// whichever comes first, so a name without a NUL never runs into the next field.
std::string_view text_field(const uint8_t* bytes, size_t size);

// ---- PlanetRecord -----------------------------------------------------------

struct PlanetRecord {
  std::array<uint8_t, region::planet_record_size> bytes;
};

enum PlanetField : uint8_t {
  planet_x = 12,
  planet_y = 14,
  planet_base_size = 26,
  planet_middle_size = 28,
  planet_terraformed_size = 30,
  planet_type = 32,
  planet_ecology = 38,
  planet_wealth = 40,
  planet_owner = 54,
  planet_population = 58,
  planet_factories = 62,
  planet_missile_bases = 94,
  planet_shield = 104,
};
inline constexpr size_t planet_name_size = 12;

constexpr int16_t get(const PlanetRecord& r, PlanetField f) { return word_at(r.bytes.data(), f); }
constexpr void set(PlanetRecord& r, PlanetField f, int16_t v) { set_word_at(r.bytes.data(), f, v); }
inline std::string_view planet_name(const PlanetRecord& r) { return text_field(r.bytes.data(), planet_name_size); }

// ---- ShipDesignRecord -------------------------------------------------------

struct ShipDesignRecord {
  std::array<uint8_t, region::ship_design_record_size> bytes;
};

enum DesignField : uint8_t {
  design_weapon_type = 28,   // four words, bays 1..4
  design_weapon_count = 36,  // four words, bays 1..4
  design_warp = 44,
  design_special = 50,  // three words, special bays 1..3
  design_shields = 56,
  design_attack = 60,
  design_defence = 64,
  design_hit_points = 66,
};
inline constexpr size_t design_name_size = 28;
inline constexpr int weapon_bays = 4;
inline constexpr int special_bays = 3;

constexpr int16_t get(const ShipDesignRecord& r, DesignField f) { return word_at(r.bytes.data(), f); }
constexpr void set(ShipDesignRecord& r, DesignField f, int16_t v) { set_word_at(r.bytes.data(), f, v); }
// Element `index` (0-based) of a word array field such as design_weapon_type.
constexpr int16_t get(const ShipDesignRecord& r, DesignField f, int index) {
  return word_at(r.bytes.data(), f + 2u * static_cast<unsigned>(index));
}
constexpr void set(ShipDesignRecord& r, DesignField f, int index, int16_t v) {
  set_word_at(r.bytes.data(), f + 2u * static_cast<unsigned>(index), v);
}
inline std::string_view design_name(const ShipDesignRecord& r) { return text_field(r.bytes.data(), design_name_size); }

// ---- Name tables --------------------------------------------------------------

extern const std::array<std::string_view, 14> planet_type_names;
extern const std::array<std::string_view, 4> ecology_names;
extern const std::array<std::string_view, 7> wealth_names;
extern const std::array<std::string_view, 10> race_names;
extern const std::array<std::string_view, 64> weapon_names;
extern const std::array<std::string_view, 31> special_names;

// Shown for a code that lies outside its table.
inline constexpr std::string_view unknown_code_name = "(unknown code)";

// The one bounded lookup every screen uses for a code read from the file.
template <size_t N>
std::string_view name_of(const std::array<std::string_view, N>& table, int code) {
  if (code < 0 || static_cast<size_t>(code) >= N) return unknown_code_name;
  return table[static_cast<size_t>(code)];
}

// Shield classes are keyed by value (0, 5, 10, 15, 20), not by position.
// Gives an empty view for any other value.
std::string_view shield_class_name(int16_t shield);

// ---- SaveFile -------------------------------------------------------------------

struct SaveFile {
  int fd = -1;
};

// Opens an existing regular file for reading and writing; never creates or
// truncates it. A directory, FIFO or device counts as a file that cannot be opened.
bool open_save_file(const char* path, SaveFile& file);

// Reads `count` bytes at `offset` into `destination`. Where the file is short the
// rest of the destination keeps what it held. Returns whether every byte came.
bool read_at(SaveFile& file, uint32_t offset, void* destination, size_t count);

// Reads on from where the previous read ended (one positioning, several reads).
bool read_on(SaveFile& file, void* destination, size_t count);

// One word at `offset`; a file too short to hold it gives 0.
int16_t read_word(SaveFile& file, uint32_t offset);

// Writes `count` bytes at `offset` in place and hands them to the operating
// system before returning. Returns whether every byte was written.
bool write_at(SaveFile& file, uint32_t offset, const void* source, size_t count);

// Writes one word at `offset`, little-endian, as write_at does.
bool write_word(SaveFile& file, uint32_t offset, int16_t value);

// Flushes and closes: 0, or 255 when that fails.
int close_save_file(SaveFile& file);

// Shown on the next main screen when a write-back failed; the tool keeps the
// record in memory and ends with write_failed_status.
inline constexpr std::string_view write_failed_notice =
    "Warning: the last change could not be written to the file!";
inline constexpr int write_failed_status = 255;
