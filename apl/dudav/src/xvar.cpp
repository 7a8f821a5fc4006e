// External variables (⎕XT): a name whose value lives in a component file of
// its own, tied under the tie number -1. The value is read when the name is
// used, written through when it is assigned, and the file is untied when the
// name's placeholder goes.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include "cfile.h"
#include "error.h"
#include "heap.h"
#include "magicdfn.h"
#include "names.h"
#include "nspath.h"
#include "oo.h"
#include "startup.h"
#include "structural.h"
#include "root.h"
#include "text.h"
#include "traverse.h"
#include "xvar.h"

extern "C" int fast_setjmp(fast_jmp_buf buf) __attribute__((returns_twice));

namespace {

// The placeholder's words after the pocket header: the value last read or
// written, the tie, and the length of the item path (0: the whole variable).
// The variable's own placeholder has one word more: its file's name, which a
// saved workspace keeps so that a load can tie the file again.
constexpr int HELD = 0, TIE = 1, PATH_LENGTH = 2, FILE_NAME = 3;
constexpr unsigned PLACEHOLDER_WORDS = 6;
// A value stored under its own record: its number in the record's trailer.
constexpr uint32_t VALUE_RECORD = 0xFFFFFFFE;
constexpr unsigned MAX_TREE_RANK = 15;

tie_record* tie_of(pocket* p) { return reinterpret_cast<tie_record*>(p->w[TIE]); }

// The tie is usable only while it is still the one this placeholder made.
tie_record* live_tie(pocket* p) {
    tie_record* t = tie_of(p);
    if (!t || t->tie_number != -1 || t->fd < 0) signal_error(ERR_VALUE, 0, 0, "qfile2", 636);
    return t;
}

// The value is kept as a tree under the header's index root (this file keeps
// no numbered components). A node is either a record holding a whole value,
// or, for a large nested value, an item block: the word -k (k items), the
// rank n, k 32-bit item addresses, then the n axis lengths. A record starts
// with its positive length, which tells the two apart.
constexpr uint64_t WHOLE_LIMIT = 8196;  // larger nested values go item by item (tuned)
constexpr uint64_t TREE_DEPTH = 256;    // below this, values are kept whole

uint32_t read_word32(uint64_t address) {
    uint32_t v;
    cf_read_at(address, &v, 4);
    return v;
}

void write_word32(uint64_t address, uint64_t value) {
    if (value >> 32) signal_error(ERR_LIMIT, 0, 0, "qfile2", __LINE__);
    uint32_t v = uint32_t(value);
    cf_write_at(address, &v, 4);
}

bool stored_whole(word* slot, uint64_t depth) {
    if (!is_pocket_word(*slot) || depth >= TREE_DEPTH) return true;
    pocket* p = as_pocket(*slot);
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY || pocket_element_count(p) == 0) return true;
    return cf_record_bytes(slot) <= WHOLE_LIMIT;
}

uint64_t block_bytes(uint64_t k, uint64_t n) {
    uint64_t b = 8 + 4 * k + 4 * n;
    uint64_t node = cf_node_size(cf_tie);
    return b < node ? node : cf_round_region(cf_tie, b);
}

// The value's item in a temporaries node (counted).
void push_item(temps_node* node, word* slot, uint64_t i) {
    temps_push(node, nullptr);
    node->pocket = static_cast<word*>(pocket_data(as_pocket(*slot)))[i];
    if (is_pocket_word(node->pocket)) add_ref(as_pocket(node->pocket));
}
void pop_item(temps_node* node) {
    temps_pop(node);
    release_slot(&node->pocket);
}

// The bytes the tree of the value takes.
uint64_t tree_bytes(word* slot, uint64_t depth) {
    if (stored_whole(slot, depth)) return cf_record_bytes(slot);
    pocket* p = as_pocket(*slot);
    uint64_t k = pocket_element_count(p), total = block_bytes(k, pocket_rank(p));
    for (uint64_t i = 0; i < k; i++) {
        cf_check_interrupt();
        temps_node item;
        push_item(&item, slot, i);
        total += tree_bytes(&item.pocket, depth + 1);
        pop_item(&item);
    }
    return total;
}

