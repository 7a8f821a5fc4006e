// Descriptions of the members of OLE objects for the development tools: a
// member's kind, prototype, help line and help file from the object's
// interface record, the value-tip text joined from them, the status-bar
// line, the type of a named member, and a property's position by name.
#include "ole_member_texts.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "tlib_lookup.h"
#include "tlib_records.h"
#include "tlib_unload.h"

namespace {

// Resolves a member name in an object's interface record and turns the entry found into texts or a
// type code. ole_member_entry picks the table, methods before properties; ole_member_info reads
// that entry into malloc'd texts, from which the status line is cut and the tip text joined. The
// type and position queries search the record directly. A lookup that is to be filled is pushed as
// a GC frame first and released on each return after that.
char16_t* copy_text(const char16_t* s, uint64_t n) {
    auto* out = static_cast<char16_t*>(malloc((n + 1) * sizeof(char16_t)));
    if (!out) return nullptr;
    memcpy(out, s, n * 2);
    out[n] = 0;
    return out;
}

uint64_t units(const char16_t* s) {
    uint64_t k = 0;
    while (s && s[k]) k++;
    return k;
}

// Copies while a unit is left for the terminator and cuts the rest without notice: room 4 and
// "abcd" leave "abc" with at = 3. Room must be at least 1, since the 0 is always written.
void append(char16_t* out, uint64_t room, uint64_t& at, const char16_t* s) {
    for (; s && *s && at + 1 < room; s++) out[at++] = *s;
    out[at] = 0;
}

// "result name(type a, [type b])" of an entry.
void prototype(pocket* table, uint64_t i, char16_t* out, uint64_t room) {
    uint64_t at = 0;
    out[0] = 0;
    char16_t t[512], name[256];
    tlib_type_text(tlib_entry_result(table, i), 0, t, 512);
    append(out, room, at, t);
    append(out, room, at, u" ");
    tlib_name_at(tlib_entry_names(table, i), 0, name, 256);
    append(out, room, at, name);
    pocket* params = tlib_entry_params(table, i);
    uint64_t n = tlib_items(params), opt = tlib_entry(table, i).optional_count;
    // An entry without parameters ends after its name, with no empty parentheses.
    if (!n) return;
    append(out, room, at, u"(");
    for (uint64_t j = 0; j < n; j++) {
        if (j) append(out, room, at, u", ");
        // The last opt parameters are bracketed: three with opt 1 read (T a, T b, [T c]).
        if (j >= n - opt) append(out, room, at, u"[");
        tlib_type_text(params, j, t, 512);
        append(out, room, at, t);
        append(out, room, at, u" ");
        tlib_name_at(tlib_entry_names(table, i), j + 1, name, 256);
        append(out, room, at, name);
        if (j >= n - opt) append(out, room, at, u"]");
    }
    append(out, room, at, u")");
}

}  // namespace

int ole_member_entry(pocket* iface, const char16_t* name, uint64_t len, tlib_lookup* l, uint32_t* kind) {
    // Bit 0 of the answer means a method was found; the property tables are then not searched.
    if (tlib_member_by_name(iface, name, len, l, false, true, nullptr) & 1) {
        *kind = 1;
        return LK_METHODS;
    }
    int bits = tlib_find_property(iface, name, len, l, false, true, nullptr);
    // Table k answers in bit k - 1. A property may be in several tables, and the first in this
    // order supplies the entry.
    for (int k : {LK_PROPERTIES, LK_GETS, LK_PUTS, LK_PUTREFS})
        if (bits & (1 << (k - 1))) {
            *kind = 0x1E;
            return k;
        }
    return -1;
}

void member_description_free(member_description* d) {
    // Pointers are nulled as they are freed, so freeing the same description twice does no harm.
    for (char16_t*& s : d->text) free(s), s = nullptr;
}

