// Keys handed to hosted ActiveX controls and MDI frames before the
// interpreter thread's pump translates and dispatches them.
#pragma once
#include "../platform/windows/winapi.h"

// 1 when a hosted control translated the key (the COM layer fills it).
extern int (*hosted_control_accelerator_hook)(const MSG* m);
// A key of an object whose parent holds an MDIClient goes to that client's
// system keys first: TranslateMDISysAccel's answer, else 0.
int mdi_translate_accel(const MSG* m);
// Puts both in front of the pump.
void message_pretranslate_install();