// Writes the tree of the value at *cursor, items before their block, so that
// the region's first node is a record: its first bytes wait as the pending
// node (they overlay the free node the file still names until the commit),
// and no other byte written lies where the file's free space keeps a node.
uint64_t write_tree(word* slot, uint64_t depth, uint64_t region, uint64_t* cursor) {
    if (stored_whole(slot, depth)) {
        uint64_t at = *cursor, size = 0;
        // a journaled file's first record waits for the journal; a plain one
        // (the external-variable file itself) is written where it goes
        cf_write_component(at, slot, VALUE_RECORD, at == region && cf_tie->journaling ? 3 : 2, nullptr, &size);
        *cursor += size;
        return at;
    }
    pocket* p = as_pocket(*slot);
    unsigned n = pocket_rank(p);
    uint64_t k = pocket_element_count(p);
    if (k > 0x7FFFFFFF) signal_error(ERR_LIMIT, 0, 0, "qfile2", __LINE__);
    uint32_t dims[MAX_TREE_RANK];
    for (unsigned i = 0; i < n; i++) {
        if (p->w[i] >> 32) signal_error(ERR_LIMIT, 0, 0, "qfile2", __LINE__);
        dims[i] = uint32_t(p->w[i]);
    }
    uint64_t own = block_bytes(k, n);
    uint64_t a = *cursor + tree_bytes(slot, depth) - own;
    int32_t head[2] = {-int32_t(k), int32_t(n)};
    cf_write_at(a, head, 8);
    if (n) cf_write_at(a + 8 + 4 * k, dims, 4 * uint64_t(n));
    for (uint64_t i = 0; i < k; i++) {
        temps_node item;
        push_item(&item, slot, i);
        uint64_t at = write_tree(&item.pocket, depth + 1, region, cursor);
        pop_item(&item);
        write_word32(a + 8 + 4 * i, at);
    }
    if (*cursor != a) signal_error(ERR_INTERNAL, 0, 0, "qfile2", __LINE__);
    *cursor += own;
    return a;
}

// Reads the tree at the address into *out (an empty slot in the compactor's
// sight).
void read_tree(uint64_t a, word* out, uint64_t depth) {
    int32_t head[2];
    cf_read_at(a, head, 8);
    if (head[0] > 0) {
        cf_read_component(a, out, nullptr, 0);
        return;
    }
    uint64_t k = uint64_t(-int64_t(head[0]));
    uint32_t n = uint32_t(head[1]);
    if (!k || n > MAX_TREE_RANK || depth > TREE_DEPTH) cf_error(EN_DAMAGED, CM_COMPONENT_TREE, __LINE__);
    uint32_t dims[MAX_TREE_RANK];
    if (n) cf_read_at(a + 8 + 4 * k, dims, 4 * uint64_t(n));
    uint64_t shape[MAX_TREE_RANK];
    for (uint32_t i = 0; i < n; i++) shape[i] = dims[i];
    // a product that wraps must not pass for the item count
    if (shape_product_checked(n, shape) != k) cf_error(EN_DAMAGED, CM_COMPONENT_TREE, __LINE__);
    temps_node array;
    temps_push(&array, pocket_alloc_shaped(ET_NESTED, n, shape));
    word* items = static_cast<word*>(pocket_data(as_pocket(array.pocket)));
    for (uint64_t i = 0; i < k; i++) items[i] = 0;
    for (uint64_t i = 0; i < k; i++) {
        cf_check_interrupt();
        temps_node item;
        temps_push(&item, nullptr);
        read_tree(read_word32(a + 8 + 4 * i), &item.pocket, depth + 1);
        temps_pop(&item);
        static_cast<word*>(pocket_data(as_pocket(array.pocket)))[i] = item.pocket;  // the reference moves
    }
    nested_content_kind(&array.pocket);
    temps_pop(&array);
    *out = array.pocket;
}

// The address of the node the item path names, stepping down from the root
// through the item blocks.
uint64_t node_at(uint64_t root, const uint64_t* path, uint64_t length) {
    uint64_t a = root;
    for (uint64_t i = 0; i < length; i++) {
        int32_t head[2];
        cf_read_at(a, head, 8);
        if (head[0] > 0 || path[i] >= uint64_t(-int64_t(head[0]))) cf_error(EN_DAMAGED, CM_COMPONENT_TREE, __LINE__);
        a = read_word32(a + 8 + 4 * path[i]);
        if (!a) cf_error(EN_DAMAGED, CM_SEEK, __LINE__);
    }
    return a;
}

