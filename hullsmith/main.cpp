// Placeholder until the hullsmith program lands.
#include "console.h"
int main() {
  put_text("Usage: hullsmith <save?.gam>\n");
  return 0;
}
