// kinsmith: shows which race each player of a Velkanar save plays and lets the
// user pick another, writing each player's race word back as soon as it is chosen.
#include <array>
#include <cstdint>

#include "console.h"
#include "save_file.h"
#include "tool.h"

namespace {

SaveFile save_file;
std::array<int16_t, player_slots> race_words;
int16_t player_count;
int16_t running;
WriteBacks writes;

constexpr int16_t status_column = 30;  // just behind "ESC to exit       F1 for help"
constexpr int16_t notice_row = 25;     // below the status line for every number of player lines

// The players the main screen lists: no more than the race words held.
int16_t listed_players() {
  if (player_count <= 0) return 0;
  return player_count < player_slots ? player_count : static_cast<int16_t>(player_slots);
}

void write_race(int player) {
  note_write_back(writes, write_word(save_file, race_word_offset(player), race_words[static_cast<size_t>(player)]));
}

void show_main_screen() {
  const int16_t lines = listed_players();
  clear_screen();
  put_text("      Velkanar Race Selector\n\n");
  put_text("Number of players: %d\n", player_count);
  put_text("\nCurrent races:\n");
  for (int16_t i = 0; i < lines; ++i)
    put_text("  Player %i is %s\n", i, name_of(race_names, race_words[static_cast<size_t>(i)]));
  put_text("\n\n\n\n\n\n\n\n\n\n\n");
  put_text("ESC to exit       F1 for help");
  if (writes.last_failed) {
    move_cursor(1, notice_row);
    put_text("%s", write_failed_notice);
    move_cursor(status_column, static_cast<int16_t>(17 + lines));
  }
}

void show_help() {
  clear_screen();
  put_text("Race selector for Velkanar\n\n");
  put_text("Available commands:\n");
  put_text(" 0 - 5: change that player's race\n");
  put_text(" ESC: exit the program\n");
  put_text("\nAll changes are written to file immediately\n");
  put_text("\n\n\n\nPress any key to continue");
  read_key();
}

// An extended key has no meaning here: its 0 redraws the screen and its scan
// code is taken on the next pass like any other key code.
void select_race(int player) {
  for (;;) {
    clear_screen();
    put_text("Race selector for Velkanar      (ESC to exit with no change)\n\n");
    put_text("Available races:\n");
    for (int16_t c = 0; c < static_cast<int16_t>(race_names.size()); ++c)
      put_text(" %i. %s\n", c, race_names[static_cast<size_t>(c)]);
    put_text("Current race is %s\n", name_of(race_names, race_words[static_cast<size_t>(player)]));
    put_text("Select new race -> ");
    const int16_t key = read_key();
    switch (key) {
      case KEY_ESC:
        return;
      case '0': case '1': case '2': case '3': case '4':
      case '5': case '6': case '7': case '8': case '9':
        race_words[static_cast<size_t>(player)] = static_cast<int16_t>(key - '0');
        return;
      default:
        break;
    }
  }
}

void show_farewell() {
  clear_screen();
  put_text("KinSmith written by the Velkanar save-editor team\nVersion 1.0\n\n");
}

}  // namespace

int main(int argc, char** argv) {
  running = 1;
  if (!open_save_from_arguments(argc, argv, "Usage: kinsmith <save?.gam>\n", save_file)) return 0;
  // Each race word is positioned by itself.
  for (int player = 0; player < player_slots; ++player)
    race_words[static_cast<size_t>(player)] = read_word(save_file, race_word_offset(player));
  player_count = read_word(save_file, region::player_count);

  while (running == 1) {
    show_main_screen();
    const int16_t key = read_key();
    switch (key) {
      case KEY_EXTENDED:
        if (read_key() == SCAN_F1) show_help();
        break;
      case KEY_ESC:
        running = 0;
        break;
      case '0': case '1': case '2': case '3': case '4': case '5': {
        const int16_t player = static_cast<int16_t>(key - '0');
        // Player 0 always exists; the others only when the game has them.
        if (player == 0 || player_count > player) {
          select_race(player);
          write_race(player);
        }
        break;
      }
      default:
        break;
    }
  }

  show_farewell();
  return end_run(save_file, writes);
}