// A node kept as an item block read as its shape: a nested array whose items
// are placeholders of the items, one path index longer, read when used.
void read_items(tie_record* t, uint64_t a, const uint64_t* path, uint64_t length, word* out) {
    int32_t head[2];
    cf_read_at(a, head, 8);
    uint64_t k = uint64_t(-int64_t(head[0]));
    uint32_t n = uint32_t(head[1]);
    if (!k || n > MAX_TREE_RANK || length >= TREE_DEPTH) cf_error(EN_DAMAGED, CM_COMPONENT_TREE, __LINE__);
    uint32_t dims[MAX_TREE_RANK];
    if (n) cf_read_at(a + 8 + 4 * k, dims, 4 * uint64_t(n));
    uint64_t shape[MAX_TREE_RANK];
    for (uint32_t i = 0; i < n; i++) shape[i] = dims[i];
    if (shape_product_checked(n, shape) != k) cf_error(EN_DAMAGED, CM_COMPONENT_TREE, __LINE__);
    // the words of all the item placeholders of the level must be countable
    uint64_t words = PLACEHOLDER_WORDS + length + 1;
    if (k > ~uint64_t(0) / words / 8) signal_error(ERR_LIMIT, 0, 0, "qfile2", __LINE__);
    temps_node array;
    temps_push(&array, pocket_alloc_shaped(ET_NESTED, n, shape));
    word* items = static_cast<word*>(pocket_data(as_pocket(array.pocket)));
    for (uint64_t i = 0; i < k; i++) items[i] = 0;
    for (uint64_t i = 0; i < k; i++) {
        if ((i & 4095) == 4095) cf_check_interrupt();
        pocket* q = alloc_ref_pocket(unsigned(words), 0);
        q->w[TIE] = reinterpret_cast<word>(t);
        q->w[PATH_LENGTH] = length + 1;
        for (uint64_t j = 0; j < length; j++) q->w[PATH_LENGTH + 1 + j] = path[j];
        q->w[PATH_LENGTH + 1 + length] = i;
        static_cast<word*>(pocket_data(as_pocket(array.pocket)))[i] = as_word(q);
    }
    temps_pop(&array);
    *out = array.pocket;
}

// Reads the item the path names into *out (an empty slot): a value kept whole
// as it is, an item block whole (every level) or, with one_level, as a nested
// array of item placeholders.
void read_at_path(tie_record* t, const uint64_t* path, uint64_t length, word* out, bool one_level) {
    tie_record* keep = cf_tie;
    cf_tie = t;
    cf_begin_access(0);
    uint64_t root = t->h.index_root;
    if (!root) {
        cf_commit(0);
        cf_tie = keep;
        signal_error(ERR_VALUE, 0, 0, "qfile2", 636);
    }
    uint64_t a = node_at(root, path, length);
    int32_t head[2];
    cf_read_at(a, head, 8);
    if (one_level && head[0] <= 0) read_items(t, a, path, length, out);
    else read_tree(a, out, length);
    cf_commit(0);
    cf_tie = keep;
}

// Gives back the space of the tree at the address.
void free_tree(uint64_t a, uint64_t depth) {
    int32_t head[2];
    cf_read_at(a, head, 8);
    if (head[0] > 0) {
        cf_free_record(a);
        return;
    }
    uint64_t k = uint64_t(-int64_t(head[0]));
    uint32_t n = uint32_t(head[1]);
    if (n > MAX_TREE_RANK || depth > TREE_DEPTH) cf_error(EN_DAMAGED, CM_COMPONENT_TREE, __LINE__);
    for (uint64_t i = 0; i < k; i++) free_tree(read_word32(a + 8 + 4 * i), depth + 1);
    cf_free_space(a, block_bytes(k, n));
}

// An update of a plain file is many writes: while one runs, the header's
// access-matrix field (no matrix is kept in these files) holds a mark, and the
// free space the header names is not to be trusted. The new value is named
// before the old one's space is used again, and the header that ends the
// update clears the mark, so a process that dies part way leaves one whole
// value and the mark; the next writer then builds the free space afresh from
// the value's tree.
struct extent {
    uint64_t start, end;
};
extent* extents = nullptr;  // kept between calls: an error loses nothing
uint64_t extent_count = 0, extent_room = 0;

void note_extent(uint64_t a, uint64_t length) {
    if (extent_count == extent_room) {
        uint64_t room = extent_room ? 2 * extent_room : 256;
        void* p = realloc(extents, room * sizeof(extent));
        if (!p) signal_error(ERR_LIMIT, 3, 0, "qfile2", __LINE__);
        extents = static_cast<extent*>(p), extent_room = room;
    }
    uint64_t node = cf_node_size(cf_tie);
    extents[extent_count++] = {a, a + cf_round_region(cf_tie, length < node ? node : length)};
}

// Notes the space of every record and block of the tree at the address.
void collect_tree(uint64_t a, uint64_t depth) {
    cf_check_interrupt();
    int32_t head[2];
    cf_read_at(a, head, 8);
    if (head[0] > 0) {
        note_extent(a, cf_record_size(a));
        return;
    }
    uint64_t k = uint64_t(-int64_t(head[0]));
    uint32_t n = uint32_t(head[1]);
    if (!k || n > MAX_TREE_RANK || depth > TREE_DEPTH) cf_error(EN_DAMAGED, CM_COMPONENT_TREE, __LINE__);
    note_extent(a, block_bytes(k, n));
    for (uint64_t i = 0; i < k; i++) collect_tree(read_word32(a + 8 + 4 * i), depth + 1);
}

