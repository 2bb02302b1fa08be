// The planet editor's eleven field editors: the ownership screen, four
// choice screens and six numeric prompts, each changing the record in memory.
#include "console.h"
#include "planet.h"

namespace {

// Row labels and keys of the planet type screen, by type code.
constexpr std::string_view planet_type_letters = "NRPIEUBMDSAOJT";
// The position of a letter is the type code that edit_planet_type stores, so the letters must
// follow the order of planet_type_names as well as match its length. 'T' is the last letter, at
// position 13, and picks the fourteenth name.
static_assert(planet_type_letters.size() == planet_type_names.size());

// Stored values in menu order, indexed by the key minus '1': key '3' gives index 2, so 10 goes
// into the record.
constexpr int16_t shield_values[] = {0, 5, 10, 15, 20};

constexpr int16_t max_planet_size = 300;

// Lowers the ASCII codes of a to z by 32, so 't' (116) becomes 'T' (84); other codes, Esc among
// them, come back unchanged.
constexpr int16_t upper_case(int16_t key) { return key >= 'a' && key <= 'z' ? static_cast<int16_t>(key - 32) : key; }

// Owner names on the ownership screen, where -1 is the common case.
std::string_view owner_name(const PlayerNames& names, int16_t owner) {
  // Tested first because player_name turns down negative numbers and would show -1 as an unknown
  // code.
  if (owner == -1) return uninhabited_name;
  return player_name(names, owner);
}

// One numeric answer; -1 when there is none. An answer with no number is
// dropped whole, so its text cannot answer the next prompt as well.
int16_t read_answer() {
  // read_number leaves its argument alone when it finds no number, so this starting -1 survives
  // and tells the caller to change nothing.
  int16_t value = -1;
  if (read_number(value) == 0) discard_number_input();
  return value;
}

// A numeric prompt held as data for edit_number, which passes the field's present value to
// current_line; the other two texts take no argument.
struct NumberPrompt {
  CheckedFormat<> title;
  CheckedFormat<int16_t> current_line;
  CheckedFormat<> prompt;
  PlanetField field;
};

constexpr NumberPrompt missile_bases_prompt = {
    "Editing Missle Bases\n\n",
    "Current number of missle bases is: %d\n",
    "Enter new number (-1 for no change): ",
    planet_missile_bases,
};
constexpr NumberPrompt factories_prompt = {
    "Editing Number of Factories\n\n",
    "Current number of factories is: %d\n",
    "Enter new number (-1 for no change): ",
    planet_factories,
};
constexpr NumberPrompt x_position_prompt = {
    "Editing Planetary x-position\n\n",
    "Current x-position: %d\n",
    "Enter new x-position (-1 for no change): ",
    planet_x,
};
constexpr NumberPrompt y_position_prompt = {
    "Editing Planetary y-position\n\n",
    "Current y-position: %d\n",
    "Enter new y-position (-1 for no change): ",
    planet_y,
};
constexpr NumberPrompt population_prompt = {
    "Editing Planetary Population\n\n",
    "Current planetary population: %d\n",
    "Enter new value (-1 for no change): ",
    planet_population,
};

// A typed -1 and a missing answer look the same here, and both leave the field as it was. The
// change stays in the record until the caller writes it to the file.
void edit_number(PlanetRecord& planet, const NumberPrompt& p) {
  clear_screen();
  put_text(p.title);
  put_text(p.current_line, get(planet, p.field));
  put_text(p.prompt);
  const int16_t value = read_answer();
  if (value != -1) set(planet, p.field, value);
}

}  // namespace

// Unlike the other choice screens, this one stays open after a choice: a valid digit changes the
// record at once and the next pass shows it as the current owner. Esc leaves and keeps the last
// choice instead of undoing it. No key stores -1, so this screen cannot make a planet uninhabited
// again.
void edit_owner(PlanetRecord& planet, const PlayerNames& names, int16_t player_count) {
  // Read before the loop, so the old owner row keeps showing the owner at entry while the current
  // owner row follows the choices.
  const int16_t old_owner = get(planet, planet_owner);
  const int listed = listed_players(player_count);
  for (;;) {
    clear_screen();
    put_text("Planetary Ownership (ESC to exit)\n\n");
    put_text("Available owners: (player 0 is you)\n");
    for (int i = 0; i < listed; ++i) put_text(" %i. %s\n", i, player_name(names, i));
    put_text("\nOld owner is: %s\n", owner_name(names, old_owner));
    put_text("Current owner is: %s\n", owner_name(names, get(planet, planet_owner)));
    put_text("Your choice -> ");
    const int16_t key = read_key_echo();
    switch (key) {
      case KEY_ESC:
        return;
      case '0': case '1': case '2': case '3': case '4': case '5':
        // With three players listed, '3' to '5' fall through to a redraw, which keeps the owner
        // from naming a player the game does not have.
        if (key - '0' < listed) set(planet, planet_owner, static_cast<int16_t>(key - '0'));
        break;
      default:
        break;
    }
  }
}

