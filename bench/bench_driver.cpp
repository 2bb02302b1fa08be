// The benchmark driver: runs the built tools in a pseudo-terminal and prints
// one table of how fast they answer and how much they send to the terminal.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "pty_session.h"
#include "sample_save.h"
#include "save_file.h"

namespace {

// Both arrow sequences begin with this same byte, so a tool can tell a lone Esc from the start of
// an arrow only by what follows it, or by waiting for a while.
constexpr std::string_view key_esc = "\x1b";
constexpr std::string_view key_right = "\x1b[C";
constexpr std::string_view key_left = "\x1b[D";

// Bounded waits: far beyond what a healthy tool needs, so only a hang reaches them.
constexpr int frame_limit_ms = 5000;
// Used where a tool must work through a burst of thousands of keys, not answer a single one.
constexpr int keys_limit_ms = 20000;

// What the driver needs to recognise a tool's state from its screen alone: the status line and
// cursor mark a finished main screen, the farewell marks the end. A change to these texts in a
// tool must be made here too, or the waits run into their limits.
struct Tool {
  const char* name;
  std::string_view status_line;
  Cursor home;  // where the main screen leaves the cursor; {0, 0}: right behind the status line
  std::string_view farewell;
};

// Column 73 of row 2 is where the planet number is written; measure_type_ahead and
// frames_ending_at_planet_number rely on the same position.
constexpr Tool planet_tool = {"planet", "<-- Previous    Next -->    (Q)uit          F1 for help", {73, 2},
                              "OrbSmith written by"};
// The status line is 62 characters long, so column 63 is the cell right behind it; giving the
// position in full also pins it to row 25.
constexpr Tool hullsmith_tool = {"hullsmith", "<-- Previous        Next -->      ESC to exit      F1 for help",
                                 {63, 25}, "HullSmith written by"};
constexpr Tool kinsmith_tool = {"kinsmith", "ESC to exit       F1 for help", {0, 0}, "KinSmith written by"};

// The build supplies the default; main replaces it when --bin is given, before program() is first
// called.
std::string bin_dir = TEST_BIN_DIR;
std::string program(const Tool& t) { return bin_dir + "/" + t.name; }

// Looks for the row that equals the status line exactly, then lets the cursor decide. The status
// line alone is not enough, as it can be on the screen before the cursor has been moved to its
// final place.
bool main_screen_shown(const BenchPty& p, const Tool& t) {
  for (int r = 1; r <= 25; ++r) {
    if (p.row(r) != t.status_line) continue;
    // For a tool without a fixed home the column follows from the text: the 29 characters of the
    // kinsmith status line put the cursor in column 30 of whichever row the line was found on.
    const Cursor expected = t.home.column != 0 ? t.home : Cursor{static_cast<int>(t.status_line.size()) + 1, r};
    return p.cursor() == expected;
  }
  return false;
}

// Starts the tool on `save` and waits until its first main screen is in place
// and it waits for a key.
bool start_on_main_screen(BenchPty& p, const Tool& t, const std::string& save) {
  // The order matters: settle comes last because a complete screen does not yet mean that the tool
  // is reading keys. The first step that fails ends the chain and gives false.
  return p.start(program(t), {save}) && p.wait_for([&] { return main_screen_shown(p, t); }, frame_limit_ms) &&
         p.settle(frame_limit_ms);
}

// Compares only the beginning of row 1, so whatever follows the words "written by" is free to
// differ.
bool farewell_shown(const BenchPty& p, const Tool& t) { return p.row(1).starts_with(t.farewell); }

// ---- Save files ------------------------------------------------------------

struct TempDir {
  // Stays empty when the directory could not be made; main checks this before writing anything.
  std::string path;
  // Holds the files that were written in full, for the destructor to delete.
  std::vector<std::string> files;
  TempDir() {
    const char* tmp = getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the six X characters in place,
    // which is why the template is a writable string and becomes the path afterwards.
    std::string tmpl = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velkanar-bench-XXXXXX";
    if (mkdtemp(tmpl.data()) != nullptr) path = tmpl;
  }
  // The files go first, since rmdir removes only an empty directory.
  ~TempDir() {
    for (const std::string& f : files) unlink(f.c_str());
    if (!path.empty()) rmdir(path.c_str());
  }
  // Returns the full path of the new file, or an empty string on failure, which the caller has to
  // check.
  std::string write(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string file = path + "/" + name;
    FILE* out = fopen(file.c_str(), "wb");
    if (out == nullptr) return {};
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose writes out what is still buffered, so its failure means a failed write as well. It
    // stands first in the condition so that the file is closed even when fwrite came up short.
    if (fclose(out) != 0 || !ok) return {};
    files.push_back(file);
    return file;
  }
};

// Each call builds a fresh image, so a caller can change its copy without affecting the save that
// other measurements use.
std::vector<uint8_t> sample_bytes() {
  std::vector<uint8_t> b(sample_save_size);
  make_sample_save(b.data());
  return b;
}

// Clears the whole field first, so nothing of a longer old name remains behind a shorter new one.
// At most size - 1 characters are copied, which leaves a terminating zero; size must be at least
// 1, as size - 1 would wrap round for 0.
void put_text_field(uint8_t* field, size_t size, std::string_view text) {
  memset(field, 0, size);
  memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// Planets 0 and 1, and designs 0 and 1, differ in every field the main
// screens show, so a step between them changes every value on the screen.
constexpr std::string_view nav_planet_names[2] = {"Aldebaran", "Kor"};
// main builds the rows it expects from these same arrays. A name has to fit its record field,
// because put_text_field would cut a longer one and the expected row would then not appear.
constexpr std::string_view nav_design_names[2] = {"Scout", "Doom Star Mark II"};

// Takes the sample save and overwrites only planets 0 and 1 and designs 0 and 1, so everything
// else in the image stays as the sample has it.
std::vector<uint8_t> navigation_bytes() {
  std::vector<uint8_t> b = sample_bytes();
  struct PlanetValues {
    int16_t x, y, base, terraformed, type, ecology, wealth, owner, population, factories, bases, shield;
  };
  // The two rows share no value in any column. Keep it so when changing them, or a step repaints
  // fewer cells and the byte figure no longer covers a change of every field.
  constexpr PlanetValues planets[2] = {
      {20, 15, 40, 50, 0, 0, 0, -1, 0, 0, 0, 0},
      {587, 402, 180, 230, 11, 3, 6, 4, 95, 187, 8, 20},
  };
  for (int i = 0; i < 2; ++i) {
    PlanetRecord r;
    // The record is copied out whole, changed and copied back, so fields that are not set below
    // keep their sample values.
    memcpy(r.bytes.data(), b.data() + planet_offset(i), r.bytes.size());
    // The name lies at the very start of the record, so no offset is added.
    put_text_field(r.bytes.data(), planet_name_size, nav_planet_names[i]);
    const PlanetValues& v = planets[i];
    set(r, planet_x, v.x);
    set(r, planet_y, v.y);
    set(r, planet_base_size, v.base);
    set(r, planet_middle_size, v.base);
    set(r, planet_terraformed_size, v.terraformed);
    set(r, planet_type, v.type);
    set(r, planet_ecology, v.ecology);
    set(r, planet_wealth, v.wealth);
    set(r, planet_owner, v.owner);
    set(r, planet_population, v.population);
    set(r, planet_factories, v.factories);
    set(r, planet_missile_bases, v.bases);
    set(r, planet_shield, v.shield);
    memcpy(b.data() + planet_offset(i), r.bytes.data(), r.bytes.size());
  }
  struct DesignValues {
    int16_t weapons[weapon_bays], counts[weapon_bays], specials[special_bays];
    int16_t warp, shields, attack, defence, hit_points;
  };
  // Here too the two rows differ in every column, bay by bay. The values must fit int16_t; 30000
  // is close to its upper limit of 32767.
  constexpr DesignValues designs[2] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0}, 1, 0, 1, 2, 3},
      {{62, 58, 53, 49}, {40, 4, 30, 50}, {22, 27, 30}, 9, 15, 12, 10, 30000},
  };
  for (int k = 0; k < 2; ++k) {
    ShipDesignRecord r;
    memcpy(r.bytes.data(), b.data() + design_offset(k), r.bytes.size());
    put_text_field(r.bytes.data(), design_name_size, nav_design_names[k]);
    const DesignValues& v = designs[k];
    for (int bay = 0; bay < weapon_bays; ++bay) {
      set(r, design_weapon_type, bay, v.weapons[bay]);
      set(r, design_weapon_count, bay, v.counts[bay]);
    }
    // The special bays need a loop of their own because their number is not that of the weapon
    // bays.
    for (int bay = 0; bay < special_bays; ++bay) set(r, design_special, bay, v.specials[bay]);
    set(r, design_warp, v.warp);
    set(r, design_shields, v.shields);
    set(r, design_attack, v.attack);
    set(r, design_defence, v.defence);
    set(r, design_hit_points, v.hit_points);
    memcpy(b.data() + design_offset(k), r.bytes.data(), r.bytes.size());
  }
  return b;
}

