// Fuzz target: ⎕UCS's UTF-8 decoder over any bytes. What it accepts must
// encode back to the same bytes, and it never reports a bad offset past the
// input.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "utf8form.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint32_t> codes(size + 1);
    uint64_t bad = ~uint64_t(0);
    int64_t n = utf8_decode_bytes(data, size, codes.data(), &bad);
    if (n < 0) {
        if (n != -1 || bad >= size) abort();
        return 0;
    }
    if (uint64_t(n) > size) abort();
    std::vector<uint8_t> back;
    for (int64_t i = 0; i < n; i++) {
        uint8_t out[6];
        unsigned k = utf8_encode_char(codes[size_t(i)], out);
        if (k == 0) abort();
        back.insert(back.end(), out, out + k);
    }
    if (back.size() != size || (size && memcmp(back.data(), data, size) != 0)) abort();
    return 0;
}
