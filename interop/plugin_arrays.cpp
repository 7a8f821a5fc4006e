// The array services of plug-in libraries: arrays made, read, built, held on
// the temporaries stack, reshaped and released in the workspace heap, the
// heap's free space and check, and errors raised for the library.
#include <cstring>
#include "arrutil.h"
#include "dmx.h"
#include "heap.h"
#include "plugin_entries.h"
#include "rank.h"
#include "structural.h"

namespace {

constexpr const char* SOURCE = "plugin";
constexpr uint32_t MAX_ELEMENT_TYPE = ET_INT64;

// A library hands over plain addresses: a pocket it names must at least be
// an array, or every service below would write into whatever it points at.
pocket* library_array(word w) {
    if (!is_pocket_word(w) || !pocket_is_array(as_pocket(w))) signal_error(ERR_DOMAIN, 0, 0, SOURCE, __LINE__);
    return as_pocket(w);
}

// Shortens the first axis to n: the block keeps only the words the shorter
// array needs and its tail goes back to the heap.
void shorten(pocket* p, uint64_t n, unsigned rank) {
    library_array(as_word(p));
    if (pocket_rank(p) != rank) signal_error(ERR_RANK, 0, 0, SOURCE, __LINE__);
    // a longer shape than the data would let every reader run off the block
    if (n > p->w[0]) signal_error(ERR_LENGTH, 0, 0, SOURCE, __LINE__);
    uint64_t new_count = rank == 1 ? n : n * p->w[1];
    // the dropped tail of a nested array gives its items back before the
    // block shrinks over them; a finaliser may move the array meanwhile
    temps_node hold;
    temps_push(&hold, add_ref(p));
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY)
        for (uint64_t i = new_count, end = pocket_element_count(p); i < end; i++)
            release_slot(&static_cast<word*>(pocket_data(as_pocket(hold.pocket)))[i]);
    temps_pop(&hold);
    p = as_pocket(hold.pocket);
    p->ref_count--;  // the library's own count remains
    pocket_truncate_words(pw(p), pocket_size_words(pocket_type(p), rank, new_count));
    p->w[0] = n;
}

}  // namespace

void plugin_copy_text(char16_t* buffer, uint64_t length, const char16_t* text, uint64_t n) {
    if (!buffer || !length) return;
    uint64_t k = n < length ? n : length;
    if (k) memcpy(buffer, text, k * sizeof(char16_t));
    for (uint64_t i = k; i < length; i++) buffer[i] = 0;
}

uint64_t plugin_text_length(const char16_t* s) {
    uint64_t n = 0;
    if (s)
        while (s[n]) n++;
    return n;
}

