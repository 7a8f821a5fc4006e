// Members of OLEClient objects reached from APL by name: obj.Prop reads a
// property, obj.Prop←v sets it, and a member the server does not read as a
// property is a function (obj.Method args), called as a method and, when
// that fails, as an indexed property read.
#include <cstring>

#include "../gui/gui_model.h"
#include "ap.h"
#include "bc_member.h"
#include "error.h"
#include "evaluator.h"
#include "extfn.h"
#include "extindex.h"
#include "nameclass.h"
#include "names.h"
#include "nspath.h"
#include "structural.h"
#include "tlib_unload.h"
#include "variant_convert.h"
#include "ole_client.h"
#include "ole_member_infos.h"

namespace {

constexpr uint32_t NAME_UNITS = 256;

// The member's name as the server is asked for it; false when too long.
bool name_of_node(pocket* node, char16_t* out) {
    uint64_t k = 0;
    if (node->flags & SN_WIDE) {
        const char16_t* s = sn_name(node);
        while (s[k] && k + 1 < NAME_UNITS) out[k] = s[k], k++;
        if (s[k]) return false;
    } else {
        const uint8_t* s = reinterpret_cast<const uint8_t*>(sn_name(node));
        while (s[k] && k + 1 < NAME_UNITS) out[k] = s[k], k++;
        if (s[k]) return false;
    }
    out[k] = 0;
    return true;
}

bool name_of_vector(word v, char16_t* out) {
    if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY && pocket_rank(as_pocket(v)) == 1 &&
        pocket_type(as_pocket(v)) == ET_WCHAR16 && pocket_element_count(as_pocket(v)) < NAME_UNITS) {
        // the name as the member was made with it: its units as they stand
        uint64_t n = pocket_element_count(as_pocket(v));
        memcpy(out, pocket_data(as_pocket(v)), n * sizeof(char16_t));
        out[n] = 0;
        return true;
    }
    if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY && pocket_rank(as_pocket(v)) == 1 &&
        pocket_type(as_pocket(v)) == ET_WCHAR8 && pocket_element_count(as_pocket(v)) < NAME_UNITS) {
        // the same name narrowed by the compactor: each unit a byte
        uint64_t n = pocket_element_count(as_pocket(v));
        const uint8_t* s = static_cast<const uint8_t*>(pocket_data(as_pocket(v)));
        for (uint64_t i = 0; i < n; i++) out[i] = s[i];
        out[n] = 0;
        return true;
    }
    if (!gui_is_text(v) || pocket_element_count(as_pocket(v)) >= NAME_UNITS) return false;
    char32_t t[NAME_UNITS];
    uint64_t n = gui_text(v, t, NAME_UNITS);
    for (uint64_t i = 0; i < n; i++) out[i] = t[i] < 0x10000 ? char16_t(t[i]) : u'?';
    out[n] = 0;
    return true;
}

bool needs_arguments(HRESULT h) { return ole_wants_arguments(h); }

// The right argument with the left one as its last item (the left argument
// register is emptied).
void append_left() {
    word r = Rarg.pocket;
    if (is_pocket_word(r) && pocket_element_count(as_pocket(r)) == 0) {
        release_register(Rarg);
        Rarg.pocket = Larg.pocket;
        Larg.pocket = 0;
        return;
    }
    bool whole = !is_pocket_word(r) || pocket_kind_of(as_pocket(r)) != KIND_NESTED_ARRAY ||
                 pocket_rank(as_pocket(r)) != 1;
    uint64_t m = whole ? 1 : pocket_element_count(as_pocket(r));
    temps_node v;
    temps_push(&v, pocket_alloc(ET_NESTED, 1, m + 1));
    for (uint64_t i = 0; i < m; i++)
        gui_items(v.pocket)[i] = as_word(add_ref(as_pocket(whole ? Rarg.pocket : gui_items(Rarg.pocket)[i])));
    gui_items(v.pocket)[m] = Larg.pocket;
    Larg.pocket = 0;
    temps_pop(&v);
    release_register(Rarg);
    Rarg.pocket = v.pocket;
}

// The member an indexer call reaches.
struct indexer_call {
    int n;
    IDispatch* d;
    const char16_t* name;
    DISPID id;
};

