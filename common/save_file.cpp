// Name tables and in-place access to the save file, over plain POSIX calls.
#include "save_file.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A name's position is the code it stands for, so the order is part of the file format: name_of
// gives "Terran" for 13 and unknown_code_name for 14. The length is repeated in the header's
// extern declaration and must match it.
const std::array<std::string_view, 14> planet_type_names = {
    "None", "Radiated", "Toxic", "Inferno", "Dead",  "Tundra", "Barren",
    "Minimal", "Desert", "Steppe", "Arid", "Ocean", "Jungle", "Terran",
};

const std::array<std::string_view, 4> ecology_names = {"Hostile", "Normal", "Fertile", "Gaia"};

const std::array<std::string_view, 7> wealth_names = {
    "Ultra-Poor", "Poor", "Normal", "Artifact", "Rich", "Ultra-Rich", "4xTech",
};

const std::array<std::string_view, 10> race_names = {
    "Human", "Mrrshan", "Silicoid", "Sakkra", "Psilon", "Alkari", "Klackon", "Bulrathi", "Mecklar", "Darlock",
};

// A new entry must not shift the ones after it, since every later code would then show another
// weapon. If the list is shorter than 64, it still compiles, and the last codes show empty names.
const std::array<std::string_view, 64> weapon_names = {
    "Nothing",
    "Nuclear Bomb",
    "Laser",
    "Nuclear Missle 2c",
    "Nuclear Missle 5c",
    "Heavy Laser",
    "Hyper-V Rocket 2c",
    "Hyper-V Rocket 5c",
    "Gatling Laser",
    "Neutron Pellet Gun",
    "Hyper-X Rocket 2c",
    "Hyper-X Rocket 5c",
    "Fusion Bomb",
    "Ion Cannon",
    "Heavy Ion Cannon",
    "Scatter Pack V 2c",
    "Scatter Pack V 5c",
    "Death Spores",
    "Mass Driver",
    "Merculite Missle 2c",
    "Merculite Missle 5c",
    "Neutron Blaster",
    "Heavy Blast Cannon",
    "Anti-Matter Bomb",
    "Graviton Beam",
    "Stinger Missle 2c",
    "Stinger Missle 5c",
    "Hard Beam",
    "Fusion Beam",
    "Heavy Fusion Beam",
    "Omega-V Bomb",
    "Anti-Matter Torpedo",
    "Megabolt Cannon",
    "Phasor",
    "Heavy Phasor",
    "Scatter Pack VII 2c",
    "Scatter Pack VII 5c",
    "Doom Virus",
    "Auto Blaster",
    "Pulson Missle 2c",
    "Pulson Missle 5c",
    "Tachyon Beam",
    "Gauss Autocannon",
    "Particle Beam",
    "Hercular Missle 2c",
    "Hercular Missle 5c",
    "Plasma Cannon",
    "Disruptor",
    "Pulse Phasor",
    "Neutronium Bomb 10c",
    "Bio Terminator 5c",
    "Hellfire Torpedo",
    "Zeon Missle 2c",
    "Zeon Missle 5c",
    "Proton Torpedo",
    "Scatter Pack X 2c",
    "Scatter Pack X 5c",
    "Tri-Focus Plasma",
    "Stellar Converter",
    "Mauler Device",
    "Plasma Torpedo",
    "Crystal Ray",
    "Death Ray",
    "Amoeba Stream",
};

const std::array<std::string_view, 31> special_names = {
    "Nothing",
    "Reserve Fuel Tank",
    "Colony Base",
    "Barren Base",
    "Tundra Base",
    "Dead Base",
    "Inferno Base",
    "Toxic Base",
    "Radiated Base",
    "Battle Scanner",
    "Anti-Missles",
    "Repulsor Beam",
    "Warp Dissipator",
    "Energy Pulsar",
    "Inertia Stabilizer",
    "Zyro Shield",
    "Auto Repair",
    "Stasis Field",
    "Cloaking Device",
    "Ion Stream Projector",
    "High Energy Focus",
    "Ionic Pulsar",
    "Black Hole Generator",
    "Sub-Space Teleporter",
    "Lightning Shield",
    "Neutron Stream Projector",
    "Advanced Damage Control",
    "Technology Nullifier",
    "Inertia Nullifier",
    "Oracle Interfacce",
    "Displacement Device",
};

