// Dotted names and namespace paths: splitting and stepping through #.a.b,
// ##.x and ⎕SE.y, name lookup by text, and a namespace's display path.
#include "nspath.h"
#include <cstring>
#include "error.h"
#include "heap.h"
#include "names.h"
#include "si.h"
#include "text.h"
#include "tokens.h"

// Name paths are turned into symbol nodes or a new current space, and namespaces are turned back
// into path text. Text is cut at dots, each element is classified by resolve_path_element and
// applied by path_step, which moves the shared current space, so later elements are looked up
// where earlier ones led. The resolvers that take their path from Rarg bracket a walk with a space
// frame, while lookup_name_text saves the space and lets scan_name_path drive a callback. In the
// other direction, a path is measured first and then written backwards, climbing from the
// namespace to its outermost space.
static const char SRC[] = "space.c";

pocket* root_namespace() { return space_of_ref(root_slot(RS_ROOT_SPACE)); }

pocket* session_namespace() {
    word h = root_slot(RS_SESSION_HOLDER);
    // The holder needs more than 5 words before word 5 may be read; without one there is no
    // session space, and path_step then fails for PE_SESSION.
    if (!is_pocket_word(h) || pocket_block_words(as_pocket(h)) <= 5) return nullptr;
    return space_of_ref(pword(as_pocket(h), 5));
}

// The index counts characters, not bytes, and the result is widened to 32 bits so that texts of
// different widths compare directly. Other types are read as bytes, so callers check for character
// data first.
static inline uint32_t text_char(const void* t, unsigned type, uint64_t i) {
    switch (type) {
        case ET_WCHAR32: return static_cast<const uint32_t*>(t)[i];
        case ET_WCHAR16: return static_cast<const uint16_t*>(t)[i];
        default: return static_cast<const uint8_t*>(t)[i];
    }
}

// There is no length parameter: the caller must ensure that three characters can be read.
// resolve_path_element asks for exactly 3 and lookup_name_text for more than 3.
bool is_session_name(const void* text, unsigned type) {
    return text_char(text, type, 0) == U'⎕' && fold_upper(text_char(text, type, 1)) == 'S' &&
           fold_upper(text_char(text, type, 2)) == 'E';
}

static void trim(const char32_t** s, uint64_t* n) {
    while (*n && (*s)[0] == U' ') (*s)++, (*n)--;
    while (*n && (*s)[*n - 1] == U' ') (*n)--;
}

// Blanks around the element are dropped, then it is classified. For #, ## and ⎕SE the node stays
// null and the kind says it all; with strict set these three are a domain error. A plain name gets
// a node, looked up with new_symbol_node so that an unknown name can gain one, which path_step may
// have to drop again.
int resolve_path_element(const char32_t* s, uint64_t n, int strict, pocket** node) {
    trim(&s, &n);
    *node = nullptr;
    if (n == 0) signal_error(ERR_DOMAIN, 0, 0, SRC, 1801);
    int kind = -1;
    if (n == 1 && s[0] == U'#') kind = PE_ROOT;
    else if (n == 2 && s[0] == U'#') {
        // Two characters starting with # can only be ##; something like #a is refused here instead
        // of being tried as a name.
        if (s[1] != U'#') signal_error(ERR_DOMAIN, 0, 0, SRC, 1811);
        kind = PE_PARENT;
    } else if (n == 3 && is_session_name(s, ET_WCHAR32)) kind = PE_SESSION;
    if (kind >= 0) {
        if (strict) signal_error(ERR_DOMAIN, 0, 0, SRC, 1777);
        return kind;
    }
    // The name must cover the whole element, so leftover characters after a valid beginning are an
    // error.
    if (name_length(s, ET_WCHAR32, n) != n) signal_error(ERR_DOMAIN, 0, 0, SRC, 1822);
    *node = symbol_lookup(s, n, ET_WCHAR32, new_symbol_node, 0);
    return PE_NODE;
}