// The free space as the value's tree leaves it: every gap between its
// records and blocks, and the tail. The tree is read whole before anything
// changes, so a damaged one changes nothing.
void rebuild_free_space(tie_record* t) {
    cf_drop_all_blocks(t);
    extent_count = 0;
    if (t->h.index_root) collect_tree(t->h.index_root, 0);
    std::sort(extents, extents + extent_count, [](const extent& a, const extent& b) { return a.start < b.start; });
    uint64_t at = t->header_size, node = cf_node_size(t);
    for (uint64_t i = 0, low = at; i < extent_count; low = extents[i++].end)
        if (extents[i].start < low) cf_error(EN_DAMAGED, CM_COMPONENT_TREE, __LINE__);
    t->h.free_by_address = t->h.free_by_size = 0;
    for (uint64_t i = 0; i < extent_count; i++) {
        // a gap too small for a free node stays unused
        if (extents[i].start - at >= node) cf_free_space(at, extents[i].start - at);
        at = extents[i].end;
    }
    cf_free_space(at, cf_space_end(t) - at);
    t->header_dirty = 1;
}

// A 32-bit header field alone (a file of 32-bit addresses), or the header.
void write_header_field(tie_record* t, uint32_t offset, uint64_t value) {
    if (!t->small || t->header_base) {
        cf_write_header();
        return;
    }
    uint32_t v = cf_order32(t, uint32_t(value));
    cf_write_at(offset, &v, 4);
}
constexpr uint32_t SMALL_ROOT = 20, SMALL_MARK = 24;

void begin_update(tie_record* t) {
    if (t->h.access_address) rebuild_free_space(t);
    t->h.access_address = t->header_size;
    write_header_field(t, SMALL_MARK, t->h.access_address);
}

// The free space goes out under the mark; then the header without it.
void end_update(tie_record* t) {
    t->header_dirty = 0;
    cf_write_back(false);
    t->h.access_address = 0;
    cf_write_header();
}

// The one stored item an assignment changed. The new value is compared with
// the value last read: an item still the same pocket is unchanged. While
// exactly one item of a level changed and the file keeps that level as an
// item block of the same shape, the change is followed one level down.
// Answers false when nothing changed; else *length indices name the subtree
// to replace (0: the whole value) and *at the address of the word naming it.
// No allocation happens here: the heap words are read as they stand.
bool narrow_change(word old, word now, uint64_t root, uint32_t* path, unsigned* length, uint64_t* at) {
    *length = 0;
    *at = 0;
    uint64_t node = root;
    while (node && *length + 1 < TREE_DEPTH) {
        if (old == now) return false;
        if (!is_pocket_word(old) || !is_pocket_word(now)) break;
        pocket* o = as_pocket(old);
        pocket* n = as_pocket(now);
        if (pocket_kind_of(o) != KIND_NESTED_ARRAY || pocket_kind_of(n) != KIND_NESTED_ARRAY) break;
        unsigned r = pocket_rank(n);
        if (pocket_rank(o) != r || r > MAX_TREE_RANK) break;
        bool same = true;
        for (unsigned i = 0; i < r; i++) same &= o->w[i] == n->w[i];
        uint64_t k = pocket_element_count(n);
        if (!same || !k) break;
        int32_t head[2];
        cf_read_at(node, head, 8);
        if (head[0] > 0 || uint64_t(-int64_t(head[0])) != k || uint32_t(head[1]) != r) break;
        uint32_t dims[MAX_TREE_RANK];
        if (r) cf_read_at(node + 8 + 4 * k, dims, 4 * uint64_t(r));
        for (unsigned i = 0; i < r; i++) same &= dims[i] == n->w[i];
        if (!same) break;
        const word* oi = static_cast<const word*>(pocket_data(o));
        const word* ni = static_cast<const word*>(pocket_data(n));
        uint64_t changed = 0, first = 0;
        for (uint64_t i = 0; i < k && changed < 2; i++)
            if (oi[i] != ni[i] && !changed++) first = i;
        if (!changed) return false;
        if (changed > 1) break;
        *at = node + 8 + 4 * first;
        path[(*length)++] = uint32_t(first);
        node = read_word32(*at);
        old = oi[first];
        now = ni[first];
    }
    return true;
}

