// Fuzz target: the one reader of number text (the tokeniser's literals,
// ⎕VFI, ⎕FMT's O qualifier). Each byte is one character (its Latin-1 code
// point, so 0xAF is ¯); the first byte chooses binary or decimal numbers,
// the character table and the width the text is read in.
#include <cstdlib>
#include <vector>
#include "numread.h"

namespace {

void check(int e, uint64_t taken, uint64_t left, const parsed_number& n) {
    if (e != NUMREAD_OK && e != NUMREAD_INVALID && e != NUMREAD_RANGE && e != NUMREAD_NO_MEMORY) abort();
    if (taken > left) abort();
    if (e == NUMREAD_OK && n.kind != 5 && n.kind != 10 && n.kind != 12) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    int repr = data[0] & 1 ? NUMREAD_DECIMAL : NUMREAD_FLOAT;
    const number_syntax* tables[4] = {&apl_number_syntax, &apl_real_syntax, &spreadsheet_number_syntax, nullptr};
    const number_syntax* syntax = tables[(data[0] >> 1) & 3];
    unsigned width = (data[0] >> 3) % 3;
    std::vector<char32_t> t32(data + 1, data + size);
    std::vector<char16_t> t16(data + 1, data + size);
    const uint8_t* t8 = data + 1;
    uint64_t n = size - 1;
    for (uint64_t at = 0; at < n;) {
        parsed_number v{};
        uint64_t taken = 0;
        int e = width == 0   ? parse_number_text(&v, syntax, t32.data() + at, n - at, &taken, repr)
                : width == 1 ? parse_number_text16(&v, syntax, t16.data() + at, n - at, &taken, repr)
                             : parse_number_text8(&v, syntax, t8 + at, n - at, &taken, repr);
        check(e, taken, n - at, v);
        at += taken ? taken : 1;
    }
    return 0;
}
