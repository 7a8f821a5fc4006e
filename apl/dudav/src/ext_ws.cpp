// External workspaces: 8667⌶ writes the workspace's root names as an image
// recorded at slot × 2^40 + 4096; 8666⌶ maps such images at exactly that
// address as heaps 8 to 15 and lets # name their arrays; 8659⌶ lists the
// slots and reports their pages. Every image is checked whole (block chain
// and every reference) before anything of it is used.
#include "ext_ws.h"
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include "elemread.h"
#include "error.h"
#include "event.h"
#include "fdio.h"
#include "heap.h"
#include "ibeam.h"
#include "names.h"
#include "nspath.h"
#include "root.h"
#include "utf8form.h"
#include "ws.h"
#include "ws_file.h"
#include "ws_load.h"
#include "ws_status.h"

namespace {

constexpr const char* SRC = "ext_ws";
// A loaded image is described twice under one index: slots[i] and heap_records[8 + i]. The index
// follows the position in the list of names given to 8666⌶, not the slot number in the image's
// address, so a slot 5 image named first sits at i = 0, heap 8.
constexpr int SLOTS = 8, FIRST_HEAP = 8;
// One slot covers 2^40 bytes of address space, and an image's first block lies 4096 bytes into it.
// Slot 3, for example, has its view at 3298534883328 and its blocks from 3298534887424.
constexpr uint64_t SLOT_SPAN = uint64_t(1) << 40;
// The header, the root area and zero padding fill the first 4096 bytes of the file, so mapping the
// whole file at the slot's start puts the blocks exactly at the recorded base address.
constexpr uint64_t IMAGE_DATA_OFFSET = 4096;
constexpr uint64_t NAME_MAX_CHARS = 260;
// The bits are name classes: 4 + 8 + 16 + 512 = 540 selects classes 2, 3, 4 and 9.
constexpr unsigned DEFAULT_MASK = 540;  // variables, functions, operators, namespaces
constexpr int32_t M_NO_GUI = 426, M_ILLEGAL = 427, M_NAME_VECTOR = 428, M_LEFT_SLOT = 429, M_EMPTY_RIGHT = 430,
                  M_SLOT_AND_NAME = 431, M_NAMES = 432, M_TOO_MANY = 433, M_UNLOAD = 434, M_BAD_NAME = 435,
                  M_NAME_LIST_SHAPE = 436, M_NAME_LIST_CHARS = 437, M_STATISTICS = 438, M_UNUSABLE = 440,
                  M_ADDRESS = 441, M_MAP = 442, M_TOO_LONG = 53;

// The loaded slots, by heap 8 + i.
struct slot_state {
    // Set only once the heap record is filled, and tested before that record's bounds are used.
    // While it is false the other fields may hold leftovers of an unload or of a load that failed.
    bool loaded;
    uint8_t* view;         // base - 4096
    uint64_t view_length;  // the file's size
    char32_t name[NAME_MAX_CHARS + 8];
    uint64_t name_length;
    // UTF-8 needs at most 4 bytes a character, hence the factor. The path is kept because
    // stage_slot_image opens the file a second time when definitions or namespaces have to be
    // copied.
    char path[4 * (NAME_MAX_CHARS + 4) + 1];  // the file, as opened
};
slot_state slots[SLOTS];

bool is_array(word w) { return is_pocket_word(w) && pocket_is_array(as_pocket(w)); }
bool is_chars(pocket* p) {
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && (element_type_table[pocket_type(p)].class_bits & ETC_CHAR);
}

// A file name argument: a character vector, ".twx" added when its last
// component has no extension; UTF-8 into path, 32-bit into name.
void read_file_name(word arg, char* path, size_t room, char32_t* name, uint64_t* name_length, uint32_t en_kind,
                    int32_t message) {
    if (!is_array(arg)) signal_error(en_kind, message, 0, SRC, __LINE__);
    pocket* a = as_pocket(arg);
    if (pocket_rank(a) != 1) signal_error(ERR_RANK, M_NAME_VECTOR, 0, SRC, __LINE__);
    if (!is_chars(a)) signal_error(en_kind, message, 0, SRC, __LINE__);
    uint64_t n = pocket_element_count(a);
    if (n == 0) signal_error(en_kind, message, 0, SRC, __LINE__);
    if (n > NAME_MAX_CHARS) signal_error(ERR_LENGTH, M_TOO_LONG, 0, SRC, __LINE__);
    bool extension = false;
    // Looks backwards for a dot and gives up at the first slash, so a dot in a directory name does
    // not count: "a.b/ws" becomes "a.b/ws.twx", while "a/ws.old" stays as it is.
    for (uint64_t i = n; i-- > 0;) {
        uint32_t c = pocket_char(a, i);
        if (c == '/') break;
        if (c == '.') { extension = true; break; }
    }
    // The limit of 260 applies again after the extension: a name of 258 characters without one
    // would come to 262 and is refused with a LENGTH ERROR.
    uint64_t total = n + (extension ? 0 : 4);
    if (total > NAME_MAX_CHARS) signal_error(ERR_LENGTH, M_TOO_LONG, 0, SRC, __LINE__);
    char* o = path;
    for (uint64_t i = 0; i < total; i++) {
        uint32_t c = i < n ? pocket_char(a, i) : U".twx"[i - n];
        // A zero would end the C string early and open a different file than the one named;
        // surrogates and values above 0x10FFFF have no UTF-8 form.
        if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) signal_error(en_kind, message, 0, SRC, __LINE__);
        name[i] = c;
        // Leaves room for the longest encoding, 4 bytes, and the closing zero before anything is
        // written.
        if (size_t(o - path) + 5 >= room) signal_error(ERR_LENGTH, M_TOO_LONG, 0, SRC, __LINE__);
        o += utf8_encode_char(c, o);
    }
    *o = 0;
    name[total] = 0;
    *name_length = total;
}

// A simple numeric singleton as a whole number; false otherwise.
bool small_int(word w, int64_t* out, uint64_t index = 0) {
    // The index picks one element of a longer array; the caller keeps it below the element count.
    // Callers that need a singleton check the count themselves.
    if (!is_array(w)) return false;
    pocket* a = as_pocket(w);
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY || !(element_type_table[pocket_type(a)].class_bits & ETC_NUMERIC))
        return false;
    if (pocket_type(a) == ET_CMPX || pocket_type(a) == ET_DECF_DPD) return false;
    double v = element_double(pocket_data(a), pocket_type(a), index, 0.5);
    // A fraction does not survive the trip through an integer: 2.5 becomes 2 and is refused, while
    // 2.0 passes. Magnitudes above 1e15 are refused as well.
    if (v != double(int64_t(v)) || v > 1e15 || v < -1e15) return false;
    *out = int64_t(v);
    return true;
}

// Gives the heap number 8 to 15 of the loaded image that contains the address, or -1. The upper
// bound is exclusive, one word past the end sentinel.
int heap_of_slot_address(const void* a) {
    for (int i = 0; i < SLOTS; i++) {
        const heap_record& r = heap_records[FIRST_HEAP + i];
        if (slots[i].loaded && a >= static_cast<const void*>(r.start) && a < static_cast<const void*>(r.end_plus1))
            return FIRST_HEAP + i;
    }
    return -1;
}
bool in_external_heap(word w) { return is_pocket_word(w) && heap_of_slot_address(as_pocket(w)) >= 0; }