// One combination of the indices: read as a property, or, from a member
// that is no property, as a method's result.
void com_indexer(word* args, void* user, word* out) {
    auto* c = static_cast<indexer_call*>(user);
    word result = 0;
    HRESULT h = ole_call_member(c->n, c->d, c->name, c->id, DISPATCH_PROPERTYGET, args, 0, &result,
                                3 | CALL_RESULT_ONLY);
    if (h == DISP_E_MEMBERNOTFOUND)
        h = ole_call_member(c->n, c->d, c->name, c->id, DISPATCH_METHOD, args, 0, &result, 2 | CALL_RESULT_ONLY);
    ole_after_call();
    if (FAILED(h)) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    // an answer that is none stands as an empty item
    *out = result ? result : as_word(add_ref(shared_empty_numeric()));
}

// One combination of a store's indices with the value's element last.
void com_indexer_put(word* args, void* user, word*) {
    auto* c = static_cast<indexer_call*>(user);
    word result = 0;
    HRESULT h = ole_call_member(c->n, c->d, c->name, c->id, DISPATCH_PROPERTYPUT, args, 0, &result,
                                2 | CALL_RESULT_ONLY | CALL_ITEMS);
    ole_after_call();
    release_slot(&result);
    if (FAILED(h)) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
}

// Members found to need arguments, by dispatch and DISPID: they are
// functions, and are not read as properties again on every use.
constexpr int FUNCTION_MEMO_ROWS = 8;   // tuned
constexpr uint32_t MEMO_NAME_UNITS = 32;  // tuned: longer names are looked up each time
struct function_memo_row {
    IDispatch* d;
    DISPID id;
    char16_t name[MEMO_NAME_UNITS];
} function_memo[FUNCTION_MEMO_ROWS];
int function_memo_next = 0;

bool same_units(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

// A member found before to need arguments: its DISPID, without asking the
// server again, and its row (-1 when not known).
int known_function(IDispatch* d, const char16_t* name, DISPID* id) {
    for (int i = 0; i < FUNCTION_MEMO_ROWS; i++)
        if (const function_memo_row& r = function_memo[i]; r.d == d && same_units(r.name, name)) {
            *id = r.id;
            return i;
        }
    return -1;
}

// The row taken, -1 for a name too long to keep.
int remember_function(IDispatch* d, const char16_t* name, DISPID id) {
    uint32_t k = 0;
    while (name[k]) k++;
    if (k >= MEMO_NAME_UNITS) return -1;
    int row = function_memo_next;
    function_memo_row& r = function_memo[row];
    r.d = d;
    r.id = id;
    memcpy(r.name, name, (k + 1) * sizeof(char16_t));
    function_memo_next = (function_memo_next + 1) % FUNCTION_MEMO_ROWS;
    return row;
}

// The object of the namespace member functions were last called in: it
// stands while that namespace keeps the same link to the same object and
// the object table and the heap stand still.
struct space_memo {
    pocket* ns;
    word link;
    int n;
    int32_t serial;
    uint64_t table, epoch;
} space_seen{};

[[gnu::always_inline]] inline int32_t* link_of(pocket* ns) {
    word g = pword(ns, NS_GUI);
    if (!is_pocket_word(g) || pocket_kind_of(as_pocket(g)) != KIND_SIMPLE_ARRAY ||
        pocket_type(as_pocket(g)) != ET_INT32 || pocket_element_count(as_pocket(g)) != 2)
        return nullptr;
    return static_cast<int32_t*>(pocket_data(as_pocket(g)));
}

int object_of_space(pocket* ns) {
    if (!ns) return 0;
    const space_memo& m = space_seen;
    if (ns == m.ns && m.table == gui_table_stamp && m.epoch == g_code_epoch && is_namespace_pocket(ns) &&
        pword(ns, NS_GUI) == m.link) {
        if (int32_t* v = link_of(ns); v && v[0] == m.n && v[1] == m.serial) [[likely]]
            return m.n;
    }
    int n = gui_object_of_space(ns);
    // only an object reached through its link is kept (the root and the
    // session's namespace are found otherwise)
    int32_t* v = n > 1 && is_namespace_pocket(ns) ? link_of(ns) : nullptr;
    if (v && v[0] == n) space_seen = {ns, pword(ns, NS_GUI), n, v[1], gui_table_stamp, g_code_epoch};
    return n;
}
}  // namespace

