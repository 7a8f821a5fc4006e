// .NET names through ⎕USING: an undefined name is tried against ⎕USING's
// items with the bridge's lookup_name and then test_name, and a name found
// becomes a namespace of name class 10 that stands for the .NET type (its
// handle kept under a hidden name) or the .NET namespace. Assigning ⎕USING
// drops them and the namespace's using handle.
#include "net_library.h"
#include <cstring>
#include "elemread.h"
#include "heap.h"
#include "nameclass.h"
#include "names.h"
#include "net_names.h"
#include "root.h"
#include "sysvars.h"
#include "text.h"
#include "na_call.h"
#include "net_objects.h"
#include "net_calls.h"

namespace {

constexpr int WORD_RELEASE_HANDLE = 10, WORD_LOOKUP_NAME = 19, WORD_TEST_NAME = 20, WORD_MAKE_USING = 38;
constexpr uint64_t NAME_LIMIT = 512;     // longer names are not looked for
constexpr uint64_t TEXT_UNITS = 2048;    // a candidate: chain, namespace part, ".", name
constexpr int CHAIN_LIMIT = 64;          // enclosing .NET namespaces followed
constexpr uint64_t NSF_NET = 0x10, NSF_NET_FOUND = 0x20;
const char16_t USING_HANDLE[] = u" NetUsingHandle";
const char16_t TYPE_HANDLE[] = u" NetTypeHandle";

template <typename R, typename... A>
R bridge_call(int w, A... a) {
    void** iface = net_interface();
    net_state.current_interface = iface;
    return reinterpret_cast<R (*)(void**, bridge_state*, A...)>(iface[w])(iface, &net_state, a...);
}

uint64_t length16(const char16_t* s) {
    uint64_t n = 0;
    while (s[n]) n++;
    return n;
}

uint64_t node_text(pocket* node, char16_t* out, uint64_t cap) {
    uint64_t k = 0;
    if (node->flags & SN_WIDE) {
        const char16_t* s = sn_name(node);
        while (s[k] && k < cap) out[k] = s[k], k++;
    } else {
        const uint8_t* s = reinterpret_cast<const uint8_t*>(sn_name(node));
        while (s[k] && k < cap) out[k] = s[k], k++;
    }
    return k;
}

// A hidden handle is kept with the process and the AppDomain generation it
// belongs to: one a saved workspace brought back, or one of an unloaded
// AppDomain, is no handle.
constexpr uint64_t HANDLE_WORDS = 3;

// The handle a hidden name of the current namespace holds, or null.
void* hidden_handle(const char16_t* name) {
    pocket* node = symbol_lookup(name, length16(name), ET_WCHAR16, lookup_no_insert, 0);
    if (!node || sn_class(node) != NC_VARIABLE || !is_pocket_word(sn_value(node))) return nullptr;
    pocket* v = as_pocket(sn_value(node));
    if (pocket_kind_of(v) != KIND_SIMPLE_ARRAY || pocket_element_count(v) != HANDLE_WORDS ||
        is_simple_char_array(v))
        return nullptr;
    const void* d = pocket_data(v);
    unsigned t = pocket_type(v);
    if (uint64_t(element_int(d, t, 0)) != na_process_token() || uint64_t(element_int(d, t, 1)) != net_generation())
        return nullptr;
    return reinterpret_cast<void*>(uintptr_t(element_int(d, t, 2)));
}

void hidden_handle_set(const char16_t* name, void* handle) {
    temps_node hv;
    temps_push(&hv, pocket_alloc_unsqueezable(ET_INT64, 1, HANDLE_WORDS));
    int64_t* d = static_cast<int64_t*>(pocket_data(as_pocket(hv.pocket)));
    d[0] = int64_t(na_process_token());
    d[1] = int64_t(net_generation());
    d[2] = int64_t(reinterpret_cast<uintptr_t>(handle));
    pocket* node = symbol_lookup(name, length16(name), ET_WCHAR16, new_symbol_node, 0);
    release_slot(&sn_value(node));
    store_counted(&sn_value(node), hv.pocket);
    sn_set_class(node, NC_VARIABLE);
    temps_pop(&hv);
    release_word(hv.pocket);
}

// ⎕USING of the current namespace when it has items, else 0 (not counted).
word using_items() {
    word u = sysvar_value_by_id(SV_USING);
    if (!is_pocket_word(u) || pocket_kind_of(as_pocket(u)) != KIND_NESTED_ARRAY) return 0;
    return pocket_element_count(as_pocket(u)) ? u : 0;
}

// Item i of ⎕USING as text, and where its namespace part ends.
uint64_t using_item(uint64_t i, char16_t* out, uint64_t cap, uint64_t* part) {
    word it = static_cast<word*>(pocket_data(as_pocket(using_items())))[i];
    uint64_t n = copy_chars_from_array(out, cap, as_pocket(it), false);
    *part = n;
    for (uint64_t k = 0; k < n; k++)
        if (out[k] == u',') {
            *part = k;
            break;
        }
    return n;
}

}  // namespace

