// The directory of interpreter services handed to plug-in libraries when
// they are loaded: six 64-bit words, the first its own size in bytes.
#pragma once
#include <cstdint>

extern "C" const uint64_t interpreter_service_table[6];
