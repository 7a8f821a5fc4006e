// Component files: the journal. Before any changed block of a journaled file
// reaches the file, one record with the new images of all of them is written
// into free space beyond the data and named in the header; a record still
// named after a crash is rolled forward when the file is next used. Appends
// in a row to an exclusive tie carry their new records in the journal record
// too, written to one of two slots well past the data, and reach their places
// together later. Also the header's update mark, which tells the checker
// whether the file changed.
#include <cstring>
#include <unistd.h>
#include "cfile.h"
#include "error.h"

int cf_dirty_index_blocks(uint64_t* addresses, uint64_t (*images)[16]);
int cf_dirty_free_nodes(uint64_t (*images)[9]);

namespace {

constexpr uint32_t START_MARK = 0xA0A0A0A0, END_MARK = 0xBBBBBBBB, OLD_JOURNAL = 0xAAAAAAAA;
// a record that also carries new component records: after the free-node
// images, their address, their length and their bytes (padded to 4)
constexpr uint32_t CARRY_MARK = 0xA1A1A1A1;
constexpr uint64_t RECORD_LIMIT = 12744;
constexpr uint64_t INDEX_IMAGE = 136, NODE_IMAGE = 72;
constexpr uint64_t MARK_OFFSET = 96, RECORD_FIELD = 72;
// Tuned: the bytes of new records one journal record carries (each commit
// rewrites them all), and the dirty blocks a run of held commits may keep.
constexpr uint64_t CARRY_LIMIT = 2048;
constexpr int HELD_BLOCKS = 8;
constexpr uint64_t CARRY_RECORD_LIMIT = RECORD_LIMIT + 16 + CARRY_LIMIT;
// a slot holds the longest carrying record: 8 blocks of each kind at most
constexpr uint64_t SLOT = 4096;
static_assert(SLOT >= 12 + 256 + 8 + CF_NODE + HELD_BLOCKS * (INDEX_IMAGE + NODE_IMAGE) + 16 + CARRY_LIMIT + 4);
// Carried records are kept with their bytes flipped, so that a scan for
// records (the rebuild of 'REPAIR') never takes a copy in a journal record
// for the record itself.
constexpr uint8_t CARRY_FLIP = 0x5A;
void flip(const uint8_t* in, uint8_t* out, uint64_t n) {
    // eight bytes at a time
    constexpr uint64_t wide = 0x0101010101010101ull * CARRY_FLIP;
    uint64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        memcpy(&w, in + i, 8);
        w ^= wide;
        memcpy(out + i, &w, 8);
    }
    for (; i < n; i++) out[i] = in[i] ^ CARRY_FLIP;
}
uint8_t unflipped[CARRY_LIMIT + CF_NODE];

uint8_t record[CARRY_RECORD_LIMIT + 16];
uint8_t joined[CF_NODE + RECORD_LIMIT + 16];
uint64_t block_addresses[64];
uint64_t block_images[64][16];
uint64_t node_images[64][9];

inline uint32_t mark_of(const cf_header& h) {
    return uint32_t(h.update_mark[0]) << 24 | uint32_t(h.update_mark[1]) << 16 | uint32_t(h.update_mark[2]) << 8 |
           h.update_mark[3];
}
inline void set_mark(cf_header& h, uint32_t x) {
    h.update_mark[0] = uint8_t(x >> 24), h.update_mark[1] = uint8_t(x >> 16);
    h.update_mark[2] = uint8_t(x >> 8), h.update_mark[3] = uint8_t(x);
}

void write_record_field(uint64_t value) {
    uint8_t b[8];
    put64(b, cf_order64(cf_tie, value));
    cf_write_at(cf_tie->header_base + RECORD_FIELD, b, 8);
}

// The header image a journal record carries: the file's own length, or for a
// file of 32-bit addresses the whole image this machine keeps of it.
uint64_t journal_header_bytes(const tie_record* t) { return t->small ? sizeof(cf_header) : t->header_size; }