extern "C" {

pocket* plugin_make_array(int32_t type, uint32_t rank, const int64_t* shape, word* out) {
    if (type < 0 || uint32_t(type) > MAX_ELEMENT_TYPE)
        signal_error(ERR_DOMAIN, 0, 0, SOURCE, __LINE__);
    if (rank > MAX_RANK) signal_error(ERR_LIMIT, 0, 0, SOURCE, __LINE__);
    uint64_t s[MAX_RANK] = {};
    for (uint32_t k = 0; k < rank; k++) {
        if (shape[k] < 0) signal_error(ERR_DOMAIN, 0, 0, SOURCE, __LINE__);
        s[k] = uint64_t(shape[k]);
    }
    uint64_t count = shape_product_checked(rank, s);
    pocket* p = pocket_alloc(unsigned(type), rank, count);
    for (uint32_t k = 0; k < rank; k++) p->w[k] = s[k];
    if (out) *out = as_word(p);
    return p;
}

word plugin_push_temp(temps_node* node) {
    temps_push(node, nullptr);
    return 0;
}

temps_node* plugin_pop_temps(temps_node* node) {
    g_temps_head = node->link;
    return g_temps_head;
}

void plugin_release_slot(word* slot) {
    if (!slot[0]) return;
    slot[2] = 0;
    release_slot(slot);
}

void plugin_release_temps(temps_node* node) { temps_release_to_mark(node); }

uint64_t plugin_free_space(uint8_t compact_first) {
    if (!g_heap.start) return 0;
    uint64_t size_words = uint64_t(g_heap.end - g_heap.start) + 1;
    if (compact_first) {
        compact(0, -1);
        word* used_end = g_heap.start;
        for (word* b = g_heap.start; *b; b += pocket_block_words(reinterpret_cast<pocket*>(b)))
            if (int64_t(*b) < 0) used_end = b + pocket_block_words(reinterpret_cast<pocket*>(b));
        return (size_words - uint64_t(used_end - g_heap.start) - 1) * 8;
    }
    uint64_t used = 0;
    for (word* b = g_heap.start; *b; b += pocket_block_words(reinterpret_cast<pocket*>(b)))
        if (int64_t(*b) < 0) used += pocket_block_words(reinterpret_cast<pocket*>(b));
    return (size_words - used) * 8;
}

void plugin_signal_error(int32_t n) { signal_error(uint32_t(n), 0, 0, SOURCE, __LINE__); }

error_hook_fn* plugin_error_hook_address() { return &one_shot_error_hook; }

void plugin_read_array(accessor* a, word* slot, int32_t target) {
    if (!a) {
        slot[2] = 0;
        return;
    }
    library_array(slot[0]);
    if (target < 0 || uint32_t(target) >= ACC_TARGETS) signal_error(ERR_DOMAIN, 0, 0, SOURCE, __LINE__);
    acc_init(a, slot, 0);
    acc_set_target(a, slot, uint32_t(target), 0);
    slot[2] = reinterpret_cast<word>(a);
}

void plugin_build_array(accessor* a, word* slot) {
    if (!a) {
        slot[2] = 0;
        return;
    }
    if (a->source_type > MAX_ELEMENT_TYPE || a->target_type >= ACC_TYPES || a->rank > MAX_RANK)
        signal_error(ERR_DOMAIN, 0, 0, SOURCE, __LINE__);
    a->count = shape_product_checked(a->rank, a->shape);
    acc_build_result(a, slot);
}

int32_t plugin_check_heaps(uint8_t fatal) {
    if (fatal) {
        heap_check_all(0);
        return 0;
    }
    return heap_check_guarded();
}

void plugin_unshare(word* slot) {
    library_array(slot[0]);
    array_unshare(slot);
}

pocket* plugin_int_scalar(int32_t v) { return scalar_int_array(v); }

void plugin_release(word* slot) {
    if (!is_pocket_word(slot[0])) signal_error(ERR_DOMAIN, 0, 0, SOURCE, __LINE__);
    release_slot(slot);
    slot[0] = 0;
}

int32_t plugin_squeeze(pocket* p) {
    library_array(as_word(p));
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return 0;
    return squeeze_array(p) ? 1 : 0;
}

int32_t plugin_swap_debug_flags(int32_t v) {
    uint32_t old = g_debug_flags;
    g_debug_flags = uint32_t(v);
    return int32_t(old);
}

int64_t plugin_simplify(word* slot) {
    library_array(slot[0]);
    nested_content_kind(slot);
    return 0;
}

void plugin_signal_with_details(const plugin_error_details* d) {
    int32_t flags = d->flags;
    uint64_t rows = 2 + (flags & DETAIL_VENDOR ? 1 : 0) + (flags & DETAIL_MESSAGE ? 1 : 0) +
                    (flags & DETAIL_CATEGORY ? 1 : 0);
    release_register(Rarg);
    pocket* m = pocket_alloc_matrix(ET_NESTED, rows, 2);
    Rarg.pocket = as_word(m);
    struct row {
        const char16_t* name;
        bool text;
        int32_t number;
        const char16_t* value;
    };
    row table[5];
    int n = 0;
    table[n++] = {u"EN", false, d->en, nullptr};
    table[n++] = {u"ENX", false, d->enx, nullptr};
    if (flags & DETAIL_MESSAGE) table[n++] = {u"Message", true, 0, d->message};
    if (flags & DETAIL_VENDOR) table[n++] = {u"Vendor", true, 0, d->vendor};
    if (flags & DETAIL_CATEGORY) table[n++] = {u"Category", true, 0, d->category};
    for (int i = 0; i < n; i++) {
        pocket* name = wide_string_array(table[i].name);
        static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[2 * i] = as_word(name);
        pocket* value = table[i].text ? wide_string_array(table[i].value ? table[i].value : u"")
                                      : scalar_int_array(table[i].number);
        static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[2 * i + 1] = as_word(value);
    }
    temps_node spec;
    temps_push(&spec, as_pocket(Rarg.pocket));
    Rarg.pocket = 0;
    uint64_t event = dmx_create(&spec);
    // ⎕SIGNAL's own range: anything else is no event a trap could name
    if (event < 1 || event > 999) signal_error(ERR_DOMAIN, 0, 0, SOURCE, __LINE__);
    temps_pop(&spec);
    release_slot(&root_slot(RS_PENDING_SIGNAL));
    root_slot(RS_PENDING_SIGNAL) = spec.pocket;
    signal_error(uint32_t(event), 0, 0, SOURCE, __LINE__);
}

void plugin_shorten_vector(pocket* p, uint64_t n) { shorten(p, n, 1); }

void plugin_shorten_matrix(pocket* p, uint64_t n) { shorten(p, n, 2); }

pocket* plugin_constant(uint32_t index) {
    constexpr uint32_t BUILTIN_CONSTANTS = 15;
    if (index >= BUILTIN_CONSTANTS) return nullptr;
    word list = root_slot(RS_CONST_LIST);
    if (!is_pocket_word(list) || ((as_pocket(list)->flags >> 4) & 0xFFF) <= index) return nullptr;
    word node = pocket_item(as_pocket(list), index);
    if (!is_pocket_word(node) || !is_pocket_word(pword(as_pocket(node), 5))) return nullptr;
    return add_ref(as_pocket(pword(as_pocket(node), 5)));
}

}  // extern "C"
