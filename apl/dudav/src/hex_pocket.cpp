// I-beam 16: the memory words of an array's pocket, and of the pockets below
// it, as hexadecimal text. The walk writes into a buffer outside the
// workspace, so no allocation moves the pockets while they are read.
#include <cstdlib>
#include <cstring>
#include "error.h"
#include "heap.h"
#include "ibeam.h"
#include "root.h"

namespace {

constexpr uint32_t OPT_DESCEND = 1, OPT_REFERENCES = 2, OPT_REFUSE_RECORDS = 4;

struct dump_state {
    uint32_t options;
    char* text;           // every item's characters one after another
    uint64_t used, capacity;
    uint64_t* ends;       // where each item's text ends
    uint64_t items, item_capacity;
    bool failed;          // a buffer could not grow
    bool refused;         // a record met under option 4
};
// Kept from call to call and dropped at the start of the next: an error
// between the walk and the copy then leaks nothing lasting.
dump_state state;

void reserve(uint64_t more) {
    if (state.used + more > state.capacity) {
        uint64_t c = (state.used + more) * 2;
        char* t = static_cast<char*>(realloc(state.text, c));
        if (!t) { state.failed = true; return; }
        state.text = t;
        state.capacity = c;
    }
    if (state.items + 1 > state.item_capacity) {
        uint64_t c = (state.items + 1) * 2;
        uint64_t* e = static_cast<uint64_t*>(realloc(state.ends, c * 8));
        if (!e) { state.failed = true; return; }
        state.ends = e;
        state.item_capacity = c;
    }
}

void dump_pocket(pocket* p) {
    uint64_t words = pocket_block_words(p);
    reserve(words * 17);
    if (state.failed) return;
    static const char digits[] = "0123456789abcdef";
    const word* w = pw(p);
    char* o = state.text + state.used;
    for (uint64_t i = 0; i < words; i++) {
        if (i) *o++ = ' ';
        for (int k = 60; k >= 0; k -= 4) *o++ = digits[(w[i] >> k) & 15];
    }
    state.used = uint64_t(o - state.text);
    state.ends[state.items++] = state.used;
}

void visit(word* slot, void*);

void walk(pocket* p) {
    if (state.failed || state.refused) return;
    dump_pocket(p);
    unsigned kind = pocket_kind_of(p);
    bool descend = false;
    if (kind == KIND_NESTED_ARRAY || kind == KIND_EIGHT_REF) descend = state.options & OPT_DESCEND;
    else if (kind == KIND_INTERP_RECORD) state.refused = state.options & OPT_REFUSE_RECORDS;
    else if (kind == KIND_PLACEHOLDER) descend = state.options & OPT_REFERENCES;
    if (descend) walk_references_of(visit, p, nullptr);
}

void visit(word* slot, void*) {
    if (is_pocket_word(*slot)) walk(as_pocket(*slot));
}

int32_t options_of_left() {
    word v = Larg.pocket;
    if (!is_pocket_word(v)) return 0;
    pocket* l = as_pocket(v);
    if (!pocket_is_array(l) || pocket_element_count(l) != 1) signal_error(ERR_LENGTH, 0, 0, "hex_pocket", 164);
    int32_t x = ibeam_scalar_int(v, 0);
    if (x < 0) signal_error(ERR_DOMAIN, 0, 0, "hex_pocket", 166);
    if (x > 7) signal_error(ERR_DOMAIN, 0, 0, "hex_pocket", 169);
    return x;
}

}  // namespace

void hex_dump_ibeam() {
    int32_t options = options_of_left();
    free(state.text);
    free(state.ends);
    state = dump_state{};
    state.options = uint32_t(options);
    if (is_pocket_word(Rarg.pocket)) walk(as_pocket(Rarg.pocket));
    if (state.refused) signal_error(ERR_NONCE, 0, 0, "hex_pocket", 44);
    if (state.failed) signal_error(ERR_WS_FULL, 0, 0, "hex_pocket", __LINE__);
    uint64_t n = is_pocket_word(Rarg.pocket) ? state.items : 1;
    pocket* v = pocket_alloc(ET_NESTED, 1, n);
    release_register(Rslt);
    Rslt.pocket = as_word(v);
    if (!is_pocket_word(Rarg.pocket)) {
        static_cast<word*>(pocket_data(v))[0] = as_word(add_ref(shared_empty_char()));
        return;
    }
    for (uint64_t i = 0; i < n; i++) {
        uint64_t from = i ? state.ends[i - 1] : 0, len = state.ends[i] - from;
        pocket* t = pocket_alloc(ET_WCHAR8, 1, len);
        memcpy(pocket_data(t), state.text + from, len);
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[i] = as_word(t);
    }
}
