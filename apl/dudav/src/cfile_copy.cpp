// Component files: ⎕FCOPY, which copies a file component by component into
// a new one, and ⎕FRESIZE, which compacts a file (one block at a time, each
// move a complete update, so a journaled file stays whole at every step) and
// sets its size limit.
#include <cerrno>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <unistd.h>
#include "cfile.h"
#include "elemread.h"
#include "error.h"
#include "extsearch.h"
#include "root.h"
#include "si.h"
#include "startup.h"
#include "variant.h"

namespace {

const char SRC[] = "cfile";

// Counts from a steady clock, so a change of the system's date cannot shorten or stretch a copy's
// timeout. Fractions of a millisecond are cut off: 2 s and 5999999 ns give 2005. The value has a
// meaning only as a difference between two calls.
int64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The properties the copy will have. quad_fcopy fills them from the source tie and the ⍠ options
// then overwrite single fields, so a property not named stays as in the source. A timeout of 0
// means no time limit.
struct copy_options {
    int b, c, j, u, z;
    int64_t timeout;
    int raw;
};
// The first number of an entry is the id that copy_option switches on, so a new name needs a case
// there too.
const variant_option_entry copy_option_names[] = {
    {1, 1, U"J"}, {2, 1, U"C"}, {3, 1, U"Z"}, {4, 1, U"S"}, {5, 1, U"U"}, {6, 1, U"B"},
    {7, 7, U"Timeout"}, {8, 7, U"RawMode"}, {0, 0, nullptr},
};
// Takes one whole number from an option's value. The bound of 1e15 lies below 2^53, where a double
// still holds whole numbers exactly, so the cast loses nothing.
int64_t option_value(word* value) {
    pocket* p = is_pocket_word(*value) ? as_pocket(*value) : nullptr;
    if (!p || pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_element_count(p) != 1)
        cf_error(ERR_DOMAIN, CM_VARIANT_VALUE, __LINE__);
    double x = element_double(pocket_data(p), pocket_type(p), 0, 0.5);
    if (x != std::floor(x) || std::fabs(x) > 1e15) cf_error(ERR_DOMAIN, CM_VARIANT_VALUE, __LINE__);
    return int64_t(x);
}
// Called back for the options given with ⍠, with context pointing at the copy_options of
// quad_fcopy. It checks a value by itself; rules between properties wait until the options are in,
// because their order is up to the caller.
void copy_option(int32_t id, word* value, void* context) {
    auto* o = static_cast<copy_options*>(context);
    int64_t v = option_value(value);
    // Accepts 0 to hi and raises the option's own message otherwise. v is captured by reference
    // and cf_error does not come back, so the returned int is in range.
    auto range = [&](int64_t hi, int32_t message) {
        if (v < 0 || v > hi) cf_error(ERR_DOMAIN, message, __LINE__);
        return int(v);
    };
    switch (id) {
        // A nonzero level given this way switches checksums on as well, which levels 2 and 3 need.
        // Case 1 sets the journaling level alone, so J 2 over a source without checksums is
        // refused later unless C 1 is given too.
        case 0: o->j = range(3, CM_JOURNALING); if (v) o->c = 1; break;
        case 1: o->j = range(3, CM_JOURNALING); break;
        case 2: o->c = range(1, CM_CHECKSUMMING); break;
        case 3: o->z = range(1, CM_COMPRESSION); break;
        // 64 is accepted and stored nowhere, since the copy is made with the large type in any
        // case.
        case 4: if (v != 64) cf_error(ERR_DOMAIN, CM_SPAN, __LINE__); break;
        case 5: o->u = range(1, CM_PROPERTY_VALUE); break;
        case 6: o->b = range(1, CM_TRANSACTION_LEVEL); break;
        case 7: if (v < 0) cf_error(ERR_DOMAIN, CM_VARIANT_VALUE, __LINE__); o->timeout = v; break;
        case 8: o->raw = range(1, CM_VARIANT_VALUE); break;
        default: break;
    }
}

// Appends the value in the slot to the current tie keeping the given record
// header's user and time.
uint32_t append_kept(word* value, const uint8_t* header) {
    cf_header& h = cf_tie->h;
    // Tested before anything is allocated or stored, so a full file is left as it was.
    if (h.next_component >= CF_MAX_COMPONENT) cf_error(EN_FULL, CM_MAX_COMPONENT, __LINE__);
    uint32_t slot = cf_slot(h.next_component);
    // The index is made ready for the new slot before the record is stored, since cf_index_insert
    // below enters the record's address there.
    cf_index_grow_check(slot);
    temps_node packed;
    temps_push(&packed, nullptr);
    // A nonzero answer means that packed now holds the compressed form and is what gets stored;
    // otherwise the value goes in as it is. The flag is global and is cleared after the store, so
    // that it does not reach the next one.
    cf_compress_next = cf_compress_for_file(value, &packed.pocket);
    uint64_t a = cf_store_component(cf_compress_next ? &packed.pocket : value, slot, header);
    cf_compress_next = 0;
    temps_pop(&packed);
    release_slot(&packed.pocket);
    cf_index_insert(a, slot);
    cf_tie->header_dirty = 1;
    // Returns the number the component received and then steps the header: with next_component 7
    // the result is 7 and 8 is the next to be given.
    return h.next_component++;
}

// Record for record: the bytes of a source record, and their copy in new
// space of the target.
void raw_read(uint64_t address, word* slot) {
    // The record's bytes go into a character vector exactly as long as the record, so its element
    // count tells raw_write how much to write. The slot's former content is released first, which
    // lets one slot serve the whole copy loop.
    uint64_t size = cf_record_size(address);
    release_slot(slot);
    *slot = as_word(pocket_alloc(ET_CHAR8, 1, size));
    cf_read_at(address, pocket_data(as_pocket(*slot)), size);
}
uint64_t raw_write(word* slot) {
    uint64_t size = pocket_element_count(as_pocket(*slot));
    // Space is taken from the current tie, so the caller must have made the target current before
    // the call.
    uint64_t a = cf_alloc_space(size);
    // The range being written is announced for as long as the loop runs and withdrawn after the
    // last piece.
    cf_writing_address = a, cf_writing_length = size;
    for (uint64_t at = 0; at < size;) {
        // Writes pieces of at most 1024 bytes: a record of 2500 bytes goes out as 1024, 1024 and
        // 452.
        uint64_t n = size - at < 1024 ? size - at : 1024;
        cf_write_at(a + at, static_cast<uint8_t*>(pocket_data(as_pocket(*slot))) + at, n);
        at += n;
    }
    cf_writing_address = 0;
    return a;
}

// Turns the finished working file into one of the type asked for. It must come after the last
// record is stored, because the journal starts in the free space behind the records and the
// creating mark is what allows a stopped copy to be continued.
void finish_target(tie_record* target, int type, int j, int b) {
    cf_tie = target;
    target->h.type = uint8_t(type);
    target->journaling = uint8_t(j);
    target->transactions = uint8_t(b);
    target->h.transaction_level = uint64_t(b);
    target->creating = 0;
    // The last free region by address is the tail of the file. No more records follow, so the
    // position taken here stays right.
    if (target->extended) target->h.journal_position = cf_free_tree_last(target->h.free_by_address, 1);
    target->header_dirty = 1;
    // The changed header is written back first and then flushed, so the flush covers the new type
    // as well.
    cf_write_back(false);
    cf_flush();
}

}  // namespace