// Objects go: their dispatches may be used again by others.
void ole_member_forget() {
    memset(function_memo, 0, sizeof function_memo);
    space_seen = {};
    ole_quick_drop();
}

namespace {
// The member's dispatch and DISPID, its name read into name; false when the
// object or member is not there.
bool member_call_of(int n, pocket* node, char16_t* name, indexer_call* c) {
    *c = indexer_call{n, ole_dispatch_of_object(n), name, 0};
    return c->d && name_of_node(node, name) && ole_member_dispid(c->d, name, &c->id) == S_OK;
}

// Walks the index items (origin mask indices) with the indexer: reads when
// value is 0, else stores it. The mask is copied, as the walk allocates.
word member_indexed_walk(indexer_call* c, word items, word value, decltype(com_indexer)* each) {
    word* parts = gui_items(items);
    pocket* mask = as_pocket(parts[1]);
    uint64_t axes = pocket_element_count(mask);
    uint8_t given[8] = {};
    memcpy(given, pocket_data(mask), (axes + 7) / 8 > sizeof given ? sizeof given : (axes + 7) / 8);
    temps_node out;
    temps_push(&out, nullptr);
    external_indexed_access(&out.pocket, parts[2], given, true, value, each, c);
    temps_pop(&out);
    return out.pocket;
}
}  // namespace

pocket* ole_member_index(pocket*, int n, pocket* node, word items) {
    char16_t name[NAME_UNITS];
    indexer_call c;
    if (!member_call_of(n, node, name, &c)) return nullptr;
    return as_pocket(member_indexed_walk(&c, items, 0, com_indexer));
}

bool ole_member_index_set(pocket*, int n, pocket* node, word items) {
    char16_t name[NAME_UNITS];
    indexer_call c;
    if (!member_call_of(n, node, name, &c)) return false;
    if (!items) return true;
    word out = member_indexed_walk(&c, items, Rarg.pocket, com_indexer_put);
    release_slot(&out);
    return true;
}

pocket* ole_member_value(pocket* ns, int n, pocket* node) {
    IDispatch* d = ole_dispatch_of_object(n);
    char16_t name[NAME_UNITS];
    DISPID id;
    if (!d || !name_of_node(node, name)) return nullptr;
    int row = known_function(d, name, &id);
    bool function = row >= 0;
    if (function) {
        // a member used before as a function: a new object around its kept record
        if (word info = ole_member_info(row, name, int32_t(id)))
            return external_function_from_info(pword(ns, NS_OWN_REF), info);
    }
    if (!function && ole_member_dispid(d, name, &id) != S_OK) return nullptr;
    // the call allocates: the namespace is held where the compactor finds it
    temps_node hs;
    temps_push(&hs, add_ref(ns));
    word result = 0;
    // a final failure is recorded with its exception, as a method's is
    HRESULT h = function ? DISP_E_MEMBERNOTFOUND
                         : ole_call_member(n, d, name, id, DISPATCH_PROPERTYGET, nullptr, 0, &result, 4);
    if (!function) ole_after_call();
    if (h == S_OK || SUCCEEDED(h)) {
        temps_pop(&hs);
        release_slot(&hs.pocket);
        return result ? as_pocket(result) : nullptr;
    }
    if (!needs_arguments(h)) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    // not a property read without arguments: a function of its arguments
    if (!function) row = remember_function(d, name, id);
    temps_node hn;
    temps_push(&hn, wide_string_array(name));
    pocket* f = external_function_new(pword(as_pocket(hs.pocket), NS_OWN_REF), hn.pocket, uint64_t(uint32_t(id)),
                                      APF_LEFT | APF_RIGHT | APF_RESULT, ECK_COM);
    temps_pop(&hn);
    release_slot(&hn.pocket);
    if (row >= 0) {
        temps_push(&hn, f);
        ole_member_info_keep(row, FUNCTION_MEMO_ROWS, f);
        temps_pop(&hn);
        f = as_pocket(hn.pocket);
    }
    temps_pop(&hs);
    release_slot(&hs.pocket);
    return f;
}

