// The console built into the in-process runs, with a way back to its state
// at program start, so that one run's ended input does not end the next.
#include "../../common/console.cpp"

#include "fake_terminal.h"

void console_fuzz_reset() {
  if (taken_over) {
    screen_clear(screen);
    decoder_reset(decoder);
    number_input_reset(number_input);
  }
  given_back = false;
  keys_ended = false;
  queue_head = 0;
  queue_length = 0;
}