// ---- checking an image before use ----

struct image_check {
    const word* start;
    const word* end;        // the end sentinel
    // A set bit marks the first word of an in-use block. A block starting at word 19 has byte 2,
    // bit 3. The caller supplies words / 8 + 1 zeroed bytes.
    uint8_t* block_starts;  // one bit per word
    // The reference walk's callback returns nothing, so it reports through this flag, which stays
    // set once a bad reference is seen.
    bool bad;
};
// Tests a word read from the image without following it: alignment and range come first, since
// only then does the word give a valid index into the bit table.
bool is_block_start(const image_check& c, word v) {
    const word* p = reinterpret_cast<const word*>(v);
    if ((v & 7) || p < c.start || p >= c.end) return false;
    uint64_t i = uint64_t(p - c.start);
    return (c.block_starts[i >> 3] >> (i & 7)) & 1;
}
// Values below SMALL_VALUE_LIMIT are no pointers and pass. Looking at one level is enough, because
// image_sound applies the walk to each in-use block in turn.
void check_image_reference(word* w, void* u) {
    auto* c = static_cast<image_check*>(u);
    if (*w >= SMALL_VALUE_LIMIT && !is_block_start(*c, *w)) c->bad = true;
}

// The block chain runs from start to the end sentinel exactly; every in-use
// block is a known kind and refers only to the starts of in-use blocks.
bool image_sound(const word* start, const word* end, const word* root, uint8_t* bits) {
    // Works in two passes. The first follows the sizes and marks where in-use blocks start; the
    // second checks contents and references. They can't be merged, since a block may refer to one
    // that lies further on and is not yet marked.
    image_check c{start, end, bits, false};
    const word* p = start;
    while (p < end) {
        int64_t s = int64_t(*p);
        // A size of zero would never move the walk on, and INT64_MIN has no positive counterpart
        // to step by.
        if (s == 0 || s == INT64_MIN) break;
        uint64_t n = uint64_t(s < 0 ? -s : s);
        if (n > uint64_t(end - p)) break;
        // A negative size means in use, a positive one free. Free blocks get no bit, so a
        // reference to one fails the later check. Three words are the least an in-use block can
        // have: size, count and flags.
        if (s < 0) {
            if (n < 3) break;
            uint64_t i = uint64_t(p - start);
            bits[i >> 3] |= uint8_t(1 << (i & 7));
        }
        p += n;
    }
    // A walk that broke off early leaves p short of end, so this one test covers each of the
    // breaks above. The sentinel word itself must be zero.
    bool ok = p == end && *end == 0;
    for (p = start; ok && p < end;) {
        int64_t s = int64_t(*p);
        uint64_t n = uint64_t(s < 0 ? -s : s);
        if (s < 0) {
            auto* q = reinterpret_cast<pocket*>(const_cast<word*>(p));
            unsigned kind = pocket_kind_of(q);
            if (kind == KIND_ROOT_AREA || kind == KIND_SIMPLE_ARRAY || kind == KIND_NESTED_ARRAY) {
                // arrays: the shape and data must lie in the block
                unsigned rank = pocket_rank(q);
                // A block has 3 leading words and one per axis before its data. A root area found
                // among the blocks is refused here too, through the else branch.
                if (kind != KIND_ROOT_AREA && n >= 3 + rank) {
                    uint64_t count = 1;
                    bool over = false;
                    for (unsigned k = 0; k < rank; k++) over |= __builtin_mul_overflow(count, q->w[k], &count);
                    unsigned type = pocket_type(q);
                    if (kind == KIND_NESTED_ARRAY && type != ET_NESTED) over = true;
                    if (kind == KIND_SIMPLE_ARRAY && (type == ET_NESTED || type == ET_REFERENCE || type == ET_QUAD_OR))
                        over = true;
                    // An empty nested array still holds one item, its prototype, so a count of 0
                    // needs one word. A 2 by 3 nested array needs 3 + 2 + 6 = 11 words in its
                    // block.
                    if (!over && kind == KIND_NESTED_ARRAY && count + (count == 0) > n - 3 - rank) over = true;
                    if (!over && kind == KIND_SIMPLE_ARRAY) {
                        unsigned b = element_type_table[type].log2_bits;
                        uint64_t bits_needed;
                        // The data size is worked out in bits and rounded up to words: 10 elements
                        // of 32 bits take 320 bits, and (320 + 63) / 64 gives 5 words. An overflow
                        // in the product counts as too large.
                        over = __builtin_mul_overflow(count, uint64_t(1) << b, &bits_needed) ||
                               (bits_needed + 63) / 64 > n - 3 - rank;
                    }
                    if (over) ok = false;
                } else {
                    ok = false;
                }
            }
            // The walk relies on the block's own shape to find its references, so it runs only
            // while the tests above have held.
            if (ok) walk_references_of(check_image_reference, q, &c);
            if (c.bad) ok = false;
        }
        p += n;
    }
    // The root area lies outside the block chain, so its references are checked separately. The 33
    // register words are skipped because cursors among them would fail as block starts.
    for (int i = 3; ok && i < ROOT_AREA_WORDS; i++) {  // after the size, count and flags words
        word v = root[i];
        if (i >= RW_REGISTERS && i < RW_REGISTERS + 33) continue;  // registers: cursors are not pockets
        if (i == RW_EN) continue;
        if (v >= SMALL_VALUE_LIMIT && !is_block_start(c, v)) ok = false;
    }
    return ok;
}

// Values imported into #: arrays alone, simple or nested, wholly in the image.
bool importable(pocket* p, const image_check& c, int depth) {
    // The depth limit ends the recursion for items that lead back to their own array, which the
    // reference check alone does not notice, and bounds the stack used. Deeper arrays are not
    // imported.
    if (depth > 64) return false;
    unsigned kind = pocket_kind_of(p);
    if (kind == KIND_SIMPLE_ARRAY) return !(p->flags & FLAG_MAPPED);
    if (kind != KIND_NESTED_ARRAY) return false;
    uint64_t n = pocket_element_count(p);
    const word* d = static_cast<const word*>(pocket_data(p));
    // The extra step for an empty array takes in its prototype, which is a reference like any
    // other item.
    for (uint64_t i = 0; i < n + (n == 0); i++) {
        if (d[i] < SMALL_VALUE_LIMIT) continue;
        if (!is_block_start(c, d[i]) || !importable(as_pocket(d[i]), c, depth + 1)) return false;
    }
    return true;
}

// ---- loading ----

void limit_full(uint64_t) { signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__); }

// Empties heap 8 + i's record and unmaps its image: false when the unmapping failed.
bool release_slot_state(int i) {
    // The zeroed record has no start, so external_ws_address_free passes over it. Unless the heap
    // is being replaced, references into the image must be gone before this call; unloading sees
    // to that with copy_out_references.
    memset(static_cast<void*>(&heap_records[FIRST_HEAP + i]), 0, sizeof(heap_record));
    slots[i].loaded = false;
    return munmap(slots[i].view, slots[i].view_length) == 0;
}