// Replaces the subtree at the path by the tree of the new value's item there.
// The new tree goes out before the word that names it is changed, and the old
// one is given back only after: a process that dies on the way leaves the old
// item or the new one.
void write_item(word* value, const uint32_t* path, unsigned length, uint64_t at) {
    temps_node item;
    temps_push(&item, nullptr);
    word w = *value;
    for (unsigned i = 0; i < length; i++) w = static_cast<word*>(pocket_data(as_pocket(w)))[path[i]];
    item.pocket = w;
    if (is_pocket_word(w)) add_ref(as_pocket(w));
    uint64_t total = tree_bytes(&item.pocket, length);
    uint64_t a = cf_alloc_space(total), cursor = a;
    uint64_t node = write_tree(&item.pocket, length, a, &cursor);
    temps_pop(&item);
    release_slot(&item.pocket);
    uint64_t old = read_word32(at);
    write_word32(at, node);
    if (old) free_tree(old, length);
}

// Writes the value in the slot as the variable's new value: the new tree is
// written and named before the old one's space is given back, all under one
// commit, so a failure leaves the old value whole. Where only one item
// changed against the value last read (x[3]←v), only that item's subtree is
// written.
void write_value(tie_record* t, word* value, word* placeholder_slot) {
    tie_record* keep = cf_tie;
    cf_tie = t;
    cf_begin_access(1);
    uint32_t path[TREE_DEPTH];
    unsigned length = 0;
    uint64_t at = 0;
    // a journaled file's commit is one journal record: there the whole value
    // is written, as no word of the file may change before that record
    if (!t->journaling && t->h.index_root) {
        word held = as_pocket(*placeholder_slot)->w[HELD];
        if (held && !narrow_change(held, *value, t->h.index_root, path, &length, &at)) {
            if (held_value == held) release_slot(&held_value);
            cf_commit(0);
            cf_tie = keep;
            return;
        }
    }
    // a write that fails part way must not leave a cache the file no longer
    // matches: the value is read afresh after it
    pocket* p = as_pocket(*placeholder_slot);
    word held = p->w[HELD];
    p->w[HELD] = 0;
    if (held && held_value == held) release_slot(&held_value);
    release_word(held);
    bool plain = !t->journaling;
    if (plain) begin_update(t);
    if (length) {
        write_item(value, path, length, at);
    } else {
        uint64_t total = tree_bytes(value, 0);
        uint64_t a = cf_alloc_space(total), cursor = a;
        uint64_t root = write_tree(value, 0, a, &cursor);
        uint64_t old = t->h.index_root;
        t->h.index_root = root;
        t->header_dirty = 1;
        // the new tree is named before the old one's space is used again
        if (plain) write_header_field(t, SMALL_ROOT, root);
        if (old) free_tree(old, 0);
    }
    if (plain) end_update(t);
    cf_commit(!plain);
    cf_tie = keep;
}

// The last reference to the placeholder: the file is untied. A finaliser runs
// inside a drain and must not allocate; untying does not.
int release_external(pocket* p) {
    tie_record* t = tie_of(p);
    if (t && t->tie_number == -1 && p->w[PATH_LENGTH] == 0) cf_untie(t);
    p->w[TIE] = 0;
    return 0;
}

bool is_external(word w) {
    return is_pocket_word(w) && pocket_kind_of(as_pocket(w)) == KIND_PLACEHOLDER &&
           placeholder_subtype(as_pocket(w)) == 0;
}

// The file name of an external variable as a character vector; '' for any
// other value.
pocket* file_name_of(word value) {
    if (!is_external(value) || !tie_of(as_pocket(value))) return utf8_to_wchar32_vector("");
    return utf8_to_wchar32_vector(tie_of(as_pocket(value))->name);
}

void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

// The name in Rarg as its symbol node, held counted in Rarg.
pocket* name_node(int create) {
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!r || !pocket_is_array(r) || (pocket_element_count(r) && !is_simple_char_array(r)))
        signal_error(ERR_DOMAIN, 0, 0, "host", 484);
    if (pocket_rank(r) > 1) signal_error(ERR_RANK, 0, 0, "host", 489);
    pocket* node = lookup_name_item(Rarg.pocket, create);
    if (!node) {
        if (!create) return nullptr;
        signal_error(ERR_DOMAIN, 0, 0, "host", 504);
    }
    add_ref(node);
    release_register(Rarg);
    Rarg.pocket = as_word(node);
    return node;
}

// A file for '' ⎕XT: made in the temporary directory, then unlinked so that it
// goes when the association ends.
pocket* temporary_name() {
    const char* dir = getenv("TMPDIR");
    if (!dir || !*dir) dir = "/tmp";
    char path[1040];
    size_t n = strlen(dir);
    if (n + 20 > sizeof path) signal_error(EN_NAME, CM_FILENAME, 0, "quadxt", __LINE__);
    memcpy(path, dir, n);
    strcpy(path + n, "/APL.TEMPXXXXXX");
    int fd = mkstemp(path);
    if (fd < 0) signal_error(EN_NAME, CM_CREATE, uint64_t(uint32_t(errno)) << 32 | 1, "quadxt", __LINE__);
    close(fd);
    unlink(path);  // made afresh as a component file below
    return utf8_to_wchar32_vector(path);
}

}  // namespace

