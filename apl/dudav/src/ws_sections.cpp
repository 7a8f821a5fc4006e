// Externalised-data sections of a workspace file: each live segment written
// after the heap image behind a 32-byte section header, read back into pages
// of its own (at its saved address when that is free), checked word by word,
// tied to its record in the staged heap and adopted once installed.
#include "ws_sections.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sys/mman.h>
#include <unistd.h>
#include "externalise.h"
#include "fdio.h"
#include "heap.h"
#include "root.h"
#include "ws_check.h"
#include "ws_load.h"
#include "ws_status.h"

namespace {
constexpr int RS_PENDING_SEGMENTS = 64;
constexpr uint64_t SECTION_HEADER_BYTES = 32;
constexpr uint32_t SECTIONS_MAX = uint32_t(1) << 20;  // tuned: far beyond any workspace's segments
constexpr uint8_t REGION_KIND_BLOCK = 1, REGION_KIND_PAGES = 3;

void put_le(uint8_t* at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; i++) at[i] = uint8_t(v >> (8 * i));
}
bool write_one(const word* data, uint64_t words, void* user) {
    int fd = *static_cast<int*>(user);
    uint8_t h[SECTION_HEADER_BYTES] = {2, 1, 8, 1};
    put_le(h + 4, SECTION_EXTERNALISED, 2);
    h[6] = REGION_KIND_BLOCK;
    h[7] = 0;
    put_le(h + 8, 0, 8);  // no root area
    put_le(h + 16, words * 8, 8);
    put_le(h + 24, reinterpret_cast<uint64_t>(data), 8);
    return fd_write_chunked(fd, h, sizeof h, 0) == int64_t(sizeof h) &&
           fd_write_chunked(fd, data, words * 8, 1) == int64_t(words * 8);
}

// Pages for the section: at its saved address when nothing lies there, so
// that its words need no moving, else wherever the system puts them.
bool section_map(staged_section* t) {
    uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    uint64_t lo = t->old_begin & ~(page - 1);
    uint64_t bytes = (t->old_end - lo + page - 1) & ~(page - 1);
    void* want = reinterpret_cast<void*>(lo);
    void* got = mmap(want, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (got != MAP_FAILED && got != want) {
        munmap(got, bytes);  // an older kernel takes the address as a hint only
        got = MAP_FAILED;
    }
    if (got == MAP_FAILED) got = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (got == MAP_FAILED) return false;
    t->map = got;
    t->map_bytes = bytes;
    t->data = reinterpret_cast<word*>(static_cast<uint8_t*>(got) + (t->old_begin - lo));
    t->delta = int64_t(reinterpret_cast<uint64_t>(t->data)) - int64_t(t->old_begin);
    return true;
}

// The section's words as a segment holds them: pockets of simple arrays
// (no references), nested arrays whose items are small values or pockets of
// the same section, and the null object's empty stand-in, with single zero
// words of padding between them and a zero end word. The items are moved
// to where the data now lie, and the counts made exact.
bool section_sound(staged_section* t) {
    word* d = t->data;
    uint64_t n = t->words;
    if (n < 2 || d[n - 1] != 0) return false;
    uint64_t* starts = static_cast<uint64_t*>(calloc(n / 64 + 1, 8));
    if (!starts) return false;
    bool ok = true;
    uint64_t i = 0, first = UINT64_MAX;
    while (ok && i < n - 1) {
        if (d[i] == 0) {
            // one word of padding, and only before a pocket
            if (i + 1 >= n - 1 || d[i + 1] == 0) ok = false;
            i++;
            continue;
        }
        int64_t sz = int64_t(d[i]);
        uint64_t len = sz < 0 && sz != INT64_MIN ? uint64_t(-sz) : 0;
        if (len < 3 || len > n - 1 - i) {
            ok = false;
            break;
        }
        auto* p = reinterpret_cast<pocket*>(d + i);
        unsigned k = pocket_kind_of(p);
        if ((p->flags >> 32) || (p->flags & FLAG_MAPPED)) ok = false;
        else if (k == KIND_SIMPLE_ARRAY)
            ok = image_array_fits(p, len) && pocket_type(p) != ET_REFERENCE && pocket_type(p) != ET_QUAD_OR;
        else if (k == KIND_NESTED_ARRAY) ok = image_array_fits(p, len) && pocket_type(p) == ET_NESTED;
        else if (k == KIND_INTERP_RECORD) {
            for (uint64_t w = 3; ok && w < len; w++) ok = d[i + w] == 0;
        } else ok = false;
        if (first == UINT64_MAX) first = i;
        starts[i >> 6] |= uint64_t(1) << (i & 63);
        p->ref_count = 0;
        i += len;
    }
    // the value is the first pocket, after at most one word of padding
    ok = ok && i == n - 1 && first <= 1 && (d[0] != 0) == (first == 0);
    for (i = 0; ok && i < n - 1; i += d[i] ? uint64_t(-int64_t(d[i])) : 1) {
        if (!d[i]) continue;
        auto* p = reinterpret_cast<pocket*>(d + i);
        if (pocket_kind_of(p) != KIND_NESTED_ARRAY) continue;
        uint64_t items = pocket_element_count(p);
        word* it = static_cast<word*>(pocket_data(p));
        for (uint64_t k = 0; ok && k < items + (items == 0); k++) {
            word v = it[k];
            if (!is_pocket_word(v)) continue;
            uint64_t at = (v - t->old_begin) / 8;
            if (v < t->old_begin || v >= t->old_end || (v - t->old_begin) % 8 || !((starts[at >> 6] >> (at & 63)) & 1)) {
                ok = false;
                break;
            }
            it[k] = v + word(t->delta);
            reinterpret_cast<pocket*>(d + at)->ref_count++;
        }
    }
    free(starts);
    if (!ok) return false;
    reinterpret_cast<pocket*>(d + first)->ref_count++;  // the record's
    t->old_top = t->old_begin + first * 8;
    return true;
}

bool ranges_meet(uint64_t a0, uint64_t a1, uint64_t b0, uint64_t b1) { return a0 < b1 && b0 < a1; }

// The staged block at a saved address, or nullptr.
pocket* staged_block(staged_image* s, word v) {
    if (v < s->base || (v - s->base) % 8 || (v - s->base) / 8 >= s->words) return nullptr;
    return reinterpret_cast<pocket*>(s->heap + (v - s->base) / 8);
}

// Lets go of a counted reference held in the staged heap.
void staged_drop(staged_image* s, word* slot) {
    if (is_pocket_word(*slot))
        if (pocket* t = staged_block(s, *slot)) t->ref_count--;
    *slot = 0;
}
}  // namespace

