// Member descriptions read from the type-library records and, for help
// texts, from the type information behind them.
#include "tlib_describe.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "root.h"
#include "tlib_lookup.h"
#include "tlib_member_info.h"
#include "tlib_records.h"
#include "vt_names.h"

namespace {

// NAME_UNITS is the size of a whole buffer, while RECORD_NAME_UNITS leaves out the closing zero
// and is used with + 1, so both kinds of buffer have 256 units.
constexpr uint64_t NAME_UNITS = 256, RECORD_NAME_UNITS = 255;

// A heap copy of n units, replacing what the field held.
void set_text(char16_t** field, const char16_t* s, uint64_t n) {
    // The old text goes first, so s must not point into the field being replaced. If the
    // allocation fails the field is left null and not pointing at freed memory.
    free(*field);
    *field = static_cast<char16_t*>(malloc((n + 1) * sizeof(char16_t)));
    if (!*field) return;
    if (n) memcpy(*field, s, n * sizeof(char16_t));
    (*field)[n] = 0;
}
void set_text(char16_t** field, const char16_t* s) {
    uint64_t n = 0;
    while (s && s[n]) n++;
    // A null s is stored as an empty string, so the field ends up null only when memory runs out.
    set_text(field, s ? s : u"", n);
}

void help_from(ITypeInfo* t, MEMBERID id, member_doc_request* r) {
    // Emptied first, so a request used for a second member doesn't keep the help of the first when
    // there is no type or the call below fails.
    set_text(&r->help_string, u"");
    set_text(&r->help_file, u"");
    r->help_context = 0;
    BSTR doc = nullptr, file = nullptr;
    uint32_t context = 0;
    if (t && SUCCEEDED(t->GetDocumentation(id, nullptr, &doc, &context, &file))) {
        set_text(&r->help_string, doc, doc ? SysStringLen(doc) : 0);
        set_text(&r->help_file, file, file ? SysStringLen(file) : 0);
        r->help_context = int32_t(context);
    }
    SysFreeString(doc);
    SysFreeString(file);
}

void interface_name(pocket* iface, member_doc_request* r) {
    char16_t text[RECORD_NAME_UNITS + 1];
    uint64_t n = iface ? tlib_name_text(tlib_at(iface, I_NAME), text, RECORD_NAME_UNITS + 1) : 0;
    set_text(&r->interface_name, text, n);
}

// The last entry of the table whose first name is exactly the name; -1 for none.
int64_t last_named(pocket* table, const char16_t* name, uint64_t n) {
    // The loop goes on after a match, so among entries of one name the last wins: matches at 2 and
    // 5 give 5.
    int64_t found = -1;
    for (uint64_t i = 0; i < tlib_entries(table); i++)
        if (tlib_name_matches(tlib_entry_names(table, i), name, n, false)) found = int64_t(i);
    return found;
}

// Compares the table itself and not names, because a lookup by event number yields a table and an
// index but not the set they belong to.
pocket* event_set_of_table(pocket* lib, pocket* table) {
    for (pocket* s = tlib_at(lib, L_EVENT_SETS); s; s = as_pocket(tlib_next(s)))
        if (tlib_at(s, I_METHODS) == table) return s;
    return nullptr;
}

}  // namespace

void member_doc_request_clear(member_doc_request* r) {
    // Setting each field to null after freeing it lets a request be cleared twice or filled again.
    for (char16_t** f : {&r->member_name, &r->help_string, &r->result_type_text, &r->interface_name, &r->help_file}) {
        free(*f);
        *f = nullptr;
    }
}

int tlib_describe_entry(ITypeInfo* t, pocket* iface, pocket* table, uint64_t index, member_doc_request* r) {
    // Without a type the help fields keep what they held; tlib_describe_event passes null to leave
    // help out. The other fields need only the records.
    if ((r->flags & MD_HELP) && t) help_from(t, tlib_entry(table, index).memid, r);
    if (r->flags & MD_NAME) {
        char16_t name[NAME_UNITS];
        uint64_t n = tlib_name_at(tlib_entry_names(table, index), 0, name, NAME_UNITS);
        set_text(&r->member_name, name, n);
    }
    if (r->flags & MD_INTERFACE) interface_name(iface, r);
    if (r->flags & MD_RESULT) {
        pocket* result = tlib_entry_result(table, index);
        char16_t text[NAME_UNITS] = {};
        // Item 0 is the result. An entry without one gets code 0 and, because the buffer starts
        // zeroed, an empty type text.
        r->result_type_code = tlib_items(result) ? tlib_item_code(result, 0) : 0;
        if (tlib_items(result)) tlib_type_text(result, 0, text, NAME_UNITS);
        set_text(&r->result_type_text, text);
    }
    return 1;
}