// Unlike name_of, a value with no name gives an empty view and not unknown_code_name, so the
// caller has to test for it: 5 gives "Class V", 6 gives nothing.
std::string_view shield_class_name(int16_t shield) {
  switch (shield) {
    case 0: return "None";
    case 5: return "Class V";
    case 10: return "Class X";
    case 15: return "Class XV";
    case 20: return "Class XX";
    default: return {};
  }
}

// The view points into `bytes` and copies nothing, so it must not outlive the record, and a later
// change to those bytes shows through it. With size 12, a NUL at index 3 gives length 3, and no
// NUL at all gives 12.
std::string_view text_field(const uint8_t* bytes, size_t size) {
  size_t n = 0;
  while (n < size && bytes[n] != 0) ++n;
  return {reinterpret_cast<const char*>(bytes), n};
}

// `file` is set only on success. Each failure after the open closes the descriptor first, so
// nothing leaks and `file` keeps what it held.
bool open_save_file(const char* path, SaveFile& file) {
  // A file size limit must make a write fail, not kill the tool mid-run.
  signal(SIGXFSZ, SIG_IGN);
  // O_NONBLOCK so that opening a FIFO or a device can never wait; it is
  // rejected right after, and cleared for the regular file we keep.
  const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Checking the open descriptor, not the path, means the file tested is the very one that was
  // opened.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  const int flags = fcntl(fd, F_GETFL);
  // Only O_NONBLOCK is taken out; the other status flags go back as they were read.
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return false;
  }
  file.fd = fd;
  return true;
}

// One read may deliver less than asked, so the loop goes on from what has arrived: if 100 of 184
// bytes come, the next call asks for 84 at out + 100. The descriptor's own position moves along,
// which lets calls follow one another.
bool read_on(SaveFile& file, void* destination, size_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = read(file.fd, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // end of file or error: the rest stays as it was
    done += static_cast<size_t>(n);
  }
  return true;
}

// The seek sets the position that later read_on calls continue from. If it fails, the destination
// is untouched.
bool read_at(SaveFile& file, uint32_t offset, void* destination, size_t count) {
  if (lseek(file.fd, static_cast<off_t>(offset), SEEK_SET) < 0) return false;
  return read_on(file, destination, count);
}

// pwrite leaves the descriptor's position alone, so a write between read_at and read_on does not
// shift the reading. After a failure, the bytes already written stay in the file, so a record may
// be partly new.
bool write_at(SaveFile& file, uint32_t offset, const void* source, size_t count) {
  const auto* in = static_cast<const uint8_t*>(source);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = pwrite(file.fd, in + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The zeroed bytes stand in for the unchecked result: when nothing can be read the answer is 0,
// which the caller cannot tell from a stored 0.
int16_t read_word(SaveFile& file, uint32_t offset) {
  uint8_t bytes[2] = {0, 0};
  read_at(file, offset, bytes, sizeof bytes);
  return word_at(bytes, 0);
}

// The low byte goes first: 300 (0x012C) is stored as 2C 01.
bool write_word(SaveFile& file, uint32_t offset, int16_t value) {
  uint8_t bytes[2];
  set_word_at(bytes, 0, value);
  return write_at(file, offset, bytes, sizeof bytes);
}

int close_save_file(SaveFile& file) {
  if (file.fd < 0) return 255;
  // fsync reports write errors that a file system defers; EINVAL only says the
  // file cannot be synced, which is no failure of ours.
  bool ok = fsync(file.fd) == 0 || errno == EINVAL;
  if (close(file.fd) != 0) ok = false;
  // Cleared even when close failed, so the number is never closed twice; a second call returns 255
  // at the top.
  file.fd = -1;
  return ok ? 0 : 255;
}