// The header image as the record keeps it: its words in the file's order.
void header_image_out(const tie_record* t, uint8_t* out, uint64_t length) {
    cf_header image = t->h;
    if (!t->small) cf_header_order(t, &image, true);
    memcpy(out, &image, length);
}
void header_image_in(const tie_record* t, const uint8_t* in, uint64_t length, cf_header* h) {
    // the fields past a short image keep the values this machine holds
    cf_header image = *h;
    if (!t->small) cf_header_order(t, &image, true);
    memcpy(&image, in, length);
    if (!t->small) cf_header_order(t, &image, false);
    *h = image;
}

uint32_t in32(const uint8_t* p) { return cf_order32(cf_tie, get32(p)); }
uint64_t in64(const uint8_t* p) { return cf_order64(cf_tie, get64(p)); }

bool usable(uint64_t a, uint64_t low, uint64_t high) { return !(a & 3) && a >= low && a <= high; }

// The record for the current tie in `record`: its length. A carrying record
// has no pending node; its new records are the `carried` bytes at `from`,
// given flipped.
// With `known`, the dirty blocks are those the caller has just collected.
uint64_t build_record(uint32_t start, const uint8_t* carried, uint64_t from, uint64_t carried_length,
                      const int* known = nullptr) {
    tie_record* t = cf_tie;
    uint64_t hl = journal_header_bytes(t);
    int n = known ? known[0] : cf_dirty_index_blocks(block_addresses, block_images);
    int m = known ? known[1] : cf_dirty_free_nodes(node_images);
    // the record's words are in the file's byte order, so that a machine of
    // either order can roll it forward
    uint8_t* p = record;
    put32(p, start), put32(p + 4, cf_order32(t, uint32_t(n))), put32(p + 8, cf_order32(t, uint32_t(m)));
    p += 12;
    header_image_out(t, p, hl);
    if (t->creating) p[1] = CF_TYPE_NASCENT;
    p += hl;
    uint64_t pending = carried ? 0 : cf_pending_address;
    put64(p, cf_order64(t, pending));
    if (pending) memcpy(p + 8, cf_pending_bytes, CF_NODE);
    else memset(p + 8, 0, CF_NODE);
    p += 8 + CF_NODE;
    for (int i = 0; i < n; i++) {
        put64(p, cf_order64(t, block_addresses[i]));
        for (int k = 0; k < 16; k++) put64(p + 8 + 8 * k, cf_order64(t, block_images[i][k]));
        p += INDEX_IMAGE;
    }
    for (int i = 0; i < m; i++) {
        const uint64_t* w = node_images[i];
        auto o64 = [t](uint64_t v) { return cf_order64(t, v); };
        auto o32 = [t](uint64_t v) { return cf_order32(t, uint32_t(v)); };
        put64(p, o64(w[0]));
        put64(p + 8, o64(w[0])), put64(p + 16, o64(w[1])), put64(p + 24, o64(w[2])), put32(p + 32, o32(w[3]));
        put64(p + 36, o64(w[4])), put64(p + 44, o64(w[5])), put64(p + 52, o64(w[6])), put32(p + 60, o32(w[7]));
        put64(p + 64, o64(w[8]));
        p += NODE_IMAGE;
    }
    if (carried) {
        put64(p, cf_order64(t, from)), put64(p + 8, cf_order64(t, carried_length));
        p += 16;
        memcpy(p, carried, carried_length);  // flipped already
        uint64_t padded = (carried_length + 3) & ~uint64_t(3);
        memset(p + carried_length, 0, padded - carried_length);
        p += padded;
    }
    put32(p, END_MARK);
    p += 4;
    uint64_t length = uint64_t(p - record);
    if (length > (carried ? CARRY_RECORD_LIMIT : RECORD_LIMIT)) system_error(54);
    return length;
}

// ---- commits held back ----
// The header names the last carrying record, in one of the two slots; its
// copy here is what settling writes. While held, the record's slot and the
// carried records' space are written over by nothing else, and the tie's
// dirty blocks stay dirty, so each record carries all that is still held.
struct held_commits {
    uint64_t from, to;      // the carried records' space
    uint64_t slots;         // the first of the two slots
    int next;               // the slot the next record goes to
    uint64_t at, length;    // the record the header names
};
held_commits held{};
uint8_t held_record[CARRY_RECORD_LIMIT + 16];
uint8_t carried[CARRY_LIMIT];

