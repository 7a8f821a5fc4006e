// The top-level windows of one thread, enumerated as the system does.
#pragma once
#include "winapi.h"

// Calls proc for each top-level window made by the thread, in the order they
// were made, until it answers 0; 0 then, else 1.
int EnumThreadWindows(uint64_t thread, WNDENUMPROC proc, LPARAM data);
