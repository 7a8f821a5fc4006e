// Command characters: a table of {character, command} built on first use and
// searched by bisection.
#include "keychars.h"
#include <algorithm>

namespace {

struct command_char {
    uint16_t ch;
    int32_t code;
};

constexpr int COMMAND_CHARS = 87 + 6 + 2 + 7 + 6 + 2 + 11;
command_char table[COMMAND_CHARS];
bool built = false;

void build() {
    int k = 0;
    for (uint32_t c = 0xF800; c <= 0xF856; c++) table[k++] = {uint16_t(c), -int32_t(3 + c - 0xF800)};
    for (uint32_t c = 0xF859; c <= 0xF85E; c++) table[k++] = {uint16_t(c), -int32_t(3 + c - 0xF800)};
    table[k++] = {0xF85F, -99};
    table[k++] = {0xF860, -100};
    static const int32_t f861[7] = {-112, -110, -111, -109, -113, -114, -115};
    for (int i = 0; i < 7; i++) table[k++] = {uint16_t(0xF861 + i), f861[i]};
    static const uint16_t f886[6] = {0xF886, 0xF887, 0xF88D, 0xF88E, 0xF88F, 0xF890};
    for (int i = 0; i < 6; i++) table[k++] = {f886[i], -101 - i};
    table[k++] = {0xF857, -107};
    table[k++] = {0xF858, -108};
    for (uint32_t c = 0xF700; c <= 0xF70A; c++) table[k++] = {uint16_t(c), -int32_t(256 + c - 0xF700)};
    std::sort(table, table + k, [](const command_char& a, const command_char& b) { return a.ch < b.ch; });
    built = true;
}

}  // namespace

int32_t char_map_lookup(uint32_t ch) {
    if (!built) build();
    if (ch < table[0].ch || ch > table[COMMAND_CHARS - 1].ch) return 0;
    const command_char* at = std::lower_bound(table, table + COMMAND_CHARS, ch,
                                              [](const command_char& r, uint32_t c) { return r.ch < c; });
    return at != table + COMMAND_CHARS && at->ch == ch ? at->code : 0;
}

int32_t char_map_translate(uint32_t ch) {
    int32_t c = char_map_lookup(ch);
    return c ? c : int32_t(ch);
}