bool may_hold(const tie_record* t) {
    // level 1 only (the others flush for each commit), an exclusive tie (no
    // other process reads the file meanwhile), of 64-bit addresses in this
    // machine's order, whose header keeps the mark
    return t->journaling == 1 && t->share == 0 && !t->transactions && !t->small && !t->swap && !t->creating &&
           !t->read_only && t->h.header_length >= MARK_OFFSET + 4;
}

// Writes what the held record says, from its copy: the carried records, the
// index blocks and the free nodes. The header already holds its commit and
// still names the record, which a replay would only write again.
void apply_held() {
    tie_record* t = cf_journal_holder;
    if (!t) return;
    // the writes below go past the guards; the holder stays until all are
    // made, so a failed write is tried again at the next settling
    tie_record* keep = cf_tie;
    cf_tie = t;
    const uint8_t* p = held_record;
    uint32_t n = in32(p + 4), m = in32(p + 8);
    p += 12 + journal_header_bytes(t) + 8 + CF_NODE;
    const uint8_t* images = p;
    p += uint64_t(n) * INDEX_IMAGE + uint64_t(m) * NODE_IMAGE;
    uint64_t from = in64(p), length = in64(p + 8);
    flip(p + 16, unflipped, length);
    // the new index blocks inside the carried space and the free node right
    // after it go out in the same write; the header names the record, so the
    // order of these writes does not matter to a replay
    uint64_t together = length;
    uint8_t merged[128] = {};
    p = images;
    for (uint32_t i = 0; i < n; i++, p += INDEX_IMAGE) {
        uint64_t a = in64(p);
        if (a >= from && a + CF_INDEX_BLOCK <= from + length) {
            memcpy(unflipped + (a - from), p + 8, CF_INDEX_BLOCK);
            merged[i] = 1;
        }
    }
    uint64_t node_words[64][6];
    for (uint32_t i = 0; i < m; i++, p += NODE_IMAGE) {
        uint64_t w[9] = {in64(p + 8),  in64(p + 16), in64(p + 24), in32(p + 32), in64(p + 36),
                         in64(p + 44), in64(p + 52), in32(p + 60), in64(p + 64)};
        // the nine words packed as the node's six disk words
        uint64_t* d = node_words[i];
        d[0] = w[4], d[1] = w[1], d[2] = w[2] | (w[3] & 3), d[3] = w[5], d[4] = w[6] | (w[7] & 3), d[5] = w[8];
        for (int k = 0; k < 6; k++) d[k] = cf_order64(t, d[k]);
        if (together == length && in64(p) == from + length) {
            memcpy(unflipped + length, d, CF_NODE);
            together += CF_NODE;
            merged[64 + i] = 1;
        }
    }
    cf_write_direct(t, from, unflipped, together);
    p = images;
    cf_forget_written_nodes(t);
    // a cached block left as written is clean again; one the update under way
    // has changed stays dirty
    for (uint32_t i = 0; i < n; i++, p += INDEX_IMAGE) {
        if (!merged[i]) cf_write_direct(t, in64(p), p + 8, CF_INDEX_BLOCK);
        uint64_t w[16];
        for (int k = 0; k < 16; k++) w[k] = in64(p + 8 + 8 * k);
        cf_clean_if_written(t, true, in64(p), w);
    }
    for (uint32_t i = 0; i < m; i++, p += NODE_IMAGE) {
        uint64_t w[9] = {in64(p + 8),  in64(p + 16), in64(p + 24), in32(p + 32), in64(p + 36),
                         in64(p + 44), in64(p + 52), in32(p + 60), in64(p + 64)};
        if (!merged[64 + i]) cf_write_direct(t, in64(p), node_words[i], CF_NODE);
        cf_clean_if_written(t, false, in64(p), w);
    }
    cf_journal_holder = nullptr;
    cf_tie = keep;
}