// ⎕FCOPY
void quad_fcopy() {
    double second;
    (void)second;
    double v[2];
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    // The right argument is the source's tie number, with a passnumber as an optional second item.
    if (!r || !pocket_is_array(r) || pocket_rank(r) > 1) cf_error(ERR_RANK, CM_TIE_RIGHT, __LINE__);
    uint64_t rn = pocket_element_count(r);
    if (rn < 1 || rn > 2 || pocket_kind_of(r) != KIND_SIMPLE_ARRAY) cf_error(ERR_LENGTH, CM_TIE_RIGHT, __LINE__);
    for (uint64_t i = 0; i < rn; i++) v[i] = element_double(pocket_data(r), pocket_type(r), i, 0.5);
    if (v[0] != std::floor(v[0]) || v[0] < 1 || v[0] > 2147483647.0) cf_error(ERR_DOMAIN, CM_BAD_TIE, __LINE__);
    if (rn == 2 && (v[1] != std::floor(v[1]) || std::fabs(v[1]) > 2147483647.0))
        cf_error(ERR_DOMAIN, CM_BAD_PASSNUMBER, __LINE__);
    // Without a second item the passnumber is 0. A given one may be negative.
    int32_t pass = rn == 2 ? int32_t(v[1]) : 0;
    tie_record* source = cf_tie_find(int32_t(v[0]));
    if (!source) cf_error(EN_TIE, CM_TIE_NOT_IN_USE, __LINE__);
    cf_tie = source;
    source->operation = 211;
    // Bit 2 of arch is the U property and bit 0 of property_word the Z property. An arch of 4
    // gives (4 >> 2) & 1 = 1.
    copy_options o{source->transactions, source->checksums, source->journaling, (source->h.arch >> 2) & 1,
                   int(source->h.property_word & 1), 0, 0};
    variant_apply_options(si_top(), copy_option_names, 1, copy_option, &o);
    // The combination is judged after the options are in, so J 2 and C 1 are accepted in either
    // order.
    if (o.j >= 2 && !o.c) cf_error(ERR_DOMAIN, CM_NEEDS_CHECKSUMS, __LINE__);
    if (o.z && !o.j && !o.c) cf_error(ERR_DOMAIN, CM_NO_COMPRESSION, __LINE__);
    if (o.b && (!o.j || !o.c)) cf_error(ERR_DOMAIN, CM_NOT_TRANSACTIONED, __LINE__);
    // record-for-record copies, compressed and transactioned targets wait for their writers
    // records copied as they are keep their trailers, or lack them
    if (o.raw) o.c = source->checksums, o.z = int(source->h.property_word & 1);
    // Needed a second time because RawMode has just put the source's checksum setting back. J 2
    // with C 1 passes the first test, but with RawMode over a source without checksums c is 0
    // again and is caught here.
    if (o.j >= 2 && !o.c) cf_error(ERR_DOMAIN, CM_NEEDS_CHECKSUMS, __LINE__);
    // A copy with a time limit may be finished by a later call, so its source has to be a frozen
    // tie, which goes on showing the same state in between.
    if (o.timeout && !source->frozen) cf_error(ERR_DOMAIN, CM_MUST_BE_FROZEN, __LINE__);
    // The type is built from its flags: checksums with journaling 2 give 8 + 4 + 2 = 14, and
    // transactions add 16. The 8 is present in every sum here, so the target is of the large kind.
    int final_type = cfile_type_code(16 * o.b + 8 + o.c * 4 + o.j);
    if (final_type < 0) signal_error(ERR_INTERNAL, 0, 0, SRC, __LINE__);
    // the target takes its journal only at the end: its records go straight
    // to the file while it is made (and it is refused as unfinished until then)
    int work_type = cfile_type_code(8 + 4 * o.c);
    int64_t start = monotonic_ms();
    tie_record* target;
    uint32_t from;
    pocket* l = is_pocket_word(Larg.pocket) ? as_pocket(Larg.pocket) : nullptr;
    // A numeric left argument continues a stopped copy and holds the target's tie and a component
    // number. Characters, or an empty vector, take the other branch and are handed to cf_open as
    // the name.
    bool numeric_left = l && pocket_kind_of(l) == KIND_SIMPLE_ARRAY && pocket_type(l) != ET_CHAR8 &&
                        pocket_type(l) != ET_WCHAR8 && pocket_type(l) != ET_WCHAR16 && pocket_type(l) != ET_WCHAR32;
    if (numeric_left && pocket_element_count(l)) {
        if (pocket_rank(l) > 1) cf_error(ERR_RANK, CM_BAD_LEFT, __LINE__);
        if (pocket_element_count(l) != 2) cf_error(ERR_LENGTH, CM_BAD_LEFT, __LINE__);
        double t = element_double(pocket_data(l), pocket_type(l), 0, 0.5);
        double c = element_double(pocket_data(l), pocket_type(l), 1, 0.5);
        // A number that could not be a tie ends as nullptr and so gets the same error as a tie
        // that is not in use.
        target = t == std::floor(t) && t >= 1 && t <= 2147483647.0 ? cf_tie_find(int32_t(t)) : nullptr;
        if (!target) cf_error(EN_TIE, CM_TIE_NOT_IN_USE, __LINE__);
        // only a copy's own unfinished target may be continued
        if (!target->creating || target == source || target->share != 0 || target->read_only)
            cf_error(ERR_DOMAIN, CM_BAD_LEFT, __LINE__);
        // The component must be the one the target would append next, since both files number
        // their components alike. With a target stopped at next component 6 and a source whose
        // next is 10, only 6 is accepted.
        if (c != double(target->h.next_component) || c == double(source->h.next_component))
            cf_error(ERR_DOMAIN, CM_BAD_COMPONENT, __LINE__);
        from = uint32_t(c);
        cf_tie = source;
        // The permission is checked again on a continued copy, as the passnumber comes with each
        // call. The mask 4609 is 4096 + 512 + 1, where 1 is what ⎕FREAD asks and 512 what ⎕FRDCI
        // asks.
        cf_begin_access(0);
        cf_check_access(4609, pass);
        cf_commit(0);
        if (from < source->h.first_component || from >= source->h.next_component)
            cf_error(ERR_DOMAIN, CM_BAD_COMPONENT, __LINE__);
    } else {
        cf_begin_access(0);
        cf_check_access(4609, pass);
        // Read while access to the source is held, then kept, because cf_open below changes the
        // current tie.
        uint32_t first = source->h.first_component;
        cf_commit(0);
        // A global that cf_open picks up. It is cleared right after the call, so a later creation
        // does not inherit it.
        cf_create_extended = o.c || o.j || o.b;
        cf_open(211, work_type, 0, 0, 0, 0, Larg.pocket);
        cf_create_extended = 0;
        target = cf_tie;
        if (!o.u) target->h.arch &= uint8_t(~4);
        if (o.z) target->h.property_word |= 1;
        // The target begins at the source's first component, so a source holding 5 to 9 gives a
        // copy that also holds 5 to 9.
        target->h.first_component = target->h.next_component = first;
        target->header_dirty = 1;
        from = first;
        // the access matrix goes first
        cf_tie = source;
        cf_begin_access(0);
        if (source->h.access_address) {
            temps_node m;
            temps_push(&m, nullptr);
            if (o.raw) {
                raw_read(source->h.access_address, &m.pocket);
                // Access to the source ends before the target becomes current, because cf_commit
                // works on the current tie.
                cf_commit(0);
                cf_tie = target;
                target->h.access_address = raw_write(&m.pocket);
            } else {
                // The 1 lets the read end the access by itself, which is why no cf_commit stands
                // in this branch.
                cf_read_component(source->h.access_address, &m.pocket, nullptr, 1);
                cf_tie = target;
                // 0xFFFFFFFF stands where a slot would, since the matrix belongs to no component.
                target->h.access_address = cf_store_component(&m.pocket, 0xFFFFFFFF, nullptr);
            }
            target->h.access_serial = 1;
            temps_pop(&m);
            release_slot(&m.pocket);
        } else {
            cf_commit(0);
        }
    }
    temps_node value;
    temps_push(&value, nullptr);
    bool stopped = false;
    // c runs in step with the target's next_component. The end is read from the source's header
    // afresh in each round, inside its own access, so the source is not held while the target is
    // written.
    for (uint32_t c = from;; c++) {
        cf_check_interrupt();
        cf_tie = source;
        cf_begin_access(0);
        if (c >= source->h.next_component) {
            cf_commit(0);
            break;
        }
        uint64_t a = cf_index_lookup(cf_slot(c));
        // A component inside the header's range must have a record; an address of 0 means that the
        // index is broken.
        if (!a) cf_error(EN_DAMAGED, CM_SEEK, __LINE__);
        if (o.raw) {
            raw_read(a, &value.pocket);
            cf_commit(0);
            cf_tie = target;
            cf_header& h = target->h;
            if (h.next_component >= CF_MAX_COMPONENT) cf_error(EN_FULL, CM_MAX_COMPONENT, __LINE__);
            uint32_t slot = cf_slot(h.next_component);
            cf_index_grow_check(slot);
            uint64_t at = raw_write(&value.pocket);
            cf_index_insert(at, slot);
            h.next_component++;
            target->header_dirty = 1;
        } else {
            // Carries the record's user and time from the source to append_kept, so the copy does
            // not show the copying user and the present time.
            uint8_t header[CF_RECORD_HEADER];
            cf_read_component(a, &value.pocket, header, 1, c);
            cf_tie = target;
            append_kept(&value.pocket, header);
        }
        // At most one component's value is held at a time, however large the file is.
        release_slot(&value.pocket);
        // Tested after a component has been stored, so even a timeout of 1 ms brings the copy at
        // least one component further per call.
        if (o.timeout && monotonic_ms() - start > o.timeout) {
            stopped = true;
            break;
        }
    }
    temps_pop(&value);
    cf_tie = target;
    if (stopped) {
        cf_write_back(false);
        cf_opening = nullptr;
        cf_created_name[0] = 0;
        // Tie number and next component, in the form the left argument takes: a result of 3 6
        // given back as the left argument goes on with component 6.
        double rv[2] = {double(target->tie_number), double(target->h.next_component)};
        release_register(Rslt);
        Rslt.pocket = as_word(cf_number_vector(rv, 2));
        return;
    }
    // For a continued copy the final type comes from the options of the call that finishes it, not
    // from those of the call that began it.
    finish_target(target, final_type, o.j, o.b);
    cf_opening = nullptr;
    cf_created_name[0] = 0;
    if (cf_result_used()) {
        release_register(Rslt);
        Rslt.pocket = as_word(scalar_int_array(target->tie_number));
    }
}

