// The type-library records: their shapes, constructors, finders, the cached
// ITypeLib / ITypeInfo pointers in their raw words, and unloading a library
// with the cycles between its records broken first.
#include "tlib_records.h"
#include "utf8form.h"

#include <cstring>
#include <initializer_list>

#include "heap.h"
#include "root.h"

// Moves in record_new and in the release, forget and unload calls. Filling an empty pointer cache
// leaves it alone, since that changes nothing read from a record.
uint64_t tlib_records_epoch = 0;

namespace {

// Reference slots and raw words of each kind (words past the five heads).
struct shape {
    unsigned kind;
    // Both are counted in 8-byte words, and the raw words follow directly after the reference
    // slots.
    uint64_t refs, raw_words;
};
// Each raw size must cover the byte offsets in the header: a library's 7 words are 56 bytes, just
// enough for LR_READ_FLAGS at 48. A new field means a larger shape here too.
constexpr shape LIBRARY{TK_LIBRARY, 6, 7}, ENUM{TK_ENUM, 2, 4}, EVENT_SET{TK_EVENT_SET, 7, 4},
    COCLASS{TK_COCLASS, 3, 3}, INTERFACE{TK_INTERFACE, 7, 4}, LINK{TK_LINK, 1, 0};

// getspace may move pockets, so a caller with record pointers in hand holds them on the temps list
// and reads them back from there afterwards.
pocket* record_new(unsigned kind, uint64_t refs, uint64_t raw_words) {
    uint64_t n = 5 + refs + raw_words;
    tlib_records_epoch++;
    word* b = getspace(n);
    b[1] = 1;
    // For a library, 0x2C shifted by 4 is 0x2C0, which makes the flags 0x52C5.
    b[2] = 0x5005 | uint64_t(kind) << 4;
    // Clears the next link, the slots and the raw words, so a new record has only null references.
    // The slot count in b[4] must be set after this, because tlib_raw finds the raw words through
    // it.
    memset(b + 3, 0, (n - 3) * sizeof(word));
    b[4] = refs;
    return reinterpret_cast<pocket*>(b);
}

// A new record of a shape linked at the head of the owner's list in slot.
pocket* linked_new(pocket* owner, int slot, const shape& s, const GUID& g) {
    temps_node ho;
    temps_push(&ho, add_ref(owner));
    pocket* r = record_new(s.kind, s.refs, s.raw_words);
    temps_pop(&ho);
    owner = as_pocket(ho.pocket);
    owner->ref_count--;   // the hold's count: the caller holds the owner
    if (s.raw_words >= 2) memcpy(tlib_raw(r), &g, 16);   // a link has no GUID
    // The old head's count moves into the new record's next link, and the new record's count of 1
    // becomes the owner's. The returned pointer is therefore borrowed, and the newest record comes
    // first in the list.
    tlib_next(r) = tlib_ref(owner, slot);
    tlib_ref(owner, slot) = as_word(r);
    return r;
}

bool same_guid(const uint8_t* raw, const GUID& g) {
    uint64_t a[2], b[2];
    memcpy(a, raw, 16);
    memcpy(b, &g, 16);
    return a[0] == b[0] && a[1] == b[1];
}

// Offsets are in bytes and T decides how many are read, so it must match the field's width:
// int32_t for LR_MAJOR covers bytes 20 to 23.
template <class T>
T raw_get(pocket* p, int at) {
    T v;
    memcpy(&v, tlib_raw(p) + at, sizeof v);
    return v;
}
// T is deduced from the value unless named, so a wider type than the field would overwrite its
// neighbour.
template <class T>
void raw_put(pocket* p, int at, T v) {
    memcpy(tlib_raw(p) + at, &v, sizeof v);
}

void drop(word* slot) {
    if (*slot) release_slot(slot);
}

// Every list a library owns records in, in finder order.
constexpr int OWNED_LISTS[] = {L_INTERFACES, L_ENUMS, L_EVENT_SETS, L_COCLASSES};

// The cached ITypeInfo of each record of the library, with Release or not.
void clear_type_infos(pocket* lib, bool release) {
    // The fields are zeroed in either case, so the next request for a pointer fetches it afresh.
    for (int slot : OWNED_LISTS)
        for (pocket* r = tlib_at(lib, slot); r; r = as_pocket(tlib_next(r))) {
            auto* t = raw_get<ITypeInfo*>(r, RR_TYPEINFO);
            if (t && release) t->Release();
            raw_put<ITypeInfo*>(r, RR_TYPEINFO, nullptr);
        }
    auto* l = raw_get<ITypeLib*>(lib, LR_TYPELIB);
    if (l && release) l->Release();
    raw_put<ITypeLib*>(lib, LR_TYPELIB, nullptr);
}

// Unlinks the record whose target is `target` from the list in holder's slot.
void unlink_target(pocket* holder, int slot, pocket* target) {
    // Walks the slots that point at links rather than the links themselves, so removing the head
    // needs no separate case.
    word* at = &tlib_ref(holder, slot);
    while (*at) {
        pocket* link = as_pocket(*at);
        if (tlib_ref(link, 0) == as_word(target)) {
            word w = *at;
            *at = tlib_next(link);
            // The count on the following link has just moved to *at, so this link must not still
            // hold it when it is released.
            tlib_next(link) = 0;
            release_slot(&w);
            return;
        }
        at = &tlib_next(link);
    }
}

}  // namespace