// Reads the name from the sample image itself, so the type-ahead check follows the sample when its
// names change. The returned string owns its text and outlives the local record.
std::string sample_planet_name(int i) {
  const std::vector<uint8_t> b = sample_bytes();
  PlanetRecord r;
  memcpy(r.bytes.data(), b.data() + planet_offset(i), r.bytes.size());
  return std::string(planet_name(r));
}

// ---- Figures and the table -------------------------------------------------

struct Stats {
  double median = 0;
  double p90 = 0;  // nine runs in ten took at most this
  double worst = 0;
  size_t count = 0;
};

// Takes the values by copy, so sorting leaves the caller's vector in the order of the runs.
Stats stats_of(std::vector<double> v) {
  Stats s;
  s.count = v.size();
  // Without this return an empty input would index before the start of the vector; instead all
  // figures stay 0.
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  // For five values this is the third; for four it is the mean of the second and third.
  s.median = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  // Integer arithmetic that rounds 0.9 n up, then turns the rank into an index. For 30 runs (270 +
  // 9) / 10 is 27, so index 26, the 27th smallest; for 5 runs it is index 4, the worst one.
  s.p90 = v[(n * 9 + 9) / 10 - 1];
  s.worst = v.back();
  return s;
}

double ms(int64_t ns) { return static_cast<double>(ns) / 1e6; }