// A shared file's value may have changed since it was read: its cached
// value is dropped before every use.
static void drop_shared_cache(pocket* p) {
    tie_record* t = tie_of(p);
    if (!t || t->share != 1 || !p->w[HELD]) return;
    word old = p->w[HELD];
    p->w[HELD] = 0;
    release_word(old);
}

// A value read one level at a time: a nested array whose items are
// placeholders until it is settled. Items are settled first to last, so the
// last item tells whether any is left.
static bool is_lazy(word v) {
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY) return false;
    pocket* a = as_pocket(v);
    uint64_t k = pocket_element_count(a);
    return k && is_external(static_cast<word*>(pocket_data(a))[k - 1]);
}

static void settle_items(word* slot, uint64_t from, uint64_t to);

// Fills the held value of the placeholder in the slot (counted) with its
// whole value: read from its file when none is held, settled when held one
// level at a time.
static void hold_whole(word* slot) {
    pocket* p = as_pocket(*slot);
    if (!p->w[HELD]) {
        tie_record* t = live_tie(p);
        uint64_t path[TREE_DEPTH];
        uint64_t length = p->w[PATH_LENGTH];
        if (length >= TREE_DEPTH) signal_error(ERR_VALUE, 0, 0, "qfile2", 636);
        for (uint64_t i = 0; i < length; i++) path[i] = p->w[PATH_LENGTH + 1 + i];
        temps_node v;
        temps_push(&v, nullptr);
        read_at_path(t, path, length, &v.pocket, false);
        temps_pop(&v);
        as_pocket(*slot)->w[HELD] = v.pocket;  // the reference moves to the placeholder
        return;
    }
    if (!is_lazy(p->w[HELD])) return;
    temps_node h;
    temps_push(&h, add_ref(as_pocket(p->w[HELD])));
    settle_items(&h.pocket, 0, pocket_element_count(as_pocket(h.pocket)));
    nested_content_kind(&h.pocket);
    temps_pop(&h);
    // the compactor may have let the cache go meanwhile: the settled value
    // takes its place either way
    p = as_pocket(*slot);
    word old = p->w[HELD];
    p->w[HELD] = h.pocket;
    release_word(old);
}

// Replaces the item placeholders among items [from, to) of the nested array
// in the slot (counted) by their whole values, in place: the array stands for
// the same value before and after.
static void settle_items(word* slot, uint64_t from, uint64_t to) {
    for (uint64_t i = from; i < to; i++) {
        if ((i & 4095) == 4095) cf_check_interrupt();
        word it = static_cast<word*>(pocket_data(as_pocket(*slot)))[i];
        if (!is_external(it)) continue;
        temps_node ph;
        temps_push(&ph, add_ref(as_pocket(it)));
        hold_whole(&ph.pocket);
        temps_pop(&ph);
        word v = as_pocket(ph.pocket)->w[HELD];
        if (is_pocket_word(v)) add_ref(as_pocket(v));
        static_cast<word*>(pocket_data(as_pocket(*slot)))[i] = v;
        release_word(ph.pocket);  // the array's reference
        release_slot(&ph.pocket);
    }
}

void xvar_settle(word* slot) {
    word v = *slot;
    if (is_external(v)) {
        temps_node ph;
        temps_push(&ph, add_ref(as_pocket(v)));
        xvar_fetch(&ph.pocket);
        temps_pop(&ph);
        word old = *slot;
        *slot = ph.pocket;
        release_word(old);
        return;
    }
    // a selection from a value read one level at a time may hold item
    // placeholders anywhere: every item is looked at
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY) return;
    settle_items(slot, 0, pocket_element_count(as_pocket(v)));
    nested_content_kind(slot);
}

uint8_t placeholder_items_flag = 0;

bool xvar_bracket_object(pocket* node) {
    if (sn_class(node) != NC_VARIABLE || !is_external(sn_value(node))) return false;
    pocket* p = as_pocket(sn_value(node));
    tie_record* t = live_tie(p);
    // another process may change a shared file between two reads: its
    // value is read whole, in one access
    if (t->share == 1) return false;
    temps_node ph;
    temps_push(&ph, add_ref(p));
    // the compactor may let a cache go whenever a read allocates: the value
    // is kept here until it is the result
    temps_node v;
    temps_push(&v, nullptr);
    if (!p->w[HELD]) {
        read_at_path(t, nullptr, 0, &v.pocket, true);
        // an empty selection takes its prototype from the first item
        if (is_lazy(v.pocket)) settle_items(&v.pocket, 0, 1);
        if (is_pocket_word(v.pocket)) add_ref(as_pocket(v.pocket));
        p = as_pocket(ph.pocket);
        word old = p->w[HELD];
        p->w[HELD] = v.pocket;
        release_word(old);
    } else {
        v.pocket = p->w[HELD];
        if (is_pocket_word(v.pocket)) add_ref(as_pocket(v.pocket));
    }
    temps_pop(&v);
    temps_pop(&ph);
    release_slot(&ph.pocket);
    if (is_lazy(v.pocket)) placeholder_items_flag = 1;
    release_register(Rslt);
    Rslt.pocket = v.pocket;  // the reference moves
    return true;
}