// The current namespace's using handle, made from ⎕USING when it has none;
// none while ⎕USING has no items.
void* net_using_handle() {
    if (!using_items()) return nullptr;
    if (void* h = hidden_handle(USING_HANDLE)) return h;
    if (!load_bridge_library(nullptr)) return nullptr;
    static char16_t list[TEXT_UNITS + 1];
    static char16_t item[TEXT_UNITS];
    uint64_t at = 0;
    for (const char16_t* s = u"mscorlib.dll"; *s;) list[at++] = *s++;
    uint64_t m = using_items() ? pocket_element_count(as_pocket(using_items())) : 0;
    for (uint64_t i = 0; i < m; i++) {
        uint64_t part, n = using_item(i, item, TEXT_UNITS, &part);
        if (part + 1 >= n || at + n - part >= TEXT_UNITS) continue;
        list[at++] = u',';
        for (uint64_t k = part + 1; k < n; k++) list[at++] = item[k];
    }
    list[at] = 0;
    void* h = bridge_call<void*>(WORD_MAKE_USING, uintptr_t(0), static_cast<void*>(nullptr),
                                 static_cast<const char16_t*>(list));
    if (h) hidden_handle_set(USING_HANDLE, h);
    return h;
}

bool net_using_names_namespaces() { return using_items() != 0; }

uint64_t net_using_namespace_list(char16_t* out, uint64_t cap) {
    static char16_t item[TEXT_UNITS];
    uint64_t m = using_items() ? pocket_element_count(as_pocket(using_items())) : 0, at = 0;
    bool empty_seen = false, first = true;
    for (uint64_t i = 0; i < m; i++) {
        uint64_t part;
        using_item(i, item, TEXT_UNITS, &part);
        // an empty part is kept the first time only
        if (part == 0 && empty_seen) continue;
        empty_seen = empty_seen || part == 0;
        uint64_t need = part + (first ? 0 : 1);
        if (at + need > cap) break;
        if (!first) out[at++] = u',';
        first = false;
        for (uint64_t k = 0; k < part; k++) out[at++] = item[k];
    }
    return at;
}