struct Row {
  std::string measure;
  std::string result;
  std::string target;
  std::string met;  // "yes", "no", "-" (no target) or "FAILED"
  std::string method;
};

// Rows gather here in the order of the measurements and are printed together once all have ended.
std::vector<Row> table;
// Only add_failure sets this. A missed target shows "no" in the table but leaves the exit status
// at 0.
bool any_failure = false;

// Every argument arrives as a double, so the format may use only conversions such as %.2f; whole
// numbers go through %.0f. Arguments the format does not name are ignored, and text beyond 159
// characters is cut off.
std::string format(const char* fmt, double a, double b = 0, double c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, fmt, a, b, c);
  return text;
}

// met has three states: negative for no target, 0 for missed, anything else for met. Callers pass
// a comparison directly, or -1.
void add_row(std::string measure, std::string result, std::string target, int met, std::string method) {
  table.push_back({std::move(measure), std::move(result), std::move(target),
                   met < 0 ? "-" : met ? "yes" : "no", std::move(method)});
}

// The table gets the reason; standard error also gets the screen as it stood.
void add_failure(std::string measure, const std::string& why, const std::string& screen = {}) {
  any_failure = true;
  std::fprintf(stderr, "velkanar_bench: %s: %s\n%s", measure.c_str(), why.c_str(), screen.c_str());
  // There is no figure to explain, so the reason takes the place of the method.
  table.push_back({std::move(measure), "-", "-", "FAILED", why});
}