bool is_tlib_block(uint64_t w) {
    // the kind nibble must say record: an int16 array shares the other bits
    if ((w & 0xF) != KIND_INTERP_RECORD || (w & 0xF000) != 0x5000) return false;
    unsigned k = unsigned(w >> 4) & 0xFF;
    // Accepts 0x2C and 0x30 to 0x37; flags of 0x52D5 give 0x2D and are refused.
    return k == TK_LIBRARY || (k >= TK_ENUM && k <= TK_INTERFACE);
}

// Unlike the four constructors below, this returns a record that is in no list and has a zero
// GUID. The caller owns its count, fills it and links it.
pocket* tlib_library_new() { return record_new(LIBRARY.kind, LIBRARY.refs, LIBRARY.raw_words); }
pocket* tlib_enum_new(pocket* lib, const GUID& g) { return linked_new(lib, L_ENUMS, ENUM, g); }
pocket* tlib_event_set_new(pocket* lib, const GUID& g) { return linked_new(lib, L_EVENT_SETS, EVENT_SET, g); }
pocket* tlib_interface_new(pocket* lib, const GUID& g) { return linked_new(lib, L_INTERFACES, INTERFACE, g); }
pocket* tlib_coclass_new(pocket* lib, const GUID& g) { return linked_new(lib, L_COCLASSES, COCLASS, g); }

pocket* tlib_member_table_new(uint64_t c) {
    if (!c) return nullptr;
    // A row takes three references (parameters, result, names) and one raw word for its
    // tlib_entry_raw. Two rows make 6 slots and 2 raw words.
    return record_new(TK_TABLE, 3 * c, c);
}

// An item has 4 raw bytes, a code and its flags, rounded up to whole words: 3 items need 12 bytes,
// so (12 + 7) / 8 gives 2 words. With k = 0 the result is still a record, not null.
pocket* tlib_type_list_new(uint64_t k) { return record_new(TK_TYPES, k, (4 * k + 7) / 8); }

pocket* tlib_member_info_new() { return record_new(TK_INFO, TI_REFS, TI_RAW_WORDS); }

// Does not look for an existing link to the same record. The record is held because making the
// link allocates, and its address is then taken from the hold.
void tlib_link_add(pocket* coclass, pocket* record, bool source) {
    temps_node hr;
    temps_push(&hr, add_ref(record));
    pocket* link = linked_new(coclass, source ? C_EVENT_SETS : C_INTERFACES, LINK, GUID_NULL);
    temps_pop(&hr);
    tlib_ref(link, 0) = hr.pocket;   // the hold's count moves in
}

