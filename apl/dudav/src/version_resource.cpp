// Writers of the version resource's text blocks: each block is its total
// length, value length, type, zero-terminated key, padding to 4 bytes, value
// and children, all in UTF-16 units.
#include "version_resource.h"

#include <cstring>

namespace {

// Writes the low byte first whatever the host's byte order, and moves the caller's pointer on.
void put16(uint8_t*& at, uint16_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at += 2;
}

void put_units(uint8_t*& at, const char16_t* s, size_t n) {
    for (size_t i = 0; i < n; i++) put16(at, uint16_t(s[i]));
}

size_t units(const char16_t* s) {
    size_t n = 0;
    while (s[n]) n++;
    return n;
}

void align4(uint8_t*& at, const uint8_t* start) {
    while ((at - start) % 4) *at++ = 0;
}

// Header and key of a block; returns where its length goes.
uint8_t* open_block(uint8_t*& at, uint16_t value_length, uint16_t type, const char16_t* key, size_t key_units) {
    uint8_t* start = at;
    // The length is not known yet, so zero holds its place until close_block fills it in.
    put16(at, 0);
    put16(at, value_length);
    put16(at, type);
    put_units(at, key, key_units);
    put16(at, 0);
    // Padding is counted from the block's start, so that start must itself be on a 4-byte
    // boundary. A key of 15 units takes 6 + 30 + 2 = 38 bytes, padded to 40.
    align4(at, start);
    return start;
}

void close_block(uint8_t* start, const uint8_t* end) {
    size_t n = size_t(end - start);
    start[0] = uint8_t(n);
    start[1] = uint8_t(n >> 8);
}

}  // namespace

size_t version_resource_size_estimate(const version_row* rows, size_t n) {
    size_t chars = 0;
    for (size_t i = 0; i < n; i++) chars += rows[i].id_units + rows[i].value_units;
    // The 32 bytes per row cover its header, two terminators and padding (14 at most); the 512
    // cover the fixed blocks, which take 220.
    return 16 * 2 * n + 2 * chars + 512;
}

void version_number_from_list(const version_row* rows, size_t n, const char16_t* name, uint32_t* high,
                              uint32_t* low) {
    *high = *low = 0;
    size_t name_units = units(name);
    const version_row* hit = nullptr;
    // Row order decides: an identifier "File" placed earlier wins over "FileVersion", while one
    // longer than the name never matches.
    for (size_t i = 0; i < n && !hit; i++)
        if (rows[i].id_units <= name_units && !memcmp(rows[i].id, name, rows[i].id_units * 2)) hit = &rows[i];
    if (!hit) return;
    uint32_t part[4] = {0, 0, 0, 0};
    int k = 0;
    for (size_t i = 0; i < hit->value_units; i++) {
        char16_t c = hit->value[i];
        if (c >= u'0' && c <= u'9') {
            part[k] = part[k] * 10 + uint32_t(c - u'0');
        } else if (++k > 3) {
            break;
        }
    }
    *high = part[0] * 65536 + part[1];
    *low = part[2] * 65536 + part[3];
}

void version_string_file_info_write(uint8_t** at, const version_row* rows, size_t n) {
    uint8_t* p = *at;
    uint8_t* info = open_block(p, 0, 1, u"StringFileInfo", 14);
    uint8_t* table = open_block(p, 0, 1, u"040904B0", 8);
    for (size_t i = 0; i < n; i++) {
        const version_row& r = rows[i];
        // Counted in units with the terminator, so "1.0" gives 4; an empty value gives 0 and
        // writes nothing, not even a terminator.
        uint16_t value_length = r.value_units ? uint16_t(r.value_units + 1) : 0;
        uint8_t* s = open_block(p, value_length, 1, r.id, r.id_units);
        if (r.value_units) {
            put_units(p, r.value, r.value_units);
            put16(p, 0);
        }
        close_block(s, p);   // the padding after the value is not counted
        align4(p, s);
    }
    // Inner block first, both at the same end, so these lengths do include the last row's padding.
    close_block(table, p);
    close_block(info, p);
    *at = p;
}

void version_translation_write(uint8_t** at) {
    uint8_t* p = *at;
    uint8_t* var = open_block(p, 4, 0, u"Translation", 11);
    // Low byte first this lands as the words 0x0409 and 0x04B0, the same pair as the string
    // table's key "040904B0".
    uint32_t language = 0x04B00409;
    for (int i = 0; i < 4; i++) *p++ = uint8_t(language >> (8 * i));
    close_block(var, p);
    *at = p;
}

void version_var_file_info_write(uint8_t** at) {
    uint8_t* p = *at;
    uint8_t* info = open_block(p, 0, 1, u"VarFileInfo", 11);
    version_translation_write(&p);
    close_block(info, p);
    *at = p;
}

size_t version_resource_build(const version_row* rows, size_t n, uint64_t file_time, uint8_t* out) {
    // The writers check no bounds, so this test must come before the first write.
    if (version_resource_size_estimate(rows, n) >= VERSION_RESOURCE_BYTES) return 0;
    uint8_t* p = out;
    uint8_t* root = open_block(p, 52, 0, u"VS_VERSION_INFO", 15);
    uint32_t file_hi, file_lo, product_hi, product_lo;
    version_number_from_list(rows, n, u"FileVersion", &file_hi, &file_lo);
    version_number_from_list(rows, n, u"ProductVersion", &product_hi, &product_lo);
    // Thirteen 32-bit words make the 52 bytes declared for the root's value; they end at offset
    // 92, so the next block starts aligned.
    const uint32_t fixed[13] = {0xFEEF04BD, 0x00010000, file_hi, file_lo, product_hi, product_lo, 0x3F, 0, 4, 2, 0,
                                uint32_t(file_time >> 32), uint32_t(file_time)};
    for (uint32_t v : fixed)
        for (int i = 0; i < 4; i++) *p++ = uint8_t(v >> (8 * i));
    version_string_file_info_write(&p, rows, n);
    version_var_file_info_write(&p);
    close_block(root, p);
    return size_t(p - out);
}