namespace {

// Tries the text with the test on every candidate ⎕USING makes of it: 1
// and the candidate in *found when one is present. With names_too the
// bridge's test_name decides, else its lookup_name, which gives the handle.
int using_search(const char16_t* name, uint64_t n, bool names_too, void** handle, char16_t* found) {
    word u = using_items();
    if (!u) return 0;
    void* scope = net_using_handle();
    if (!scope || !using_items()) return 0;
    static char16_t item[TEXT_UNITS];
    auto test = [&](const char16_t* text) -> bool {
        if (names_too) return bridge_call<uint8_t>(WORD_TEST_NAME, scope, text) != 0;
        void* h = bridge_call<void*>(WORD_LOOKUP_NAME, scope, text, handle);
        if (h) *handle = h;
        return h != nullptr;
    };
    uint64_t m = pocket_element_count(as_pocket(using_items()));
    bool system = n >= 6 && !memcmp(name, u"System", 12) && (n == 6 || name[6] == u'.');
    bool empty_seen = false;
    for (uint64_t i = 0; i < m; i++) {
        uint64_t part;
        using_item(i, item, TEXT_UNITS, &part);
        if (part == 0) {
            // the name alone, once
            if (empty_seen) continue;
            empty_seen = true;
            for (uint64_t k = 0; k <= n; k++) found[k] = k < n ? name[k] : 0;
        } else {
            if (system || part + 1 + n >= TEXT_UNITS) continue;
            for (uint64_t k = 0; k < part; k++) found[k] = item[k];
            found[part] = u'.';
            for (uint64_t k = 0; k < n; k++) found[part + 1 + k] = name[k];
            found[part + 1 + n] = 0;
        }
        if (test(found)) return 1;
    }
    return 0;
}

// The dotted names of the enclosing .NET namespaces found through ⎕USING,
// outermost first, each followed by "."; their length.
uint64_t space_path(pocket* ns, char16_t* out, uint64_t cap) {
    pocket* chain[CHAIN_LIMIT];
    int k = 0;
    for (pocket* p = ns; p && k < CHAIN_LIMIT; p = space_parent(p)) {
        if ((ns_flags(p) & (NSF_NET | NSF_NET_FOUND)) != (NSF_NET | NSF_NET_FOUND)) break;
        if (!is_pocket_word(pword(p, NS_NAME))) break;
        chain[k++] = p;
    }
    uint64_t at = 0;
    while (k-- > 0) {
        char16_t part[NAME_LIMIT];
        uint64_t n = node_text(as_pocket(pword(chain[k], NS_NAME)), part, NAME_LIMIT);
        if (at + n + 1 >= cap) return 0;
        for (uint64_t i = 0; i < n; i++) out[at++] = part[i];
        out[at++] = u'.';
    }
    return at;
}

pocket* resolve(pocket* node) {
    static char16_t text[TEXT_UNITS];
    static char16_t found[TEXT_UNITS];
    pocket* owner = node_owner_space(node);
    if (!owner) return nullptr;
    temps_node hn, ho;
    temps_push(&hn, add_ref(node));
    temps_push(&ho, add_ref(owner));
    push_space_frame();
    set_current_space(ho.pocket);
    pocket* made = nullptr;
    uint64_t at = space_path(as_pocket(ho.pocket), text, TEXT_UNITS - NAME_LIMIT);
    char16_t name[NAME_LIMIT];
    uint64_t n = node_text(as_pocket(hn.pocket), name, NAME_LIMIT);
    if (n < NAME_LIMIT && using_items()) {
        for (uint64_t k = 0; k < n; k++) text[at + k] = name[k];
        text[at + n] = 0;
        void* handle = nullptr;
        int r = using_search(text, at + n, false, &handle, found);
        if (!r) r = using_search(text, at + n, true, &handle, found);
        if (r) {
            pocket* ns = new_namespace(as_pocket(hn.pocket));
            ns_flags(ns) |= NSF_NET | NSF_NET_FOUND;
            sn_set_class(as_pocket(hn.pocket), NC_SPACE_LIKE);
            temps_node hs;
            temps_push(&hs, ns);
            if (handle) {
                set_current_space(hs.pocket);
                hidden_handle_set(TYPE_HANDLE, handle);
            }
            temps_pop(&hs);
            made = as_pocket(hs.pocket);
        }
    }
    pop_space_frame();
    temps_pop(&ho);
    release_slot(&ho.pocket);
    temps_pop(&hn);
    as_pocket(hn.pocket)->ref_count--;   // name nodes belong to their namespace
    return made;
}

// The first node of the current namespace that names a .NET type or
// namespace, or the hidden using handle; null when none is left.
pocket* cached_net_name() {
    for (pocket* x = symtree_next(nullptr); x; x = symtree_next(x)) {
        if (sn_class(x) == NC_SPACE_LIKE) return x;
        char16_t t[16];
        if (sn_class(x) == NC_VARIABLE && node_text(x, t, 16) == 15 && !memcmp(t, USING_HANDLE, 30)) return x;
    }
    return nullptr;
}

}  // namespace