// Compares addresses, so the record pointer must be current. If the link exists already, nothing
// is allocated and the epoch stays put.
void tlib_link_add_unique(pocket* holder, int slot, pocket* record) {
    for (pocket* l = tlib_at(holder, slot); l; l = as_pocket(tlib_next(l)))
        if (tlib_ref(l, 0) == as_word(record)) return;
    temps_node hr;
    temps_push(&hr, add_ref(record));
    pocket* link = linked_new(holder, slot, LINK, GUID_NULL);
    temps_pop(&hr);
    tlib_ref(link, 0) = hr.pocket;   // the hold's count moves in
}

// An empty slot counts as 0 rows and gets a table of one. From 2 rows, slots 0 to 5 and 16 raw
// bytes move to a table of 3, row 2 is set up and 3 is returned. Row pointers taken before the
// call are stale after it.
uint64_t tlib_member_table_grow(pocket* holder, int slot) {
    temps_node hh;
    temps_push(&hh, add_ref(holder));
    uint64_t c = tlib_entries(tlib_at(holder, slot));
    pocket* grown = tlib_member_table_new(c + 1);
    temps_pop(&hh);
    holder = as_pocket(hh.pocket);
    holder->ref_count--;
    // Read only now, since the allocation above may have moved the old table.
    pocket* old = tlib_at(holder, slot);
    if (old) {
        // the references move across; the old table goes empty
        for (uint64_t i = 0; i < 3 * c; i++) tlib_ref(grown, i) = tlib_ref(old, i), tlib_ref(old, i) = 0;
        memcpy(tlib_raw(grown), tlib_raw(old), c * sizeof(tlib_entry_raw));
        drop(&tlib_ref(holder, slot));
    }
    tlib_ref(holder, slot) = as_word(grown);
    // The row's three references are already null from record_new.
    tlib_entry(grown, c) = tlib_entry_raw{0, 0, 0, -1};
    return c + 1;
}

// ---- finders ----

pocket* tlib_first_library() { return as_pocket(root_slot(RS_TYPE_LIBRARIES)); }
bool tlib_any_loaded() { return root_slot(RS_TYPE_LIBRARIES) != 0; }

// Records keep no pointer to their library, so this searches the owned lists of every loaded one.
// A link, a member table or a record in no list gives null.
pocket* tlib_library_of(pocket* record) {
    for (int slot : OWNED_LISTS)
        for (pocket* lib = tlib_first_library(); lib; lib = as_pocket(tlib_next(lib)))
            for (pocket* r = tlib_at(lib, slot); r; r = as_pocket(tlib_next(r)))
                if (r == record) return lib;
    return nullptr;
}

pocket* tlib_find_library(const GUID& libid, int major, int minor) {
    for (pocket* lib = tlib_first_library(); lib; lib = as_pocket(tlib_next(lib))) {
        if (!same_guid(tlib_raw(lib) + LR_LIBID, libid)) continue;
        // A major of -1 takes the first library with this LIBID and ignores minor. Otherwise both
        // must match exactly: asking for 2.0 does not find a loaded 2.1.
        if (major == -1 ||
            (raw_get<int32_t>(lib, LR_MAJOR) == major && raw_get<int32_t>(lib, LR_MINOR) == minor))
            return lib;
    }
    return nullptr;
}

// Works for libraries and for the records in their four owned lists, which all keep the GUID at
// raw offset 0. Links have no raw words and must not be passed.
GUID tlib_guid(pocket* record) {
    GUID g;
    memcpy(&g, tlib_raw(record), 16);
    return g;
}