void xvar_fetch(word* slot) {
    pocket* p = as_pocket(*slot);
    drop_shared_cache(p);
    hold_whole(slot);
    word value = as_pocket(*slot)->w[HELD];
    if (is_pocket_word(value)) add_ref(as_pocket(value));
    word old = *slot;
    *slot = value;
    release_word(old);
}

word xvar_held_value(pocket* node) {
    temps_node h;
    temps_push(&h, add_ref(as_pocket(sn_value(node))));
    drop_shared_cache(as_pocket(h.pocket));
    hold_whole(&h.pocket);
    temps_pop(&h);
    word value = as_pocket(h.pocket)->w[HELD];
    release_slot(&h.pocket);  // the name still holds the placeholder
    // the assignment keeps the value uncounted while it allocates: the
    // held-value register keeps it alive, and the cache with it (which the
    // compactor would otherwise let go), until the store
    if (is_pocket_word(value)) add_ref(as_pocket(value));
    release_slot(&held_value);
    held_value = value;
    return value;
}

void xvar_store(word* placeholder_slot) {
    if (*placeholder_slot == Rarg.pocket) return;
    tie_record* t = live_tie(as_pocket(*placeholder_slot));
    write_value(t, &Rarg.pocket, placeholder_slot);
    pocket* p = as_pocket(*placeholder_slot);
    word old = p->w[HELD];
    p->w[HELD] = Rarg.pocket;
    if (is_pocket_word(Rarg.pocket)) add_ref(as_pocket(Rarg.pocket));
    release_word(old);
}

uint64_t xt_file_size(pocket* p) {
    if (placeholder_subtype(p) != 0) signal_error(ERR_NONCE, 0, 0, "quadxt", 106);
    tie_record* t = tie_of(p);
    if (!t || t->fd < 0) return 0;
    struct stat st;
    if (fstat(t->fd, &st) != 0) signal_error(EN_SYSTEM, 0, uint64_t(uint32_t(errno)) << 32 | 1, "quadxt", __LINE__);
    return uint64_t(st.st_size);
}

tie_record* xvar_tie_of_name(word name) {
    pocket* node = lookup_name_item(name, 0);
    word value = node ? sn_value(node) : 0;
    if (!is_external(value)) return nullptr;
    pocket* p = as_pocket(value);
    tie_record* t = tie_of(p);
    return t && t->tie_number == -1 && t->fd >= 0 && !p->w[PATH_LENGTH] ? t : nullptr;
}

void quad_xt_monadic() {
    pocket* node = name_node(0);
    word value = node ? sn_value(node) : 0;
    set_result(file_name_of(node ? value : 0));
}

void quad_xt_dyadic() {
    pocket* node = name_node(1);
    unsigned nc = sn_class(node);
    if (nc != NC_UNDEFINED && nc != NC_VARIABLE) signal_error(ERR_DOMAIN, 0, 0, "quadxt", 43);
    word old = sn_value(node);
    if (is_pocket_word(old) && pocket_kind_of(as_pocket(old)) == KIND_PLACEHOLDER && !is_external(old))
        signal_error(ERR_NONCE, 0, 0, "quadxt", 39);
    pocket* l = is_pocket_word(Larg.pocket) ? as_pocket(Larg.pocket) : nullptr;
    if (!l || pocket_kind_of(l) != KIND_SIMPLE_ARRAY || (pocket_element_count(l) && !is_simple_char_array(l)))
        signal_error(ERR_DOMAIN, 0, 0, "quadxt", 27);
    if (pocket_rank(l) > 1) signal_error(ERR_RANK, 0, 0, "quadxt", 28);
    bool temporary = pocket_element_count(l) == 0;
    if (temporary) {
        pocket* name = temporary_name();
        release_register(Larg);
        Larg.pocket = as_word(name);
    }
    temps_node ph;
    temps_push(&ph, alloc_ref_pocket(PLACEHOLDER_WORDS + 1, 0));
    old = sn_value(as_pocket(Rarg.pocket));
    if (is_external(old)) {
        // the old file is let go first, so that the name may be associated
        // with the same file again
        pocket* p = as_pocket(old);
        if (tie_of(p) && tie_of(p)->tie_number == -1 && !p->w[PATH_LENGTH]) cf_untie(tie_of(p));
        p->w[TIE] = 0;
    }
    cf_open(146, 2, 0, 0, -1, 0, Larg.pocket);
    tie_record* t = cf_tie;
    if (t->creating) {
        t->creating = 0;
        cf_write_header();
    }
    // the file takes its name only now, whole; a temporary one never does
    if (!temporary && !cf_name_unnamed(t)) cf_os_error(EN_NAME, CM_CREATE, errno, __LINE__);
    // a temporary file is gone once untied: no load could tie it again
    if (!temporary) {
        pocket* name = utf8_to_wchar32_vector(t->name);
        as_pocket(ph.pocket)->w[FILE_NAME] = as_word(name);
    }
    cf_opening = nullptr;
    cf_created_name[0] = 0;
    if (temporary && !t->unnamed) unlink(t->name);  // the open descriptor keeps it until the untie
    cf_tie = nullptr;
    as_pocket(ph.pocket)->w[TIE] = reinterpret_cast<word>(t);
    // the former value is dropped, not written: the value is what the file holds
    node = as_pocket(Rarg.pocket);
    old = sn_value(node);
    sn_value(node) = ph.pocket;
    temps_pop(&ph);
    sn_set_class(node, NC_VARIABLE);
    release_word(old);
    if (cf_result_used()) set_result(file_name_of(sn_value(as_pocket(Rarg.pocket))));
}

