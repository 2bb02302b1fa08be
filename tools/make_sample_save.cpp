// Writes the sample save to the path given; refuses to overwrite a file.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "sample_save.h"

namespace {
uint8_t image[sample_save_size];
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: make_sample_save <new-file>\n");
    return 2;
  }
  make_sample_save(image);
  // O_EXCL makes the open fail when the path already exists, so the check and the creation are one
  // step.
  const int fd = open(argv[1], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  size_t done = 0;
  // write may take fewer bytes than asked, so each round continues from what is done.
  while (done < sizeof image) {
    const ssize_t n = write(fd, image + done, sizeof image - done);
    if (n <= 0) {
      std::perror(argv[1]);
      close(fd);
      return 1;
    }
    done += static_cast<size_t>(n);
  }
  return close(fd) == 0 ? 0 : 1;
}