void edit_shield(PlanetRecord& planet) {
  for (;;) {
    clear_screen();
    put_text("Editing Planetary Shield    (ESC to exit with no change)\n\n");
    put_text("Available planetary shields:\n");
    put_text(" 1. None\n");
    put_text(" 2. Class V\n");
    put_text(" 3. Class X\n");
    put_text(" 4. Class XV\n");
    put_text(" 5. Class XX\n");
    put_text("\n\nCurrent planetary shield: ");
    const std::string_view current = shield_class_name(get(planet, planet_shield));
    // shield_class_name gives an empty text for a value outside the five classes.
    put_text("%s\n", current.empty() ? std::string_view("ERROR") : current);
    put_text("Your choice -> ");
    const int16_t key = read_key();
    switch (key) {
      case KEY_ESC:
        return;
      // These labels keep key - '1' within 0 to 4, the valid indexes of shield_values.
      case '1': case '2': case '3': case '4': case '5':
        set(planet, planet_shield, shield_values[key - '1']);
        return;
      default:
        break;
    }
  }
}

void edit_planet_type(PlanetRecord& planet) {
  for (;;) {
    clear_screen();
    put_text("Editing Planetary Type   (ESC to exit with no change)\n");
    put_text("Available planetary types:\n");
    for (size_t c = 0; c < planet_type_names.size(); ++c)
      put_text(" %s. %s\n", planet_type_letters.substr(c, 1), planet_type_names[c]);
    put_text("\n\nCurrent planetary type is: %s\n", name_of(planet_type_names, get(planet, planet_type)));
    put_text("Your choice -> ");
    const int16_t key = read_key();
    if (key == KEY_ESC) return;
    // Either case of a letter works: 'j' becomes 'J', found at position 12, and 12 is the code
    // stored. A key that is not in the list gives npos and the screen is drawn again.
    const size_t code = planet_type_letters.find(static_cast<char>(upper_case(key)));
    if (code != std::string_view::npos) {
      set(planet, planet_type, static_cast<int16_t>(code));
      return;
    }
  }
}

void edit_ecology(PlanetRecord& planet) {
  for (;;) {
    clear_screen();
    put_text("Editing Planetary Ecology    (ESC to exit with no change)\n");
    put_text("Available ecologies:\n");
    for (size_t c = 0; c < ecology_names.size(); ++c) put_text(" %i. %s\n", c, ecology_names[c]);
    put_text("\n\nCurrent ecology is: %s\n", name_of(ecology_names, get(planet, planet_ecology)));
    put_text("Your choice -> ");
    const int16_t key = read_key();
    switch (key) {
      case KEY_ESC:
        return;
      // The digit is the ecology code itself. The list above follows the size of ecology_names but
      // these labels do not, so a name added there also needs its label here.
      case '0': case '1': case '2': case '3':
        set(planet, planet_ecology, static_cast<int16_t>(key - '0'));
        return;
      default:
        break;
    }
  }
}

void edit_wealth(PlanetRecord& planet) {
  for (;;) {
    clear_screen();
    put_text("Editing Planetary Wealth    (ESC to exit with no change)\n");
    put_text("Available categories:\n");
    for (size_t c = 0; c < wealth_names.size(); ++c) put_text(" %i. %s\n", c, wealth_names[c]);
    put_text("\n\nCurrent planetary wealth: %s\n", name_of(wealth_names, get(planet, planet_wealth)));
    put_text("Your choice -> ");
    const int16_t key = read_key();
    switch (key) {
      case KEY_ESC:
        return;
      // As with the ecologies, the digit is the code, and the labels must be kept in step with
      // wealth_names.
      case '0': case '1': case '2': case '3': case '4': case '5': case '6':
        set(planet, planet_wealth, static_cast<int16_t>(key - '0'));
        return;
      default:
        break;
    }
  }
}

// These wrappers bind a prompt to edit_number, giving the one-argument signature that run_editor
// in the main loop takes.
void edit_missile_bases(PlanetRecord& planet) { edit_number(planet, missile_bases_prompt); }
void edit_factories(PlanetRecord& planet) { edit_number(planet, factories_prompt); }
void edit_x_position(PlanetRecord& planet) { edit_number(planet, x_position_prompt); }
void edit_y_position(PlanetRecord& planet) { edit_number(planet, y_position_prompt); }
void edit_population(PlanetRecord& planet) { edit_number(planet, population_prompt); }

// One answer goes into the base, middle and terraformed sizes alike, so a planet of base 80
// terraformed to 120 has 100 in all three after the answer 100.
void edit_size(PlanetRecord& planet) {
  clear_screen();
  put_text("Editing Planetary Size\n\n");
  put_text("NOTE: changing this value changes the base planet size. This\n");
  put_text("can still be increased by terraforming the planet as normal.\n");
  put_text("The maximum size a planet can have is 300 (including terraforming).\n\n");
  put_text("Current planet base size: %d\n", get(planet, planet_base_size));
  put_text("Enter new value (-1 for no change): ");
  int16_t value = read_answer();
  if (value == -1) return;
  // An answer of 450 is stored as 300, not refused.
  if (value > max_planet_size) value = max_planet_size;
  // Other negative answers, such as -5, also change nothing, while 0 is stored.
  if (value < 0) return;
  set(planet, planet_base_size, value);
  set(planet, planet_middle_size, value);
  set(planet, planet_terraformed_size, value);
}