// A null name, a non-array or an array of rank above 1 gives an empty text. Text that does not fit
// is cut, with one unit kept back for the closing 0.
uint64_t tlib_name_text(pocket* name, char16_t* out, uint64_t room) {
    uint64_t k = 0;
    if (name && room && pocket_is_array(name) && pocket_rank(name) <= 1) {
        uint64_t n = pocket_element_count(name);
        void* d = pocket_data(name);
        unsigned t = pocket_type(name);
        for (uint64_t i = 0; i < n && k + 1 < room; i++) {
            uint32_t c = t == ET_WCHAR16 ? static_cast<uint16_t*>(d)[i]
                         : t == ET_WCHAR32 ? static_cast<uint32_t*>(d)[i]
                         : t == ET_WCHAR8 || t == ET_CHAR8 ? static_cast<uint8_t*>(d)[i] : 0;
            if (c >= 0x10000) {
                // A surrogate pair needs two units besides the closing 0. With room 4 and k at 2
                // it does not fit, so the text ends there instead of in half a pair.
                if (k + 2 >= room) break;
                k += utf16_encode_char(c, out + k);
            } else {
                out[k++] = char16_t(c);
            }
        }
    }
    // With room 0 nothing is written through out and the length is 0.
    if (room) out[k] = 0;
    return k;
}

namespace {
// Case matters here. The buffer yields at most 255 units, so a longer text never matches, and
// comparing lengths first keeps memcmp inside the buffer. An unnamed record equals an empty text.
bool name_equals(pocket* name, const char16_t* text, uint64_t n) {
    char16_t buf[256];
    uint64_t k = tlib_name_text(name, buf, 256);
    return k == n && memcmp(buf, text, n * 2) == 0;
}
}  // namespace

pocket* tlib_find_library_by_name(const char16_t* text, uint64_t n) {
    for (pocket* lib = tlib_first_library(); lib; lib = as_pocket(tlib_next(lib)))
        if (name_equals(tlib_at(lib, L_NAME), text, n)) return lib;
    return nullptr;
}

// For lists of records that carry a GUID, not for lists of links.
pocket* tlib_find_in_list(pocket* first, const GUID& g) {
    for (pocket* r = first; r; r = as_pocket(tlib_next(r)))
        if (same_guid(tlib_raw(r), g)) return r;
    return nullptr;
}

pocket* tlib_find_record_by_name(pocket* first, const char16_t* text, uint64_t n) {
    // Slot 0 is the name in interfaces, event sets, coclasses and enums alike, so one finder
    // serves all four lists.
    for (pocket* r = first; r; r = as_pocket(tlib_next(r)))
        if (name_equals(tlib_at(r, 0), text, n)) return r;
    return nullptr;
}

pocket* tlib_find_enum_by_name(pocket* lib, const char16_t* text, uint64_t n) {
    // an empty text names nothing, and a whole-name match wins over a prefix
    if (!lib || !n) return nullptr;
    pocket* prefix = nullptr;
    for (pocket* e = tlib_at(lib, L_ENUMS); e; e = as_pocket(tlib_next(e))) {
        char16_t buf[256];
        uint64_t k = tlib_name_text(tlib_at(e, E_NAME), buf, 256);
        if (!k) continue;
        // Only the shorter length is compared, so either name may be the prefix of the other. For
        // the text "XlColor", an enum "XlColorIndex" agrees over 7 units and is remembered, but a
        // later "XLCOLOR" of equal length is returned instead.
        uint64_t m = k < n ? k : n;
        bool agree = true;
        for (uint64_t i = 0; i < m && agree; i++) {
            char16_t a = buf[i], b = text[i];
            // Folds the ASCII letters only; other characters must be identical.
            if (a >= u'a' && a <= u'z') a = char16_t(a - 32);
            if (b >= u'a' && b <= u'z') b = char16_t(b - 32);
            agree = a == b;
        }
        if (!agree) continue;
        if (k == n) return e;
        // Among several prefix matches, the first in the list stays.
        if (!prefix) prefix = e;
    }
    return prefix;
}

pocket* tlib_read_interface_record(pocket* lib, pocket* coclass, ITypeInfo* t, int impl_flags, int read_flags);