void print_table() {
  // The starting widths are the lengths of the four headings, so a column is never narrower than
  // its title. The fifth column comes last and needs no padding.
  size_t width[4] = {7, 6, 6, 3};
  for (const Row& r : table) {
    width[0] = std::max(width[0], r.measure.size());
    width[1] = std::max(width[1], r.result.size());
    width[2] = std::max(width[2], r.target.size());
    width[3] = std::max(width[3], r.met.size());
  }
  auto line = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d,
                  const std::string& e) {
    std::printf("%-*s  %-*s  %-*s  %-*s  %s\n", static_cast<int>(width[0]), a.c_str(), static_cast<int>(width[1]),
                b.c_str(), static_cast<int>(width[2]), c.c_str(), static_cast<int>(width[3]), d.c_str(), e.c_str());
  };
  line("Measure", "Result", "Target", "Met", "Method");
  line(std::string(width[0], '-'), std::string(width[1], '-'), std::string(width[2], '-'),
       std::string(width[3], '-'), "------");
  for (const Row& r : table) line(r.measure, r.result, r.target, r.met, r.method);
}

// ---- Start-up, Esc latency and memory -------------------------------------

// Each run starts the tool, waits for its first frame, lets it settle, then
// types a lone Esc and waits for the farewell frame.
void measure_start_and_quit(const Tool& t, const std::string& save, int runs, bool with_targets) {
  // One entry per completed run. Any failure returns before the rows are added, so the table shows
  // no figures from a series that was cut short.
  std::vector<double> start_ms, esc_ms, rss_kib;
  const std::string name = t.name;
  for (int i = 0; i < runs; ++i) {
    BenchPty p;
    if (!p.start(program(t), {save})) {
      add_failure(name + " start-up", "could not start " + program(t));
      return;
    }
    if (!p.wait_for([&] { return main_screen_shown(p, t); }, frame_limit_ms)) {
      add_failure(name + " start-up", "no main screen within the limit", p.dump());
      return;
    }
    // Taken before settle, so the figure ends with the output that completed the screen and leaves
    // out the wait for the tool to become idle.
    start_ms.push_back(ms(p.last_output_at() - p.started_at()));
    // An Esc sent while the tool is still busy would add the rest of its start-up to the Esc
    // latency.
    if (!p.settle(frame_limit_ms)) {
      add_failure(name + " start-up", "the tool did not go back to waiting for a key");
      return;
    }
    // The clock is read before the write, so the cost of sending the key is part of the latency.
    const int64_t typed = now_ns();
    p.send(key_esc);
    if (!p.wait_for([&] { return farewell_shown(p, t); }, frame_limit_ms)) {
      add_failure(name + " Esc latency", "no farewell after Esc", p.dump());
      return;
    }
    esc_ms.push_back(ms(p.last_output_at() - typed));
    // The exit status and the memory figure both come from the ended child, so this has to follow
    // the farewell.
    const ExitInfo e = p.wait_exit(frame_limit_ms);
    if (e.status != 0) {
      add_failure(name + " exit", "the tool ended with status " + std::to_string(e.status) + " after Esc");
      return;
    }
    // On Linux ru_maxrss is given in KiB, which is the unit the limit of 4096 below relies on.
    rss_kib.push_back(static_cast<double>(e.usage.ru_maxrss));
  }
  const Stats esc = stats_of(esc_ms);
  const Stats start = stats_of(start_ms);
  const Stats rss = stats_of(rss_kib);
  const std::string n = std::to_string(runs);
  // Without targets the limit is shown in parentheses, as a guide; the Met column is still filled
  // in against it.
  add_row(name + " Esc latency",
          format("median %.2f ms, p90 %.2f ms, worst %.2f ms", esc.median, esc.p90, esc.worst),
          with_targets ? "<= 25 ms (p90)" : "(<= 25 ms)", esc.p90 <= 25.0,
          "lone Esc written to the pty -> last byte of the frame that shows \"" + std::string(t.farewell) +
              "\" read back; " + n + " runs, each on a fresh start, tool idle before the Esc; judged on the "
              "90th percentile, as a rare worst case is the machine's scheduler, not the tool");
  // Judged on the median, unlike the Esc latency above, so a few slow starts do not decide the
  // result.
  add_row(name + " start-up", format("median %.2f ms, worst %.2f ms", start.median, start.worst),
          with_targets ? "< 5 ms" : "(< 5 ms)", start.median < 5.0,
          "fork+exec on the sample save -> last byte of the first complete main screen (status line and "
          "cursor in place), read through libvterm; " + n + " runs");
  add_row(name + " peak memory", format("%.0f KiB (%.2f MiB) max over runs", rss.worst, rss.worst / 1024),
          with_targets ? "< 4 MiB" : "(< 4 MiB)", rss.worst < 4096,
          "ru_maxrss from wait4() of the child after Esc, worst of the " + n + " runs");
}

