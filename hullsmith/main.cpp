// hullsmith: start-up, the key loop, and the main, help and farewell screens
// of the ship design editor.
#include <cstdint>
#include <string_view>

#include "console.h"
#include "hullsmith.h"
#include "save_file.h"
#include "tool.h"

namespace {

SaveFile save_file;
// Working copies of the slots, edited in place. Screens draw from these, not from the file.
ShipDesignRecord designs[ship_design_slots];
// The count exactly as the file gives it, so possibly zero, negative or too large. Go through
// designs_in_use() for a usable one.
int16_t ship_design_count = 0;
// Zero-based index into designs. The arrow functions keep it from 0 to designs_in_use() - 1.
int16_t current_design = 0;
int16_t running = 0;
WriteBacks writes;

// The designs the arrows step through: the count read from the file, kept
// within the six held in memory so no index ever leaves the table.
int16_t designs_in_use() {
  // At least 1, so there is a design to show and previous_design() wraps to 0 rather than -1.
  if (ship_design_count < 1) return 1;
  if (ship_design_count > ship_design_slots) return ship_design_slots;
  return ship_design_count;
}

// Fills every slot whatever the count says. Only the first read names an offset; the others carry
// on from where the last one ended, so the slots must be read in ascending order.
void load_designs() {
  read_at(save_file, design_offset(0), designs[0].bytes.data(), region::ship_design_record_size);
  for (int k = 1; k < ship_design_slots; ++k)
    read_on(save_file, designs[k].bytes.data(), region::ship_design_record_size);
}

void write_back_design() {
  // Offset and buffer use the same index, so a record returns to the slot it was loaded from.
  const bool ok = write_at(save_file, design_offset(current_design), designs[current_design].bytes.data(),
                           region::ship_design_record_size);
  // The record stays in memory either way, so a later write-back still saves it.
  note_write_back(writes, ok);
}

// bay counts from 0 here, while the editors count from 1: the screen's bay 1 is bay 0.
std::string_view weapon_name(const ShipDesignRecord& d, int bay) {
  return name_of(weapon_names, get(d, design_weapon_type, bay));
}
std::string_view special_name(const ShipDesignRecord& d, int bay) {
  return name_of(special_names, get(d, design_special, bay));
}

// An empty bay (code 0) shows no count, whatever its count word holds.
void put_weapon_count(const ShipDesignRecord& d, int bay, CheckedFormat<int16_t> with_count,
                      CheckedFormat<> without_count) {
  // With code 0 and a leftover count of 12, just the line ending is printed, not "x12".
  if (get(d, design_weapon_type, bay) != 0) {
    put_text(with_count, get(d, design_weapon_count, bay));
  } else {
    put_text(without_count);
  }
}

void draw_design_screen() {
  const ShipDesignRecord& d = designs[current_design];
  clear_screen();
  put_text("                 Ship Editor for Velkanar\n\n");
  put_text("Ship name: %s\n\n", design_name(d));
  put_text("Weapon bay 1: %s ", weapon_name(d, 0));
  put_weapon_count(d, 0, "x%d\n", "\n");
  put_text("Weapon bay 2: %s ", weapon_name(d, 1));
  put_weapon_count(d, 1, "x%d\n", "\n");
  put_text("Weapon bay 3: %s ", weapon_name(d, 2));
  put_weapon_count(d, 2, "x%d\n", "\n");
  put_text("Weapon bay 4: %s ", weapon_name(d, 3));
  put_weapon_count(d, 3, "x%d\n\n", "\n\n");
  put_text("Special bay 5: %s\n", special_name(d, 0));
  put_text("Special bay 6: %s\n", special_name(d, 1));
  put_text("Special bay 7: %s\n\n", special_name(d, 2));
  put_text("Warp: %d\n", get(d, design_warp));
  put_text("Shields: %d\n", get(d, design_shields));
  put_text("Attack rating: %d\n", get(d, design_attack));
  put_text("Defence rating: %d\n", get(d, design_defence));
  put_text("Hit Points: %d\n", get(d, design_hit_points));
  // Hit points end on row 18, leaving the cursor on row 19; six newlines bring the key line to row
  // 25.
  put_text("\n\n\n\n\n\n");
  put_text("<-- Previous        Next -->      ESC to exit      F1 for help");
  // Follows the latest write-back only, so the notice disappears once a write succeeds.
  if (writes.last_failed) {
    // Row 23 is one the layout leaves empty; the key is then read behind the status line.
    move_cursor(1, 23);
    put_text("%s", write_failed_notice);
    // The key line is 62 characters long, so column 63 is the first one after it.
    move_cursor(63, 25);
  }
}

void next_design() {
  ++current_design;
  // With 3 designs in use, 2 steps to 3 and wraps to 0.
  if (current_design >= designs_in_use()) current_design = 0;
}

void previous_design() {
  --current_design;
  // With 3 designs in use, 0 steps to -1 and wraps to 2.
  if (current_design < 0) current_design = static_cast<int16_t>(designs_in_use() - 1);
}

void show_help() {
  clear_screen();
  put_text("Main Help Screen\n");
  put_text("\nAvailable commands:\n");
  put_text(" 1: edit first weapon bay\n");
  put_text(" 2: edit second weapon bay\n");
  put_text(" 3: edit third weapon bay\n");
  put_text(" 4: edit fourth weapon bay\n");
  put_text(" 5: edit first special bay\n");
  put_text(" 6: edit second special bay\n");
  put_text(" 7: edit third special bay\n");
  put_text(" W: edit ship warp modifier\n");
  put_text(" S: edit shield strength\n");
  put_text(" A: edit attack strength\n");
  put_text(" D: edit defence value\n");
  put_text(" H: edit ship hit points\n");
  put_text(" Left arrow: go to previous ship\n");
  put_text(" Right arrow: go to next ship\n");
  put_text(" ESC: exit program\n");
  put_text("\nAll changes are written to the file immediately\n");
  put_text("\n\n\n\nPress any key to continue");
  read_key();
}

// After an editor returns: the whole record goes back, changed or not.
void finish_edit() {
  // Writing comes first because the redraw reads last_failed to decide whether to show the notice.
  write_back_design();
  draw_design_screen();
}

void main_loop() {
  while (running == 1) {
    const int16_t key = read_key();
    // Bound afresh on each pass, after the key arrives, so an edit lands in the design chosen by
    // earlier arrow presses.
    ShipDesignRecord& design = designs[current_design];
    switch (key) {
      // Arrows and F1 arrive as two reads: this marker, then a scan code. The second must be
      // consumed here, or it would be taken for a command.
      case KEY_EXTENDED:
        switch (read_key()) {
          case SCAN_LEFT:
            previous_design();
            break;
          case SCAN_RIGHT:
            next_design();
            break;
          case SCAN_F1:
            show_help();
            break;
          default:
            break;
        }
        // Needed after help, which cleared the screen, and after a step to another design.
        draw_design_screen();
        break;
      case KEY_ESC:
        // Nothing is written on the way out, as finish_edit() has already run after each edit.
        running = 0;
        break;
      case '1':
      case '2':
      case '3':
      case '4':
        // '3' - '0' gives bay 3, within the editor's 1 to 4.
        edit_weapon_bay(design, key - '0');
        finish_edit();
        break;
      case '5':
      case '6':
      case '7':
        // Special bays are numbered from 1 again: '5' - '4' gives 1 and '7' - '4' gives 3.
        edit_special_bay(design, key - '4');
        finish_edit();
        break;
      case 'W':
      case 'w':
        edit_rating(design, design_warp);
        finish_edit();
        break;
      case 'S':
      case 's':
        edit_rating(design, design_shields);
        finish_edit();
        break;
      case 'A':
      case 'a':
        edit_rating(design, design_attack);
        finish_edit();
        break;
      case 'D':
      case 'd':
        edit_rating(design, design_defence);
        finish_edit();
        break;
      case 'H':
      case 'h':
        edit_rating(design, design_hit_points);
        finish_edit();
        break;
      default:
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // main_loop() runs only while this is 1.
  running = 1;
  current_design = 0;
  if (!open_save_from_arguments(argc, argv, "Usage: hullsmith <save?.gam>\n", save_file)) return 0;
  // Must precede the first arrow key, since stepping wraps at this count.
  ship_design_count = read_word(save_file, region::ship_design_count);
  load_designs();
  draw_design_screen();
  main_loop();
  clear_screen();
  put_text("HullSmith written by the Velkanar save-editor team\nVersion 1.0\n\n");
  return end_run(save_file, writes);
}