// Classes whose values come over as copies of their own rather than held
// in the image: a definition or namespace of the image would bind names of
// the image, which is read-only and goes when it is unloaded.
constexpr unsigned COPIED_CLASSES = (1u << NC_FUNCTION) | (1u << NC_OPERATOR) | (1u << NC_NAMESPACE);

// The image of slot i staged as a workspace image would be for a copy,
// read afresh from its file: the mapped one carries the counts of what #
// took from it.
bool stage_slot_image(int i, staged_image* out) {
    // On success the caller owns the staged image; on failure it has been discarded already. The
    // header read from the file must equal the mapped one, so a file whose header has changed
    // since the load is refused and not copied with the wrong base.
    const slot_state& s = slots[i];
    const heap_record& r = heap_records[FIRST_HEAP + i];
    uint64_t heap_bytes = s.view_length - IMAGE_DATA_OFFSET;
    int fd = open(s.path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    void* m = staged_words_alloc(out, heap_bytes / 8 - 1) ? out->heap : nullptr;
    bool ok = m && pread(fd, out->header, sizeof out->header, 0) == ssize_t(sizeof out->header) &&
              pread(fd, out->root, sizeof out->root, WS_HEADER_BYTES) == ssize_t(sizeof out->root) &&
              pread(fd, m, heap_bytes, off_t(IMAGE_DATA_OFFSET)) == ssize_t(heap_bytes) &&
              memcmp(out->header, s.view, sizeof out->header) == 0;
    close(fd);
    if (!ok) {
        workspace_image_discard(out);
        return false;
    }
    // The count leaves out the end sentinel: 800 heap bytes are 99 words of blocks and one closing
    // word.
    out->words = heap_bytes / 8 - 1;
    // The references in the file are absolute addresses for the slot, so the copy needs the
    // address they were written for.
    out->base = reinterpret_cast<uint64_t>(r.start);
    return true;
}

// The names of the image's root namespace whose class is in the mask and
// that the namespace `into` has no value for: arrays are taken as they lie
// in the image, the rest is copied out of it as ⎕CY copies.
void import_names(int i, unsigned mask, const image_check& c, word into) {
    // The image's root namespace is found through its saved root area. If that word, or the name
    // tree behind it, is not a block of the expected kind, nothing is imported and no error is
    // signalled.
    heap_record& r = heap_records[FIRST_HEAP + i];
    word space = r.root_save[RW_SLOT_BASE + RS_ROOT_SPACE];
    if (!is_block_start(c, space) || !is_namespace_pocket(as_pocket(space))) return;
    word tree = pword(as_pocket(space), NS_TREE);
    if (!is_block_start(c, tree)) return;
    if (pocket_kind_of(as_pocket(tree)) != KIND_TREE_NODE) return;
    temps_node target, copied;
    // The namespace gets a reference of its own and goes through the temporaries stack, because
    // the allocations and lookups below can move pockets; later steps read it back from
    // target.pocket.
    temps_push(&target, add_ref(as_pocket(into)));
    temps_push(&copied, nullptr);
    // twice over the tree: to count and measure the names to copy, then to
    // list them
    uint64_t rows = 0, cols = 1, row = 0;
    // Arrays are bound during the first pass. For names to be copied that pass finds the matrix
    // size and the second fills it: "f" and "sum" give 2 rows of 3 characters, with "f" padded by
    // blanks.
    for (int pass = 0; pass < 2; pass++) {
        space_save_record saved;
        save_current_space(&saved);
        // Lookups act on the current space, so the target is made current while the image's tree
        // is walked by explicit node.
        set_current_space(target.pocket);
        // a damaged tree may lead round in a circle: never more steps than blocks
        uint64_t steps = uint64_t(c.end - c.start) / 3;
        for (pocket* n = symtree_next(as_pocket(tree)); n && steps; n = symtree_next(n), steps--) {
            // The node is checked before its class or value is read, as the walk follows links
            // held in the image.
            if (!is_block_start(c, as_word(n)) || pocket_kind_of(n) != KIND_TREE_NODE) break;
            unsigned cls = sn_class(n);
            word v = sn_value(n);
            if (cls > 15 || !((mask >> cls) & 1) || !is_block_start(c, v)) continue;
            if ((COPIED_CLASSES >> cls) & 1) {
                // This lookup adds nothing to the target. A name that already has a class or a
                // value there keeps it, so an import does not overwrite the user's own
                // definitions.
                pocket* mine = lookup_node_name(lookup_no_insert, n);
                if ((mine && (sn_class(mine) != NC_UNDEFINED || sn_value(mine))) || !(n->flags & SN_WIDE)) continue;
                const char16_t* t = sn_name(n);
                uint64_t len = 0;
                while (t[len]) len++;
                if (pass == 0) {
                    rows++;
                    if (len > cols) cols = len;
                } else if (row < rows) {
                    // The matrix is fetched through its temporary each time, since a lookup may
                    // have moved it. Both passes apply the same tests, and row < rows keeps the
                    // writing inside the matrix in any case.
                    char32_t* d = static_cast<char32_t*>(pocket_data(as_pocket(copied.pocket))) + row++ * cols;
                    for (uint64_t k = 0; k < len; k++) d[k] = t[k];
                }
                continue;
            }
            if (pass == 1 || !importable(as_pocket(v), c, 0)) continue;
            // Here the lookup does create the name when it is absent. A name already in use is
            // left alone.
            pocket* mine = lookup_node_name(new_symbol_node, n);
            if (!mine || sn_class(mine) != NC_UNDEFINED || sn_value(mine)) continue;
            sn_set_class(mine, cls);
            // This raises the reference count inside the mapped image, which is why the view is
            // writable. The array itself stays where it lies.
            store_counted(&sn_value(mine), v);
        }
        // Must come before the saved space is restored: it rebalances the current tree, which at
        // this point is the target's.
        symtree_rebalance(as_pocket(root_slot(RS_CURRENT_TREE)));
        restore_saved_space(&saved);
        if (pass == 0) {
            // With no definitions or namespaces to bring over, the file is not read again.
            if (!rows) break;
            pocket* m = pocket_alloc(ET_WCHAR32, 2, rows * cols);
            pocket_shape(m)[0] = rows, pocket_shape(m)[1] = cols;
            char32_t* d = static_cast<char32_t*>(pocket_data(m));
            for (uint64_t k = 0; k < rows * cols; k++) d[k] = U' ';
            copied.pocket = as_word(m);
        }
    }
    if (rows) {
        staged_image st;
        if (!stage_slot_image(i, &st)) signal_error(ERR_DOMAIN, M_UNUSABLE, extra_from_errno(), SRC, __LINE__);
        copy_image_names(&st, copied.pocket, target.pocket);
    }
    // Popping only takes the node off the stack; the reference it held is still owned here and is
    // released next.
    temps_pop(&copied);
    release_word(copied.pocket);
    temps_pop(&target);
    release_word(target.pocket);
}

// Expects slot i to be unloaded. The steps go from cheap to costly: names and mask, header,
// address, mapping, full check. The heap record is filled in only after the check, and importing
// names comes last.
void load_external_slot(int i, word names_arg, word mask_arg) {
    unsigned mask = DEFAULT_MASK;
    if (is_pocket_word(mask_arg)) {
        if (!is_array(mask_arg)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        pocket* m = as_pocket(mask_arg);
        if (pocket_rank(m) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
        mask = 0;
        // Each class sets its bit, so a left argument of 2 9 gives 4 + 512 = 516. An empty vector
        // gives 0: the image is still mapped and listed, but no name is imported.
        for (uint64_t k = 0; k < pocket_element_count(m); k++) {
            int64_t v;
            if (!small_int(mask_arg, &v, k) || v < 2 || v > 9) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
            mask |= 1u << v;
        }
    }
    char path[4 * (NAME_MAX_CHARS + 4) + 1];
    slot_state& s = slots[i];
    read_file_name(names_arg, path, sizeof path, s.name, &s.name_length, ERR_DOMAIN, M_NAMES);
    memcpy(s.path, path, sizeof s.path);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) signal_error(ERR_DOMAIN, M_NAMES, extra_from_errno(), SRC, __LINE__);
    struct stat st;
    uint8_t h[WS_HEADER_BYTES];
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || pread(fd, h, sizeof h, 0) != ssize_t(sizeof h)) {
        close(fd);
        signal_error(ERR_LENGTH, M_UNUSABLE, 0, SRC, __LINE__);
    }
    // Reads a little-endian number from the header, highest byte first: the bytes 00 10 followed
    // by zeros give 0x1000, or 4096.
    auto le = [&](int at, int bytes) {
        uint64_t v = 0;
        for (int k = bytes - 1; k >= 0; k--) v = v << 8 | h[at + k];
        return v;
    };
    uint64_t base = le(8, 8), heap_bytes = le(16, 8), root_bytes = le(24, 8), size = uint64_t(st.st_size);
    // The recorded heap size must match the file to the byte, so a file cut short or extended is
    // refused before it is mapped.
    bool header = h[0] == WS_IMAGE_MAGIC && h[1] == WS_KIND_EXTERNAL && h[2] == 0x0F && h[3] == 0x02 &&
                  h[4] == 0x0F && h[5] == 0 && h[7] == 0xA4 && root_bytes == WS_ROOT_AREA_BYTES &&
                  size > IMAGE_DATA_OFFSET + 16 && heap_bytes == size - IMAGE_DATA_OFFSET && heap_bytes % 8 == 0;
    if (!header) {
        close(fd);
        signal_error(ERR_NONCE, M_UNUSABLE, 0, SRC, __LINE__);
    }
    // The address must be a slot's and free.
    int64_t slot = int64_t(base / SLOT_SPAN);
    // The remainder test ties the base to the start of a slot: slot × 2^40 + 4096 passes for slots
    // 1 to 8. Images loaded earlier from the same list count as occupied, so two files written for
    // one slot cannot both be loaded.
    bool placed = base != 0 && base != 4096 && base % SLOT_SPAN == 4096 &&
                  slot >= 1 && slot <= SLOTS && external_ws_address_free(i, base - 4096, size);
    if (!placed) {
        close(fd);
        signal_error(ERR_INDEX, M_ADDRESS, 0, SRC, __LINE__);
    }
    void* want = reinterpret_cast<void*>(base - 4096);
    // The mapping is private: writes to reference counts go to copies of the pages and the file
    // does not change. The references in it are valid at this one address only, hence a request
    // that must not replace an existing mapping.
    void* got = mmap(want, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED_NOREPLACE, fd, 0);
    close(fd);
    // A kernel that does not know MAP_FIXED_NOREPLACE treats the address as a hint and may choose
    // another, so the result is compared and a misplaced mapping is removed.
    if (got != want) {
        if (got != MAP_FAILED) munmap(got, size);
        signal_error(ERR_DOMAIN, M_MAP, 0, SRC, __LINE__);
    }
    s.view = static_cast<uint8_t*>(got);
    s.view_length = size;
    word* start = reinterpret_cast<word*>(base);
    // Points at the last word of the file, the sentinel, and not past it; end_plus1 below is one
    // word further.
    word* end = reinterpret_cast<word*>(base + heap_bytes - 8);
    word* root = reinterpret_cast<word*>(base - 4096 + WS_HEADER_BYTES);
    uint64_t words = (end - start) + 1;
    auto* bits = static_cast<uint8_t*>(calloc(words / 8 + 1, 1));
    bool sound = bits && image_sound(start, end, root, bits);
    // The bits and the view have to go before the error is signalled, since control does not come
    // back here. A failed allocation of the bits ends the same way.
    if (!sound) {
        free(bits);
        munmap(got, size);
        signal_error(ERR_NONCE, M_UNUSABLE, 0, SRC, __LINE__);
    }
    image_check c{start, end, bits, false};
    heap_record& r = heap_records[FIRST_HEAP + i];
    // the view is the slot's: the record only describes it
    r.region = memory_region{};
    // The whole view, with the header page, is recorded as reserved, so external_ws_address_free
    // compares later images with all of it and not just the blocks.
    r.region.base = r.region.begin = static_cast<uint8_t*>(got);
    r.region.end = static_cast<uint8_t*>(got) + size;
    r.region.reserved = r.region.committed = size;
    r.root_save = root;
    r.rover = start;
    r.lowest_free = end;
    r.start = start;
    r.end_plus1 = end + 1;
    r.full = limit_full;
    // Set before the import: should that end in an error, names already bound to the image are
    // still recognised as external and the next unload can detach them.
    s.loaded = true;
    // the check's bits serve the import: freed however it ends
    static uint8_t* held_bits = nullptr;
    // An error inside import_names leaves this function without reaching the free below. The
    // static pointer remembers the bits so that the next load can free them, and it is cleared
    // before the normal free so that they are not freed twice.
    free(held_bits);
    held_bits = bits;
    import_names(i, mask, c, root_slot(RS_ROOT_SPACE));
    held_bits = nullptr;
    free(bits);
}

// ---- unloading ----

struct copy_search {
    word from, to;
    uint64_t found;
};
// Keeps the first reference into an image that the walk meets; from stays 0 when there is none.
void find_external(word* w, void* u) {
    auto* s = static_cast<copy_search*>(u);
    if (!s->from && in_external_heap(*w)) s->from = *w;
}
// Moves one reference over to the copy. The copy gains a count for each, and found says how many
// the old pocket has lost.
void replace_reference(word* w, void* u) {
    auto* s = static_cast<copy_search*>(u);
    if (*w != s->from) return;
    *w = s->to;
    as_pocket(s->to)->ref_count++;
    s->found++;
}

// Names of # bound directly to image arrays lose their value, which spares copying them. Arrays
// also held elsewhere, say as an item of a nested array, are left for copy_out_references.
void clear_external_names() {
    space_save_record saved;
    save_current_space(&saved);
    set_current_space(root_slot(RS_ROOT_SPACE));
    for (pocket* n = symtree_next(nullptr); n; n = symtree_next(n)) {
        if (!in_external_heap(sn_value(n))) continue;
        // The node is emptied before the value is released, so it never refers to a value whose
        // count has been given up.
        word v = sn_value(n);
        sn_value(n) = 0;
        sn_set_class(n, NC_UNDEFINED);
        release_word(v);
    }
    restore_saved_space(&saved);
}

// What the workspace still holds of the images becomes its own: one pocket
// at a time, every reference to it moved to the copy.
void copy_out_references() {
    // Each round searches again from the beginning, because a copy can bring in new references to
    // the image. A nested array with two vectors from the image takes three rounds: first the
    // array, then each vector.
    for (;;) {
        copy_search s{0, 0, 0};
        for_each_reference(find_external, &s);
        if (!s.from) return;
        pocket* p = as_pocket(s.from);
        uint64_t n = pocket_block_words(p);
        unsigned kind = pocket_kind_of(p);
        unsigned rank = kind == KIND_SIMPLE_ARRAY || kind == KIND_NESTED_ARRAY ? pocket_rank(p) : 0;
        unsigned align = rank || kind == KIND_SIMPLE_ARRAY ? element_type_table[pocket_type(p)].align_words : 1;
        word* b = heap_alloc_aligned(n, rank, align);
        // The first word is left as the allocator set it, as it describes the new block; the count
        // copied with the rest is reset below.
        memcpy(b + 1, pw(p) + 1, (n - 1) * sizeof(word));
        pocket* copy = reinterpret_cast<pocket*>(b);
        copy->ref_count = 0;
        // The copy's items are additional references to the same pockets, the prototype of an
        // empty array included, so each gains a count.
        if (kind == KIND_NESTED_ARRAY) {
            uint64_t items = pocket_element_count(copy);
            word* d = copy->w + rank;
            for (uint64_t k = 0; k < items + (items == 0); k++)
                if (d[k] >= SMALL_VALUE_LIMIT) as_pocket(d[k])->ref_count++;
        }
        s.to = as_word(copy);
        // The copy starts with a count of 0 and gets its real one from this walk, so nothing may
        // allocate between its creation and here.
        for_each_reference(replace_reference, &s);
        // the old pocket lost every reference of the workspace at once
        p->ref_count = p->ref_count > s.found ? p->ref_count - s.found : 0;
    }
}

bool any_loaded() {
    for (const slot_state& s : slots)
        if (s.loaded) return true;
    return false;
}

word external_ws_list() {
    uint64_t n = 0;
    for (const slot_state& s : slots) n += s.loaded;
    // The result is an n by 2 nested matrix of slot number and file name, owned by the caller.
    // With nothing loaded it has no rows, and its prototype cell still needs a value.
    temps_node list;
    temps_push(&list, pocket_alloc_matrix(ET_NESTED, n, 2));
    word* d = static_cast<word*>(pocket_data(as_pocket(list.pocket)));
    if (n == 0) d[0] = as_word(add_ref(shared_zero()));
    // The cells hold valid references before the next allocation, which may walk or move the heap
    // while the matrix is half filled.
    for (uint64_t k = 0; k < 2 * n; k++) d[k] = as_word(add_ref(shared_zero()));
    uint64_t row = 0;
    for (int i = 0; i < SLOTS; i++) {
        if (!slots[i].loaded) continue;
        // The slot number is recovered from the address: a start of 3 × 2^40 + 4096 gives 3.
        pocket* number = scalar_int_array(int32_t((reinterpret_cast<uint64_t>(heap_records[FIRST_HEAP + i].start) - 4096) / SLOT_SPAN));
        d = static_cast<word*>(pocket_data(as_pocket(list.pocket)));
        release_word(d[2 * row]);
        d[2 * row] = as_word(number);
        pocket* name = pocket_alloc(ET_WCHAR32, 1, slots[i].name_length);
        memcpy(pocket_data(name), slots[i].name, slots[i].name_length * sizeof(char32_t));
        // Read again because allocating the name may have moved the matrix.
        d = static_cast<word*>(pocket_data(as_pocket(list.pocket)));
        release_word(d[2 * row + 1]);
        d[2 * row + 1] = as_word(name);
        row++;
    }
    temps_pop(&list);
    return list.pocket;
}

// Takes over the caller's reference to w; no count is added.
void set_result(word w) {
    release_slot(&Rslt.pocket);
    Rslt.pocket = w;
}

// ---- memory statistics ----

void memory_statistics(int i) {
    long page = sysconf(_SC_PAGESIZE);
    // The kernel's pagemap has one 8-byte entry per virtual page, indexed by address / page size.
    // With 4096-byte pages, slot 1's view at 2^40 begins at entry 2^28, file offset 2^31.
    int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0 || page <= 0) {
        if (fd >= 0) close(fd);
        signal_error(ERR_LIMIT, M_STATISTICS, extra_from_errno(), SRC, __LINE__);
    }
    const slot_state& s = slots[i];
    uint64_t dirty = 0, clean = 0;
    for (uint64_t at = 0; at < s.view_length; at += uint64_t(page)) {
        // Reading a byte brings the page into memory so that its entry describes it; volatile
        // keeps the compiler from dropping the read.
        volatile uint8_t touch = s.view[at];
        (void)touch;
        uint64_t entry;
        uint64_t index = (reinterpret_cast<uint64_t>(s.view) + at) / uint64_t(page);
        if (pread(fd, &entry, 8, off_t(index * 8)) != 8) {
            close(fd);
            signal_error(ERR_LIMIT, M_STATISTICS, extra_from_errno(), SRC, __LINE__);
        }
        // a page still shared with the file, not yet copied on a write
        if ((entry >> 61) & 1) clean++;
        else dirty++;
    }
    close(fd);
    temps_node r;
    temps_push(&r, pocket_alloc_matrix(ET_NESTED, 3, 2));
    const char16_t* labels[3] = {u"Pagesize", u"Dirty pages", u"Clean pages"};
    double values[3] = {double(page), double(dirty), double(clean)};
    for (int k = 0; k < 3; k++) {
        pocket* l = wide_string_array(labels[k]);
        static_cast<word*>(pocket_data(as_pocket(r.pocket)))[2 * k] = as_word(l);
        pocket* v = float_scalar(values[k]);
        static_cast<word*>(pocket_data(as_pocket(r.pocket)))[2 * k + 1] = as_word(v);
    }
    temps_pop(&r);
    set_result(r.pocket);
}