pocket* tlib_find_interface(pocket* lib, const GUID& g, bool read, int read_flags) {
    if (!lib) {
        // Each library is searched with read off, so a search without a library makes no new
        // records.
        for (pocket* l = tlib_first_library(); l; l = as_pocket(tlib_next(l)))
            if (pocket* r = tlib_find_interface(l, g, false, 0)) return r;
        return nullptr;
    }
    if (pocket* c = tlib_find_in_list(tlib_at(lib, L_COCLASSES), g)) {
        // a CLSID stands for the first dispatch interface already read
        ITypeInfo* t = tlib_record_type_info(c);
        if (!t) return nullptr;
        TYPEATTR* ca = nullptr;
        if (FAILED(t->GetTypeAttr(&ca))) return nullptr;
        // Copied out because the attribute block is gone after ReleaseTypeAttr.
        uint16_t impls = ca->cImplTypes;
        t->ReleaseTypeAttr(ca);
        pocket* hit = nullptr;
        for (uint32_t i = 0; i < impls && !hit; i++) {
            HREFTYPE ref;
            ITypeInfo* it = nullptr;
            TYPEATTR* a = nullptr;
            if (FAILED(t->GetRefTypeOfImplType(i, &ref)) || FAILED(t->GetRefTypeInfo(ref, &it))) continue;
            if (SUCCEEDED(it->GetTypeAttr(&a))) {
                // The nested search has read off: a dispatch interface without a record in this
                // library is passed over and the loop goes on to the next one.
                if (a->typekind == TKIND_DISPATCH) hit = tlib_find_interface(lib, a->guid, false, 0);
                it->ReleaseTypeAttr(a);
            }
            it->Release();
        }
        return hit;
    }
    if (pocket* r = tlib_find_in_list(tlib_at(lib, L_INTERFACES), g)) return r;
    if (!read) return nullptr;
    ITypeLib* tl = tlib_library_typelib(lib);
    ITypeInfo* t = nullptr;
    if (!tl || FAILED(tl->GetTypeInfoOfGuid(g, &t)) || !t) return nullptr;
    temps_node hl;
    temps_push(&hl, add_ref(lib));
    // The first pass may allocate and move the library, so the second, which adds TLR_CONTENTS,
    // takes its address from the hold.
    tlib_read_interface_record(lib, nullptr, t, 1, read_flags);
    pocket* r = tlib_read_interface_record(as_pocket(hl.pocket), nullptr, t, 1, read_flags | TLR_CONTENTS);
    temps_pop(&hl);
    release_slot(&hl.pocket);
    t->Release();
    return r;
}

// ---- cached pointers ----

ITypeLib* tlib_library_typelib(pocket* lib) {
    // The record owns this pointer and callers borrow it, so they must not release it. A failed
    // load is not remembered, so the next call tries the registry again.
    auto* l = raw_get<ITypeLib*>(lib, LR_TYPELIB);
    if (l) return l;
    GUID g = tlib_guid(lib);
    if (FAILED(LoadRegTypeLib(g, uint16_t(raw_get<int32_t>(lib, LR_MAJOR)), uint16_t(raw_get<int32_t>(lib, LR_MINOR)),
                              LCID(raw_get<int32_t>(lib, LR_LCID)), &l)))
        return nullptr;
    raw_put(lib, LR_TYPELIB, l);
    return l;
}

ITypeInfo* tlib_record_type_info(pocket* r) {
    unsigned k = tlib_kind_of(r);
    // The kind is checked before the raw words are read: in a library record, offset 16 holds
    // LR_STATE and LR_MAJOR, which would be taken for a pointer.
    if (k != TK_INTERFACE && k != TK_EVENT_SET && k != TK_COCLASS && k != TK_ENUM) return nullptr;
    auto* t = raw_get<ITypeInfo*>(r, RR_TYPEINFO);
    if (t) return t;
    pocket* lib = tlib_library_of(r);
    ITypeLib* l = lib ? tlib_library_typelib(lib) : nullptr;
    if (!l || FAILED(l->GetTypeInfoOfGuid(tlib_guid(r), &t)) || !t) return nullptr;
    // The count from GetTypeInfoOfGuid passes to the record; clear_type_infos gives it back.
    raw_put(r, RR_TYPEINFO, t);
    return t;
}

