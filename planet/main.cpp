// The planet editor's frame: start-up and loading, the main screen, the key
// loop with navigation, the help and farewell screens, and the write-back.
#include "console.h"
#include "planet.h"
#include "save_file.h"
#include "tool.h"

namespace {

SaveFile save_file;
std::array<PlanetRecord, planet_slots> planets;
PlayerNames player_names;
int16_t planet_count = 0;
int16_t player_count = 0;
int16_t current_planet = 0;
int16_t running = 0;

WriteBacks writes;

// The planets actually held: planet_count bounded to the 200 slots; a count of
// 0 or less holds none.
int loaded_planets() {
  if (planet_count < 0) return 0;
  return planet_count > planet_slots ? planet_slots : planet_count;
}

constexpr std::string_view no_planets_notice = "This file holds no planets: nothing can be edited.";

void load_planets() {
  const int count = loaded_planets();
  for (int i = 0; i < count; ++i)
    read_at(save_file, planet_offset(i), planets[static_cast<size_t>(i)].bytes.data(), region::planet_record_size);
}

PlanetRecord& current_record() { return planets[static_cast<size_t>(current_planet)]; }

void draw_owner_line(int16_t owner) {
  if (owner == -1) {
    put_text("Owner: Uninhabited\n");
  } else if (owner == 0) {
    put_text("Owner: Human player (%s)\n", player_name(player_names, 0));
  } else if (owner > 0 && owner < player_slots) {
    put_text("Owner: Compter player (%s)\n", player_name(player_names, owner));
  } else {
    put_text("Owner: %s\n", unknown_code_name);
  }
}

void draw_planet_screen() {
  const PlanetRecord& planet = current_record();
  clear_screen();
  put_text("                 Planet Editor for Velkanar\n");
  put_text("\t\t\t\t\t\t\t\t\t%d\n", current_planet);
  put_text("Name: %s\n", planet_name(planet));
  draw_owner_line(get(planet, planet_owner));
  put_text("\nBase planet size: %d\n", get(planet, planet_base_size));
  put_text("Terraformed planet size: %d\n", get(planet, planet_terraformed_size));
  put_text("Current population: %d\n", get(planet, planet_population));
  put_text("\nNumber of factories: %d\n", get(planet, planet_factories));
  put_text("\nMissle Bases: %d\n", get(planet, planet_missile_bases));
  put_text("Planetary Shield: ");
  // A value outside the five classes prints nothing, not even the line end:
  // the rows below then move up by one.
  const std::string_view shield = shield_class_name(get(planet, planet_shield));
  if (!shield.empty()) put_text("%s\n", shield);
  put_text("\nPlanet type: %s\n", name_of(planet_type_names, get(planet, planet_type)));
  put_text("Ecology: %s\n", name_of(ecology_names, get(planet, planet_ecology)));
  put_text("Wealth: %s\n", name_of(wealth_names, get(planet, planet_wealth)));
  put_text("\nXpos:  %d  Ypos: %d\n", get(planet, planet_x), get(planet, planet_y));
  put_text("\n\n\n\n");
  put_text("<-- Previous    Next -->    (Q)uit          F1 for help");
  // Row 25 is empty in both layouts, so a notice there disturbs nothing.
  if (loaded_planets() == 0) {
    move_cursor(1, 25);
    put_text("%s", no_planets_notice);
  } else if (writes.last_failed) {
    move_cursor(1, 25);
    put_text("%s", write_failed_notice);
  }
  move_cursor(73, 2);
}

void next_planet() {
  ++current_planet;
  if (current_planet >= loaded_planets()) current_planet = 0;
}

void previous_planet() {
  --current_planet;
  if (current_planet < 0) current_planet = static_cast<int16_t>(loaded_planets() > 0 ? loaded_planets() - 1 : 0);
}

void show_help() {
  clear_screen();
  put_text("\t\tHelp screen for OrbSmith\n\n");
  put_text("Available commands:\n");
  put_text(" O: change ownership of a planet\n");
  put_text(" S: change base planet size\n");
  put_text(" P: change current planetary population\n");
  put_text(" F: change the number of factories\n");
  put_text(" B: change the number of missle bases\n");
  put_text(" D: change the planetary shield (0, V, X, XV or XX)\n");
  put_text(" T: change the planet type (terran, jungle etc)\n");
  put_text(" E: change the planet's ecology (hostile, fertile etc)\n");
  put_text(" W: change the planet's wealth (rich, artifact etc)\n");
  put_text(" X: change planet x-position\n");
  put_text(" Y: change planet y-position\n");
  put_text(" Q: quit program (can also press escape)\n\n");
  put_text("Any changes made are written to the file immediately.\n\n\n\n\n");
  put_text("Press and key to return\n");
  // One code only: an extended key's scan code reaches the main loop.
  read_key();
}

// A failed write keeps the record in memory, so a later successful write of
// it still saves the change.
void write_back_planet() {
  const bool written =
      write_at(save_file, planet_offset(current_planet), current_record().bytes.data(), region::planet_record_size);
  note_write_back(writes, written);
}

// Record 0 stands in when the file holds no planets; it was never read, so it
// must not be written over the file's first bytes.
void run_editor(void (*editor)(PlanetRecord&)) {
  if (loaded_planets() == 0) return;
  editor(current_record());
  write_back_planet();
  draw_planet_screen();
}

void run_owner_editor() {
  if (loaded_planets() == 0) return;
  edit_owner(current_record(), player_names, player_count);
  write_back_planet();
  draw_planet_screen();
}

void main_loop() {
  while (running == 1) {
    const int16_t key = read_key();
    switch (key) {
      case KEY_EXTENDED:
        switch (read_key()) {
          case SCAN_F1: show_help(); break;
          case SCAN_LEFT: previous_planet(); break;
          case SCAN_RIGHT: next_planet(); break;
          default: break;
        }
        draw_planet_screen();
        break;
      case KEY_ESC: case 'Q': case 'q':
        running = 0;
        break;
      case 'O': case 'o': run_owner_editor(); break;
      case 'S': case 's': run_editor(edit_size); break;
      case 'P': case 'p': run_editor(edit_population); break;
      case 'F': case 'f': run_editor(edit_factories); break;
      case 'B': case 'b': run_editor(edit_missile_bases); break;
      case 'D': case 'd': run_editor(edit_shield); break;
      case 'T': case 't': run_editor(edit_planet_type); break;
      case 'E': case 'e': run_editor(edit_ecology); break;
      case 'W': case 'w': run_editor(edit_wealth); break;
      case 'X': case 'x': run_editor(edit_x_position); break;
      case 'Y': case 'y': run_editor(edit_y_position); break;
      default: break;
    }
  }
  clear_screen();
  put_text("OrbSmith written by the Velkanar save-editor team\nVersion 1.0\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  running = 1;
  current_planet = 0;
  if (!open_save_from_arguments(argc, argv, "Usage: planet <save?.gam>\n", save_file)) return 0;
  player_count = read_word(save_file, region::player_count);
  planet_count = read_word(save_file, region::planet_count);
  read_at(save_file, region::player_name_table, player_names[0].data(), region::player_name_size);
  for (size_t n = 1; n < player_names.size(); ++n) read_on(save_file, player_names[n].data(), region::player_name_size);
  load_planets();
  draw_planet_screen();
  main_loop();
  return end_run(save_file, writes);
}