// ---- writing ----

struct value_check {
    bool gui, illegal;
    word root_space;
};
// Findings are collected in the two flags and not signalled, since names may be hidden while the
// walk runs and must be restored first.
word check_value(pocket* p, void* u) {
    auto* c = static_cast<value_check*>(u);
    if (!in_workspace_heap(p)) {
        c->illegal = true;  // a value of a loaded image or of a mapped file
        return 0;
    }
    unsigned kind = pocket_kind_of(p);
    switch (kind) {
    case 0: case 4: case 6: case 8: case 11: case 12: case 13:
        c->illegal = true;
        return 0;
    case 5: {
        // a function's localisation template is an unlinked class-4 record:
        // part of the function, not state of a call
        if (((p->flags >> 12) & 0xF) == 4 && pocket_block_words(p) > 3 && pword(p, 3) == 0) return 1;
        if (((p->flags >> 12) & 0xF) != 5) {
            c->illegal = true;
            return 0;
        }
        // Bits 12 to 15 of the flags were tested above; bits 4 to 11 are read here. Flags of
        // 0x5080 give 5 and then 8.
        unsigned sub = unsigned((p->flags >> 4) & 0xFF);
        switch (sub) {
        case 15: case 20: case 149: case 165: case 141: return 1;
        case 37: case 38: return 0;
        case 8:
            // # itself shares its kind with values that are refused, so it is told apart by its
            // identity.
            if (as_word(p) == c->root_space) return 0;
            c->gui = true;
            return 0;
        default:
            c->gui = true;
            return 0;
        }
    }
    default: return 1;
    }
}

