// Fuzz target: the number reader of the tokeniser. Each byte is one
// character (its Latin-1 code point, so 0xAF is ¯); the first byte chooses
// binary or decimal floats.
#include <cstdlib>
#include <vector>
#include "tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    int repr = data[0] & 1 ? 1287 : 645;
    std::vector<char32_t> text(data + 1, data + size);
    for (size_t at = 0; at < text.size();) {
        parsed_number n;
        uint64_t taken = 0;
        int e = parse_number_text(&n, text.data() + at, text.size() - at, &taken, repr);
        if (e != 0 && e != 22 && e != 34 && e != 12) abort();
        if (taken > text.size() - at) abort();
        if (n.kind != NUMBER_FLOAT && n.kind != NUMBER_COMPLEX && n.kind != NUMBER_DECIMAL && e == 0) abort();
        at += taken ? taken : 1;
    }
    return 0;
}