// Whether the object answers to the name, asked of its dispatch: reading
// the member would allocate, and a server of this workspace runs its code.
bool ole_member_known(pocket*, int n, pocket* node) {
    IDispatch* d = ole_dispatch_of_object(n);
    char16_t name[NAME_UNITS];
    DISPID id;
    if (!d || !name_of_node(node, name)) return false;
    return known_function(d, name, &id) >= 0 || ole_member_dispid(d, name, &id) == S_OK;
}

bool ole_member_assign(pocket*, int n, pocket* node) {
    IDispatch* d = ole_dispatch_of_object(n);
    char16_t name[NAME_UNITS];
    DISPID id;
    if (!d || !name_of_node(node, name) || ole_member_dispid(d, name, &id) != S_OK) return false;
    if (ole_object_typed(n) && ole_typed_refuses_put(n, name)) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    // a server of this workspace runs its member on the same registers and
    // machine flags: the value assigned (the line's value), the function word
    // and whether the value is wanted further left are parked across the call
    temps_node code;
    temps_push(&code, nullptr);
    code.pocket = PFUNCTION;
    PFUNCTION = 0;
    uint8_t wanted = value_wanted_flag, function_value = function_value_flag, deferred = deferred_items_flag;
    temps_node parked[2];
    registers_park(parked, REG_LARG, 2);
    word result = 0;
    HRESULT h = ole_call_member(n, d, name, id, DISPATCH_PROPERTYPUT, &parked[1].pocket, 0, &result, 2);
    ole_after_call();
    registers_unpark(parked, REG_LARG, 2);
    value_wanted_flag = wanted, function_value_flag = function_value, deferred_items_flag = deferred;
    release_slot(&PFUNCTION);
    PFUNCTION = code.pocket;
    temps_pop(&code);
    if (FAILED(h)) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    return true;
}

// x obj.Method y where the type information declares a method, or a
// property read it declares with no put beside it: x names the object the
// member answers, and the result is the number of its interface.
void named_result_call(int n, IDispatch* d, const char16_t* name, DISPID id, uint16_t kind) {
    const pocket* l = as_pocket(Larg.pocket);
    if (pocket_kind_of(l) != KIND_SIMPLE_ARRAY || !(element_type_table[pocket_type(l)].class_bits & ETC_CHAR))
        signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    if (pocket_rank(l) > 1) signal_error(ERR_RANK, 0, 0, "ocxclass", __LINE__);
    word result = 0;
    HRESULT h = ole_call_member(n, d, name, id, kind, &Rarg.pocket, 0, &result, 2 | CALL_ARGS_HELD);
    bool outs_back = SUCCEEDED(h) && ole_last_result_with_outs();
    // only a result of the call's own is named, not an argument passed back
    bool own_result = SUCCEEDED(h) && ole_last_result_had_result();
    ole_after_call();
    if (FAILED(h)) ole_call_failed(__LINE__);
    temps_node held;
    temps_push(&held, is_pocket_word(result) ? as_pocket(result) : nullptr);
    // with arguments passed back by reference the object is the result's first item
    bool with_outs = outs_back && is_pocket_word(held.pocket) &&
                     pocket_kind_of(as_pocket(held.pocket)) == KIND_NESTED_ARRAY &&
                     pocket_rank(as_pocket(held.pocket)) == 1 && pocket_element_count(as_pocket(held.pocket)) > 1;
    word value = with_outs ? gui_items(held.pocket)[0] : held.pocket;
    pocket* ns = is_pocket_word(value) && is_space_value(value) ? space_of_ref(value) : nullptr;
    int k = ns ? object_of_space(ns) : 0;
    IDispatch* object = k && own_result ? ole_dispatch_of_object(k) : nullptr;
    if (!object) {
        temps_pop(&held);
        release_register(Larg);
        Rslt.pocket = held.pocket;
        return;
    }
    // the name takes the object as an assignment gives it; its text is
    // read out first, as the look-up may move the heap. A dotted name is
    // walked, its elements before the last made namespaces as need be.
    static char32_t wide[PATH_TEXT_MAX];
    uint64_t length = pocket_element_count(as_pocket(Larg.pocket));
    if (length >= PATH_TEXT_MAX) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    gui_text(Larg.pocket, wide, PATH_TEXT_MAX);
    push_space_frame();
    const char32_t* last = nullptr;
    uint64_t last_length = 0;
    // a system name is no object's name
    if (walk_path_text(wide, length, 0, 1, &last, &last_length) < 0 || !last_length || last_length >= NAME_UNITS ||
        last[0] == U'⎕')
        signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    char16_t text[NAME_UNITS];
    for (uint64_t i = 0; i < last_length; i++) text[i] = last[i] < 0x10000 ? char16_t(last[i]) : u'?';
    // whatever the name held goes first, a function as much as a variable
    if (pocket* old = lookup_name_text(text, last_length, ET_WCHAR16, 0)) symbol_expunge(old);
    pocket* node = lookup_name_text(text, last_length, ET_WCHAR16, 1);
    if (!node) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    release_register(Larg);
    Larg.pocket = as_word(add_ref(node));
    pop_space_frame();
    // the right argument waits on the temporaries, where a move finds it;
    // each register holds a count of its own
    temps_node right;
    temps_push(&right, nullptr);
    right.pocket = Rarg.pocket;
    Rarg.pocket = as_word(add_ref(as_pocket(with_outs ? gui_items(held.pocket)[0] : held.pocket)));
    assign_name(0);
    release_register(Rarg);
    Rarg.pocket = right.pocket;
    right.pocket = 0;
    temps_pop(&right);
    release_register(Larg);
    uint64_t number = ole_handle_of(ole_dispatch_of_object(k));
    if (with_outs) {
        // the object's pointer number in its place, the arguments after it
        temps_node out;
        temps_push(&out, decimal_scalar_from_u64(number));
        uint64_t m = pocket_element_count(as_pocket(held.pocket));
        temps_node v;
        temps_push(&v, pocket_alloc(ET_NESTED, 1, m));
        gui_items(v.pocket)[0] = out.pocket;
        out.pocket = 0;
        for (uint64_t i = 1; i < m; i++) {
            word item = gui_items(held.pocket)[i];
            gui_items(v.pocket)[i] = is_pocket_word(item) ? as_word(add_ref(as_pocket(item))) : item;
        }
        temps_pop(&v);
        temps_pop(&out);
        temps_pop(&held);
        release_slot(&held.pocket);
        Rslt.pocket = v.pocket;
        return;
    }
    temps_pop(&held);
    release_slot(&held.pocket);
    Rslt.pocket = as_word(decimal_scalar_from_u64(number));
}