bool sections_write(int fd) { return externalised_segments_each(write_one, &fd); }

int sections_read(int fd, uint64_t offset, uint32_t count, staged_image* s, uint64_t* end) {
    if (count > SECTIONS_MAX) return WS_NOT_A_WS;
    s->sections = static_cast<staged_section*>(calloc(count ? count : 1, sizeof(staged_section)));
    if (!s->sections) return WS_TOO_LARGE;
    uint64_t heap_lo = s->base, heap_hi = s->base + (s->words + 1) * 8;
    uint64_t total = 0;
    for (uint32_t k = 0; k < count; k++) {
        uint8_t h[SECTION_HEADER_BYTES];
        if (!image_read_at(fd, h, sizeof h, offset)) return WS_NOT_A_WS;
        uint64_t bytes = image_get_le(h + 16, 8), base = image_get_le(h + 24, 8);
        if (h[0] != 2 || h[1] != 1 || h[2] != 8 || h[3] != 1 || image_get_le(h + 4, 2) != SECTION_EXTERNALISED ||
            (h[6] != REGION_KIND_BLOCK && h[6] != REGION_KIND_PAGES) || h[7] != 0 || image_get_le(h + 8, 8) != 0)
            return WS_NOT_A_WS;
        if (bytes < 16 || bytes % 8 || base % 8 || base < SMALL_VALUE_LIMIT || base > ~uint64_t(0) - bytes)
            return WS_NOT_A_WS;
        total += bytes;
        if (bytes > g_maxws || total > g_maxws) return WS_TOO_LARGE;
        // a section may not lie over the heap or another section as saved
        if (ranges_meet(base, base + bytes, heap_lo, heap_hi)) return WS_NOT_A_WS;
        for (uint32_t j = 0; j < k; j++)
            if (ranges_meet(base, base + bytes, s->sections[j].old_begin, s->sections[j].old_end)) return WS_NOT_A_WS;
        staged_section* t = &s->sections[k];
        t->old_begin = base;
        t->old_end = base + bytes;
        t->words = bytes / 8;
        if (!section_map(t)) return WS_TOO_LARGE;
        s->section_count = k + 1;
        offset += sizeof h;
        if (!image_read_at(fd, t->data, bytes, offset) || !section_sound(t)) return WS_NOT_A_WS;
        offset += bytes;
    }
    *end = offset;
    return 0;
}

