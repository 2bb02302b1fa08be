// The ship design editor's field editors, as the key loop calls them.
#pragma once

#include "save_file.h"

// Each editor changes at most its own fields of `design` in memory; the key
// loop writes the record back once the editor returns.

// bay is 1..4.
void edit_weapon_bay(ShipDesignRecord& design, int bay);
// bay is 1..3: the bays the main screen labels 5 to 7.
void edit_special_bay(ShipDesignRecord& design, int bay);
// field is one of design_warp, design_shields, design_attack, design_defence, design_hit_points.
void edit_rating(ShipDesignRecord& design, DesignField field);
