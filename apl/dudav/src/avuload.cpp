// The workspace loader's ⎕AVU services: "FORCE_AVU3", which puts one code
// point at position 3 of every namespace's mapping that lacks it, and the
// installing of one mapping in every namespace when an old workspace is
// converted.
#include <cstring>
#include "config.h"
#include "error.h"
#include "heap.h"
#include "names.h"
#include "quadavu.h"
#include "root.h"
#include "sysvars.h"

constexpr uint64_t RECORD_5A55 = 0x5A55;   // keeps its system-variable block in word 7
constexpr int RECORD_5A55_SYSVARS = 7;
constexpr int64_t AVU_LARGEST_CODE = 65535;
constexpr unsigned FORCED_POSITION = 3;

static bool is_5a55_record(const pocket* p) { return (p->flags & 0xFFFF) == RECORD_5A55; }

// ---- the blocks to visit ----
struct block_walk {
    bool records;    // 0x5A55 records too
    pocket* list;    // nullptr while counting
    uint64_t count;
};

static void visit_block(pocket* p, void* arg) {
    auto* w = static_cast<block_walk*>(arg);
    if (!is_namespace_pocket(p) && !(w->records && is_5a55_record(p))) return;
    if (w->list) static_cast<word*>(pocket_data(w->list))[w->count] = as_word(add_ref(p));
    w->count++;
}

// A counted nested vector of the namespaces (and records) of the current
// heap. The work on them allocates, so the heap is not walked meanwhile.
static pocket* blocks_to_visit(bool records) {
    block_walk w{records, nullptr, 0};
    heap_for_each_pocket(visit_block, &w);
    pocket* list = pocket_alloc(ET_NESTED, 1, w.count);
    uint64_t counted = w.count;
    w = {records, list, 0};
    heap_for_each_pocket(visit_block, &w);
    if (w.count != counted) system_error(941);
    return list;
}

// Item 9 of a system-variable block held in word cell of p, or nullptr.
static word* avu_item_of(pocket* p, int cell) {
    word b = pword(p, cell);
    if (!is_pocket_word(b)) return nullptr;
    pocket* block = as_pocket(b);
    if (pocket_kind_of(block) != KIND_NESTED_ARRAY || pocket_rank(block) != 1 || pocket_shape(block)[0] < 10)
        return nullptr;
    return static_cast<word*>(pocket_data(block)) + 9;
}

word avu_space_codes(pocket* ns) {
    word* item = avu_item_of(ns, NS_SYSVARS);
    if (!item || !is_pocket_word(*item)) return 0;
    pocket* v = as_pocket(*item);
    if (pocket_kind_of(v) == KIND_NESTED_ARRAY) {
        if (pocket_element_count(v) < 1) return 0;
        v = as_pocket(static_cast<word*>(pocket_data(v))[0]);
        if (!is_pocket_word(as_word(v))) return 0;
    }
    if (pocket_kind_of(v) != KIND_SIMPLE_ARRAY || pocket_type(v) != ET_INT32) return 0;
    return as_word(v);
}

// ---- "FORCE_AVU3" ----
void avu_force_code_in_space(pocket* ns, int64_t c) {
    // a ⎕AV position cannot hold what 8-bit data converts to 16 bits
    if (c < 0 || c > AVU_LARGEST_CODE) return;
    word codes = avu_space_codes(ns);
    if (!codes || pocket_rank(as_pocket(codes)) != 1 || pocket_shape(as_pocket(codes))[0] != AVU_SIZE) return;
    const int32_t* d = static_cast<const int32_t*>(pocket_data(as_pocket(codes)));
    for (unsigned i = 0; i < AVU_SIZE; i++)
        if (d[i] == c) return;
    temps_node space, value, caller;
    temps_push(&space, add_ref(ns));
    temps_push(&value, vector_alloc_unsqueezable(ET_INT32, AVU_SIZE));
    codes = avu_space_codes(as_pocket(space.pocket));
    int32_t* out = static_cast<int32_t*>(pocket_data(as_pocket(value.pocket)));
    memcpy(out, pocket_data(as_pocket(codes)), AVU_SIZE * sizeof(int32_t));
    out[FORCED_POSITION] = int32_t(c);
    // assigned as the namespace's own ⎕AVU, so a block it shares is copied first
    temps_push(&caller, nullptr);
    caller.pocket = Rarg.pocket;
    Rarg.pocket = value.pocket;
    value.pocket = 0;
    Rarg.cursor = Rarg.accessor = 0;
    push_space_frame();
    set_current_space(space.pocket);
    sysvar_assign(SV_AVU);
    pop_space_frame();
    release_register(Rarg);
    Rarg.pocket = caller.pocket;
    temps_pop(&caller);
    temps_pop(&value);
    temps_pop(&space);
    release_slot(&space.pocket);
}

// The parameter as a decimal integer: text that is not a number is 0.
static bool forced_code(int64_t* c) {
    const char16_t* t = config_value(u"FORCE_AVU3");
    if (!t || !*t) return false;
    bool negative = *t == u'-';
    if (negative || *t == u'+') t++;
    int64_t v = 0;
    for (; *t >= u'0' && *t <= u'9'; t++)
        if (v <= AVU_LARGEST_CODE) v = v * 10 + (*t - u'0');
    *c = negative ? -v : v;
    return true;
}

void avu_force_code() {
    int64_t c;
    if (!forced_code(&c) || c < 0 || c > AVU_LARGEST_CODE) return;
    temps_node spaces;
    temps_push(&spaces, blocks_to_visit(false));
    for (uint64_t i = 0; i < pocket_shape(as_pocket(spaces.pocket))[0]; i++)
        avu_force_code_in_space(as_pocket(static_cast<word*>(pocket_data(as_pocket(spaces.pocket)))[i]), c);
    temps_pop(&spaces);
    release_slot(&spaces.pocket);
}

// ---- one mapping everywhere ----
static void install_pair(word* item) {
    word old = *item;
    *item = as_word(add_ref(as_pocket(new_value_register)));
    release_word(old);
}

void avu_install_in_space(pocket* p) {
    word* item = is_namespace_pocket(p) ? avu_item_of(p, NS_SYSVARS)
                 : is_5a55_record(p)    ? avu_item_of(p, RECORD_5A55_SYSVARS)
                                        : nullptr;
    if (item) install_pair(item);
}

void avu_set_everywhere() {
    avu_new_value();
    temps_node blocks;
    temps_push(&blocks, blocks_to_visit(true));
    // nothing allocates from here: installing only moves counts
    pocket* list = as_pocket(blocks.pocket);
    for (uint64_t i = 0; i < pocket_shape(list)[0]; i++)
        avu_install_in_space(as_pocket(static_cast<word*>(pocket_data(list))[i]));
    word b = root_slot(RS_SYSVAR_RECORD);
    if (is_pocket_word(b) && pocket_kind_of(as_pocket(b)) == KIND_NESTED_ARRAY && pocket_rank(as_pocket(b)) == 1 &&
        pocket_shape(as_pocket(b))[0] >= 10)
        install_pair(static_cast<word*>(pocket_data(as_pocket(b))) + 9);
    temps_pop(&blocks);
    release_slot(&blocks.pocket);
    release_slot(&new_value_register);
}
