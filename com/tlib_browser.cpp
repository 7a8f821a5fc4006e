// The explorer's type-library branch: children and list-view rows of each
// item kind, found from the item texts in the loaded libraries' records and,
// for registered libraries, in the registry's TypeLib keys.
#include "tlib_browser.h"

#include <cstdio>
#include <cstring>

#include "../platform/registry/registry_walk.h"
#include "tlib_lookup.h"
#include "tlib_records.h"
#include "tlib_read.h"
#include "elemread.h"

namespace {

// Copies the text through a fixed buffer of 256 units. The count that comes back sets the string's
// length, so no closing zero is relied on.
std::u16string name_of(pocket* text) {
    char16_t b[256];
    uint64_t n = tlib_name_text(text, b, 256);
    return std::u16string(b, n);
}
// An entry carries a list of names: index 0 is the member's own name and index k that of its k-th
// parameter, which is how detail_rows labels the arguments.
std::u16string entry_name(pocket* table, uint64_t i, uint64_t k = 0) {
    char16_t b[256];
    uint64_t n = tlib_name_at(tlib_entry_names(table, i), k, b, 256);
    return std::u16string(b, n);
}
// Widens byte by byte, which is right only for plain ASCII; hex8 and number pass nothing but
// digits, a sign or hex text.
std::u16string ascii(const char* s) { return std::u16string(s, s + strlen(s)); }
std::u16string guid_text(pocket* r) {
    // A GUID in braces takes 38 characters and a closing zero, so 40 units hold it.
    OLECHAR t[40];
    GUID g = tlib_guid(r);
    StringFromGUID2(g, t, 40);
    return t;
}
// Pads to eight digits, so 0 shows as 0x00000000. A negative DISPID, cast to unsigned by
// detail_rows, shows its two's complement: -4 gives 0xfffffffc.
std::u16string hex8(uint32_t v) {
    char t[16];
    snprintf(t, sizeof t, "0x%08x", v);
    return ascii(t);
}
std::u16string number(long long v) { return ascii(std::to_string(v).c_str()); }
template <class T>
T raw(pocket* p, int at) {
    // Copies the bytes out instead of casting the pointer, so the field at this byte offset needs
    // no alignment. T must have the field's exact size, as int32_t has for the two version numbers
    // in tlib_browser_rows.
    T v;
    memcpy(&v, tlib_raw(p) + at, sizeof v);
    return v;
}

pocket* library_named(const std::u16string& name) { return tlib_find_library_by_name(name.data(), name.size()); }
// A null library gives null, so a path whose library isn't found ends in an empty result instead
// of a search. The slot picks which of the library's record lists is searched.
pocket* record_named(pocket* lib, int slot, const std::u16string& name) {
    return lib ? tlib_find_record_by_name(tlib_at(lib, slot), name.data(), name.size()) : nullptr;
}
// An interface or event set of the library named so.
pocket* typed_record(const tlib_browser_path& at) {
    pocket* lib = library_named(at.library);
    // Interfaces are searched first, so an event set that shares its name with an interface is not
    // reached from here. A library that wasn't found passes through both searches as null.
    pocket* r = record_named(lib, L_INTERFACES, at.record);
    return r ? r : record_named(lib, L_EVENT_SETS, at.record);
}

// Tells this library by its GUID and not by its name; tlib_browser_children uses the test to leave
// it out of the loaded libraries.
bool is_unknown_types(pocket* lib) { return IsEqualGUID(tlib_guid(lib), tlib_unknown_types_libid()); }

// Appends an item for each entry of the table. With unique set, an entry is skipped when its text
// is in out already, whichever table put it there, so a property with both a get and a put is
// listed once. The first entry met then also decides whether the item is bold.
void add_entries(std::vector<tlib_browser_item>& out, int kind, pocket* table, bool unique) {
    for (uint64_t i = 0; i < tlib_entries(table); i++) {
        std::u16string n = entry_name(table, i);
        bool seen = false;
        for (const auto& it : out) seen = seen || (unique && it.text == n);
        if (!seen) out.push_back({kind, n, tlib_entry(table, i).memid == 0});
    }
}

// The rows that describe one entry: name, help, ids, result and arguments.
void detail_rows(tlib_browser_table& t, pocket* record, pocket* table, uint64_t i) {
    uint32_t help = 0;
    // The help text and id come from the type information, the other rows from the entry itself.
    // Without a record or type information the help rows still appear, as empty text and
    // 0x00000000.
    ITypeInfo* ti = record ? tlib_record_type_info(record) : nullptr;
    BSTR b = nullptr;
    if (ti) ti->GetDocumentation(tlib_entry(table, i).memid, nullptr, &b, &help, nullptr);
    // The length is taken from the BSTR, so the copy doesn't stop at a zero inside the text. The
    // copy is made before the BSTR is freed, and SysFreeString accepts null, so it needs no test.
    std::u16string help_string = b ? std::u16string(b, SysStringLen(b)) : u"";
    SysFreeString(b);
    char16_t type[512];
    // Item 0 of the result list is the return type. The same buffer serves each parameter further
    // down, which works because a row makes its own copy of the text.
    tlib_type_text(tlib_entry_result(table, i), 0, type, 512);
    t.rows.push_back({u"Name", entry_name(table, i), u""});
    t.rows.push_back({u"Help String", help_string, u""});
    t.rows.push_back({u"HelpID", hex8(help), u""});
    t.rows.push_back({u"DispID", hex8(uint32_t(tlib_entry(table, i).memid)), u""});
    t.rows.push_back({u"", u"", u""});
    t.rows.push_back({u"Result", type, u""});
    t.rows.push_back({u"", u"", u""});
    pocket* params = tlib_entry_params(table, i);
    // Optional parameters are counted from the end of the list: with n = 3 and opt = 1, only j = 2
    // meets j >= n - opt below. The subtraction is unsigned, so opt must not exceed n.
    uint64_t n = tlib_items(params), opt = tlib_entry(table, i).optional_count;
    // Without parameters there is no argument block, except that a generated entry gets one row
    // saying its arguments are unknown before the call.
    if (!n) {
        if (tlib_entry(table, i).entry_flags & EF_GENERATED) t.rows.push_back({u"Arguments:", u"Unknown until call time", u""});
        return;
    }
    t.rows.push_back({u"Arguments:", u"", u""});
    for (uint64_t j = 0; j < n; j++) {
        uint16_t f = tlib_item_flags(params, j);
        std::u16string attributes;
        // Puts a comma between attributes but none before the first, so an optional input
        // parameter reads [Optional],[in].
        auto add = [&](const char16_t* a) { attributes += attributes.empty() ? a : std::u16string(u",") + a; };
        // The parameter that carries the return value may lie in the optional tail, but a caller
        // doesn't choose to leave it out, so it shows [result] without [Optional].
        if (j >= n - opt && !(f & PARAMFLAG_FRETVAL)) add(u"[Optional]");
        if (f & PARAMFLAG_FIN) add(u"[in]");
        if (f & PARAMFLAG_FOUT) add(u"[out]");
        if (f & PARAMFLAG_FRETVAL) add(u"[result]");
        tlib_type_text(params, j, type, 512);
        // Name j + 1 belongs to parameter j, because name 0 is the member's own.
        t.rows.push_back({entry_name(table, i, j + 1), type, attributes});
    }
}

// Describes a whole record in two untitled columns. The counts are left out for a coclass, which
// holds lists of interfaces and event sets instead of member tables.
void record_rows(tlib_browser_table& t, pocket* r, bool counts) {
    t.columns = {u"", u""};
    t.widths = {100, 450};
    BSTR doc = nullptr, file = nullptr;
    uint32_t help = 0;
    // MEMBERID_NIL asks for the documentation of the type itself and not of one of its members.
    // Without type information both strings stay null and their rows show empty text.
    if (ITypeInfo* ti = tlib_record_type_info(r)) ti->GetDocumentation(MEMBERID_NIL, nullptr, &doc, &help, &file);
    t.rows.push_back({u"Name", name_of(tlib_at(r, 0))});
    t.rows.push_back({u"CLSID", guid_text(r)});
    t.rows.push_back({u"HelpString", doc ? std::u16string(doc) : u""});
    t.rows.push_back({u"HelpFile", file ? std::u16string(file) : u""});
    t.rows.push_back({u"HelpID", hex8(help)});
    SysFreeString(doc), SysFreeString(file);
    if (!counts) return;
    t.rows.push_back({u"", u""});
    const struct {
        const char16_t* label;
        int slot;
    } tables[] = {{u"Properties:", I_PROPERTIES}, {u"Methods:", I_METHODS}, {u"Gets:", I_GETS}, {u"Puts:", I_PUTS},
                  {u"Refs:", I_PUTREFS}};
    for (const auto& k : tables) t.rows.push_back({k.label, number((long long)tlib_entries(tlib_at(r, k.slot)))});
}

std::vector<std::u16string> subkeys(const std::u16string& key) { return registry_subkeys(HKEY_CLASSES_ROOT, key); }

// A default value that can't be read gives empty text, so a registered version without a
// description is still listed, with its version and locale alone.
std::u16string default_text(const std::u16string& key) {
    std::u16string t;
    return registry_default_text(HKEY_CLASSES_ROOT, key, t) ? t : std::u16string();
}

// Picks the locale keys out of a version's subkeys: names such as FLAGS and HELPDIR fail on their
// letters, and an empty name is refused.
bool all_digits(const std::u16string& s) {
    if (s.empty()) return false;
    for (char16_t c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Locale keys are written in hex; the item shows the locale's number, which
// loading reads back as decimal.
std::u16string locale_number(const std::u16string& key) {
    uint32_t v = 0;
    // The key 409 gives 4 * 256 + 0 * 16 + 9 = 1033. Subtracting '0' is enough because the caller
    // passes only keys that all_digits accepted.
    for (char16_t c : key) v = v * 16 + uint32_t(c - u'0');
    std::string d = std::to_string(v);
    return std::u16string(d.begin(), d.end());
}

}  // namespace

// Finds the records again from the texts in at on each call and keeps no pointer between calls. An
// item whose library or record isn't found, or whose kind has no case here, gets an empty list.
std::vector<tlib_browser_item> tlib_browser_children(int kind, const tlib_browser_path& at) {
    std::vector<tlib_browser_item> out;
    pocket* lib = library_named(at.library);
    switch (kind) {
        case TB_ROOT:
            out.push_back({TB_LOADED, u"Loaded Libraries", false});
            out.push_back({TB_REGISTERED, u"Registered Libraries", false});
            break;
        case TB_LOADED:
            for (pocket* l = tlib_first_library(); l; l = as_pocket(tlib_next(l)))
                if (!is_unknown_types(l)) out.push_back({TB_LIBRARY, name_of(tlib_at(l, L_NAME)), false});
            break;
        case TB_REGISTERED:
            // every version and locale of every registered library
            for (const auto& id : subkeys(u"TypeLib"))
                for (const auto& v : subkeys(u"TypeLib\\" + id))
                    for (const auto& loc : subkeys(u"TypeLib\\" + id + u"\\" + v))
                        if (all_digits(loc))
                            out.push_back({TB_REGISTERED_LIBRARY,
                                           default_text(u"TypeLib\\" + id + u"\\" + v) + u". (Version:" + v +
                                               u",Locale:" + locale_number(loc) + u")",
                                           false});
            break;
        case TB_LIBRARY:
            if (!lib) break;
            // A heading appears only when the library has something in that slot, and the order of
            // these tests is the order shown in the tree.
            if (tlib_ref(lib, L_COCLASSES)) out.push_back({TB_COCLASSES, u"Object CoClasses", false});
            if (tlib_ref(lib, L_INTERFACES)) out.push_back({TB_OBJECTS, u"Objects", false});
            if (tlib_ref(lib, L_ENUMS)) out.push_back({TB_ENUMS, u"Enums", false});
            if (tlib_ref(lib, L_EVENT_SETS)) out.push_back({TB_EVENT_SETS, u"Event Sets", false});
            break;
        case TB_ENUMS:
        case TB_COCLASSES:
        case TB_OBJECTS:
        case TB_EVENT_SETS: {
            if (!lib) break;
            // The slot read and the kind given to the children belong together: TB_OBJECTS reads
            // L_INTERFACES and makes TB_INTERFACE items, and that kind later decides which list
            // the child's own name is looked up in.
            int slot = kind == TB_ENUMS ? L_ENUMS : kind == TB_COCLASSES ? L_COCLASSES : kind == TB_OBJECTS ? L_INTERFACES : L_EVENT_SETS;
            int child = kind == TB_ENUMS ? TB_ENUM : kind == TB_COCLASSES ? TB_COCLASS : kind == TB_OBJECTS ? TB_INTERFACE : TB_EVENT_SET;
            for (pocket* r = tlib_at(lib, slot); r; r = as_pocket(tlib_next(r)))
                out.push_back({child, name_of(tlib_at(r, 0)), false});
            break;
        }
        case TB_COCLASS: {
            pocket* c = record_named(lib, L_COCLASSES, at.coclass);
            if (c && tlib_ref(c, C_INTERFACES)) out.push_back({TB_COCLASS_INTERFACES, u"Interfaces", false});
            if (c && tlib_ref(c, C_EVENT_SETS)) out.push_back({TB_COCLASS_EVENT_SETS, u"Event Sets", false});
            break;
        }
        case TB_COCLASS_INTERFACES:
        case TB_COCLASS_EVENT_SETS: {
            pocket* c = record_named(lib, L_COCLASSES, at.coclass);
            int slot = kind == TB_COCLASS_INTERFACES ? C_INTERFACES : C_EVENT_SETS;
            // The coclass's list is made of links and not of the records themselves: slot 0 of a
            // link is the interface or event set, and slot 0 of that is its name. The items get
            // the same kinds as those directly under the library, so their children are found
            // through the library's lists.
            for (pocket* l = c ? tlib_at(c, slot) : nullptr; l; l = as_pocket(tlib_next(l)))
                out.push_back({kind == TB_COCLASS_INTERFACES ? TB_INTERFACE : TB_EVENT_SET, name_of(tlib_at(tlib_at(l, 0), 0)), false});
            break;
        }
        case TB_INTERFACE: {
            pocket* r = record_named(lib, L_INTERFACES, at.record);
            if (!r) break;
            if (tlib_ref(r, I_METHODS)) out.push_back({TB_METHODS, u"Methods", false});
            // a put-by-reference alone makes no property list
            if (tlib_ref(r, I_PROPERTIES) || tlib_ref(r, I_GETS) || tlib_ref(r, I_PUTS))
                out.push_back({TB_PROPERTIES, u"Properties", false});
            break;
        }
        case TB_EVENT_SET: {
            pocket* r = record_named(lib, L_EVENT_SETS, at.record);
            if (r && tlib_ref(r, I_METHODS)) out.push_back({TB_EVENTS, u"Events", false});
            break;
        }
        case TB_EVENTS:
        case TB_METHODS: {
            pocket* r = typed_record(at);
            // An event set keeps its events in the slot where an interface keeps its methods, so
            // only the child kind differs. Entries with equal names are all listed here, as unique
            // is off.
            if (r) add_entries(out, kind == TB_EVENTS ? TB_EVENT : TB_METHOD, tlib_at(r, I_METHODS), false);
            break;
        }
        case TB_PROPERTIES: {
            pocket* r = typed_record(at);
            if (r)
                for (int slot : {I_PROPERTIES, I_GETS, I_PUTS, I_PUTREFS}) add_entries(out, TB_PROPERTY, tlib_at(r, slot), true);
            break;
        }
        default: break;
    }
    return out;
}

// The text is the selected item's own name, while at names its ancestors. Kinds that describe one
// thing look it up by text; kinds that list members go through at. When a lookup fails the rows
// stay empty, and for a coclass, interface or event set the columns do too.
tlib_browser_table tlib_browser_rows(int kind, const tlib_browser_path& at, const std::u16string& text) {
    tlib_browser_table t;
    pocket* lib = library_named(at.library);
    switch (kind) {
        case TB_LOADED:
            t.columns = {u"Name", u"Loaded", u"CLSID", u"Version"};
            t.widths = {200, 50, 260, 100};
            for (pocket* l = tlib_first_library(); l; l = as_pocket(tlib_next(l)))
                t.rows.push_back({name_of(tlib_at(l, L_NAME)), u"Yes", guid_text(l),
                                  number(raw<int32_t>(l, LR_MAJOR)) + u"." + number(raw<int32_t>(l, LR_MINOR))});
            break;
        case TB_ENUMS:
            t.columns = {u"Name"};
            t.widths = {300};
            for (pocket* e = lib ? tlib_at(lib, L_ENUMS) : nullptr; e; e = as_pocket(tlib_next(e)))
                t.rows.push_back({name_of(tlib_at(e, E_NAME)), u""});
            break;
        case TB_COCLASSES:
        case TB_OBJECTS:
        case TB_EVENT_SETS: {
            t.columns = {u"Name", u"CLSID"};
            t.widths = {200, 350};
            int slot = kind == TB_COCLASSES ? L_COCLASSES : kind == TB_OBJECTS ? L_INTERFACES : L_EVENT_SETS;
            for (pocket* r = lib ? tlib_at(lib, slot) : nullptr; r; r = as_pocket(tlib_next(r)))
                t.rows.push_back({name_of(tlib_at(r, 0)), guid_text(r)});
            break;
        }
        case TB_ENUM: {
            t.columns = {u"Name", u"Value", u"Help"};
            t.widths = {200, 60, 200};
            pocket* e = lib ? tlib_find_record_by_name(tlib_at(lib, L_ENUMS), text.data(), text.size()) : nullptr;
            pocket* m = e ? tlib_at(e, E_CONSTANTS) : nullptr;
            // The constants form a table of three columns stored row by row: cell 3 * r is the
            // name, 3 * r + 1 the help text and 3 * r + 2 the value. Row 2 thus uses cells 6, 7
            // and 8.
            uint64_t rows = m ? pocket_shape(m)[0] : 0;
            word* d = m ? static_cast<word*>(pocket_data(m)) : nullptr;
            for (uint64_t r = 0; r < rows; r++) {
                pocket* v = as_pocket(d[3 * r + 2]);
                std::u16string value;
                // Only a single element is shown as a value; with any other count the cell stays
                // empty. The number is read as a double and cut to an integer for display.
                if (pocket_element_count(v) == 1) {
                    double x = element_double(pocket_data(v), pocket_type(v), 0, 0);
                    value = number((long long)x);
                }
                t.rows.push_back({name_of(as_pocket(d[3 * r])), value, name_of(as_pocket(d[3 * r + 1]))});
            }
            break;
        }
        case TB_COCLASS:
            if (pocket* c = record_named(lib, L_COCLASSES, text)) record_rows(t, c, false);
            break;
        case TB_INTERFACE:
        case TB_EVENT_SET:
            if (pocket* r = record_named(lib, kind == TB_INTERFACE ? L_INTERFACES : L_EVENT_SETS, text)) record_rows(t, r, true);
            break;
        case TB_EVENTS:
        case TB_METHODS: {
            t.columns = {u"Name", u"Result"};
            t.widths = {200, 350};
            pocket* r = typed_record(at);
            pocket* table = r ? tlib_at(r, I_METHODS) : nullptr;
            for (uint64_t i = 0; i < tlib_entries(table); i++) {
                char16_t type[512];
                tlib_type_text(tlib_entry_result(table, i), 0, type, 512);
                t.rows.push_back({entry_name(table, i), type});
            }
            break;
        }
        case TB_PROPERTIES: {
            t.columns = {u"Name", u"Type", u"Arg. count", u"Result"};
            t.widths = {150, 100, 100, 250};
            pocket* r = typed_record(at);
            // Unlike the tree, which merges accessors of one name, this list gives each its own
            // row: a property with a get and a put shows twice, told apart by the label.
            const struct {
                int slot;
                const char16_t* label;
            } kinds[] = {{I_PROPERTIES, u"Property"}, {I_GETS, u"Get"}, {I_PUTS, u"Put"}, {I_PUTREFS, u"PutRef"}};
            for (const auto& k : kinds) {
                pocket* table = r ? tlib_at(r, k.slot) : nullptr;
                for (uint64_t i = 0; i < tlib_entries(table); i++) {
                    char16_t type[512];
                    tlib_type_text(tlib_entry_result(table, i), 0, type, 512);
                    t.rows.push_back({entry_name(table, i), k.label,
                                      number((long long)tlib_items(tlib_entry_params(table, i))), type});
                }
            }
            break;
        }
        case TB_EVENT:
        case TB_METHOD:
        case TB_PROPERTY: {
            t.columns = {u"", u"", u""};
            t.widths = {150, 150, 150};
            pocket* r = typed_record(at);
            tlib_lookup l;
            // The lookup is pushed on the collector's frame before a search fills it and released
            // once the last row is read. The code between must not return early, or the release
            // would be missed.
            gc_frame_push(&l);
            if (kind == TB_PROPERTY) {
                // The result has one bit for each kind of accessor found: 6 is 2 + 4, a get and a
                // put, and makes two blocks, each with its heading and an empty row after it.
                int bits = tlib_find_property(r, text.data(), text.size(), &l, false, false, nullptr);
                const struct {
                    int bit, node;
                    const char16_t* heading;
                } kinds[] = {{1, LK_PROPERTIES, u"Property:"}, {2, LK_GETS, u"Get:"}, {4, LK_PUTS, u"Put:"},
                             {8, LK_PUTREFS, u"PutRef:"}};
                for (const auto& k : kinds) {
                    if (!(bits & k.bit)) continue;
                    t.rows.push_back({k.heading, u"", u""});
                    detail_rows(t, r, lk_table(&l, k.node), lk_index(&l, k.node));
                    t.rows.push_back({u"", u"", u""});
                }
            } else if (tlib_member_by_name(r, text.data(), text.size(), &l, false, false, nullptr) & 1) {
                // Events come this way as well as methods, since both lie in the record's method
                // table.
                detail_rows(t, r, lk_table(&l, LK_METHODS), lk_index(&l, LK_METHODS));
            }
            tlib_lookup_release(&l);
            break;
        }
        default: break;
    }
    return t;
}