bool write_words(int fd, const void* p, uint64_t n) { return fd_write_chunked(fd, p, n, 1) == int64_t(n); }

// The heap's blocks, then the end word.
bool write_heap(int fd) {
    // The zero word is the end sentinel that image_sound asks for at load.
    const word end = 0;
    return write_heap_words(fd) && write_words(fd, &end, 8);
}

// Writes the workspace heap as an image of kind 25 recorded at base: 0 or a status.
int save_external_image(const char* path, uint64_t base) {
    // Writes straight from the live heap: references are shifted to the slot's address, the heap
    // is written, and they are shifted back. The collection and compaction come before the bounds
    // are read.
    heap_collect();
    compact(0, -1);
    file_replacement r;
    int status = file_replace_begin(&r, path, false);
    if (status) return status;
    word lo = reinterpret_cast<word>(g_heap.start), hi = reinterpret_cast<word>(g_heap.end);
    // The extra 8 bytes are the end word that write_heap adds.
    uint64_t heap_bytes = (hi - lo) + 8;
    int64_t delta = int64_t(base) - int64_t(lo);
    // From here to the shift back, the workspace's references point into the slot and cannot be
    // followed, so nothing in between may use pockets, allocate or signal. With the heap at
    // 0x500000 and slot 1, a reference 0x500040 becomes 0x10000001040.
    shift_heap_references(lo, hi, delta);
    uint8_t header[WS_HEADER_BYTES];
    workspace_header_bytes(header, WS_KIND_EXTERNAL, base, heap_bytes, 1, 0);
    static const uint8_t pad[IMAGE_DATA_OFFSET] = {};
    bool ok = write_words(r.fd, header, sizeof header) && write_words(r.fd, g_root, WS_ROOT_AREA_BYTES) &&
              write_words(r.fd, pad, IMAGE_DATA_OFFSET - WS_HEADER_BYTES - WS_ROOT_AREA_BYTES) && write_heap(r.fd);
    // Runs whether or not the writing worked. The bounds are moved too, since the references now
    // lie in the shifted range.
    shift_heap_references(lo + word(delta), hi + word(delta), -delta);
    if (!ok) {
        file_replace_abandon(&r);
        return WS_WRITE_FAILED;
    }
    return file_replace_commit(&r);
}

