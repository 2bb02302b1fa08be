// Placeholder until the number reader lands.
#include "number_reader.h"
void number_input_reset(NumberInput& in) { in = NumberInput{}; }
int16_t number_read(NumberInput&, int16_t&, LineSource, void*) { return -1; }
void number_input_discard(NumberInput& in) { in.length = in.position = 0; }
