// The save-file module: words, record images, name tables and in-place file access.
#include "save_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sample_save.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A directory of its own for each test, removed with its contents when the object goes out of
// scope, also when a failed ASSERT returns early.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the X characters in place, so the template has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/velkanar-unit-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  // The stream closes on return, which flushes it, so the caller can open the path at once and
  // find the whole content.
  std::string file(const std::string& name, const Bytes& content) const {
    const std::string p = path_ + "/" + name;
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    return p;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Goes through a stream of its own, so a check sees what reached the file and not the state of a
// SaveFile. A file that cannot be opened gives an empty result.
Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes sample() {
  Bytes b(sample_save_size);
  make_sample_save(b.data());
  return b;
}

// Offsets of differing bytes.
std::vector<size_t> differences(const Bytes& a, const Bytes& b) {
  std::vector<size_t> d;
  // Only the common length is compared; where the size matters, the test has to check it
  // separately.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) d.push_back(i);
  return d;
}

// Each pair is checked in both directions. For example, 0x2C, 0x01 is 44 + 1 * 256 = 300, and
// 0x00, 0x80 has only the sign bit set, which is -32768.
TEST(Words, AreSignedLittleEndian) {
  const struct {
    uint8_t lo, hi;
    int16_t value;
  } cases[] = {{0xFF, 0xFF, -1}, {0x01, 0x00, 1}, {0x00, 0x80, -32768}, {0xFF, 0x7F, 32767}, {0x2C, 0x01, 300}};
  for (const auto& c : cases) {
    const uint8_t in[2] = {c.lo, c.hi};
    EXPECT_EQ(word_at(in, 0), c.value);
    uint8_t out[2] = {};
    set_word_at(out, 0, c.value);
    EXPECT_EQ(out[0], c.lo);
    EXPECT_EQ(out[1], c.hi);
  }
}

TEST(Regions, OffsetsFollowTheLayout) {
  // Written out as literals so that a wrong layout constant cannot cancel itself out. Neighbours
  // lie 0xDD4 = 3540 bytes apart.
  const uint32_t race_offsets[] = {0x7118, 0x7EEC, 0x8CC0, 0x9A94, 0xA868, 0xB63C};
  for (int n = 0; n < player_slots; ++n) EXPECT_EQ(race_word_offset(n), race_offsets[n]) << n;
  EXPECT_EQ(design_offset(0), 50192u);
  EXPECT_EQ(design_offset(5), 50192u + 5 * 68);
  EXPECT_EQ(player_name_offset(5), 57786u + 5 * 15);
  EXPECT_EQ(planet_offset(199), 199u * 184);
  EXPECT_EQ(region::ship_design_count, 29880u);
  EXPECT_EQ(region::player_count, 58066u);
  EXPECT_EQ(region::planet_count, 58070u);
}

TEST(PlanetRecord, FieldsLieAtTheirOffsetsAndTouchNothingElse) {
  const struct {
    PlanetField field;
    size_t offset;
  } fields[] = {{planet_x, 12},         {planet_y, 14},           {planet_base_size, 26}, {planet_middle_size, 28},
                {planet_terraformed_size, 30}, {planet_type, 32}, {planet_ecology, 38},   {planet_wealth, 40},
                {planet_owner, 54},     {planet_population, 58},  {planet_factories, 62}, {planet_missile_bases, 94},
                {planet_shield, 104}};
  for (const auto& f : fields) {
    PlanetRecord r{};
    // With its own index in each byte, a stray write shows up as a byte that no longer matches its
    // position.
    for (size_t i = 0; i < r.bytes.size(); ++i) r.bytes[i] = static_cast<uint8_t>(i);
    const PlanetRecord before = r;
    set(r, f.field, static_cast<int16_t>(0x5AA5));
    EXPECT_EQ(get(r, f.field), static_cast<int16_t>(0x5AA5));
    for (size_t i = 0; i < r.bytes.size(); ++i) {
      // The two halves of 0x5AA5 differ, so swapped bytes would be caught: 0xA5 belongs at the
      // offset and 0x5A right after it.
      if (i == f.offset) EXPECT_EQ(r.bytes[i], 0xA5);
      else if (i == f.offset + 1) EXPECT_EQ(r.bytes[i], 0x5A);
      else EXPECT_EQ(r.bytes[i], before.bytes[i]) << "field at " << f.offset << " changed byte " << i;
    }
  }
}

TEST(ShipDesignRecord, ArrayFieldsStepByOneWord) {
  ShipDesignRecord r{};
  set(r, design_weapon_type, 3, 63);
  set(r, design_weapon_count, 0, 99);
  set(r, design_special, 2, 30);
  set(r, design_hit_points, 30000);
  // Element 3 lies 3 * 2 = 6 bytes after element 0, so the weapon types start at 28 and end just
  // before the first weapon count at 36.
  EXPECT_EQ(word_at(r.bytes.data(), 34), 63);
  EXPECT_EQ(word_at(r.bytes.data(), 36), 99);
  EXPECT_EQ(word_at(r.bytes.data(), 54), 30);
  // With 68 bytes to a design, offset 66 is the last word of the record.
  EXPECT_EQ(word_at(r.bytes.data(), 66), 30000);
  EXPECT_EQ(get(r, design_weapon_type, 3), 63);
  EXPECT_EQ(get(r, design_special, 2), 30);
}

TEST(TextFields, EndAtTheirNulOrTheirField) {
  PlanetRecord r{};
  // Nine bytes take in the NUL and the xyz behind it, so the name must end at the NUL even with
  // other bytes following in the field.
  std::memcpy(r.bytes.data(), "Orion\0xyz", 9);
  EXPECT_EQ(planet_name(r), "Orion");
  // A name filling its 12 bytes with no NUL stops there, not in the x word.
  std::memcpy(r.bytes.data(), "ABCDEFGHIJKL", 12);
  set(r, planet_x, 0x4141);
  EXPECT_EQ(planet_name(r), "ABCDEFGHIJKL");
  ShipDesignRecord d{};
  std::memset(d.bytes.data(), 'Z', design_name_size);
  set(d, design_weapon_type, 0, 0x4242);
  // The first weapon type was set to 0x4242, two letters B with no NUL, so a name that ran on into
  // that word would come out longer.
  EXPECT_EQ(design_name(d).size(), design_name_size);
  // A field of width 0 gives an empty text even though its first byte is a Z.
  EXPECT_EQ(text_field(d.bytes.data(), 0), "");
}

// The spellings "Missle" and "Interfacce" are expected exactly as they stand; correcting them in
// the tables makes this test fail.
TEST(NameTables, HoldTheGamesTexts) {
  EXPECT_EQ(planet_type_names[0], "None");
  EXPECT_EQ(planet_type_names[13], "Terran");
  EXPECT_EQ(ecology_names[3], "Gaia");
  EXPECT_EQ(wealth_names[6], "4xTech");
  EXPECT_EQ(race_names[9], "Darlock");
  EXPECT_EQ(weapon_names[3], "Nuclear Missle 2c");
  EXPECT_EQ(weapon_names[49], "Neutronium Bomb 10c");
  EXPECT_EQ(weapon_names[63], "Amoeba Stream");
  EXPECT_EQ(special_names[29], "Oracle Interfacce");
  EXPECT_EQ(special_names[30], "Displacement Device");
  EXPECT_EQ(shield_class_name(15), "Class XV");
  // A shield value without a class gives an empty text, not the placeholder that name_of returns.
  EXPECT_EQ(shield_class_name(7), "");
}

// The positive codes include the first one past each table: 14 after planet type 13, 64 after
// weapon 63, 31 after special 30. Negative codes count too, because the words in a record are
// signed.
TEST(NameTables, CodesOutsideATableGiveThePlaceholder) {
  for (int code : {-32768, -1, 14, 32767}) EXPECT_EQ(name_of(planet_type_names, code), unknown_code_name) << code;
  for (int code : {-1, 64, 300}) EXPECT_EQ(name_of(weapon_names, code), unknown_code_name) << code;
  for (int code : {-1, 31}) EXPECT_EQ(name_of(special_names, code), unknown_code_name) << code;
  EXPECT_EQ(name_of(race_names, 0), "Human");
  EXPECT_EQ(name_of(special_names, 30), "Displacement Device");
}

TEST(SaveFile, WritingOnePlanetChangesOnlyItsBytes) {
  TempDir dir;
  const Bytes before = sample();
  const std::string path = dir.file("save.gam", before);
  SaveFile f;
  ASSERT_TRUE(open_save_file(path.c_str(), f));
  PlanetRecord r{};
  // The whole record is read first and written back whole, so the fields that are not set below
  // return to the file with their old values.
  ASSERT_TRUE(read_at(f, planet_offset(7), r.bytes.data(), r.bytes.size()));
  set(r, planet_owner, -1);
  set(r, planet_shield, 20);
  ASSERT_TRUE(write_at(f, planet_offset(7), r.bytes.data(), r.bytes.size()));
  EXPECT_EQ(close_save_file(f), 0);
  const Bytes after = read_file(path);
  ASSERT_EQ(after.size(), before.size());
  // Planet 7 occupies bytes 7 * 184 = 1288 to 1471, and a difference outside that range is a
  // failure.
  for (size_t i : differences(before, after)) {
    EXPECT_GE(i, planet_offset(7));
    EXPECT_LT(i, planet_offset(8));
  }
  // The loop above would also pass if nothing had been written; this shows that the new owner
  // reached the file.
  EXPECT_EQ(word_at(after.data(), planet_offset(7) + planet_owner), -1);
}

TEST(SaveFile, WritingARaceWordChangesExactlyItsTwoBytes) {
  TempDir dir;
  const Bytes before = sample();
  const std::string path = dir.file("save.gam", before);
  SaveFile f;
  ASSERT_TRUE(open_save_file(path.c_str(), f));
  // Inverting both bytes guarantees that each differs from the sample. A fixed value might equal a
  // byte already there, and differences would then miss it.
  const uint8_t word[2] = {static_cast<uint8_t>(before[0x9A94] ^ 0xFF), static_cast<uint8_t>(before[0x9A95] ^ 0xFF)};
  ASSERT_TRUE(write_at(f, race_word_offset(3), word, 2));
  EXPECT_EQ(close_save_file(f), 0);
  EXPECT_EQ(differences(before, read_file(path)), (std::vector<size_t>{0x9A94, 0x9A95}));
}

TEST(SaveFile, AShortFileLeavesTheRestOfTheDestination) {
  TempDir dir;
  const std::string path = dir.file("short.gam", Bytes{1, 2, 3});
  SaveFile f;
  ASSERT_TRUE(open_save_file(path.c_str(), f));
  uint8_t buf[8] = {};
  // A short read reports failure but still delivers the three bytes it got; the remaining five
  // keep their zeros.
  EXPECT_FALSE(read_at(f, 0, buf, sizeof buf));
  EXPECT_EQ(Bytes(buf, buf + 8), (Bytes{1, 2, 3, 0, 0, 0, 0, 0}));
  int16_t count = 0;
  // This offset, 58070, is far past the end of a 3-byte file, so nothing arrives and count keeps
  // its starting value.
  EXPECT_FALSE(read_at(f, region::planet_count, &count, 2));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(close_save_file(f), 0);
  EXPECT_EQ(read_file(path).size(), 3u);  // reading never grows or truncates
}

TEST(SaveFile, ReadOnGoesOnWhereTheLastReadEnded) {
  TempDir dir;
  const Bytes b = sample();
  const std::string path = dir.file("save.gam", b);
  SaveFile f;
  ASSERT_TRUE(open_save_file(path.c_str(), f));
  ShipDesignRecord d[ship_design_slots]{};
  // Only the first read names an offset. The later ones depend on the position it leaves, so
  // nothing that moves the position may come between them.
  ASSERT_TRUE(read_at(f, design_offset(0), d[0].bytes.data(), region::ship_design_record_size));
  for (int k = 1; k < ship_design_slots; ++k)
    ASSERT_TRUE(read_on(f, d[k].bytes.data(), region::ship_design_record_size));
  for (int k = 0; k < ship_design_slots; ++k)
    EXPECT_EQ(0, std::memcmp(d[k].bytes.data(), b.data() + design_offset(k), region::ship_design_record_size)) << k;
  EXPECT_EQ(close_save_file(f), 0);
}

TEST(SaveFile, OnlyAnExistingWritableRegularFileOpens) {
  TempDir dir;
  const std::string fifo = dir.path() + "/fifo.gam";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string missing = dir.path() + "/missing.gam";
  // One path of each refused kind: nothing there, a directory, a FIFO and a character device.
  const char* paths[] = {missing.c_str(), dir.path().c_str(), fifo.c_str(), "/dev/null"};
  for (const char* p : paths) {
    SaveFile f;
    EXPECT_FALSE(open_save_file(p, f)) << p;  // the FIFO must fail, not wait for a writer
  }
  struct stat st {};
  EXPECT_NE(stat(missing.c_str(), &st), 0) << "open must never create the file";
}

// Root ignores file modes, so the read-only case runs in a child that drops to
// an unprivileged user first.
TEST(SaveFile, AReadOnlyFileDoesNotOpen) {
  TempDir dir;
  const std::string path = dir.file("ro.gam", sample());
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  // mkdtemp creates the directory with mode 0700. Without this the unprivileged child could not
  // reach the file at all, and the open would fail for a reason that has nothing to do with the
  // file's own mode.
  chmod(dir.path().c_str(), 0755);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group has to change first, since a process that has given up root may no longer do it.
    // When the tests do not run as root, the child keeps its user.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    SaveFile f;
    // _exit runs no destructors, so the child does not remove the directory that the parent still
    // owns, and it never goes on into the remaining tests.
    _exit(open_save_file(path.c_str(), f) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a read-only file opened; 3: could not drop privileges";
}

// A file size limit must turn into a failed write the tool can report, not a
// signal that kills it.
TEST(SaveFile, AWriteBeyondTheFileSizeLimitReportsFailure) {
  TempDir dir;
  const std::string path = dir.file("short.gam", Bytes(100, 7));
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    SaveFile f;
    if (!open_save_file(path.c_str(), f)) _exit(3);
    // The limit equals the present size of the file. It is set in the child, after the open, so it
    // does not affect the test process.
    const rlimit lim{100, 100};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(4);
    PlanetRecord r{};
    // Bytes 0 to 49 lie below the limit, so this write must succeed; it shows that the next one
    // fails because of its offset.
    const bool inside = write_at(f, 0, r.bytes.data(), 50);
    // Planet 1 starts at byte 184, past the limit of 100. The system answers such a write with
    // SIGXFSZ, which by default ends the process.
    const bool beyond = write_at(f, planet_offset(1), r.bytes.data(), r.bytes.size());
    // Closing must still give 0 after the refused write.
    _exit(inside && !beyond && close_save_file(f) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SaveFile, CloseReportsFailureAs255) {
  // Relies on the state that a default-constructed SaveFile starts in, with no open call before
  // the close.
  SaveFile never_opened;
  EXPECT_EQ(close_save_file(never_opened), 255);
}

TEST(SampleSave, IsCompleteAndDeterministic) {
  // Two separately built samples must match byte for byte; the write tests rely on known content
  // when they compare a file with its earlier bytes.
  const Bytes a = sample(), b = sample();
  EXPECT_EQ(a, b);
  EXPECT_EQ(word_at(a.data(), region::planet_count), sample_planet_count);
  EXPECT_EQ(word_at(a.data(), region::player_count), 6);
  EXPECT_EQ(word_at(a.data(), region::ship_design_count), 6);
  EXPECT_EQ(text_field(a.data() + player_name_offset(0), region::player_name_size), "Tarkin");
  for (int i = 0; i < sample_planet_count; ++i) {
    PlanetRecord r{};
    std::memcpy(r.bytes.data(), a.data() + planet_offset(i), r.bytes.size());
    EXPECT_FALSE(planet_name(r).empty()) << i;
    // Keeps the sample within the name tables: a planet type outside its table would give the
    // placeholder here.
    EXPECT_NE(name_of(planet_type_names, get(r, planet_type)), unknown_code_name);
    // Only shield values with a class name may appear in the sample; 7, for instance, would give
    // an empty text.
    EXPECT_FALSE(shield_class_name(get(r, planet_shield)).empty());
  }
}

}  // namespace