// ---- compaction ----
namespace {

// One allocated stretch of the file, either an index block or a record, together with the place
// that holds its address and must be changed when it moves.
struct block_entry {
    uint64_t size;
    int64_t parent;  // index of the index block that names it; -1 the root, -2 the matrix
    uint32_t entry;
    bool index;
};
// The blocks by address while a compaction runs; static, so an error's long
// jump leaves nothing to destroy.
std::map<uint64_t, uint64_t> by_address;
// blocks and block_addresses run in parallel under one index. They keep their memory from one
// compaction to the next; compact resets the count alone.
block_entry* blocks = nullptr;
uint64_t* block_addresses = nullptr;
uint64_t block_count = 0, block_room = 0;

// A region must be able to hold a free-space node once it is given back, so a shorter length is
// raised to one node before rounding.
uint64_t rounded(uint64_t n) {
    uint64_t nd = cf_node_size(cf_tie);
    return cf_round_region(cf_tie, n < nd ? nd : n);
}

// Registers a block and returns its index. The index stays the same for the whole run while the
// address changes, so children refer to their parent by it.
uint64_t add_block(uint64_t address, uint64_t size, int64_t parent, uint32_t entry, bool index) {
    if (block_count == block_room) {
        // Room grows 64, 128, 256 and so on. block_room is raised after both arrays have grown, so
        // a failure between them leaves the old room in force.
        uint64_t room = block_room ? 2 * block_room : 64;
        void* b = realloc(blocks, room * sizeof(block_entry));
        if (!b) cf_error(ERR_LIMIT, 3, __LINE__);
        blocks = static_cast<block_entry*>(b);
        void* a = realloc(block_addresses, room * sizeof(uint64_t));
        if (!a) cf_error(ERR_LIMIT, 3, __LINE__);
        block_addresses = static_cast<uint64_t*>(a);
        block_room = room;
    }
    blocks[block_count] = {size, parent, entry, index};
    block_addresses[block_count] = address;
    by_address[address] = block_count;
    return block_count++;
}

// Walks the index from the root down. At depth 0 the address is a record; above that it is an
// index block with 16 entries, and an address of 0 is an unused entry.
void collect(uint64_t address, int depth, int64_t parent, uint32_t entry) {
    if (!address) return;
    if (depth == 0) {
        add_block(address, rounded(cf_record_size(address)), parent, entry, false);
        return;
    }
    uint64_t me = add_block(address, cf_index_size(cf_tie), parent, entry, true);
    // The entries are copied out because the recursion fetches further index blocks and must not
    // lean on the pointer into this one.
    uint64_t e[16];
    memcpy(e, cf_index_get(address, 0), sizeof e);
    for (uint32_t i = 0; i < 16; i++) collect(e[i], depth - 1, int64_t(me), i);
}

void copy_region(uint64_t from, uint64_t to, uint64_t length) {
    static uint8_t chunk[65536];  // tuned
    for (uint64_t at = 0; at < length;) {
        // 150000 bytes go over as 65536, 65536 and 18928.
        uint64_t n = length - at < sizeof chunk ? length - at : sizeof chunk;
        cf_read_at(from + at, chunk, n);
        cf_write_at(to + at, chunk, n);
        at += n;
    }
}

// Moves one block into the lowest hole, or to the tail when it does not fit.
void move_block(uint64_t k, uint64_t hole) {
    tie_record* t = cf_tie;
    block_entry& b = blocks[k];
    uint64_t a = block_addresses[k], e = b.size;
    uint64_t d = hole, f = cf_free_size(hole);
    uint32_t nd = cf_node_size(t);
    // The hole must fit exactly or leave more than one node over, because the rest stays behind as
    // a free region. With nodes of 64 bytes, a block of 256 goes into a hole of 256 or 384, but
    // for one of 320 it moves to the tail.
    if (e != f && e + nd >= f) {
        d = cf_free_tree_last(t->h.free_by_address, 1);
        f = cf_free_size(d);
    }
    cf_take_region(d, e);
    // The address is changed where the block is named. The parent may have moved itself, so its
    // place is looked up through block_addresses and not remembered.
    if (b.parent == -1) t->h.index_root = d, t->header_dirty = 1;
    else if (b.parent == -2) t->h.access_address = d, t->header_dirty = 1;
    else cf_index_get(block_addresses[b.parent], 1)[b.entry] = d;
    if (b.index) {
        uint64_t entries[16];
        memcpy(entries, cf_index_get(a, 0), sizeof entries);
        cf_index_drop(a);
        memcpy(cf_index_get(d, 3), entries, sizeof entries);
    } else {
        uint8_t first[CF_NODE];
        cf_read_at(a, first, nd);
        if (t->journaling) {
            // A free region starts with its own node, which the state on disk still uses. In a
            // journaled file the record's first bytes therefore wait for the journal, while the
            // bytes after the node can go straight into the free space.
            cf_set_pending(d, first);
        } else {
            cf_write_at(d, first, nd);
        }
        copy_region(a + nd, d + nd, e - nd);
    }
    // The old place is given back after its content has been copied, since freeing turns its start
    // into a free-space node.
    cf_free_space(a, e);
    by_address.erase(a);
    by_address[d] = k;
    block_addresses[k] = d;
    // Closes the move as one update, with the new address, the new content and the freed space
    // together.
    if (t->journaling) journal_write_record();
}

void compact() {
    tie_record* t = cf_tie;
    by_address.clear();
    block_count = 0;
    // The access matrix hangs on the header and not on the index, so collect would miss it and its
    // block would look like damage.
    if (t->h.access_address) add_block(t->h.access_address, rounded(cf_record_size(t->h.access_address)), -2, 0, false);
    collect(t->h.index_root, t->h.depth, -1, 0);
    // Each round either fills the lowest hole or, when the block goes to the tail, widens that
    // hole by the block's size. The lowest hole thus works its way up until it is the tail.
    for (;;) {
        cf_check_interrupt();
        uint64_t hole = cf_free_tree_last(t->h.free_by_address, 0);
        uint64_t size = cf_free_size(hole);
        if (hole + size == cf_space_end(t)) break;
        // The block to move is the one that begins where the hole ends: a hole at 1000 of 200
        // bytes looks for a block at 1200.
        auto it = by_address.find(hole + size);
        // space no structure names lies above the hole only in a damaged file
        if (it == by_address.end()) cf_error(EN_DAMAGED, CM_COMPACT, __LINE__);
        move_block(it->second, hole);
    }
    by_address.clear();
    uint64_t tail = cf_free_tree_last(t->h.free_by_address, 1);
    if (t->extended) t->h.journal_position = tail;
    t->header_dirty = 1;
    if (t->journaling) journal_write_record();
    else cf_write_back(false);
    // the tail's own node stays on disk
    if (ftruncate(t->fd, off_t(tail + cf_node_size(t))) != 0) cf_os_error(EN_SYSTEM, CM_COMPACT, errno, __LINE__);
}

}  // namespace