bool ole_member_info(int n, const char16_t* name, uint64_t len, member_description* d) {
    // Cleared before the first return, so a caller can free d even after false. Texts left in d
    // from an earlier call would be lost here: free them first.
    for (char16_t*& s : d->text) s = nullptr;
    d->help_context = 0;
    // Drops the kind an earlier call left in the low bits, so that a description can be used
    // again.
    uint32_t request = d->kind_request & 0xF0000000u;
    d->kind_request = request;
    pocket* iface = ole_object_interface(n);
    if (!iface || !len) return false;
    tlib_lookup l;
    gc_frame_push(&l);
    uint32_t kind = 0;
    int node = ole_member_entry(iface, name, len, &l, &kind);
    if (node < 0) {
        tlib_lookup_release(&l);
        return false;
    }
    pocket* table = lk_table(&l, node);
    uint64_t i = lk_index(&l, node);
    d->kind_request = request | kind;
    char16_t buf[1024];
    if (request & 0x10000000u) {
        // the one-line text: the prototype
        prototype(table, i, buf, 1024);
        d->text[0] = copy_text(buf, units(buf));
    }
    // Either tip bit, name or help line, brings the name.
    if (request & 0xC0000000u) {
        uint64_t k = tlib_name_at(tlib_entry_names(table, i), 0, buf, 256);
        d->text[2] = copy_text(buf, k);
    }
    ITypeInfo* t = tlib_record_type_info(iface);
    if (t && (request & 0xA0000000u)) {
        BSTR doc = nullptr, file = nullptr;
        uint32_t ctx = 0;
        // The strings start null and the result is not tested: after a failure the help texts
        // simply stay unset, and SysFreeString accepts null.
        t->GetDocumentation(tlib_entry(table, i).memid, nullptr, &doc, &ctx, &file);
        if ((request & 0x80000000u) && doc && *doc) d->text[3] = copy_text(doc, SysStringLen(doc));
        if ((request & 0x20000000u) && file && *file) {
            d->text[4] = copy_text(file, SysStringLen(file));
            // The context number is given only along with a file, as it means nothing without one.
            d->help_context = ctx;
        }
        SysFreeString(doc), SysFreeString(file);
    }
    tlib_lookup_release(&l);
    return true;
}

uint64_t ole_member_tip_text(const member_description& d, char16_t* out, uint64_t capacity) {
    uint64_t at = 0;
    if (!capacity) return 0;
    out[0] = 0;
    // Name Add, prototype P and help H join as Add:P|H; the length returned leaves out the
    // terminator.
    if (d.text[2]) append(out, capacity, at, d.text[2]), append(out, capacity, at, u":");
    if (d.text[0]) append(out, capacity, at, d.text[0]), append(out, capacity, at, u"|");
    if (d.text[3]) append(out, capacity, at, d.text[3]);
    return at;
}

const char16_t* ole_member_status_text(int n, const char16_t* name, uint64_t len) {
    // One buffer for all calls: the text returned lasts until the next call and is not the
    // caller's to free.
    static char16_t status[255];
    status[0] = 0;
    member_description d{0x10000000u, {}, 0};
    if (ole_member_info(n, name, len, &d) && d.text[0]) {
        uint64_t k = units(d.text[0]);
        // 254 units and the terminator fill the buffer.
        if (k > 254) k = 254;
        memcpy(status, d.text[0], k * 2);
        status[k] = 0;
    }
    member_description_free(&d);
    return status;
}

int ole_member_value_type(int n, const char16_t* name, uint64_t len, int kind) {
    pocket* iface = ole_object_interface(n);
    if (!iface) return 0;
    tlib_lookup l;
    gc_frame_push(&l);
    int code = 0;
    if (kind == 0 && (tlib_member_by_name(iface, name, len, &l, false, true, nullptr) & 1)) {
        code = tlib_item_code(tlib_entry_result(lk_table(&l, LK_METHODS), lk_index(&l, LK_METHODS)), 0);
    } else if (kind == 1) {
        int bits = tlib_find_property(iface, name, len, &l, false, true, nullptr);
        // Gets come first here, unlike in ole_member_entry, and a table that yields code 0 lets
        // the next one try.
        for (int k : {LK_GETS, LK_PUTS, LK_PUTREFS, LK_PROPERTIES})
            if (!code && (bits & (1 << (k - 1)))) {
                pocket* t = lk_table(&l, k);
                uint64_t i = lk_index(&l, k);
                // a put's type is its value's, the last parameter
                pocket* p = tlib_entry_params(t, i);
                // A put without parameters falls back on its result type.
                code = (k == LK_PUTS || k == LK_PUTREFS) && tlib_items(p) ? tlib_item_code(p, tlib_items(p) - 1)
                                                                         : tlib_item_code(tlib_entry_result(t, i), 0);
            }
    } else if (kind == 2) {
        uint64_t number;
        pocket* lib = ole_object_library(n);
        // Events are found in the object's library, not its interface: the name gives a number,
        // and the number fills the lookup.
        if (lib && tlib_find_event(lib, name, len, true, nullptr, nullptr, &number) && tlib_event_at(lib, number, &l))
            code = tlib_item_code(tlib_entry_result(lk_table(&l, LK_EVENTS), lk_index(&l, LK_EVENTS)), 0);
    }
    tlib_lookup_release(&l);
    return code;
}

int64_t ole_property_number(int n, const char16_t* name, uint64_t len) {
    // Item[2] is looked up as Item
    for (uint64_t i = 0; i < len; i++)
        if (name[i] == u'[') {
            // A name that starts with the bracket becomes empty and gives -1 below.
            len = i;
            break;
        }
    pocket* iface = ole_object_interface(n);
    if (!iface || !len) return -1;
    // With no lookup to fill, the answer is taken as a position counted from 1, so 0 for none
    // becomes -1.
    return int64_t(tlib_find_property(iface, name, len, nullptr, false, true, nullptr)) - 1;
}
