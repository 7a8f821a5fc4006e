// Fuzz target: ⎕UCS's UTF-8 decoder over any bytes, one sequence at a time.
// What it accepts must encode back to the same bytes, and a sequence never
// takes more bytes than are left.
#include <cstdlib>
#include <cstring>
#include "utf8form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (size_t p = 0; p < size;) {
        uint32_t code = 0;
        unsigned used = utf8_decode_char(data + p, size - p, &code);
        if (!used) return 0;   // refused: ⎕UCS signals here
        if (used > size - p) abort();
        uint8_t out[6];
        unsigned k = utf8_encode_char(code, out);
        if (k != used || memcmp(out, data + p, k) != 0) abort();
        p += used;
    }
    return 0;
}