// Digits and the high minus are accepted only after the first character: "A1" passes, "1A" does
// not. The range from 0xC0 also takes in Greek and Cyrillic letters, leaving out × and ÷.
bool name_char(uint32_t c, bool first) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == U'∆' || c == U'⍙') return true;
    if (c >= 0xC0 && c < 0x2000 && c != 0xD7 && c != 0xF7) return true;  // accented letters
    return !first && ((c >= '0' && c <= '9') || c == U'¯');
}

// The names of the left argument, checked, as nodes of # in a nested list.
// Every other root name is hidden (value and class kept in the list) while
// the image is written.
struct hidden_names {
    temps_node list;  // nested vector: node, value, class for each hidden name
    // The number of complete triples. restore_names goes by this and not by the length of the
    // list, which may be longer because kept names were counted as well.
    uint64_t count;
};

// keep and h->list are already on the temporaries stack (below the caller's
// saved space, which must not take them with it).
void select_names(const word* arg_slot, hidden_names* h, temps_node* keep) {
    // Works in two stages: all names are checked and looked up first, and only then are others
    // hidden. An error about a name therefore leaves # unchanged. The argument comes as a slot
    // because allocations can move it.
    word arg = *arg_slot;
    if (!is_array(arg)) signal_error(ERR_DOMAIN, M_NAME_LIST_CHARS, 0, SRC, __LINE__);
    pocket* a = as_pocket(arg);
    uint64_t rows, width = 0;
    bool matrix = pocket_kind_of(a) == KIND_SIMPLE_ARRAY;
    if (matrix) {
        if (!is_chars(a)) signal_error(ERR_DOMAIN, M_NAME_LIST_CHARS, 0, SRC, __LINE__);
        if (pocket_rank(a) != 2) signal_error(ERR_RANK, M_NAME_LIST_SHAPE, 0, SRC, __LINE__);
        rows = a->w[0];
        width = a->w[1];
    } else {
        if (pocket_rank(a) != 1) signal_error(ERR_RANK, M_NAME_LIST_SHAPE, 0, SRC, __LINE__);
        rows = pocket_element_count(a);
        const word* d = static_cast<const word*>(pocket_data(a));
        for (uint64_t k = 0; k < rows; k++) {
            if (!is_array(d[k]) || !is_chars(as_pocket(d[k])))
                signal_error(ERR_DOMAIN, M_NAME_LIST_CHARS, 0, SRC, __LINE__);
            if (pocket_rank(as_pocket(d[k])) != 1) signal_error(ERR_RANK, M_NAME_LIST_SHAPE, 0, SRC, __LINE__);
        }
    }
    // each name: leading blanks skipped, one run of trailing blanks allowed
    keep->pocket = as_word(pocket_alloc(ET_NESTED, 1, rows));
    // Cells are emptied at once so that the list holds valid contents if the heap is walked before
    // it is filled.
    for (uint64_t k = 0; k < rows; k++) static_cast<word*>(pocket_data(as_pocket(keep->pocket)))[k] = 0;
    for (uint64_t k = 0; k < rows; k++) {
        a = as_pocket(*arg_slot);  // the allocation above may have moved it
        pocket* item = matrix ? a : as_pocket(static_cast<const word*>(pocket_data(a))[k]);
        // A matrix row is read in place: with width 5, row 2 starts at character 10. An item of a
        // nested list starts at 0.
        uint64_t from = matrix ? k * width : 0, n = matrix ? width : pocket_element_count(item);
        char16_t name[NAME_MAX_CHARS + 1];
        uint64_t i = 0, len = 0;
        while (i < n && pocket_char(item, from + i) == ' ') i++;
        while (i < n && pocket_char(item, from + i) != ' ') {
            uint32_t c = pocket_char(item, from + i);
            if (len >= NAME_MAX_CHARS || c > 0xFFFF || !name_char(c, len == 0))
                signal_error(ERR_DOMAIN, M_BAD_NAME, 0, SRC, __LINE__);
            name[len++] = char16_t(c);
            i++;
        }
        while (i < n && pocket_char(item, from + i) == ' ') i++;
        // Stopping before the end means a second word follows: "A B" is refused and " A " is
        // accepted. A blank name is refused as well.
        if (i != n || len == 0) signal_error(ERR_DOMAIN, M_BAD_NAME, 0, SRC, __LINE__);
        name[len] = 0;
        pocket* node = lookup_name_text(name, len, ET_WCHAR16, 0);
        if (!node || sn_class(node) == NC_UNDEFINED || !sn_value(node))
            signal_error(ERR_VALUE, M_BAD_NAME, 0, SRC, __LINE__);
        static_cast<word*>(pocket_data(as_pocket(keep->pocket)))[k] = as_word(add_ref(node));
    }
    // hide the others
    pocket* tree = as_pocket(pword(as_pocket(root_slot(RS_ROOT_SPACE)), NS_TREE));
    uint64_t others = 0;
    for (pocket* n = symtree_next(tree); n; n = symtree_next(n))
        if (sn_class(n) != NC_UNDEFINED && sn_class(n) != NC_SYSTEM) others++;
    // Each hidden name takes three cells. The extra cell keeps the list from being empty when
    // there is nothing to hide.
    h->list.pocket = as_word(pocket_alloc(ET_NESTED, 1, 3 * others + 1));
    word* d = static_cast<word*>(pocket_data(as_pocket(h->list.pocket)));
    for (uint64_t k = 0; k < 3 * others + 1; k++) d[k] = 0;
    h->count = 0;
    // Fetched again, as the allocation of the list may have moved the tree.
    tree = as_pocket(pword(as_pocket(root_slot(RS_ROOT_SPACE)), NS_TREE));
    for (pocket* n = symtree_next(tree); n; n = symtree_next(n)) {
        if (sn_class(n) == NC_UNDEFINED || sn_class(n) == NC_SYSTEM) continue;
        bool kept = false;
        const word* kd = static_cast<const word*>(pocket_data(as_pocket(keep->pocket)));
        // Nodes are compared by identity, so two spellings with different blanks in the argument
        // lead to the same kept name.
        for (uint64_t k = 0; k < rows && !kept; k++) kept = kd[k] == as_word(n);
        if (kept || h->count >= others) continue;
        d = static_cast<word*>(pocket_data(as_pocket(h->list.pocket)));
        d[3 * h->count] = as_word(add_ref(n));
        d[3 * h->count + 1] = sn_value(n);  // the count moves with it
        d[3 * h->count + 2] = word(sn_class(n));
        sn_value(n) = 0;
        sn_set_class(n, NC_UNDEFINED);
        h->count++;
    }
}