// Whether the space from low to high is all dirty index blocks of the tie.
bool index_blocks_only(uint64_t low, uint64_t high, int n) {
    for (uint64_t g = low; g < high; g += CF_INDEX_BLOCK) {
        int i = 0;
        while (i < n && block_addresses[i] != g) i++;
        if (i == n) return false;
    }
    return true;
}

// The commit as a carrying record, when this update is one new record
// following the held ones end to end (or starting a run of them): whether it
// was made. Writes: the record into a slot, then the header, which commits.
bool write_carrying_record() {
    tie_record* t = cf_tie;
    cf_header& h = t->h;
    if (!may_hold(t)) return false;
    uint64_t a = cf_pending_address, tail = cf_free_tree_last(h.free_by_address, 1), end = cf_staged_end();
    if (!a || !end || end > tail) return false;
    bool more = cf_journal_holder == t;
    if (more && a < held.to) return false;
    uint64_t from = more ? held.from : a;
    if (tail - from > CARRY_LIMIT) return false;
    int n = cf_dirty_index_blocks(block_addresses, block_images);
    int m = cf_dirty_free_nodes(node_images);
    if (n > HELD_BLOCKS || m > HELD_BLOCKS) return false;
    // between the held records and this one, and after it, only new index
    // blocks, whose images the record carries and which are written after
    // the records
    if (!index_blocks_only(more ? held.to : a, a, n) || !index_blocks_only(end, tail, n)) return false;
    // the slots lie past all the carried records can reach, and their tail node
    uint64_t slots = more ? held.slots : (from + CARRY_LIMIT + CF_NODE + 7) & ~uint64_t(7);
    uint64_t room = cf_node_get(tail, 0)[4];
    if (slots + 2 * SLOT > tail + room || slots + 2 * SLOT < slots) return false;
    if (h.size_limit && h.size_limit != CF_ALL_ONES && slots + 2 * SLOT > h.size_limit) return false;
    uint64_t staged_length;
    const uint8_t* bytes = cf_take_staged(a + CF_NODE, &staged_length);
    if (!bytes) return false;
    // kept flipped: a commit flips only what it adds
    if (more) memset(carried + (held.to - from), CARRY_FLIP, a - held.to);
    flip(cf_pending_bytes, carried + (a - from), CF_NODE);
    flip(bytes, carried + (a + CF_NODE - from), staged_length);
    memset(carried + (end - from), CARRY_FLIP, tail - end);
    cf_pending_address = 0;
    h.journal_position = tail;
    // nothing between the collection above and here changes a cached block
    int known[2] = {n, m};
    uint64_t length = build_record(CARRY_MARK, carried, from, tail - from, known);
    uint32_t x = checksum_block(record, length, 1);
    int slot = more ? held.next : 0;
    uint64_t at = slots + uint64_t(slot) * SLOT;
    // the other slot, if any, holds the record the header names until the
    // header below names this one
    cf_write_at(at, record, length, CM_WRITE_JOURNAL);
    h.journal_record = at;
    set_mark(h, x);
    cf_write_header();
    h.journal_record = 0;
    t->journal_left = 1;
    memcpy(held_record, record, length);
    held = {from, tail, slots, 1 - slot, at, length};
    cf_journal_holder = t;
    cf_check_interrupt();
    return true;
}

}  // namespace

tie_record* cf_journal_holder = nullptr;

void journal_settle(tie_record* t) {
    if (t && cf_journal_holder == t) apply_held();
}

void journal_settle_range(tie_record* t, uint64_t address, uint64_t length) {
    if (cf_journal_holder != t) return;
    uint64_t end = address + length;
    if ((address < held.to + CF_NODE && end > held.from) || (address < held.at + held.length && end > held.at)) apply_held();
}

