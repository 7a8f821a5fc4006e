// Component files: converting an existing file when ⎕FPROPS changes its
// checksums or journaling: growing the short header to the extended one
// (moving away the blocks right after it), setting the file type, and
// rewriting every component with a checksum trailer.
#include <cstring>
#include <unistd.h>
#include "cfile.h"
#include "error.h"
#include "root.h"
#include "startup.h"

uint64_t cf_free_find(uint64_t address);
bool cf_index_locate(uint32_t slot, uint64_t* block, int* entry);

namespace {

// what a moved block keeps free behind it: the room the header grows by
uint64_t margin() { return cf_long_header(cf_tie) - cf_short_header(cf_tie); }

// Where a block is named: the root or matrix field of the header (block 0),
// or an entry of an index block.
struct referrer {
    uint64_t block;
    int entry;      // -1 the index root, -2 the access matrix
    bool index;     // the block is an index block
    bool found;
};

void find_in(uint64_t a, int depth, uint64_t x, referrer* r) {
    if (!a || r->found || depth == 0) return;
    uint64_t e[16];
    memcpy(e, cf_index_get(a, 0), sizeof e);
    for (int i = 0; i < 16 && !r->found; i++) {
        if (e[i] == x) {
            *r = {a, i, depth > 1, true};
            return;
        }
        find_in(e[i], depth - 1, x, r);
    }
}

referrer find_block(uint64_t x) {
    cf_header& h = cf_tie->h;
    referrer r{0, 0, false, false};
    if (h.access_address == x) return {0, -2, false, true};
    if (h.index_root == x && h.depth) return {0, -1, true, true};
    find_in(h.index_root, h.depth, x, &r);
    return r;
}

void point(const referrer& r, uint64_t to) {
    cf_header& h = cf_tie->h;
    if (r.entry == -2) h.access_address = to;
    else if (r.entry == -1) h.index_root = to;
    else cf_index_get(r.block, 1)[r.entry] = to;
    cf_tie->header_dirty = 1;
}

// Moves the block at x to new space; its size.
uint64_t move_away(uint64_t x) {
    referrer r = find_block(x);
    if (!r.found) cf_error(EN_DAMAGED, CM_FREE_SPACE, __LINE__);
    bool index = r.index;
    uint64_t size = index ? cf_index_size(cf_tie) : cf_record_size(x);
    size = cf_round_region(cf_tie, size);
    uint64_t to = cf_alloc_space(size + margin());
    cf_free_space(to + size, margin());
    if (index) {
        uint64_t e[16];
        memcpy(e, cf_index_get(x, 0), sizeof e);
        cf_index_drop(x);
        memcpy(cf_index_get(to, 3), e, sizeof e);
    } else {
        // a journaled file keeps the free node at the new place until the
        // journal is safe: the record's first bytes wait as the pending node
        uint8_t chunk[4096];
        uint64_t at = 0;
        if (cf_tie->journaling) {
            cf_read_at(x, chunk, cf_node_size(cf_tie));
            cf_set_pending(to, chunk);
            at = cf_node_size(cf_tie);
        }
        while (at < size) {
            uint64_t n = size - at < sizeof chunk ? size - at : sizeof chunk;
            cf_read_at(x + at, chunk, n);
            cf_write_at(to + at, chunk, n);
            at += n;
        }
    }
    point(r, to);
    cf_free_space(x, size);
    if (cf_tie->journaling) journal_write_record();
    return size;
}

// Makes n bytes at the address free.
void clear_front(uint64_t a, uint64_t n) {
    for (;;) {
        cf_check_interrupt();
        uint64_t f = cf_free_find(a);
        if (!f) {
            if (move_away(a) >= n) return;
            continue;
        }
        if (f >= n) return;
        move_away(a + f);
    }
}

void convert_record(uint64_t address, const referrer& r, uint32_t number, bool journal) {
    tie_record* t = cf_tie;
    if (cf_verify_record(address, number, r.entry != -2, nullptr, nullptr, nullptr)) return;
    uint8_t header[CF_RECORD_HEADER];
    t->checksums = 0;
    cf_read_component(address, nullptr, header, 0);
    uint32_t seconds;
    memcpy(&seconds, header + 16, 4);
    if (seconds == 0) {
        t->checksums = 1;
        return;  // a placeholder stays one
    }
    temps_node value;
    temps_push(&value, nullptr);
    cf_read_component(address, &value.pocket, nullptr, 0);
    uint64_t old_size = cf_record_size(address);
    t->checksums = 1;
    uint32_t slot = r.entry == -2 ? 0xFFFFFFFF : cf_slot(number);
    uint64_t a = cf_store_component(&value.pocket, slot, header);
    temps_pop(&value);
    release_slot(&value.pocket);
    point(r, a);
    cf_free_space(address, old_size);
    if (journal) journal_write_record();
}

}  // namespace

void cf_extend_header() {
    tie_record* t = cf_tie;
    if (t->extended) return;
    uint64_t from = cf_short_header(t);
    clear_front(from, margin() + cf_node_size(t));
    cf_take_region(from, margin());
    // the image beyond the short header's fields starts empty
    memset(reinterpret_cast<uint8_t*>(&t->h) + CF_SHORT_HEADER, 0, CF_LONG_HEADER - CF_SHORT_HEADER);
    t->h.header_flags |= 1;
    t->extended = 1;
    t->header_size = cf_long_header(t);
    t->h.header_length = cf_long_header(t);
    t->h.journal_position = cf_free_tree_last(t->h.free_by_address, 1);
    t->header_dirty = 1;
    cf_update_mark();
    cf_write_back(false);
}

void cf_set_file_type(int journaling, int checksums, int transactions) {
    tie_record* t = cf_tie;
    if (!checksums && journaling > 1) journaling = 1;
    int code = cfile_type_code(16 * transactions + (t->small ? 0 : 8) + 4 * checksums + journaling);
    t->transactions = uint8_t(transactions);
    t->h.transaction_level = uint64_t(transactions);
    t->h.type = uint8_t(code < 0 ? 255 : code);
    t->journaling = uint8_t(journaling);
    t->checksums = uint8_t(checksums);
    if (t->extended) t->h.journal_position = cf_free_tree_last(t->h.free_by_address, 1);
    t->header_dirty = 1;
}

// Rewrites every record without a trailer with one.
void cf_add_checksums(bool journal) {
    tie_record* t = cf_tie;
    cf_header& h = t->h;
    if (h.next_component == h.first_component && !h.access_address) {
        t->checksums = 1;
        return;
    }
    t->checksums = 1;
    if (h.access_address) {
        referrer r{0, -2, false, true};
        convert_record(h.access_address, r, 0xFFFFFFFF, journal);
    }
    for (uint64_t n = h.first_component; n < h.next_component; n++) {
        cf_check_interrupt();
        referrer r{0, 0, false, true};
        if (!cf_index_locate(cf_slot(uint32_t(n)), &r.block, &r.entry)) cf_error(EN_DAMAGED, CM_SEEK, __LINE__);
        uint64_t a = cf_index_get(r.block, 0)[r.entry];
        if (!a) cf_error(EN_DAMAGED, CM_SEEK, __LINE__);
        convert_record(a, r, uint32_t(n), journal);
    }
}