void xvar_detach_loaded(pocket* p) {
    if (pocket_kind_of(p) != KIND_PLACEHOLDER || placeholder_subtype(p) != 0 || pocket_block_words(p) < PLACEHOLDER_WORDS)
        return;
    p->w[TIE] = 0;
}

static void detach_one(pocket* p, void*) { xvar_detach_loaded(p); }

void xvar_detach_all_loaded() { heap_for_each_pocket(detach_one, nullptr); }

// Tying a loaded variable's file again: an error of the tie (the file gone,
// tied by another process, no longer a variable's file) comes back here and
// leaves the variable without a file, as before.
static fast_jmp_buf* retie_point;
static temps_node* retie_temps;
static void retie_failed(uint32_t) {
    while (g_temps_head && g_temps_head != retie_temps) {
        release_slot(&g_temps_head->pocket);
        g_temps_head = g_temps_head->link;
    }
    cf_abandon_operation();
    fast_longjmp(*retie_point, 1);
}

// Ties the file the name word holds under -1, as ⎕XT does but never making
// it; the tie, or nullptr. Allocates nothing.
static tie_record* retie_file(word name) {
    fast_jmp_buf point;
    fast_jmp_buf* outer = retie_point;
    temps_node* outer_temps = retie_temps;
    error_hook_fn outer_hook = one_shot_error_hook;
    tie_record* volatile tied = nullptr;
    // a bound program loads its workspace before start-up is over, when an
    // error would end the start instead of reaching the hook
    volatile int started = startup_finished;
    startup_finished = 1;
    retie_point = &point;
    retie_temps = g_temps_head;
    one_shot_error_hook = retie_failed;
    if (fast_setjmp(point) == 0) {
        // type 0: an existing file only
        cf_open(146, 0, 0, 0, -1, 0, name);
        tied = cf_tie;
        cf_opening = nullptr;
        cf_created_name[0] = 0;
        cf_tie = nullptr;
    }
    one_shot_error_hook = outer_hook;
    retie_point = outer;
    retie_temps = outer_temps;
    startup_finished = started;
    return tied;
}

static void retie_one(pocket* p, void*) {
    if (pocket_kind_of(p) != KIND_PLACEHOLDER || placeholder_subtype(p) != 0 ||
        pocket_block_words(p) < PLACEHOLDER_WORDS + 1 || p->w[PATH_LENGTH] || p->w[TIE])
        return;
    word name = p->w[FILE_NAME];
    if (!is_pocket_word(name) || !is_simple_char_array(as_pocket(name))) return;
    p->w[TIE] = reinterpret_cast<word>(retie_file(name));
}

void xvar_retie_loaded() { heap_for_each_pocket(retie_one, nullptr); }

word xvar_file_name(pocket* p) {
    if (pocket_kind_of(p) != KIND_PLACEHOLDER || placeholder_subtype(p) != 0 ||
        pocket_block_words(p) < PLACEHOLDER_WORDS + 1 || p->w[PATH_LENGTH])
        return 0;
    word name = p->w[FILE_NAME];
    return is_pocket_word(name) && is_simple_char_array(as_pocket(name)) ? name : 0;
}

void xvar_install() {
    placeholder_release_rule[0] = {0, release_external};
    xt_file_size_hook = xt_file_size;
}