void journal_write_record() {
    tie_record* t = cf_tie;
    cf_header& h = t->h;
    if (cf_journal_holder && cf_journal_holder != t) apply_held();
    if (write_carrying_record()) return;
    // anything else first writes out what is held, from its own images; a
    // new record may then start a run of its own
    if (cf_journal_holder == t) {
        apply_held();
        if (write_carrying_record()) return;
    }
    uint64_t tail = cf_free_tree_last(h.free_by_address, 1);
    uint64_t tail_size = cf_node_get(tail, 0)[4];
    uint64_t q = h.journal_position, room;
    if (q < tail) {
        q = tail;
        h.journal_position = tail;
        room = tail_size;
    } else {
        room = tail_size - (q - tail);
        if (tail < q) h.journal_position = tail;
    }
    uint64_t length = build_record(START_MARK, nullptr, 0, 0);
    uint32_t x = checksum_block(record, length, 1);
    if (length + 2 * CF_NODE > room) cf_error(EN_FULL, CM_WRITE_JOURNAL, __LINE__);
    uint64_t at = q + CF_NODE;
    if (q == tail && cf_staged_end() == tail && cf_node_image_written(tail, joined)) {
        // the new record, the free node after it and this journal record lie
        // end to end in free space: one write
        memcpy(joined + CF_NODE, record, length);
        cf_write_after_staged(tail, joined, CF_NODE + length, CM_WRITE_JOURNAL);
    } else {
        cf_write_at(at, record, length, CM_WRITE_JOURNAL);
    }
    h.journal_record = at;
    set_mark(h, x);
    int j = t->journaling;
    if (j == 1 && h.header_length >= MARK_OFFSET + 4) {
        // level 1 makes no promise beyond the process: the record's address,
        // its checksum and the new header go out in one write, which is the
        // commit, and a replay writes the same header again
        cf_write_header();
    } else if (h.header_length >= MARK_OFFSET + 4) {
        // the record's address and its checksum in one write; the fields
        // between them are the header's own values
        cf_header image = h;
        cf_header_order(t, &image, true);
        cf_write_at(t->header_base + RECORD_FIELD, reinterpret_cast<const uint8_t*>(&image) + RECORD_FIELD,
                    MARK_OFFSET + 4 - RECORD_FIELD);
    } else {
        write_record_field(at);
    }
    if (j == 3 || (j == 2 && t->flush_after_commit)) fsync(t->fd);
    cf_write_back(t->share == 1);
    if (j >= 2) fsync(t->fd);
    h.journal_record = 0;
    // an exclusive tie at level 1 leaves the field naming the applied record:
    // the next header written clears it, and until then a replay after the
    // process dies writes the same images again, or finds the record
    // overwritten by the next one's data and passes over it
    if (j == 1 && t->share == 0 && !t->transactions && !t->small) t->journal_left = 1;
    else write_record_field(0);
    cf_check_interrupt();
}

void journal_clear_left(tie_record* t) {
    if (!t->journal_left) return;
    t->journal_left = 0;
    if (t->fd < 0 || t->read_only) return;
    tie_record* keep = cf_tie;
    cf_tie = t;
    write_record_field(0);
    cf_tie = keep;
}

