// I-beam 4454: the session Find's texts. Both items of a nested left argument
// are checked before either is stored, so a refused argument changes nothing.
#include "searchtext.h"
#include <cstdlib>
#include "elemread.h"
#include "error.h"
#include "heap.h"
#include "pocket.h"
#include "root.h"

find_text_services find_services = {};

namespace {

const char SRC[] = "searchtext";

bool simple_char_vector(word w) {
    if (!is_pocket_word(w)) return false;
    pocket* p = as_pocket(w);
    if (!pocket_is_array(p) || pocket_rank(p) != 1) return false;
    unsigned t = pocket_type(p);
    return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32;
}

// A character vector in its narrowest type.
pocket* text_vector(const char32_t* t, size_t n) {
    char32_t most = 0;
    for (size_t i = 0; i < n; i++)
        if (t[i] > most) most = t[i];
    unsigned type = most < 256 ? ET_WCHAR8 : most < 65536 ? ET_WCHAR16 : ET_WCHAR32;
    pocket* v = pocket_alloc(type, 1, n);
    void* d = pocket_data(v);
    for (size_t i = 0; i < n; i++) {
        if (type == ET_WCHAR8) static_cast<uint8_t*>(d)[i] = uint8_t(t[i]);
        else if (type == ET_WCHAR16) static_cast<char16_t*>(d)[i] = char16_t(t[i]);
        else static_cast<char32_t*>(d)[i] = t[i];
    }
    return v;
}

// The text of a character vector, copied out of the workspace (the caller
// frees it); the services may not see heap memory, which can move.
char32_t* copy_out(word w, size_t* n) {
    pocket* p = as_pocket(w);
    *n = size_t(pocket_element_count(p));
    char32_t* t = static_cast<char32_t*>(malloc((*n + 1) * sizeof(char32_t)));
    if (!t) signal_error(ERR_WS_FULL, 0, 0, SRC, __LINE__);
    for (size_t i = 0; i < *n; i++) t[i] = pocket_char(p, i);
    return t;
}

void store(word w, void (*set)(const char32_t*, size_t), bool search) {
    if (!set) return;
    size_t n;
    char32_t* t = copy_out(w, &n);
    if (search && find_services.set_flags) find_services.set_flags(0x20, 0xFFFFFFFFu);
    set(t, n);
    free(t);
}

}  // namespace

void search_text_ibeam() {
    word r = Rarg.pocket;
    if (!is_pocket_word(r) || !pocket_is_array(as_pocket(r))) signal_error(ERR_DOMAIN, 42, 0, SRC, __LINE__);
    if (pocket_rank(as_pocket(r)) != 0) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    int64_t mode;
    if (!single_whole_number(as_pocket(r), &mode)) signal_error(ERR_DOMAIN, 42, 0, SRC, __LINE__);
    if (mode != 0 && mode != 1) signal_error(ERR_VALUE, 42, 0, SRC, __LINE__);

    // the texts in force before the call
    release_register(Rslt);
    Rslt.pocket = as_word(pocket_alloc(ET_NESTED, 1, 2));
    for (int which = 0; which < 2; which++) {
        size_t n = 0;
        const char32_t* t = find_services.text ? find_services.text(which, &n) : nullptr;
        pocket* v = t && n ? text_vector(t, n) : add_ref(shared_empty_char());
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[which] = as_word(v);
    }
    if (mode == 0) return;

    word l = Larg.pocket;
    if (!is_pocket_word(l)) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
    pocket* lp = as_pocket(l);
    if (!pocket_is_array(lp)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (pocket_rank(lp) != 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    if (simple_char_vector(l)) {
        store(l, find_services.set_search, true);
        return;
    }
    if (pocket_type(lp) != ET_NESTED) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    uint64_t k = pocket_element_count(lp);
    if (k != 1 && k != 2) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
    const word* items = static_cast<const word*>(pocket_data(lp));
    // both items are checked before either is stored
    if (!simple_char_vector(items[0]) || (k == 2 && !simple_char_vector(items[1])))
        signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (k == 2) store(items[1], find_services.set_replace, false);
    items = static_cast<const word*>(pocket_data(as_pocket(Larg.pocket)));
    store(items[0], find_services.set_search, true);
}