// The body of a member used as a function.
void ole_method_call() {
    pocket* f = as_pocket(PFUNCTION);
    pocket* ns = space_of_ref(external_function_owner(f));
    int n = object_of_space(ns);
    IDispatch* d = ole_dispatch_of_object(n);
    if (!d) signal_error(ERR_VALUE, 0, 0, "ocxclass", __LINE__);
    // the member's DISPID was found when the function was made
    char16_t name[NAME_UNITS];
    if (!name_of_vector(external_function_name(f), name)) signal_error(ERR_VALUE, 0, 0, "ocxclass", __LINE__);
    DISPID id = DISPID(uint32_t(external_function_id(f)));
    release_register(Rslt);
    word result = 0;
    HRESULT h;
    if (is_pocket_word(Larg.pocket) && ole_object_typed(n)) {
        // a method first; a property with a put takes the left argument as
        // its index, one with only a get is read and the left names its object
        uint16_t kind = ole_typed_has(n, name, DISPATCH_METHOD) ? DISPATCH_METHOD
                        : ole_typed_has(n, name, DISPATCH_PROPERTYPUT) ? 0
                        : ole_typed_has(n, name, DISPATCH_PROPERTYGET) ? DISPATCH_PROPERTYGET
                                                                        : 0;
        if (kind) {
            named_result_call(n, d, name, id, kind);
            external_result_plain = false;
            return;
        }
    }
    if (is_pocket_word(Larg.pocket)) {
        // x obj.Prop i: an indexed property set
        append_left();
        h = ole_call_member(n, d, name, id, DISPATCH_PROPERTYPUT, &Rarg.pocket, 0, &result, 2 | CALL_ITEMS);
    } else {
        // a member that is no method is read as an indexed property; any
        // other failure of the method is the one told
        h = ole_call_member(n, d, name, id, DISPATCH_METHOD, &Rarg.pocket, 0, &result, 3 | CALL_ARGS_HELD);
        if (h == DISP_E_MEMBERNOTFOUND)
            h = ole_call_member(n, d, name, id, DISPATCH_PROPERTYGET, &Rarg.pocket, 0, &result, 2 | CALL_ARGS_HELD);
    }
    ole_after_call();
    if (FAILED(h)) ole_call_failed(__LINE__);
    Rslt.pocket = result;
    external_result_plain = ole_last_result_plain();
}