bool journal_check_record(uint64_t address, uint32_t expected) {
    tie_record* t = cf_tie;
    uint64_t hl = journal_header_bytes(t), low = t->h.header_length ? t->h.header_length : t->header_size;
    uint8_t* p = record;
    if (!cf_try_read_at(address, p, 4)) return false;
    if (get32(p) == OLD_JOURNAL) cf_error(EN_ACCESS, CM_INCOMPATIBLE_JOURNAL, __LINE__);
    bool carrying = get32(p) == CARRY_MARK;
    if (get32(p) != START_MARK && !carrying) return false;
    uint64_t head = 12 + hl + 8 + CF_NODE;
    if (!cf_try_read_at(address, p, head)) return false;
    uint32_t n = in32(p + 4), m = in32(p + 8);
    uint64_t pending = in64(p + 12 + hl);
    if (pending && (carrying || !usable(pending, low, address))) return false;
    if (n > 64 || m > 64) return false;
    uint64_t rest = uint64_t(n) * INDEX_IMAGE + uint64_t(m) * NODE_IMAGE + (carrying ? 16 : 4);
    if (head + rest > RECORD_LIMIT) return false;
    if (!cf_try_read_at(address + head, p + head, rest)) return false;
    if (carrying) {
        // the carried records: in the data below the record, and read whole
        const uint8_t* c = p + head + rest - 16;
        uint64_t from = in64(c), length = in64(c + 8);
        if (!usable(from, low, address) || length > CARRY_LIMIT || from + length > address) return false;
        uint64_t more = ((length + 3) & ~uint64_t(3)) + 4;
        if (!cf_try_read_at(address + head + rest, p + head + rest, more)) return false;
        rest += more;
    }
    const uint8_t* q = p + head;
    for (uint32_t i = 0; i < n; i++, q += INDEX_IMAGE) {
        if (!usable(in64(q), low, address)) return false;
        for (int k = 0; k < 16; k++) {
            uint64_t e = in64(q + 8 + 8 * k);
            if (e && !usable(e, low, address)) return false;
        }
    }
    for (uint32_t i = 0; i < m; i++, q += NODE_IMAGE) {
        if (!usable(in64(q), low, address)) return false;
        static const int links[] = {16, 24, 44, 52};
        for (int off : links) {
            uint64_t e = in64(q + off);
            if (e && !usable(e, low, address)) return false;
        }
        uint64_t chain = in64(q + 64);
        if (chain && chain != CF_ALL_ONES && !usable(chain, low, address)) return false;
    }
    if (carrying) q += 16 + ((in64(q + 8) + 3) & ~uint64_t(3));
    if (get32(q) != END_MARK) return false;
    if (checksum_block(p, head + rest, 1) != expected) return false;
    if (t->checksums && pending) {
        uint8_t first[CF_NODE];
        memcpy(first, p + 12 + hl + 8, CF_NODE);
        if (!cf_verify_record(pending, 0, false, first, nullptr, nullptr)) return false;
    }
    return true;
}

void journal_replay(uint64_t address, uint32_t checksum) {
    tie_record* t = cf_tie;
    cf_header& h = t->h;
    if (!checksum) checksum = mark_of(h);
    if (journal_check_record(address, checksum)) {
        uint64_t hl = journal_header_bytes(t);
        const uint8_t* p = record;
        uint32_t n = in32(p + 4), m = in32(p + 8);
        header_image_in(t, p + 12, hl, &h);
        t->header_dirty = 1;
        p += 12 + hl;
        uint64_t pending = in64(p);
        cf_set_pending(pending, p + 8);
        p += 8 + CF_NODE;
        for (uint32_t i = 0; i < n; i++, p += INDEX_IMAGE) {
            uint64_t* b = cf_index_get(in64(p), 3);
            for (int k = 0; k < 16; k++) b[k] = in64(p + 8 + 8 * k);
        }
        for (uint32_t i = 0; i < m; i++, p += NODE_IMAGE) {
            uint64_t* w = cf_node_get(in64(p), 3);
            w[0] = in64(p + 8), w[1] = in64(p + 16), w[2] = in64(p + 24), w[3] = in32(p + 32);
            w[4] = in64(p + 36), w[5] = in64(p + 44), w[6] = in64(p + 52), w[7] = in32(p + 60);
            w[8] = in64(p + 64);
        }
        // carried records reach their places before the blocks that name them
        if (get32(record) == CARRY_MARK) {
            flip(p + 16, unflipped, in64(p + 8));
            cf_write_at(in64(p), unflipped, in64(p + 8), CM_WRITE_DATA);
        }
        h.journal_position = cf_free_tree_last(h.free_by_address, 1);
        h.journal_record = address;
        set_mark(h, checksum);
        cf_write_back(false);
        fsync(t->fd);
    }
    h.journal_record = 0;
    write_record_field(0);
}

void cf_update_mark() {
    tie_record* t = cf_tie;
    if (!t->journaling || t->read_only || t->h.header_length <= MARK_OFFSET) return;
    if (mark_of(t->h)) return;
    set_mark(t->h, 0xFFFFFFFF);
    cf_write_at(t->header_base + MARK_OFFSET, t->h.update_mark, 4);
    fsync(t->fd);
}
