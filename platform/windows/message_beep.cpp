// The system beep of the window layer: a count tests read.
#include "message_beep.h"

namespace {
int beeps = 0;
}

int MessageBeep(unsigned) {
    beeps++;
    return 1;
}

int platform_beep_count() { return beeps; }
