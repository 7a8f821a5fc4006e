// The top-level windows walked in z-order, topmost first.
#pragma once
#include "winapi.h"

// Calls proc for each top-level window until it answers 0; 0 then, else 1.
int EnumWindows(WNDENUMPROC proc, LPARAM data);