// ---- Bytes per navigation key ----------------------------------------------

// What one frame's bytes are spent on.
struct Composition {
  size_t text = 0;
  size_t moves = 0;
  size_t move_bytes = 0;
  size_t other = 0;  // any other control sequence
};

// Walks the output once and puts every byte into exactly one class, so text + move_bytes + other
// equals out.size(). Bytes outside an escape sequence count as text, line feeds included.
Composition composition_of(std::string_view out) {
  Composition c;
  size_t i = 0;
  while (i < out.size()) {
    if (out[i] != '\x1b') {
      ++c.text;
      ++i;
      continue;
    }
    size_t j = i + 1;
    if (j < out.size() && out[j] == '[') {
      ++j;
      while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
    }
    // The byte that stopped the scan belongs to the sequence. For ESC[2;73H the scan stops at the
    // H, index 6, so end is 7 and the move costs 7 bytes. When the output breaks off inside a
    // sequence, end stays at the end of the output.
    const size_t end = j < out.size() ? j + 1 : j;
    if (j < out.size() && out[j] == 'H') {
      ++c.moves;
      c.move_bytes += end - i;
    } else {
      c.other += end - i;
    }
    i = end;
  }
  return c;
}

std::vector<std::string> padded_rows(const BenchPty& p) {
  std::vector<std::string> rows;
  for (int r = 1; r <= 25; ++r) {
    std::string text = p.row(r);
    // Brings each row to the full width, so that text in one screen against blanks in the other
    // counts as a difference.
    text.resize(80, ' ');
    rows.push_back(text);
  }
  return rows;
}

// These two give the size of a full repaint: 80 x 25 cells and 4 bytes for a cursor move in each
// row, 2100 bytes in all.
constexpr int screen_columns_total = 80;
constexpr int screen_rows_total = 25;

// Compares position by position and stops at the shorter side, so both screens should come from
// padded_rows. Each unequal pair adds 1.
size_t cells_differing(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  size_t n = 0;
  for (size_t r = 0; r < a.size() && r < b.size(); ++r)
    for (size_t c = 0; c < a[r].size() && c < b[r].size(); ++c) n += a[r][c] != b[r][c];
  return n;
}