// obj.Member args from compiled code: a member known as a function is called
// here, without a function object; any other is left to the general road.
namespace {
int site_call(int n, IDispatch* d, const char16_t* name, DISPID id, bool first) {
    word result = 0;
    int wanted = CALL_ARGS_HELD | (first ? CALL_FIRST : 0);
    HRESULT h = ole_call_member(n, d, name, id, DISPATCH_METHOD, &Rarg.pocket, 0, &result, 3 | wanted);
    if (h == DISP_E_MEMBERNOTFOUND)
        h = ole_call_member(n, d, name, id, DISPATCH_PROPERTYGET, &Rarg.pocket, 0, &result, 2 | wanted);
    ole_after_call();
    if (FAILED(h)) ole_call_failed(__LINE__);
    release_register(Rslt);
    Rslt.pocket = result;
    // a plain answer: the call took the number statuses itself
    if (result && !ole_last_result_plain()) external_result_check(Rslt.pocket, false);
    return ole_last_result_first() ? 2 : 1;
}
}  // namespace

int ole_site_call(pocket* ns, pocket* member, bool first) {
    int n = gui_object_of_space(ns);
    IDispatch* d = ole_dispatch_of_object(n);
    char16_t name[NAME_UNITS];
    DISPID id;
    if (!d || !name_of_node(member, name) || known_function(d, name, &id) < 0) return 0;
    return site_call(n, d, name, id, first);
}

bool ole_site(pocket* ns) { return ole_dispatch_of_object(gui_object_of_space(ns)) != nullptr; }

// obj.Member at a call site of the walk: the token of a member known as a
// function (its row of the memo and its DISPID), and the function made again
// from it while the row still holds that member of the object's dispatch.
uint64_t ole_site_token(pocket* ns, pocket* member) {
    IDispatch* d = ole_dispatch_of_object(gui_object_of_space(ns));
    char16_t name[NAME_UNITS];
    DISPID id;
    if (!d || !name_of_node(member, name)) return 0;
    int row = known_function(d, name, &id);
    if (row < 0 || !ole_member_info(row, name, int32_t(id))) return 0;
    return uint64_t(row + 1) | uint64_t(uint32_t(id)) << 32;
}

int ole_site_call_token(pocket* ns, uint64_t token, bool first) {
    int row = int(uint32_t(token)) - 1;
    auto id = int32_t(uint32_t(token >> 32));
    if (row < 0 || row >= FUNCTION_MEMO_ROWS) return 0;
    int n = gui_object_of_space(ns);
    IDispatch* d = ole_dispatch_of_object(n);
    if (!d || function_memo[row].d != d || function_memo[row].id != id) return 0;
    // the row's name: the call may reuse the row, so the call has its own copy
    char16_t name[MEMO_NAME_UNITS];
    memcpy(name, function_memo[row].name, sizeof name);
    return site_call(n, d, name, id, first);
}

int ole_site_quick_call(pocket* ns, uint64_t token, const member_number* arg, member_number* out) {
    int row = int(uint32_t(token)) - 1;
    auto id = int32_t(uint32_t(token >> 32));
    if (row < 0 || row >= FUNCTION_MEMO_ROWS) return MQ_NONE;
    int n = gui_object_of_space(ns);
    IDispatch* d = ole_dispatch_of_object(n);
    if (!d || function_memo[row].d != d || function_memo[row].id != id) return MQ_NONE;
    return ole_quick_call(n, d, id, arg, out);
}

pocket* ole_site_function(pocket* ns, pocket*, uint64_t token) {
    int row = int(uint32_t(token)) - 1;
    auto id = int32_t(uint32_t(token >> 32));
    if (row < 0 || row >= FUNCTION_MEMO_ROWS) return nullptr;
    IDispatch* d = ole_dispatch_of_object(gui_object_of_space(ns));
    if (!d || function_memo[row].d != d || function_memo[row].id != id) return nullptr;
    word info = ole_member_info_of(row, id);
    return info ? external_function_from_info(pword(ns, NS_OWN_REF), info) : nullptr;
}
