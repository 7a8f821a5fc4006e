// Enumerators and the shared-handle records they are: making one for an
// outside object, stepping it, and letting its owner clean the handle up
// when the last holder besides its own link has gone.
#include "enumerator.h"

#include <cstring>

#include "arrutil.h"
#include "heap.h"
#include "names.h"
#include "root.h"

void (*shared_handle_cleanup[HT_TYPES])(pocket* record) = {};
enumerator_services enumerator_hooks = {};

namespace {

word* record_block(uint64_t words, uint64_t tag) {
    word* b = getspace(words);
    b[1] = 1;
    b[2] = (b[2] & ~word(0xFFFF)) | tag;
    memset(b + 3, 0, (words - 3) * sizeof(word));
    b[4] = 1;
    return b;
}

// Count 1 with only its own link left: the link goes without touching the
// record, the owner cleans the handle up, and the record is released.
int shared_handle_release(pocket* p) {
    word link = pword(p, 5);
    if (pword(p, 4) != 1 || !is_pocket_word(link) || pword(as_pocket(link), 5) != as_word(p)) return 1;
    heap_free_block(pw(as_pocket(link)));
    pword(p, 5) = 0;
    p->ref_count = 0;
    uint64_t type = pword(p, HANDLE_TYPE_WORD);
    if (type < HT_TYPES && shared_handle_cleanup[type]) shared_handle_cleanup[type](p);
    pword(p, HANDLE_WORD) = 0;
    return 0;
}

const int release_installed = (shared_handle_release_hook = shared_handle_release, 0);

}  // namespace

pocket* shared_handle_new(uint32_t type, void* handle) {
    temps_node h;
    temps_push(&h, reinterpret_cast<pocket*>(record_block(HANDLE_WORDS, SHARED_HANDLE_TAG)));
    word* link = record_block(6, HANDLE_LINK_TAG);
    pocket* p = as_pocket(h.pocket);
    link[5] = as_word(add_ref(p));
    pword(p, 5) = word(link);
    pword(p, HANDLE_TYPE_WORD) = type;
    pword(p, HANDLE_WORD) = word(reinterpret_cast<uintptr_t>(handle));
    temps_pop(&h);
    return p;
}

bool is_shared_handle(word v, uint32_t type) {
    return is_pocket_word(v) && (as_pocket(v)->flags & 0xFFFF) == SHARED_HANDLE_TAG &&
           pword(as_pocket(v), HANDLE_TYPE_WORD) == type;
}

bool is_enumerator(word v) { return is_shared_handle(v, ENUM_COM) || is_shared_handle(v, ENUM_DOTNET); }

bool com_object_enum(word* slot) {
    if (!is_space_value(*slot) || !enumerator_hooks.make) return false;
    return enumerator_hooks.make(slot);
}

bool enumerator_next(word* out, word* e) {
    if (!is_enumerator(*e) || !enumerator_hooks.next) return false;
    if (!enumerator_hooks.next(out, e)) return false;
    // a shared value is narrow already
    pocket* item = is_pocket_word(*out) ? as_pocket(*out) : nullptr;
    if (item && pocket_kind_of(item) == KIND_SIMPLE_ARRAY && item->ref_count == 1) squeeze_array(item);
    return true;
}