// The counterpart of the hiding loop, also called when no names were selected; the list is then
// empty and just leaves the stack.
void restore_names(hidden_names* h) {
    if (!h->list.pocket) {
        temps_pop(&h->list);
        return;
    }
    word* d = static_cast<word*>(pocket_data(as_pocket(h->list.pocket)));
    for (uint64_t k = 0; k < h->count; k++) {
        pocket* n = as_pocket(d[3 * k]);
        sn_value(n) = d[3 * k + 1];
        sn_set_class(n, unsigned(d[3 * k + 2]));
        // The value's count has gone back to the node, so the cell is cleared before the list is
        // released; otherwise the release would take away a count the node now owns.
        d[3 * k + 1] = 0;
        d[3 * k + 2] = 0;
    }
    temps_pop(&h->list);
    release_slot(&h->list.pocket);
}

}  // namespace

bool external_ws_address_free(int slot, uint64_t start, uint64_t length) {
    uint64_t end = start + length;
    // Looks at heaps 0 to 7 and the slots below this one, which is enough because slots are loaded
    // in ascending order after an unload.
    for (int h = 0; h < FIRST_HEAP + slot; h++) {
        const heap_record& r = heap_records[h];
        if (!r.start) continue;
        uint64_t lo = reinterpret_cast<uint64_t>(r.region.base ? static_cast<void*>(r.region.base) : r.start);
        uint64_t hi = reinterpret_cast<uint64_t>(r.end_plus1);
        // A heap owns its whole reserved range even where it is not yet in use, so an image may
        // not be placed there.
        if (r.region.base && r.region.reserved) hi = std::max(hi, lo + r.region.reserved);
        // Both ranges exclude their end, so a range that begins exactly where another stops does
        // not overlap it.
        if (start < hi && lo < end) return false;
    }
    return true;
}

void write_external_ws() {
    if (!is_array(Rarg.pocket)) signal_error(ERR_DOMAIN, M_SLOT_AND_NAME, 0, SRC, __LINE__);
    pocket* a = as_pocket(Rarg.pocket);
    if (pocket_rank(a) != 1) signal_error(ERR_RANK, M_SLOT_AND_NAME, 0, SRC, __LINE__);
    if (pocket_element_count(a) != 2 || pocket_kind_of(a) != KIND_NESTED_ARRAY)
        signal_error(ERR_LENGTH, M_SLOT_AND_NAME, 0, SRC, __LINE__);
    const word* d = static_cast<const word*>(pocket_data(a));
    int64_t slot;
    if (!is_array(d[0]) || pocket_element_count(as_pocket(d[0])) != 1)
        signal_error(ERR_LENGTH, M_SLOT_AND_NAME, 0, SRC, __LINE__);
    if (!small_int(d[0], &slot) || slot < 1 || slot > SLOTS) signal_error(ERR_DOMAIN, M_SLOT_AND_NAME, 0, SRC, __LINE__);
    char path[4 * (NAME_MAX_CHARS + 4) + 1];
    char32_t name[NAME_MAX_CHARS + 8];
    uint64_t name_length;
    read_file_name(d[1], path, sizeof path, name, &name_length, ERR_DOMAIN, M_SLOT_AND_NAME);
    if (!heap_is_workspace()) signal_error(ERR_DOMAIN, M_ILLEGAL, 0, SRC, __LINE__);

    hidden_names hidden{};
    temps_node keep;
    // These go on the stack before the current space is saved, as restoring that space would
    // otherwise take them off with it.
    temps_push(&hidden.list, nullptr);
    temps_push(&keep, nullptr);
    space_save_record saved;
    save_current_space(&saved);
    set_current_space(root_slot(RS_ROOT_SPACE));
    if (is_pocket_word(Larg.pocket)) select_names(&Larg.pocket, &hidden, &keep);
    restore_saved_space(&saved);
    temps_pop(&keep);
    release_slot(&keep.pocket);
    value_check c{false, false, root_slot(RS_ROOT_SPACE)};
    // Runs after the hiding, so a value that cannot be written does not stop the save when it is
    // reachable only through an unselected name.
    pocket_walk(as_pocket(root_slot(RS_ROOT_SPACE)), check_value, 0, &c);
    int status = 0;
    if (!c.gui && !c.illegal) status = save_external_image(path, uint64_t(slot) * SLOT_SPAN + 4096);
    // Has to come before any of the errors below: signalling leaves the function, and the hidden
    // names would stay without their values.
    restore_names(&hidden);
    if (c.illegal) signal_error(ERR_DOMAIN, M_ILLEGAL, 0, SRC, __LINE__);
    if (c.gui) signal_error(ERR_DOMAIN, M_NO_GUI, 0, SRC, __LINE__);
    if (status) signal_error(ERR_DOMAIN, workspace_status_message(status), 0, SRC, 288);
    set_result(as_word(add_ref(shared_zero())));
}

