// Placeholder until the key decoder lands.
#include "key_decoder.h"
void decoder_reset(KeyDecoder& d) { d = KeyDecoder{}; }
int decoder_feed(KeyDecoder&, uint8_t byte, KeyEvent out[key_events_max]) {
  out[0] = {KeyEvent::character, byte};
  return 1;
}
int decoder_timeout(KeyDecoder&, KeyEvent[key_events_max]) { return 0; }
bool decoder_waiting(const KeyDecoder& d) { return d.length > 0; }
