// Placeholder until the harness lands.
#include "harness.h"
PtySession::~PtySession() {}
