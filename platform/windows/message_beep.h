// The system beep: counted here, since the layer has no speaker.
#pragma once

int MessageBeep(unsigned type);
int platform_beep_count();   // beeps since the process started