void net_using_forget() {
    if (void* h = hidden_handle(USING_HANDLE))
        if (net_interface()) bridge_call<uintptr_t>(WORD_RELEASE_HANDLE, h);
    int guard = 0;
    while (pocket* x = cached_net_name()) {
        symbol_expunge(x);
        if (++guard > (1 << 20)) break;
    }
}

void net_names_forget_copied() {
    int guard = 0;
    while (pocket* x = cached_net_name()) {
        symbol_expunge(x);
        if (++guard > (1 << 20)) break;
    }
}

static bool is_net_name(pocket* p) {
    return pocket_kind_of(p) == KIND_TREE_NODE && !sn_is_header(p) && sn_class(p) == NC_SPACE_LIKE;
}

void net_names_drop_everywhere() {
    temps_node list;
    uint64_t n = heap_gather_pockets(is_net_name, &list);
    if (!n) return;
    for (uint64_t i = 0; i < n; i++) {
        pocket* x = as_pocket(static_cast<word*>(pocket_data(as_pocket(list.pocket)))[i]);
        if (sn_class(x) == NC_SPACE_LIKE) symbol_expunge(x);
    }
    temps_pop(&list);
    release_slot(&list.pocket);
}

void net_names_install() { net_name_hook = resolve; }

void* net_hidden_handle_in(pocket* ns, const char16_t* name) {
    temps_node h;
    temps_push(&h, add_ref(ns));
    push_space_frame();
    set_current_space(h.pocket);
    void* r = hidden_handle(name);
    pop_space_frame();
    temps_pop(&h);
    release_slot(&h.pocket);
    return r;
}

void net_hidden_handle_store(pocket* ns, const char16_t* name, void* handle) {
    temps_node h;
    temps_push(&h, add_ref(ns));
    push_space_frame();
    set_current_space(h.pocket);
    hidden_handle_set(name, handle);
    pop_space_frame();
    temps_pop(&h);
    release_slot(&h.pocket);
}

void* net_space_type_handle(pocket* ns) {
    if (!ns || !(ns_flags(ns) & NSF_NET)) return nullptr;
    return net_hidden_handle_in(ns, TYPE_HANDLE);
}

void* net_using_find_type(const char16_t* text, uint64_t n, char16_t* full, uint64_t room) {
    static char16_t found[TEXT_UNITS];
    if (n >= NAME_LIMIT) return nullptr;
    void* handle = nullptr;
    if (!using_search(text, n, false, &handle, found)) return nullptr;
    if (full && room) {
        uint64_t k = 0;
        for (; found[k] && k + 1 < room; k++) full[k] = found[k];
        full[k] = 0;
    }
    return handle;
}

int32_t net_using_resolve_name(word* slot) {
    static char16_t text[NAME_LIMIT];
    static char16_t found[TEXT_UNITS];
    word u = using_items();
    int32_t count = u ? int32_t(pocket_element_count(as_pocket(u))) : 0;
    if (!count || !slot || !is_pocket_word(*slot) || !is_simple_char_array(as_pocket(*slot)) ||
        pocket_rank(as_pocket(*slot)) > 1 || pocket_element_count(as_pocket(*slot)) >= NAME_LIMIT)
        return count;
    uint64_t n = copy_chars_from_array(text, NAME_LIMIT - 1, as_pocket(*slot), false);
    text[n] = 0;
    void* handle = nullptr;
    if (!n || !load_bridge_library(nullptr) || !using_search(text, n, false, &handle, found)) return count;
    // the type itself is not wanted: only its qualified name
    net_release_handle(handle);
    pocket* q = utf16_to_char32_array(found, nullptr, 0, length16(found), 0);
    release_slot(slot);
    *slot = as_word(q);
    return count;
}
