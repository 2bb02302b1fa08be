// Placeholder until the kinsmith program lands.
#include "console.h"
int main() {
  put_text("Usage: kinsmith <save?.gam>\n");
  return 0;
}