void unload_external_ws() {
    if (!any_loaded()) return;
    // The order matters: names are cleared first to leave less to copy, remaining references are
    // moved to copies, and only then is the memory unmapped. Unmapping earlier would leave
    // references to addresses that no longer exist.
    clear_external_names();
    compact(0, -1);
    copy_out_references();
    bool failed = false;
    for (int i = SLOTS - 1; i >= 0; i--) {
        // A failed unmapping is noted and the loop goes on, so the other slots are still released
        // before the error is signalled.
        if (slots[i].loaded && !release_slot_state(i)) failed = true;
    }
    if (failed) signal_error(ERR_LIMIT, M_UNLOAD, 0, SRC, __LINE__);
}

void load_external_ws() {
    // Unloading without a new load is asked for with no left argument and a right argument that is
    // the very pocket in word 11 of the constant list. The comparison is by identity, so an equal
    // array made elsewhere does not match.
    word list = root_slot(RS_CONST_LIST);
    bool unload = !is_pocket_word(Larg.pocket) && is_pocket_word(list) &&
                  pocket_block_words(as_pocket(list)) > 11 && pword(as_pocket(list), 11) == Rarg.pocket;
    if (!unload) {
        // The kind of the argument is checked before the unload, so a call with the wrong kind
        // leaves the present images in place.
        if (!is_array(Rarg.pocket)) signal_error(ERR_DOMAIN, M_NAMES, 0, SRC, __LINE__);
        pocket* a = as_pocket(Rarg.pocket);
        if (!is_chars(a) && pocket_kind_of(a) != KIND_NESTED_ARRAY) signal_error(ERR_DOMAIN, M_NAMES, 0, SRC, __LINE__);
    }
    unload_external_ws();
    if (!unload) {
        pocket* a = as_pocket(Rarg.pocket);
        if (is_chars(a)) {
            load_external_slot(0, Rarg.pocket, Larg.pocket);
        } else {
            if (pocket_rank(a) != 1) signal_error(ERR_RANK, M_NAMES, 0, SRC, __LINE__);
            uint64_t n = pocket_element_count(a);
            if (n > SLOTS) signal_error(ERR_LENGTH, M_TOO_MANY, 0, SRC, __LINE__);
            // The right argument is fetched from its register for each name, since loading the
            // previous image may have moved it.
            for (uint64_t i = 0; i < n; i++)
                load_external_slot(int(i), static_cast<const word*>(pocket_data(as_pocket(Rarg.pocket)))[i],
                                   Larg.pocket);
        }
    }
    set_result(external_ws_list());
}

// 0x3FC has bits 2 to 9 set, the same classes a mask argument may name.
constexpr unsigned EVERY_CLASS = 0x3FC;  // classes 2 to 9

void slot_root_space(int i) {
    heap_record& r = heap_records[FIRST_HEAP + i];
    const word* start = r.start;
    const word* end = r.end_plus1 - 1;
    uint64_t words = uint64_t(end - start) + 1;
    static uint8_t* bits = nullptr;  // freed at the next call if an error ends this one
    // The bits from loading are gone by now, so the image is walked again to rebuild them for
    // import_names.
    free(bits);
    bits = static_cast<uint8_t*>(calloc(words / 8 + 1, 1));
    if (!bits || !image_sound(start, end, r.root_save, bits)) signal_error(ERR_NONCE, M_UNUSABLE, 0, SRC, __LINE__);
    image_check c{start, end, bits, false};
    temps_node ns;
    temps_push(&ns, nullptr);
    space_save_record saved;
    save_current_space(&saved);
    // The new namespace is created with # current, so that it belongs there and not to the
    // caller's space.
    set_current_space(root_slot(RS_ROOT_SPACE));
    ns.pocket = as_word(new_namespace(nullptr));
    restore_saved_space(&saved);
    import_names(i, EVERY_CLASS, c, ns.pocket);
    free(bits);
    bits = nullptr;
    temps_pop(&ns);
    set_result(ns.pocket);
}

void external_ws_info() {
    if (!is_pocket_word(Larg.pocket)) {
        if (!is_array(Rarg.pocket) || pocket_rank(as_pocket(Rarg.pocket)) != 1)
            signal_error(ERR_RANK, M_EMPTY_RIGHT, 0, SRC, __LINE__);
        if (pocket_element_count(as_pocket(Rarg.pocket)) != 0) signal_error(ERR_LENGTH, M_EMPTY_RIGHT, 0, SRC, __LINE__);
        set_result(external_ws_list());
        return;
    }
    if (!is_array(Larg.pocket) || pocket_element_count(as_pocket(Larg.pocket)) != 1)
        signal_error(ERR_LENGTH, M_LEFT_SLOT, 0, SRC, __LINE__);
    int64_t slot;
    if (!small_int(Larg.pocket, &slot)) signal_error(ERR_DOMAIN, M_LEFT_SLOT, 0, SRC, __LINE__);
    // The left argument is the slot number from the image's address, which need not match its
    // position in the list, so the loaded slots are searched for it.
    int found = -1;
    for (int i = 0; i < SLOTS; i++)
        if (slots[i].loaded &&
            int64_t((reinterpret_cast<uint64_t>(heap_records[FIRST_HEAP + i].start) - 4096) / SLOT_SPAN) == slot)
            found = i;
    if (slot <= 0 || found < 0) signal_error(ERR_INDEX, M_LEFT_SLOT, 0, SRC, __LINE__);
    // Only the first character is examined, so "M" and "Memory" both ask for the page statistics.
    if (is_array(Rarg.pocket) && is_chars(as_pocket(Rarg.pocket)) && pocket_element_count(as_pocket(Rarg.pocket)) &&
        pocket_char(as_pocket(Rarg.pocket), 0) == 'M') {
        memory_statistics(found);
        return;
    }
    // the slot's root namespace as the workspace sees it: a namespace of
    // its own under # whose names hold the image's arrays and copies of the
    // rest (a reference into the image itself would outlive its unloading)
    slot_root_space(found);
}

bool external_ws_present() { return any_loaded(); }

void external_ws_event(uint32_t type) {
    // Discarding goes through the full unload, which gives remaining references copies of their
    // own before the images go.
    if (type == EVENT_DISCARD_WORKSPACE) unload_external_ws();
    if (type == EVENT_NEW_WORKSPACE) {
        // a fresh heap holds nothing of the images
        for (int i = SLOTS - 1; i >= 0; i--)
            if (slots[i].loaded) release_slot_state(i);
    }
}

void external_ws_install() {
    ibeam_install(8667, write_external_ws);
    ibeam_install(8666, load_external_ws);
    ibeam_install(8659, external_ws_info);
    // The entry stays in the table, so the hook runs whether or not an image is loaded; with none
    // loaded both branches do nothing.
    event_hook_table[EH_WS_STATISTICS] = external_ws_event;
}