int tlib_describe_enum(pocket* iface, pocket* e, member_doc_request* r) {
    if (r->flags & MD_HELP) help_from(tlib_record_type_info(e), MEMBERID_NIL, r);
    if (r->flags & MD_NAME) {
        char16_t name[NAME_UNITS];
        uint64_t n = tlib_name_text(tlib_at(e, E_NAME), name, NAME_UNITS);
        set_text(&r->member_name, name, n);
    }
    if (r->flags & MD_INTERFACE) interface_name(iface, r);
    if (r->flags & MD_RESULT) {
        int32_t vt = 0;
        // The enum's type is a raw number in the record, not an item list as for an entry, so it
        // is copied out and named through vt_full_name.
        memcpy(&vt, tlib_raw(e) + RR_VARTYPE, 4);
        set_text(&r->result_type_text, vt_full_name(uint32_t(vt)));
    }
    return 1;
}

int tlib_describe_member(pocket* iface, pocket* info, member_doc_request* r) {
    ITypeInfo* t = iface ? tlib_record_type_info(iface) : nullptr;
    // Returns before the lookup is filled, so there is nothing to release on this path.
    if (!t || !info) return 0;
    tlib_lookup l;
    tlib_info_to_lookup(info, &l);
    const struct {
        uint32_t flag;
        int node;
    } order[] = {{MD_METHODS, LK_METHODS}, {MD_PROPERTIES, LK_PROPERTIES}, {MD_GETS, LK_GETS},
                 {MD_PUTS, LK_PUTS},       {MD_PUTREFS, LK_PUTREFS},       {MD_CONSTANT, LK_CONSTANT},
                 {MD_EVENTS, LK_EVENTS},   {MD_ENUM, LK_ENUM}};
    int done = 0;
    // The row order settles which kind wins when the request allows several: for a member with
    // both a get and a put, asked with both flags, the get is described. Constants and enums are
    // records of their own, so they go without an index.
    for (const auto& o : order) {
        if (!(r->flags & o.flag) || !lk_table(&l, o.node)) continue;
        done = o.node == LK_CONSTANT || o.node == LK_ENUM
                   ? tlib_describe_enum(iface, lk_table(&l, o.node), r)
                   : tlib_describe_entry(t, iface, lk_table(&l, o.node), lk_index(&l, o.node), r);
        break;
    }
    tlib_lookup_release(&l);
    return done;
}

int tlib_describe_by_name(pocket* lib, const char16_t* name, uint64_t n, member_doc_request* r) {
    if (!lib || !n) return 0;
    const int tables[] = {I_METHODS, I_PROPERTIES, I_GETS, I_PUTS, I_PUTREFS};
    // An interface is searched through all its tables before the next one, and event sets come
    // last. A property in the first interface therefore wins over a method of the same name in the
    // second.
    for (pocket* i = tlib_at(lib, L_INTERFACES); i; i = as_pocket(tlib_next(i)))
        for (int slot : tables) {
            int64_t k = last_named(tlib_at(i, slot), name, n);
            if (k >= 0) return tlib_describe_entry(tlib_record_type_info(i), i, tlib_at(i, slot), uint64_t(k), r);
        }
    for (pocket* s = tlib_at(lib, L_EVENT_SETS); s; s = as_pocket(tlib_next(s))) {
        int64_t k = last_named(tlib_at(s, I_METHODS), name, n);
        if (k >= 0) return tlib_describe_entry(tlib_record_type_info(s), s, tlib_at(s, I_METHODS), uint64_t(k), r);
    }
    return 0;
}

int tlib_describe_event(pocket* lib, uint64_t number, member_doc_request* r) {
    tlib_lookup l;
    gc_frame_push(&l);
    int code = 0;
    if (lib && tlib_event_at(lib, number, &l) && lk_table(&l, LK_EVENTS)) {
        // Zeroed because the code is filled only when the flags hold MD_RESULT. Without that flag
        // the return value is 0 for an existing event too.
        r->result_type_code = 0;
        tlib_describe_entry(nullptr, event_set_of_table(lib, lk_table(&l, LK_EVENTS)), lk_table(&l, LK_EVENTS),
                            lk_index(&l, LK_EVENTS), r);
        code = r->result_type_code;
    }
    tlib_lookup_release(&l);
    return code;
}