// Steps between records 0 and 1 of the navigation save, which differ in every
// field; each step waits until the new screen is in place and the tool idle.
void measure_navigation(const Tool& t, const std::string& save, int row_of_name, const std::string (&name_rows)[2],
                        int steps) {
  const std::string name = t.name;
  BenchPty p;
  if (!start_on_main_screen(p, t, save)) {
    add_failure(name + " bytes per nav key", "no first frame", p.dump());
    return;
  }
  // Read after the tool has settled, so it holds all output up to the first idle moment; it is the
  // base of the percentages below.
  const size_t full = p.bytes();
  // The steps assume that record 0 is on the screen, as the first key is Right and must lead to
  // record 1.
  if (p.row(row_of_name) != name_rows[0]) {
    add_failure(name + " bytes per nav key", "record 0 not shown: row " + std::to_string(row_of_name) + " is \"" +
                                             p.row(row_of_name) + "\"");
    return;
  }
  std::vector<double> sizes, latencies;
  Composition first_step;
  const std::vector<std::string> record_0 = padded_rows(p);
  size_t changed_cells = 0;
  for (int i = 0; i < steps; ++i) {
    // Even steps go right to record 1 and odd ones back left to record 0, so the walk never leaves
    // the two prepared records.
    const int target = i % 2 == 0 ? 1 : 0;
    const size_t before = p.bytes();
    // Only the first step is recorded; the call with false in later rounds turns recording off
    // again.
    p.record_output(i == 0);
    const int64_t typed = now_ns();
    p.send(target == 1 ? key_right : key_left);
    // The status line and cursor are the same for both records, so main_screen_shown could hold
    // before the key has had any effect. The name row proves that the new record has arrived.
    const bool shown = p.wait_for(
        [&] { return p.row(row_of_name) == name_rows[target] && main_screen_shown(p, t); }, frame_limit_ms);
    if (!shown || !p.settle(frame_limit_ms)) {
      add_failure(name + " bytes per nav key", "record " + std::to_string(target) + " not shown", p.dump());
      return;
    }
    // Counted after settle, so bytes that arrive behind the recognised screen are included.
    sizes.push_back(static_cast<double>(p.bytes() - before));
    latencies.push_back(ms(p.last_output_at() - typed));
    if (i == 0) {
      first_step = composition_of(p.recorded());
      changed_cells = cells_differing(record_0, padded_rows(p));
    }
  }
  p.send(key_esc);
  p.wait_exit(frame_limit_ms);
  const Stats s = stats_of(sizes);
  // Uses the most expensive step, not the median. With a first frame of 1500 bytes, a worst step
  // of 300 gives 20.0 % and just meets the target.
  const double share = 100.0 * s.worst / static_cast<double>(full);
  add_row(name + " bytes per nav key",
          format("%.0f B per key (worst), full frame %.0f B: %.1f %%", s.worst, static_cast<double>(full), share),
          "<= 20 % of a full frame", share <= 20.0,
          "bytes read from the pty for one arrow key between two records that differ in every field, until "
          "the new screen is in place and the tool idle; " + std::to_string(steps) +
              " steps alternating Right/Left; full frame = bytes of the first frame");
  // The first frame sends only the cells that are not blank, so the cells a
  // step changes can by themselves be more than 20 % of it.
  const size_t repaint = screen_columns_total * screen_rows_total + screen_rows_total * 4;
  add_row(name + " nav key floor",
          std::to_string(changed_cells) +
              format(" cells change: %.1f %% of the first frame; the step is %.1f %% of a full 80 x 25 repaint",
                     100.0 * static_cast<double>(changed_cells) / static_cast<double>(full),
                     100.0 * s.worst / static_cast<double>(repaint)),
          "-", -1,
          "cells that differ between the two screens (each needs at least one byte), against the first frame; "
          "a full repaint = every cell plus a cursor move per row");
  const Stats l = stats_of(latencies);
  add_row(name + " arrow key latency", format("median %.3f ms, worst %.3f ms", l.median, l.worst),
          "-", -1,
          "arrow sequence written to the pty -> last byte of the new screen read back, same steps; a held "
          "key repeats every 30 ms or so");
  add_row(name + " one step, split",
          std::to_string(changed_cells) + " cells differ; sent " + std::to_string(first_step.text) +
              " B cells, " + std::to_string(first_step.moves) + " cursor moves in " +
              std::to_string(first_step.move_bytes) + " B, " + std::to_string(first_step.other) + " B other",
          "-", -1,
          "cells that differ between the two screens (libvterm), and the bytes of the Right step taken apart: "
          "ESC[row;colH sequences against the cell text between them");
}

// ---- Type-ahead --------------------------------------------------------------