// The records themselves stay usable, and tlib_record_type_info fetches a pointer again when one
// is next needed.
void tlib_release_interfaces() {
    tlib_records_epoch++;
    for (pocket* lib = tlib_first_library(); lib; lib = as_pocket(tlib_next(lib))) clear_type_infos(lib, true);
}

void tlib_forget_interfaces() {
    tlib_records_epoch++;
    for (pocket* lib = tlib_first_library(); lib; lib = as_pocket(tlib_next(lib))) clear_type_infos(lib, false);
}

// ---- unloading ----

void tlib_unload(pocket* lib) {
    tlib_records_epoch++;
    // Holds the library to the end, since the steps below remove the references that keep it
    // alive.
    temps_node hl;
    temps_push(&hl, add_ref(lib));
    // Done before the recursion below: if A and B refer to each other, unloading A first removes
    // B's link to it, so unloading B does not come back to A.
    for (pocket* l = tlib_first_library(); l; l = as_pocket(tlib_next(l))) unlink_target(l, L_REFERENCED, lib);
    // break the cycles through type lists
    for (int slot : {L_INTERFACES, L_EVENT_SETS})
        for (pocket* r = tlib_at(lib, slot); r; r = as_pocket(tlib_next(r)))
            for (int t : {I_PROPERTIES, I_GETS, I_PUTS, I_PUTREFS, I_METHODS}) {
                // An interface may lack any of these tables; a null one counts 0 entries.
                pocket* table = tlib_at(r, t);
                for (uint64_t i = 0; i < tlib_entries(table); i++) {
                    pocket* params = tlib_entry_params(table, i);
                    for (uint64_t j = 0; j < tlib_items(params); j++) drop(&tlib_ref(params, j));
                    // A result is a type list whose type is item 0, so only that slot is dropped.
                    if (pocket* res = tlib_entry_result(table, i)) drop(&tlib_ref(res, 0));
                }
            }
    // the cached pointers go with the records that hold them
    clear_type_infos(lib, true);
    // Takes the head afresh on each round instead of walking the list, because a nested unload
    // removes links from the lists of all libraries, this one included.
    while (word w = tlib_ref(lib, L_REFERENCED)) {
        pocket* link = as_pocket(w);
        tlib_ref(lib, L_REFERENCED) = tlib_next(link);
        tlib_next(link) = 0;
        temps_node ht;
        word target = tlib_ref(link, 0);
        // Held before the link is released, as the link may carry one of its last counts. If a
        // third library also links to the target, the count is 3 and it stays loaded.
        temps_push(&ht, add_ref(as_pocket(target)));
        release_slot(&w);
        // only the list and this hold remain: nobody else uses it
        if (as_pocket(ht.pocket)->ref_count == 2) tlib_unload(as_pocket(ht.pocket));
        temps_pop(&ht);
        release_slot(&ht.pocket);
        // The nested unload may have moved this library, so its address is read again from the
        // hold.
        lib = as_pocket(hl.pocket);
    }
    // Finds the slot that points at this library, be it the root slot or another library's next
    // link. A library that is not in the list is left out of the unlinking.
    word* at = &root_slot(RS_TYPE_LIBRARIES);
    while (*at && *at != hl.pocket) at = &tlib_next(as_pocket(*at));
    if (*at) {
        word w = *at;
        *at = tlib_next(as_pocket(w));
        tlib_next(as_pocket(w)) = 0;
        release_slot(&w);
    }
    temps_pop(&hl);
    // Frees the library if no one else holds it. In a nested unload the outer call still has its
    // own hold, so the record lasts until that is released.
    release_slot(&hl.pocket);
}