bool sections_match(staged_image* s) {
    word* h = s->heap;
    for (uint64_t i = 0; i < s->words; i += uint64_t(int64_t(h[i]) < 0 ? -int64_t(h[i]) : int64_t(h[i]))) {
        if (int64_t(h[i]) >= 0) continue;
        auto* p = reinterpret_cast<pocket*>(h + i);
        if (!is_externalised_record(p)) continue;
        // the lists are made again when the image is installed
        staged_drop(s, &pword(p, 4));
        word value = pword(p, 3), start = pword(p, 6);
        pword(p, 5) = 0;
        if (!start && !value) continue;  // a record whose segment had gone
        uint32_t k = 0;
        while (k < s->section_count && !(start >= s->sections[k].old_begin && start < s->sections[k].old_end)) k++;
        if (k == s->section_count) return false;  // in no section of the file
        staged_section* t = &s->sections[k];
        if (t->taken || start != t->old_top || (value && value != start)) return false;
        t->taken = true;
        pword(p, 5) = k + 1;  // which section, until the install
    }
    for (int slot : {int(RS_EXT_SEGMENTS), RS_PENDING_SEGMENTS}) staged_drop(s, &s->root[RW_SLOT_BASE + slot]);
    return true;
}

void sections_unhook_staged(staged_image* s) {
    word* h = s->heap;
    for (uint64_t i = 0; i < s->words; i += uint64_t(int64_t(h[i]) < 0 ? -int64_t(h[i]) : int64_t(h[i]))) {
        if (int64_t(h[i]) >= 0) continue;
        auto* p = reinterpret_cast<pocket*>(h + i);
        if (!is_externalised_record(p)) continue;
        // the image's check counted no reference in word 3
        pword(p, 3) = 0;
        pword(p, 5) = 0;
    }
}

void sections_adopt(staged_image* s, word* lo, word* hi) {
    // a copy made within the process kept the list's links: the records
    // nothing else holds are garbage once they go
    for (word* q = lo; q < hi; q += pocket_block_words(reinterpret_cast<pocket*>(q))) {
        auto* p = reinterpret_cast<pocket*>(q);
        if (int64_t(*q) >= 0 || !is_externalised_record(p) || !is_pocket_word(pword(p, 4))) continue;
        as_pocket(pword(p, 4))->ref_count--;
        pword(p, 4) = 0;
    }
    for (word* q = lo; q < hi; q += pocket_block_words(reinterpret_cast<pocket*>(q))) {
        if (int64_t(*q) >= 0) continue;
        auto* p = reinterpret_cast<pocket*>(q);
        if (!is_externalised_record(p)) continue;
        if (p->ref_count == 0) {
            pword(p, 3) = pword(p, 5) = pword(p, 6) = 0;
            continue;
        }
        uint64_t k = pword(p, 5);
        void* segment = nullptr;
        if (k >= 1 && k <= s->section_count) {
            staged_section* t = &s->sections[k - 1];
            segment = externalised_segment_adopt(t->data, t->words, t->map, t->map_bytes);
            if (segment) t->map = nullptr;  // the segment owns the pages now
        }
        if (!segment) {
            if (!externalised_record_rehome(p)) pword(p, 3) = pword(p, 5) = pword(p, 6) = 0;
            continue;
        }
        staged_section* t = &s->sections[k - 1];
        pword(p, 5) = reinterpret_cast<word>(segment);
        // a record saved without its value takes it from its data start
        pword(p, 6) += word(t->delta);
        pword(p, 3) = pword(p, 6);
        // back on the live list: the list holds it once more
        pword(p, 4) = root_slot(RS_EXT_SEGMENTS);
        root_slot(RS_EXT_SEGMENTS) = as_word(add_ref(p));
    }
    sections_discard(s);
}

void sections_discard(staged_image* s) {
    for (uint32_t k = 0; k < s->section_count; k++)
        if (s->sections[k].map) munmap(s->sections[k].map, s->sections[k].map_bytes);
    free(s->sections);
    s->sections = nullptr;
    s->section_count = 0;
}
