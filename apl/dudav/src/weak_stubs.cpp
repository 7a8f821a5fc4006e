// Temporary link stand-ins while modules are being written in parallel: each
// is weak, so the real definition replaces it. This file is removed once every
// module is in.
#include <cstdio>
#include <cstdlib>
#define WEAK __attribute__((weak))
[[noreturn]] static void missing(const char* name) {
    fprintf(stderr, "not yet built: %s\n", name);
    abort();
}