// ⎕FRESIZE
void quad_fresize() {
    double v[2];
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!r || !pocket_is_array(r)) cf_error(ERR_DOMAIN, CM_TIE_RIGHT, __LINE__);
    if (pocket_rank(r) > 1) cf_error(ERR_RANK, CM_TIE_RIGHT, __LINE__);
    uint64_t n = pocket_element_count(r);
    if (n < 1 || n > 2) cf_error(ERR_LENGTH, CM_TIE_RIGHT, __LINE__);
    if (pocket_kind_of(r) != KIND_SIMPLE_ARRAY) cf_error(ERR_DOMAIN, CM_TIE_RIGHT, __LINE__);
    for (uint64_t i = 0; i < n; i++) v[i] = element_double(pocket_data(r), pocket_type(r), i, 0.5);
    if (v[0] != std::floor(v[0]) || v[0] < 1 || v[0] > 2147483647.0) cf_error(ERR_DOMAIN, CM_BAD_TIE, __LINE__);
    int32_t pass = n == 2 ? int32_t(v[1]) : 0;
    if (n == 2 && (v[1] != std::floor(v[1]) || std::fabs(v[1]) > 2147483647.0))
        cf_error(ERR_DOMAIN, CM_BAD_PASSNUMBER, __LINE__);
    tie_record* t = cf_tie_find(int32_t(v[0]));
    if (!t) cf_error(EN_TIE, CM_TIE_NOT_IN_USE, __LINE__);
    cf_tie = t;
    t->operation = 159;
    // Without a left argument the file is compacted and its limit stays as it is.
    bool has_limit = is_pocket_word(Larg.pocket);
    double limit = 0;
    if (has_limit) {
        pocket* l = as_pocket(Larg.pocket);
        if (!pocket_is_array(l) || pocket_kind_of(l) != KIND_SIMPLE_ARRAY) cf_error(ERR_DOMAIN, CM_FILE_SIZE, __LINE__);
        if (pocket_rank(l) > 1) cf_error(ERR_RANK, CM_FILE_SIZE, __LINE__);
        if (pocket_element_count(l) != 1) cf_error(ERR_LENGTH, CM_FILE_SIZE, __LINE__);
        limit = element_double(pocket_data(l), pocket_type(l), 0, -1);
        if (limit != std::floor(limit) || limit < 0 || limit > 1.8e19) cf_error(ERR_DOMAIN, CM_FILE_SIZE, __LINE__);
    }
    // While a transaction is open, a tie that takes part in it cannot be compacted.
    if (cf_transaction_id && !t->suspended && t->transactions) cf_error(EN_ACCESS, 289, __LINE__);
    if (t->read_only_option) cf_error(EN_ACCESS, CM_READ_ONLY, __LINE__);
    cf_begin_access(1);
    cf_check_access(1024, pass);
    // Comes before the limit is judged, since the limit is compared with the compacted size. A
    // limit that is then refused still leaves the file compacted.
    compact();
    if (has_limit) {
        uint64_t tail = cf_free_tree_last(t->h.free_by_address, 1);
        if (limit != 0 && limit < double(tail + cf_node_size(t))) cf_error(EN_FULL, CM_TOO_BIG, __LINE__);
        // 0 removes the limit, which is stored as all ones.
        t->h.size_limit = limit == 0 ? CF_ALL_ONES : uint64_t(limit);
        t->header_dirty = 1;
    }
    // For a journaled file without a new limit compact has already written its last record, so the
    // commit is told that there is nothing more to write.
    cf_commit(has_limit || !t->journaling);
    if (cf_result_used()) {
        release_register(Rslt);
        Rslt.pocket = as_word(scalar_int_array(t->tie_number));
    }
}