// An undefined node that a failed walk created goes again.
static void drop_stray_node(pocket* node) {
    // Only a node that is undefined, carries none of the keep flags and has no value may go;
    // anything else is in use and is left alone.
    if (sn_class(node) != NC_UNDEFINED || (node->flags & SN_KEEP_FLAGS) || sn_value(node)) return;
    // _relpref gives back one reference, so one is taken first: a count of 0 goes to 1 and is
    // released through the normal route.
    node->ref_count++;
    word w = as_word(node);
    _relpref(&w);
}

// The namespace a member placeholder of a property designates, if any.
static pocket* property_space(pocket* node) {
    // Only a placeholder of subtype PH_MEMBER is accepted, and its word 3 refers to the space; any
    // other value gives null, which callers take as not enterable.
    word v = sn_value(node);
    if (!is_pocket_word(v)) return nullptr;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_PLACEHOLDER || placeholder_subtype(p) != PH_MEMBER) return nullptr;
    return space_of_ref(pword(p, 3));
}

// Makes the element's space current and returns true, or returns false with the current space as
// it was. The node is used only for named elements, so it may be null for the root, session and
// parent kinds.
bool path_step(int kind, pocket* node, int create) {
    switch (kind) {
        case PE_ROOT: set_current_space(root_slot(RS_ROOT_SPACE)); return true;
        case PE_SESSION: {
            pocket* se = session_namespace();
            if (!se) return false;
            set_current_space(as_word(se));
            return true;
        }
        case PE_PARENT: {
            pocket* cur = current_space();
            // At the root or the session space ## stays put and still succeeds, so from #.a the
            // path ##.## ends at #.
            if (cur && !(ns_flags(cur) & (NSF_ROOT | NSF_SESSION))) {
                pocket* up = space_parent(cur);
                if (up) set_current_space(as_word(up));
            }
            return true;
        }
        default: break;
    }
    // Links are resolved first, so the class and value tests below see the target and not the
    // link.
    node = follow_links(node);
    unsigned cls = sn_class(node);
    if (cls == NC_NAMESPACE || cls == NC_SPACE_LIKE) {
        pocket* ns = space_of_ref(sn_value(node));
        if (ns && (is_namespace_pocket(ns))) {
            set_current_space(as_word(ns));
            return true;
        }
    }
    if (cls == NC_PROPERTY) {
        if (pocket* ns = property_space(node)) {
            set_current_space(as_word(ns));
            return true;
        }
    }
    // Only undefined names, variables and properties give way to a new namespace; a name of any
    // other class makes the step fail even with create set.
    if (create && (cls == NC_UNDEFINED || cls == NC_VARIABLE || cls == NC_PROPERTY)) {
        // a variable of that name is replaced by the namespace
        if (cls != NC_UNDEFINED) {
            release_slot(&sn_value(node));
            sn_set_class(node, NC_UNDEFINED);
        }
        // The node is kept in a temps entry with an extra count while the namespace is made, and
        // is read back from there afterwards because its old address may no longer hold.
        temps_node hold;
        temps_push(&hold, node);
        node->ref_count++;
        enter_new_namespace(node);
        node = as_pocket(hold.pocket);
        node->ref_count--;
        temps_pop(&hold);
        return true;
    }
    // The lookup may have made this node just for the failed step, so it is not left behind.
    if (cls == NC_UNDEFINED) drop_stray_node(node);
    return false;
}

// Steps through the elements and returns their number, or -1 when a step fails, with the current
// space left wherever the walk got to. Without all, the final element is not entered but handed
// back through last: #.a.b steps into # and a, returns 3 and leaves b. The pointer refers into the
// caller's text and lives no longer than it.
int64_t walk_path_text(const char32_t* s, uint64_t n, int all, int create, const char32_t** last,
                       uint64_t* last_length) {
    while (n && s[n - 1] == U' ') n--;
    // Blank text has no elements: the walk succeeds with 0 and the current space stays.
    if (n == 0) {
        if (last) *last = s, *last_length = 0;
        return 0;
    }
    int64_t count = 0;
    uint64_t from = 0;
    for (;;) {
        uint64_t to = from;
        while (to < n && s[to] != U'.') to++;
        count++;
        bool final = to >= n;
        if (final && !all) {
            if (last) *last = s + from, *last_length = to - from;
            return count;
        }
        pocket* node;
        // An empty element in the middle, as in a..b, arrives here with length 0 and is refused as
        // a domain error.
        int kind = resolve_path_element(s + from, to - from, 0, &node);
        if (!path_step(kind, node, create)) return -1;
        if (final) {
            if (last) *last = s + n, *last_length = 0;
            return count;
        }
        from = to + 1;
        if (from >= n) signal_error(ERR_DOMAIN, 0, 0, SRC, 1801);  // a trailing dot: an empty element
    }
}