void measure_type_ahead(const std::string& save, int runs) {
  // 3000 steps would end where they started, on planet 0, whether or not the
  // keys were taken; 37 more land on a planet that only all of them reach.
  constexpr int keys = 3037;
  // The count starts at planet 0 and wraps round behind the last planet, hence the remainder.
  constexpr int final_planet = keys % sample_planet_count;
  // 72 blanks put the number in column 73, the home column of planet_tool.
  const std::string expected_row2 = std::string(72, ' ') + std::to_string(final_planet);
  const std::string expected_row3 = "Name: " + sample_planet_name(final_planet);
  std::string burst;
  // Each arrow takes 3 bytes, so the burst is 9111 bytes long.
  for (int i = 0; i < keys; ++i) burst += key_right;
  const Tool& t = planet_tool;

  std::vector<double> checked_ms, quit_ms, checked_bytes, quit_bytes;
  for (int i = 0; i < runs; ++i) {
    // The keys alone: then the screen must show the final planet.
    {
      // The enclosing block ends this session before the next one begins, so the two measurements
      // do not overlap.
      BenchPty p;
      if (!start_on_main_screen(p, t, save)) {
        add_failure("type-ahead", "no first frame");
        return;
      }
      const size_t before = p.bytes();
      const int64_t typed = now_ns();
      // Waits for the tool to become idle rather than for a certain screen; the checks below then
      // judge the state it came to rest in.
      if (!p.send(burst) || !p.settle(keys_limit_ms)) {
        add_failure("type-ahead", "the tool did not take the keys within the limit");
        return;
      }
      // The number and the name are checked separately, and the status line and cursor show that
      // the last frame is complete.
      if (p.row(2) != expected_row2 || p.row(3) != expected_row3 || !main_screen_shown(p, t)) {
        add_failure("type-ahead", "after " + std::to_string(keys) + " Right keys planet " +
                                      std::to_string(final_planet) + " is not shown", p.dump());
        return;
      }
      checked_ms.push_back(ms(p.last_output_at() - typed));
      checked_bytes.push_back(static_cast<double>(p.bytes() - before));
      p.send(key_esc);
      p.wait_exit(frame_limit_ms);
    }
    // The keys and the quit key in one write, as a user who holds the arrow and then quits.
    {
      BenchPty p;
      if (!start_on_main_screen(p, t, save)) {
        add_failure("type-ahead", "no first frame");
        return;
      }
      const size_t before = p.bytes();
      const int64_t typed = now_ns();
      // The keys and Esc are joined into one string so that they go out in one send, and the tool
      // has the Esc waiting behind the arrows.
      if (!p.send(burst + std::string(key_esc)) ||
          !p.wait_for([&] { return farewell_shown(p, t); }, keys_limit_ms)) {
        add_failure("type-ahead + quit", "no farewell after the keys and Esc", p.dump());
        return;
      }
      quit_ms.push_back(ms(p.last_output_at() - typed));
      quit_bytes.push_back(static_cast<double>(p.bytes() - before));
      const ExitInfo e = p.wait_exit(frame_limit_ms);
      if (e.status != 0) {
        add_failure("type-ahead + quit", "exit status " + std::to_string(e.status));
        return;
      }
    }
  }
  const Stats c = stats_of(checked_ms);
  const Stats cb = stats_of(checked_bytes);
  const Stats q = stats_of(quit_ms);
  const Stats qb = stats_of(quit_bytes);
  const std::string k = std::to_string(keys);
  const std::string n = std::to_string(runs);
  // Judged on the worst run: with a handful of runs, the 90th percentile would be the worst one
  // anyway.
  add_row("type-ahead: " + k + " Right keys",
          format("median %.2f ms, worst %.2f ms, planet %.0f shown", c.median, c.worst, final_planet),
          "all keys taken, < 100 ms", c.worst < 100.0,
          k + " right-arrow sequences in one write -> last byte of the final frame (tool then idle); the "
          "screen then shows planet " + std::to_string(final_planet) + " row by row; " + n + " runs");
  add_row("type-ahead: output", format("median %.0f B, worst %.0f B (%.1f B per key)", cb.median, cb.worst,
                                       cb.worst / keys),
          "bounded by frames shown", -1,
          "bytes read from the pty for the same runs; a frame for every key would be about " + k +
              " x the bytes of one step");
  add_row("type-ahead + Esc", format("median %.2f ms, worst %.2f ms", q.median, q.worst), "< 100 ms",
          q.worst < 100.0,
          k + " right-arrow sequences and Esc in one write -> farewell frame read back; the lone-Esc wait (20 ms) "
              "is part of it, as nothing follows the Esc; " + n + " runs");
  add_row("type-ahead + Esc: output", format("median %.0f B, worst %.0f B (%.1f B per key)", qb.median, qb.worst,
                                             qb.worst / keys),
          "bounded by frames shown", -1, "bytes read from the pty for the same runs, farewell included");
}

