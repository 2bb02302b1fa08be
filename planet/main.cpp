// Placeholder until the planet program lands.
#include "console.h"
int main() {
  put_text("Usage: planet <save?.gam>\n");
  return 0;
}