uint64_t path_text_of(pocket* a, char32_t* buffer, uint64_t capacity) {
    if (!is_simple_char_array(a)) signal_error(ERR_DOMAIN, 0, 0, SRC, 1536);
    if (pocket_rank(a) > 1) signal_error(ERR_RANK, 0, 0, SRC, 1546);
    uint64_t n = pocket_rank(a) ? pocket_shape(a)[0] : 1;
    // Equality is refused too, because the closing zero needs a place: the longest text is
    // capacity - 1 characters. The returned length leaves the zero out.
    if (n >= capacity) signal_error(ERR_LIMIT, 0, 0, SRC, 1546);
    const void* d = pocket_data(a);
    unsigned t = pocket_type(a);
    for (uint64_t i = 0; i < n; i++) buffer[i] = text_char(d, t, i);
    buffer[n] = 0;
    return n;
}

// ---- object paths ----

// The path text in Rarg into text; its length.
static uint64_t rarg_path_text(char32_t* text) {
    if (!is_pocket_word(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, SRC, 1536);
    return path_text_of(as_pocket(Rarg.pocket), text, PATH_TEXT_MAX);
}

// Returns the class of the node the path ends in, with its space and node. If the walk fails, or
// the path ends in # or ##, the result is 0 and both stay null.
int resolve_object_path(pocket** space, pocket** node) {
    char32_t text[PATH_TEXT_MAX];
    uint64_t n = rarg_path_text(text);
    *space = *node = nullptr;
    int cls = 0;
    push_space_frame();
    const char32_t* last;
    uint64_t last_n;
    if (walk_path_text(text, n, 0, 0, &last, &last_n) >= 0) {
        pocket* found = nullptr;
        int kind = resolve_path_element(last, last_n, 0, &found);
        // The resolver gives no node for ⎕SE, so the system name's node stands in and the path
        // still has a class to report.
        if (kind == PE_SESSION) found = system_name_node(SYSVAR_SE);
        if (found) {
            *space = current_space();
            *node = found;
            cls = int(sn_class(found));
        }
    }
    // The space had to be read before this, since the pop returns to the caller's one.
    pop_space_frame();
    return cls;
}

// Tries the whole path as spaces, then all but its last element. The result is 9 when the whole
// path can be entered, 0 when only the last element cannot, and 255 when an earlier one fails. For
// a.b with a namespace a and a variable b it is 0, with space set to a and node null.
int resolve_gui_path(pocket** space, pocket** node) {
    char32_t text[PATH_TEXT_MAX];
    uint64_t n = rarg_path_text(text);
    *space = *node = nullptr;
    int result;
    push_space_frame();
    if (walk_path_text(text, n, 1, 0, nullptr, nullptr) >= 0) {
        pocket* reached = current_space();
        result = reached ? 9 : 254;
        *space = reached;
        *node = reached ? space_parent(reached) : nullptr;
    } else {
        // start again where the walk began
        pop_space_frame();
        // The failed walk may already have moved into a; without a fresh frame the second walk of
        // a.b would look for a inside a.
        push_space_frame();
        result = walk_path_text(text, n, 0, 0, nullptr, nullptr) >= 0 ? 0 : 255;
        if (result == 0) *space = current_space();
    }
    pop_space_frame();
    return result;
}

// ---- name lists ----
constexpr uint64_t NAME_LIST_LIMIT = 4095;

// The texts of the names in an argument: a simple vector or scalar is one
// name, a matrix one name a row, a nested vector one name an item.
static uint64_t name_item_count(pocket* a, bool* rows) {
    *rows = false;
    if (!pocket_is_array(a)) signal_error(ERR_DOMAIN, 0, 0, SRC, 1471);
    unsigned r = pocket_rank(a);
    if (r > 2) signal_error(ERR_RANK, 0, 0, SRC, 1486);
    if (pocket_type(a) != ET_NESTED) {
        if (r == 2) {
            *rows = true;
            return pocket_shape(a)[0];
        }
        return 1;
    }
    // Nested items may be a scalar or a vector; a nested matrix is a rank error, unlike a simple
    // one, whose rows are names.
    if (r == 2) signal_error(ERR_RANK, 0, 0, SRC, 1486);
    return r ? pocket_shape(a)[0] : 1;
}

// Item k's text into buffer.
static uint64_t name_item_text(pocket* a, bool rows, uint64_t k, char32_t* buffer) {
    if (rows) {
        if (!is_simple_char_array(a)) signal_error(ERR_DOMAIN, 0, 0, SRC, 1507);
        // Rows lie one after another, so with 3 columns row 2 starts at character 6. The full
        // width is returned, padding included; the walk and the element resolver drop the blanks
        // later.
        uint64_t cols = pocket_shape(a)[1];
        if (cols >= PATH_TEXT_MAX) signal_error(ERR_LIMIT, 0, 0, SRC, 1839);
        const void* d = pocket_data(a);
        for (uint64_t i = 0; i < cols; i++) buffer[i] = text_char(d, pocket_type(a), k * cols + i);
        return cols;
    }
    if (pocket_type(a) != ET_NESTED) {
        if (!is_simple_char_array(a)) signal_error(ERR_DOMAIN, 0, 0, SRC, 1507);
        return path_text_of(a, buffer, PATH_TEXT_MAX);
    }
    word item = static_cast<word*>(pocket_data(a))[k];
    if (!is_pocket_word(item) || !is_simple_char_array(as_pocket(item))) signal_error(ERR_DOMAIN, 0, 0, SRC, 1507);
    return path_text_of(as_pocket(item), buffer, PATH_TEXT_MAX);
}

// Replaces the argument in Rarg by a list of symbol nodes, one for each name, each holding a
// reference. Every name is resolved from the same starting space, and check, if given, sees each
// node after that space is back.
void resolve_name_list(name_check_fn check) {
    if (!is_pocket_word(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, SRC, 1471);
    bool rows;
    uint64_t count = name_item_count(as_pocket(Rarg.pocket), &rows);
    char32_t text[PATH_TEXT_MAX];
    // one empty name names nothing
    pocket* a = as_pocket(Rarg.pocket);
    // The element count is tested before the text is fetched, so an empty simple array of any type
    // gives an empty list instead of a domain error.
    if (count == 1 && pocket_type(a) != ET_NESTED && array_element_count(a) == 0) count = 0;
    else if (count == 1 && name_item_text(a, rows, 0, text) == 0) count = 0;
    // The count is kept in flags from bit 4 up, and lookup_name_text reads such a count with the
    // mask 0xFFF, so 4095 is the most that fits.
    if (count > NAME_LIST_LIMIT) signal_error(ERR_LIMIT, 0, 0, SRC, 1839);
    word* b = getspace(3 + (count ? count : 1));
    // At least one item word is reserved even for an empty list, and all are zeroed so that no
    // unfilled slot holds a stray pointer.
    memset(b + 3, 0, (count ? count : 1) * sizeof(word));
    pocket* list = reinterpret_cast<pocket*>(b);
    list->ref_count = 1;
    list->flags = KIND_POCKET_LIST;
    temps_node hold;
    temps_push(&hold, list);
    for (uint64_t k = 0; k < count; k++) {
        // Rarg is read again on each round, because lookups and check may have moved the array
        // since the last one.
        uint64_t n = name_item_text(as_pocket(Rarg.pocket), rows, k, text);
        push_space_frame();
        const char32_t* last;
        uint64_t last_n;
        if (walk_path_text(text, n, 0, 0, &last, &last_n) < 0) signal_error(ERR_DOMAIN, 0, 0, SRC, 1512);
        pocket* node;
        // The final element must be a plain name: a path such as a.## walks well but is refused
        // here.
        if (resolve_path_element(last, last_n, 0, &node) != PE_NODE) signal_error(ERR_DOMAIN, 0, 0, SRC, 1777);
        temps_node hn;
        temps_push(&hn, node);
        node->ref_count++;
        pop_space_frame();
        if (check) check(as_pocket(hn.pocket));
        list = as_pocket(hold.pocket);
        pocket_item(list, k) = hn.pocket;   // the count moves into the list
        // The count grows only after the slot is filled, so the list at no time claims an item it
        // does not have; after the first item the count bits hold 1.
        list->flags = KIND_POCKET_LIST | (k + 1) << 4;
        temps_pop(&hn);
    }
    release_register(Rarg);
    // The single reference set when the list was made passes to Rarg, so no count changes here.
    Rarg.pocket = hold.pocket;
    temps_pop(&hold);
}

// ---- lookup by text ----
struct lookup_state {
    // Node of the final element; no reference is taken on it.
    pocket* found;
    int create;
    // Set by the first element that cannot be entered; the callback then ignores the elements that
    // follow.
    int failed;
};

// Called by scan_name_path for each element. Kinds 0, 1 and 2 move to the root, parent and session
// space, 4 is the final name, which is recorded but not entered, and any other kind is a name to
// enter.
static const void* space_context_switch(const void* start, uint64_t length, unsigned type, int kind, void* user) {
    lookup_state* st = static_cast<lookup_state*>(user);
    if (st->failed) return start;
    if (kind <= 2) {
        path_step(kind == 0 ? PE_ROOT : kind == 1 ? PE_PARENT : PE_SESSION, nullptr, 0);
        return start;
    }
    // Only the final name may be created; a missing name on the way there fails the lookup instead
    // of leaving a new node.
    pocket* node = symbol_lookup(start, length, type, kind == 4 && st->create ? new_symbol_node : lookup_no_insert, 0);
    if (kind == 4) {
        st->found = node;
        return start;
    }
    if (!node) {
        st->failed = 1;
        return start;
    }
    node = follow_links(node);
    unsigned cls = sn_class(node);
    pocket* ns = nullptr;
    if (cls == NC_NAMESPACE || cls == NC_SPACE_LIKE || cls == NC_SPACE_LIKE2) ns = space_of_ref(sn_value(node));
    else if (cls == NC_PROPERTY) ns = property_space(node);
    if (ns && is_namespace_pocket(ns)) set_current_space(as_word(ns));
    else st->failed = 1;
    return start;
}

// Returns the node for a name or path, or null, and leaves the current space as it found it.
// path_failed becomes true only when the text was scanned to its end but a space on the way could
// not be entered; text that does not scan as a path leaves it false.
pocket* lookup_name_text(const void* text, uint64_t length, unsigned type, int create, bool* path_failed) {
    if (path_failed) *path_failed = false;
    while (length && text_char(text, type, 0) == ' ') {
        // The pointer is untyped, so one character is skipped by its width of 4, 2 or 1 bytes.
        text = static_cast<const uint8_t*>(text) + (type == ET_WCHAR32 ? 4 : type == ET_WCHAR16 ? 2 : 1);
        length--;
    }
    while (length && text_char(text, type, length - 1) == ' ') length--;
    if (!length) return nullptr;
    // A bare ⎕SE has length 3 and is treated as a system name below; only ⎕SE. with something
    // after it takes the path route.
    bool session_path = length > 3 && is_session_name(text, type) && text_char(text, type, 3) == '.';
    if (!session_path && text_char(text, type, 0) == U'⎕') {
        int id = system_variable_id(static_cast<const uint8_t*>(text) + (type == ET_WCHAR32 ? 4 : type == ET_WCHAR16 ? 2 : 1),
                                    type, length - 1);
        word list = root_slot(RS_SYSVAR_NAMES);
        // The id indexes the name list, so it must lie below the item count held in the 12 bits
        // above bit 4.
        if (id < 0 || !is_pocket_word(list) || uint64_t(id) >= ((as_pocket(list)->flags >> 4) & 0xFFF)) return nullptr;
        return as_pocket(as_pocket(list)->w[id]);
    }
    space_save_record saved;
    save_current_space(&saved);
    lookup_state st{nullptr, create, 0};
    uint64_t used = scan_name_path(text, length, type, space_context_switch, &st);
    restore_saved_space(&saved);
    if (used != length || st.failed || !st.found) {
        if (path_failed) *path_failed = used == length && st.failed;
        // With create set the scan may have made a node before the text proved unusable, so it is
        // dropped if still undefined.
        if (st.found) drop_stray_node(st.found);
        return nullptr;
    }
    return st.found;
}

// Anything but a simple character scalar or vector gives null without an error, but a text of
// PATH_TEXT_MAX characters or more still signals a limit error.
pocket* lookup_name_item(word cell, int create) {
    if (!is_pocket_word(cell)) return nullptr;
    pocket* a = as_pocket(cell);
    if (!is_simple_char_array(a) || pocket_rank(a) > 1) return nullptr;
    char32_t text[PATH_TEXT_MAX];
    uint64_t n = path_text_of(a, text, PATH_TEXT_MAX);
    return lookup_name_text(text, n, ET_WCHAR32, create);
}

// ---- display paths ----
static const char16_t UNNAMED[] = u"[Namespace]";

// The element text of one namespace; its length.
static uint64_t element_text(pocket* ns, const char16_t** wide, const uint8_t** narrow) {
    *wide = nullptr;
    *narrow = nullptr;
    if (ns_flags(ns) & NSF_ROOT) {
        *wide = u"#";
        return 1;
    }
    if (ns_flags(ns) & NSF_SESSION) {
        *wide = u"⎕SE";
        return 3;
    }
    word node = pword(ns, NS_NAME);
    if (!is_pocket_word(node)) {
        *wide = UNNAMED;
        // Bytes to characters, less the closing zero: 24 / 2 - 1 = 11.
        return sizeof UNNAMED / 2 - 1;
    }
    pocket* n = as_pocket(node);
    // The flag decides how the stored name is read; exactly one of wide and narrow is set on
    // return, and write_space_path picks its source by that.
    if (n->flags & SN_WIDE) {
        *wide = sn_name(n);
        return str16_length(*wide);
    }
    *narrow = reinterpret_cast<const uint8_t*>(sn_name(n));
    return strlen(reinterpret_cast<const char*>(*narrow));
}

// The next space outwards for display: root and session end the path, and an unattached namespace
// is shown directly under the root.
static pocket* outer_space(pocket* ns) {
    if (ns_flags(ns) & (NSF_ROOT | NSF_SESSION)) return nullptr;
    if (ns_flags(ns) & NSF_UNATTACHED) return root_namespace();
    return space_parent(ns);
}

uint64_t space_path_length(pocket* ns) {
    uint64_t n = 0;
    int guard = 0;
    // The guard ends the climb even if the parents form a loop. write_space_path must keep the
    // same conditions, because its buffers are sized by this result.
    for (pocket* p = ns; p && is_namespace_pocket(p) && guard < 4 * MAX_SPACE_ANCESTORS; p = outer_space(p), guard++) {
        const char16_t* w;
        const uint8_t* c;
        // Every element but the innermost adds a dot: #.a.b counts 1 for b, 2 for a and 2 for #,
        // giving 5.
        n += element_text(p, &w, &c) + (p != ns);
    }
    return n;
}

// The climb meets the innermost name first, so text is laid down backwards from end, which points
// one past the last character. No closing zero is written, and space_path_length(ns) characters
// must be free before end. A null end only measures.
uint64_t write_space_path(pocket* ns, char16_t* end) {
    if (!end) return space_path_length(ns);
    char16_t* at = end;
    int guard = 0;
    for (pocket* p = ns; p && is_namespace_pocket(p) && guard < 4 * MAX_SPACE_ANCESTORS; p = outer_space(p), guard++) {
        if (p != ns) *--at = u'.';
        const char16_t* w;
        const uint8_t* c;
        uint64_t k = element_text(p, &w, &c);
        at -= k;
        for (uint64_t i = 0; i < k; i++) at[i] = w ? w[i] : c[i];
    }
    return uint64_t(end - at);
}

pocket* space_path_vector(pocket* ns) {
    uint64_t n = space_path_length(ns);
    temps_node hold;
    // The allocation may move the namespace, so it is held and counted here and read back before
    // its path is written.
    temps_push(&hold, ns);
    ns->ref_count++;
    pocket* v = vector_alloc_unsqueezable(ET_WCHAR16, n);
    ns = as_pocket(hold.pocket);
    write_space_path(ns, static_cast<char16_t*>(pocket_data(v)) + n);
    ns->ref_count--;
    temps_pop(&hold);
    return v;
}

pocket* current_space_path() { return space_path_vector(current_space()); }

// Returns the size needed, closing zero included, and writes nothing if the buffer is null or too
// small, so a first call can measure. For path #.a and name xy that is 3 + 1 + 2 + 1 = 7.
uint64_t write_qualified_name(pocket* node, char16_t* buffer, uint64_t size) {
    pocket* ns = node_owner_space(node);
    uint64_t p = ns ? space_path_length(ns) : 0;
    uint64_t nl = (node->flags & SN_WIDE) ? str16_length(sn_name(node))
                                          : strlen(reinterpret_cast<const char*>(sn_name(node)));
    uint64_t total = p + (p ? 1 : 0) + nl + 1;
    if (!buffer || size < total) return total;
    if (p) {
        write_space_path(ns, buffer + p);
        buffer[p] = u'.';
    }
    char16_t* d = buffer + p + (p ? 1 : 0);
    for (uint64_t i = 0; i < nl; i++)
        d[i] = (node->flags & SN_WIDE) ? sn_name(node)[i] : reinterpret_cast<const uint8_t*>(sn_name(node))[i];
    d[nl] = 0;
    return total;
}

// Cuts the current space's path and its dot off a name: in #.a the text #.a.xy becomes xy. On
// false the cell is unchanged.
bool strip_space_prefix(word* cell) {
    if (!is_pocket_word(*cell) || !is_simple_char_array(as_pocket(*cell))) return false;
    char16_t prefix[PATH_TEXT_MAX];
    pocket* cur = current_space();
    uint64_t p = space_path_length(cur);
    if (p + 1 >= PATH_TEXT_MAX) return false;
    write_space_path(cur, prefix + p);
    prefix[p] = u'.';
    pocket* a = as_pocket(*cell);
    uint64_t n = pocket_rank(a) ? pocket_shape(a)[0] : 1;
    // Something must remain after the dot, so #.a. alone is not cut.
    if (n <= p + 1) return false;
    const void* d = pocket_data(a);
    // The loop includes position p, the dot, so #.ab.x is not taken for a name in #.a.
    for (uint64_t i = 0; i <= p; i++)
        if (text_char(d, pocket_type(a), i) != prefix[i]) return false;
    pocket* v = vector_alloc_unsqueezable(ET_WCHAR16, n - p - 1);
    // Both the array and its data pointer are fetched again, since the allocation may have moved
    // them; the old array is released only after the copy.
    a = as_pocket(*cell);
    d = pocket_data(a);
    char16_t* out = static_cast<char16_t*>(pocket_data(v));
    for (uint64_t i = p + 1; i < n; i++) out[i - p - 1] = char16_t(text_char(d, pocket_type(a), i));
    release_slot(cell);
    *cell = as_word(v);
    return true;
}

void enter_new_namespace(pocket* name_node) {
    temps_node h;
    temps_push(&h, new_namespace(name_node));
    // The new space is made current before the local reference is given up, so it is not dropped
    // while still being entered.
    set_current_space(h.pocket);
    temps_pop(&h);
    release_word(h.pocket);
}