// Frames that end by putting the cursor on the planet number: the move is
// then followed by the next frame's escape sequence or by nothing, while a
// move that starts writing the number is followed by its digits.
size_t frames_ending_at_planet_number(std::string_view out) {
  // The escape sequence names the row first, whereas Cursor holds the column first, so this is the
  // {73, 2} of planet_tool. The two have to be changed together.
  constexpr std::string_view home = "\x1b[2;73H";
  size_t n = 0;
  for (size_t at = out.find(home); at != std::string_view::npos; at = out.find(home, at + 1)) {
    const size_t next = at + home.size();
    // The end of the output is tested first, so out[next] is not read past the end. A move
    // followed by "37" is the number being written and is skipped; one followed by ESC closes a
    // frame and counts.
    if (next == out.size() || out[next] < '0' || out[next] > '9') ++n;
  }
  return n;
}

// Counts the frames one burst of keys draws.
void measure_type_ahead_frames(const std::string& save) {
  constexpr int keys = 3037;
  std::string burst;
  for (int i = 0; i < keys; ++i) burst += key_right;
  BenchPty p;
  if (!start_on_main_screen(p, planet_tool, save)) {
    add_failure("type-ahead frames", "no first frame");
    return;
  }
  // Switched on only after the first main screen is in place, so that frame is not counted.
  p.record_output(true);
  p.send(burst);
  p.settle(keys_limit_ms);
  const size_t frames = frames_ending_at_planet_number(p.recorded());
  p.send(key_esc);
  p.wait_exit(frame_limit_ms);
  // Integer division makes this 303 for 3037 keys, so up to 302 frames meet the target.
  const size_t bound = static_cast<size_t>(keys) / 10;
  add_row("type-ahead: frames drawn", std::to_string(frames) + " frame(s) for " + std::to_string(keys) + " keys",
          "far fewer than keys (< " + std::to_string(bound) + ")", frames < bound,
          "frames ending with the cursor put back on the planet number (ESC[2;73H) counted in the output of "
          "one burst; a frame is drawn only when the tool has caught up with the keys");
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 30;
  for (int i = 1; i < argc; ++i) {
    // An option without a value fails the second test and ends in the usage message with status 2.
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      // atoi gives 0 for text that is not a number; raising it to 1 ensures at least one run, so
      // the statistics have a value to work on.
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--bin") == 0 && i + 1 < argc) {
      bin_dir = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--bin DIR]\n", argv[0]);
      return 2;
    }
  }
  // All three tools are checked before anything is measured, so a missing one ends the program at
  // once and not after minutes of runs.
  for (const Tool* t : {&planet_tool, &hullsmith_tool, &kinsmith_tool}) {
    if (access(program(*t).c_str(), X_OK) != 0) {
      std::fprintf(stderr, "velkanar_bench: %s is not built\n", program(*t).c_str());
      return 1;
    }
  }
  // Lives until main returns, so the save files exist for all measurements and are removed on the
  // early returns below as well.
  TempDir dir;
  if (dir.path.empty()) {
    std::fprintf(stderr, "velkanar_bench: cannot make a temporary directory\n");
    return 1;
  }
  const std::string sample = dir.write("sample.gam", sample_bytes());
  const std::string navigation = dir.write("navigation.gam", navigation_bytes());
  if (sample.empty() || navigation.empty()) {
    std::fprintf(stderr, "velkanar_bench: cannot write the save files in %s\n", dir.path.c_str());
    return 1;
  }

  measure_start_and_quit(planet_tool, sample, runs, true);
  // Row 3 carries the name in both editors, behind a different label; 20 steps make ten in each
  // direction.
  measure_navigation(planet_tool, navigation, 3, {"Name: " + std::string(nav_planet_names[0]),
                                                  "Name: " + std::string(nav_planet_names[1])}, 20);
  measure_navigation(hullsmith_tool, navigation, 3, {"Ship name: " + std::string(nav_design_names[0]),
                                                     "Ship name: " + std::string(nav_design_names[1])}, 20);
  // The number of runs is fixed here; --runs affects only the start-up and quit measurements.
  measure_type_ahead(sample, 5);
  measure_type_ahead_frames(sample);
  measure_start_and_quit(hullsmith_tool, sample, runs, false);
  measure_start_and_quit(kinsmith_tool, sample, runs, false);

  // A measurement that fails returns to main and the next one still runs, so the table is printed
  // in either case.
  print_table();
  return any_failure ? 1 : 0;
}
