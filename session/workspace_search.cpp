// The workspace search engine: compiles the request's patterns, walks the
// namespaces depth first (each entered once, marked as visited) and tests
// every variable, function, operator and namespace against the criteria.
#include "workspace_search.h"
#include "describe.h"
#include "display.h"
#include "elemread.h"
#include "explorer_workspace.h"
#include "find_pattern.h"
#include "fnbody.h"
#include "heap.h"
#include "nameclass.h"
#include "names.h"
#include "nspath.h"
#include "oo.h"
#include "op.h"
#include "root.h"
#include "si.h"

// Finds names in a workspace and hands each hit to the request's callback while the namespace that
// holds the name is current. workspace_search fills the static pattern tables, sets active and
// starts search_namespace, which recurses through search_names; passes decides on each name, and
// search_script reports script text separately. The tables, row_buffer and active are shared by
// the whole walk, so one search must finish before the next begins. Visited marks stay on the
// namespaces afterwards, and until search_clear_visited removes them a later search skips those
// namespaces.
volatile int workspace_search_stop = 0;
int (*search_gui_class_hook)(pocket* space) = nullptr;
size_t (*search_gui_type_name_hook)(pocket* space, char32_t* out, size_t size) = nullptr;

namespace {

// The first four are the request's own patterns and appear in its compiled array; the stem is
// derived from the name pattern and stays inside.
enum { PAT_NAME, PAT_TEXT, PAT_OWNER, PAT_EXTRA, PAT_NAME_STEM, PAT_COUNT };

int32_t pattern_words[PAT_COUNT][WSS_PATTERN_WORDS];
bool pattern_anchored[PAT_COUNT];
bool pattern_given[PAT_COUNT];
// Rows and names are copied here as 32-bit characters (outside the heap).
constexpr size_t ROW_LIMIT = 1u << 16;   // longer rows are searched in their first part
// Overwritten by the name, row and author tests alike, so its content is good for one test only.
char32_t row_buffer[ROW_LIMIT];
search_request* active;

bool empty_text(const char32_t* s) { return !s || !s[0]; }
size_t text_length(const char32_t* s) {
    size_t n = 0;
    while (s && s[n]) n++;
    return n;
}

bool matches(int which, const char32_t* text, size_t n) {
    size_t length = 0;
    return regex_search(pattern_words[which], pattern_anchored[which], text, n, &length, true) >= 0;
}

int compile_into(int which, const char32_t* text, size_t n, bool ignore_case, bool regex, bool whole_word) {
    int32_t* buffer = pattern_words[which];
    buffer[0] = 0;
    int code = regex_compile(text, n, buffer, buffer + WSS_PATTERN_WORDS, ignore_case, regex, whole_word);
    // regex_last_compile describes the latest compile only, so the flag is copied before the next
    // pattern replaces it.
    pattern_anchored[which] = regex_last_compile.anchored;
    pattern_given[which] = code == 0;
    return code;
}

// A name matches the pattern as a whole word; a pattern ending in ".*" also
// takes the name its stem matches alone, so that "a.*" finds a as well as ab.
bool name_matches(pocket* node) {
    const char16_t* s = sn_name(node);
    size_t n = 0;
    for (; s[n] && n < ROW_LIMIT; n++) row_buffer[n] = s[n];
    return matches(PAT_NAME, row_buffer, n) || (pattern_given[PAT_NAME_STEM] && matches(PAT_NAME_STEM, row_buffer, n));
}

// Searches a character array's rows (a vector whole, a matrix row by row).
bool text_matches(pocket* a) {
    unsigned rank = pocket_rank(a);
    uint64_t count = search_element_count(a);
    // A 2 by 3 by 4 array has 24 elements, width 4 and so 6 rows. Scalars and vectors count as one
    // row even when empty, so an empty vector is still given to the pattern once, while an array
    // of higher rank with no columns never is.
    uint64_t width = rank ? a->w[rank - 1] : 1;
    if (rank > 1 && width == 0) return false;
    uint64_t rows = width ? count / width : 0;
    if (rank <= 1) rows = 1;
    unsigned t = pocket_type(a);
    const void* d = pocket_data(a);
    for (uint64_t r = 0; r < rows; r++) {
        size_t n = width < ROW_LIMIT ? size_t(width) : ROW_LIMIT;
        for (size_t k = 0; k < n; k++) row_buffer[k] = element_char(d, t, r * width + k);
        if (matches(PAT_TEXT, row_buffer, n)) return true;
    }
    return false;
}

bool value_matches(word v) {
    // Numbers, and whatever is neither a nested nor a simple array, never match; nested items are
    // tried in order, at any depth, until one does.
    if (!is_pocket_word(v)) return false;
    pocket* a = as_pocket(v);
    unsigned k = pocket_kind_of(a);
    if (k == KIND_NESTED_ARRAY) {
        uint64_t n = search_element_count(a);
        for (uint64_t i = 0; i < n; i++)
            if (value_matches(static_cast<word*>(pocket_data(a))[i])) return true;
        return false;
    }
    return k == KIND_SIMPLE_ARRAY && is_char_type(pocket_type(a)) && text_matches(a);
}

// Each run of name characters in the row, matched on its own.
bool row_names_match(const char32_t* row, size_t n) {
    // With letters as name characters, "ab + cd" is tested as ab and then cd, so a pattern cannot
    // match across two names. A row that ends in other characters leaves an empty run, which is
    // not tested.
    for (size_t i = 0; i < n;) {
        while (i < n && !regex_word_char(row[i])) i++;
        size_t start = i;
        while (i < n && regex_word_char(row[i])) i++;
        if (i > start && matches(PAT_TEXT, row + start, i - start)) return true;
    }
    return false;
}

// The canonical representation of the function the node holds, searched
// whole or, with names only, name by name.
bool function_matches(pocket* node, bool names_only) {
    word v = sn_value(node);
    if (!is_pocket_word(v)) return false;
    pocket* f = as_pocket(v);
    bool readable = (is_function_record(f) && !record_source_hidden(f)) || is_dfn_record(f) ||
                    pocket_kind_of(f) == KIND_TOKEN_POCKET;
    if (!readable) return false;
    // From here on there is no early return: found ends the row loop instead, so both registers
    // are released and the frame is popped after a hit too.
    push_registers_frame(1, 10);
    Rarg.pocket = counted_word(v);
    Rarg.accessor = 0;
    cr_build();
    bool found = false;
    if (is_pocket_word(Rslt.pocket)) {
        pocket* m = as_pocket(Rslt.pocket);
        uint64_t rows = pocket_rank(m) > 1 ? m->w[0] : 1;
        uint64_t width = pocket_rank(m) ? m->w[pocket_rank(m) - 1] : 1;
        unsigned t = pocket_type(m);
        for (uint64_t r = 0; r < rows && !found && width; r++) {
            size_t n = width < ROW_LIMIT ? size_t(width) : ROW_LIMIT;
            for (size_t k = 0; k < n; k++) row_buffer[k] = element_char(pocket_data(m), t, r * width + k);
            found = names_only ? row_names_match(row_buffer, n) : matches(PAT_TEXT, row_buffer, n);
        }
    }
    release_register(Rslt);
    release_register(Rarg);
    pop_registers_frame(1, 10);
    return found;
}

bool content_matches(pocket* node, unsigned cls) {
    // With a text pattern a namespace always fails here, its script being tested by search_script,
    // and a names-only search also fails variables.
    if (!pattern_given[PAT_TEXT]) return true;
    bool names_only = active->flags & WSS_NAMES_ONLY;
    if (cls == NC_VARIABLE) return !names_only && value_matches(sn_value(node));
    if (cls == NC_FUNCTION || cls == NC_OPERATOR) return function_matches(node, names_only);
    return false;
}

bool is_code(unsigned cls) { return cls == NC_FUNCTION || cls == NC_OPERATOR; }

bool date_matches(pocket* node, unsigned cls) {
    // A negative bound switches the test off. Otherwise both ends count, so 100 to 200 takes a fix
    // time of 200, and whatever is not a function or operator fails.
    if (active->modified_from < 0 || active->modified_before < 0) return true;
    if (!is_code(cls) || !is_pocket_word(sn_value(node))) return false;
    int64_t t = function_fix_time(as_pocket(sn_value(node)));
    return active->modified_from <= t && t <= active->modified_before;
}

bool owner_matches(pocket* node, unsigned cls) {
    if (!pattern_given[PAT_OWNER]) return true;
    if (!is_code(cls) || !is_pocket_word(sn_value(node))) return false;
    char16_t who[256];
    size_t n = function_author_text(who, 256, as_pocket(sn_value(node)));
    for (size_t k = 0; k < n; k++) row_buffer[k] = who[k];
    return matches(PAT_OWNER, row_buffer, n);
}

// The GUI filter of a namespace whose content test gave content.
bool gui_matches(pocket* node, bool content) {
    pocket* space = explorer_space_of_node(node);
    int gui = space && search_gui_class_hook ? search_gui_class_hook(space) : -1;
    if (gui < 0) return false;
    bool chosen = active->gui_classes && gui < WSS_GUI_CLASSES && active->gui_classes[gui];
    // A type name that matches the extra pattern is enough by itself; otherwise the class must be
    // chosen in the request and the content must match as well.
    if (pattern_given[PAT_EXTRA] && search_gui_type_name_hook) {
        char32_t type[256];
        size_t n = search_gui_type_name_hook(space, type, 255);
        if (matches(PAT_EXTRA, type, n)) return true;
    }
    return chosen && content;
}

bool passes(pocket* node, unsigned cls) {
    // Class c is asked for by bit c. The size is taken only under a limit, and the content, which
    // may build a function's whole text, is tested only after class, date, owner, size and name
    // have passed.
    if (!(active->classes & (1u << cls))) return false;
    if (!date_matches(node, cls) || !owner_matches(node, cls)) return false;
    if (active->max_size >= 1 && !search_size_match(active, object_size_guarded(node))) return false;
    if (!name_matches(node)) return false;
    bool content = content_matches(node, cls);
    if (active->flags & WSS_GUI_FILTER) return cls == NC_NAMESPACE && gui_matches(node, content);
    return content;
}

void search_namespace(pocket* ns);

// The names of one symbol tree (held in `tree`) of the namespace held in
// `space`, in name order. Both and the name being tested are held on the
// temporaries stack, where a compaction finds them.
void search_names(temps_node* space, temps_node* tree) {
    (void)space;
    temps_node name;
    temps_push(&name, nullptr);
    for (pocket* n = symtree_next_in(as_pocket(tree->pocket), nullptr); n;) {
        release_slot(&name.pocket);
        // The slot keeps the name alive and is followed when the heap moves; n is only read for
        // its class and then set anew from the slot.
        name.pocket = as_word(add_ref(n));
        unsigned cls = explorer_node_class(n);
        bool wanted = cls == NC_VARIABLE || cls == NC_FUNCTION || cls == NC_OPERATOR || cls == NC_NAMESPACE;
        // Handling messages may raise the stop flag, so it is read again before the name is
        // tested.
        if (wanted && !workspace_search_stop) display_poll_messages();
        if (wanted && !workspace_search_stop && passes(as_pocket(name.pocket), cls) && active->hit)
            active->hit(as_pocket(name.pocket), active->user);
        // Entered whatever the tests said, as a namespace that is no hit may hold names that are.
        // Each of the three ways out pops the frame once.
        if (cls == NC_NAMESPACE) {
            push_space_frame();
            if (pocket* inner = explorer_space_of_node(as_pocket(name.pocket))) {
                set_current_space(as_word(inner));
                // progress(1) is called with the inner namespace current and progress(0) after the
                // outer one is back; a zero answer to the first skips the namespace and gets no
                // closing call.
                if (!active->progress || active->progress(1, active->user)) {
                    search_namespace(current_space());
                    pop_space_frame();
                    if (active->progress) active->progress(0, active->user);
                } else {
                    pop_space_frame();
                }
            } else {
                pop_space_frame();
            }
        }
        // The tree is asked for the name after the held one, so that reference must last until
        // here; the next round releases it.
        n = symtree_next_in(as_pocket(tree->pocket), as_pocket(name.pocket));
    }
    temps_pop(&name);
    release_slot(&name.pocket);
}

// Whether a line of the script matches the text pattern (read in place:
// nothing allocates).
bool script_matches(pocket* ns) {
    word src = class_info_item(ns, CI_SOURCE);
    if (!is_pocket_word(src) || pocket_kind_of(as_pocket(src)) != KIND_NESTED_ARRAY ||
        pocket_element_count(as_pocket(src)) < 3)
        return false;
    word* item = static_cast<word*>(pocket_data(as_pocket(src)));
    if (!is_pocket_word(item[0]) || pocket_kind_of(as_pocket(item[0])) != KIND_NESTED_ARRAY) return false;
    pocket* lines = as_pocket(item[0]);
    uint64_t n = pocket_element_count(lines);
    int64_t first = is_pocket_word(item[1]) ? oo_first_int(item[1], -1) : -1;
    int64_t count = is_pocket_word(item[2]) ? oo_first_int(item[2], -1) : -1;
    uint64_t from = count > 0 && first >= 0 ? uint64_t(first) : 0;
    uint64_t to = count > 0 && first >= 0 && uint64_t(first + count) < n ? uint64_t(first + count) : n;
    for (uint64_t i = from; i < to; i++) {
        word w = static_cast<word*>(pocket_data(lines))[i];
        if (!is_pocket_word(w)) continue;
        pocket* line = as_pocket(w);
        if (pocket_kind_of(line) != KIND_SIMPLE_ARRAY || !is_char_type(pocket_type(line)) || pocket_rank(line) > 1)
            continue;
        if (text_matches(line)) return true;
    }
    return false;
}

// The node that names the namespace in its parent, or null.
pocket* node_in_parent(pocket* ns, pocket* parent) {
    for (pocket* n = explorer_next_name(parent, nullptr); n; n = explorer_next_name(parent, n))
        if (explorer_space_of_node(n) == ns) return n;
    return nullptr;
}

// A class or scripted namespace whose script holds the text is a hit itself,
// reported from its parent.
void search_script(temps_node* space) {
    pocket* ns = as_pocket(space->pocket);
    if (!pattern_given[PAT_TEXT] || !script_matches(ns) || !active->hit) return;
    pocket* parent = space_parent(ns);
    pocket* node = parent ? node_in_parent(ns, parent) : nullptr;
    if (!node) return;
    push_space_frame();
    // The parent is made current for the callback, so the hit arrives in the same setting as an
    // ordinary name of the parent.
    set_current_space(as_word(parent));
    temps_node held;
    temps_push(&held, add_ref(node));
    active->hit(as_pocket(held.pocket), active->user);
    temps_pop(&held);
    release_slot(&held.pocket);
    pop_space_frame();
}

void search_namespace(pocket* ns) {
    if (ns_flags(ns) & NSF_SEARCH_VISITED) return;
    // Set before going down, so a namespace that reaches itself again through its own names ends
    // the recursion at the test above.
    ns_flags(ns) |= NSF_SEARCH_VISITED;
    temps_node space, tree;
    temps_push(&space, add_ref(ns));
    search_script(&space);
    temps_push(&tree, nullptr);
    word own = pword(as_pocket(space.pocket), NS_TREE);
    if (is_pocket_word(own)) {
        tree.pocket = as_word(add_ref(as_pocket(own)));
        search_names(&space, &tree);
    }
    // then the trees the class levels link to the namespace, in list order
    for (size_t k = 0;; k++) {
        pocket* header = class_member_tree(as_pocket(space.pocket), k);
        if (!header) break;
        release_slot(&tree.pocket);
        tree.pocket = as_word(add_ref(header));
        search_names(&space, &tree);
    }
    temps_pop(&tree);
    release_slot(&tree.pocket);
    temps_pop(&space);
    release_slot(&space.pocket);
}

void clear_mark(pocket* p, void*) {
    if (is_namespace_pocket(p)) ns_flags(p) &= ~NSF_SEARCH_VISITED;
}

}  // namespace

int search_pattern_compile(const char32_t* text, int32_t* buffer, bool ignore_case, bool regex, bool whole_word) {
    buffer[0] = 0;
    return regex_compile(text, text_length(text), buffer, buffer + WSS_PATTERN_WORDS, ignore_case, regex, whole_word);
}

bool search_size_match(const search_request* r, int64_t size) {
    // A maximum below 1 means no limit. The bounds may come in either order: 500 and 100 accept
    // sizes from 100 to 500, both included.
    if (r->max_size < 1) return true;
    int64_t low = r->min_size, high = r->max_size;
    if (high < low) low = r->max_size, high = r->min_size;
    return low <= size && size <= high;
}

uint64_t search_element_count(pocket* array) { return shape_product_checked(pocket_rank(array), array->w); }

void search_clear_visited() { heap_for_each_pocket(clear_mark, nullptr); }

// index counts only the distinct trees other than the namespace's own, which search_namespace
// walks first. Levels with trees A, own, A, B give A for 0, B for 1 and null for 2.
pocket* class_member_tree(pocket* ns, size_t index) {
    word own = pword(ns, NS_TREE);
    size_t k = 0;
    for (pocket* l = oo_first_level(ns); l; l = oo_level_next(l)) {
        word t = pword(l, LV_TREE);
        if (!is_pocket_word(t) || t == own) continue;
        // a tree two levels share is searched once
        bool earlier = false;
        for (pocket* e = oo_first_level(ns); e != l; e = oo_level_next(e))
            if (pword(e, LV_TREE) == t) earlier = true;
        if (earlier) continue;
        if (k++ == index) return as_pocket(t);
    }
    return nullptr;
}

int workspace_search(search_request* r) {
    for (int k = 0; k < PAT_COUNT; k++) pattern_given[k] = false;
    // These point into the static tables, so the request's compiled patterns last only until the
    // next search compiles its own.
    for (int k = 0; k < 4; k++) r->compiled[k] = pattern_words[k];
    if (r->max_size < r->min_size) {
        int64_t t = r->min_size;
        r->min_size = r->max_size;
        r->max_size = t;
    }
    bool ignore_case = r->flags & WSS_IGNORE_CASE;
    int code;
    if (empty_text(r->name_pattern)) {
        code = compile_into(PAT_NAME, U".*", 2, ignore_case, true, false);
    } else {
        size_t n = text_length(r->name_pattern);
        code = compile_into(PAT_NAME, r->name_pattern, n, ignore_case, true, true);
        // For ab.* the stem is ab. In ab\.* the dot is escaped, so the star repeats a plain dot
        // and there is no stem; .* alone has nothing before it and gets none either.
        bool stem = n > 2 && r->name_pattern[n - 2] == U'.' && r->name_pattern[n - 1] == U'*' &&
                    (n < 3 || r->name_pattern[n - 3] != U'\\');
        if (!code && stem) code = compile_into(PAT_NAME_STEM, r->name_pattern, n - 2, ignore_case, true, true);
    }
    if (!code && !empty_text(r->text_pattern))
        code = compile_into(PAT_TEXT, r->text_pattern, text_length(r->text_pattern), ignore_case,
                            r->flags & WSS_REGEX, r->flags & WSS_WHOLE_WORD);
    if (!code && !empty_text(r->owner_pattern))
        code = compile_into(PAT_OWNER, r->owner_pattern, text_length(r->owner_pattern), true, true, true);
    if (!code && !empty_text(r->extra_pattern))
        code = compile_into(PAT_EXTRA, r->extra_pattern, text_length(r->extra_pattern), true, true, true);
    // No frame is pushed and no namespace marked yet, so a failed compile needs no undoing. The
    // first failure also kept the later patterns from being compiled.
    if (code) return code;

    active = r;
    push_space_frame();
    pocket* start = root_namespace();
    bool root_named = empty_text(r->look_in) || (r->look_in[0] == U'#' && !r->look_in[1]);
    if (!root_named) {
        char16_t path[512];
        size_t n = 0;
        for (; r->look_in[n] && n + 1 < 512; n++) path[n] = char16_t(r->look_in[n]);
        path[n] = 0;
        start = explorer_space_at(path);
        if (!start) {
            pop_space_frame();
            return WSS_NO_PATH;
        }
    } else if ((r->flags & WSS_SESSION_TOO) && session_namespace()) {
        // The session namespace is searched first, and only together with the root. Its visited
        // marks hold for the root's walk too, so what was reached from the session is not searched
        // twice.
        set_current_space(as_word(session_namespace()));
        if (!r->progress || r->progress(1, r->user)) search_namespace(session_namespace());
    }
    set_current_space(as_word(start));
    if (r->progress) r->progress(1, r->user);
    search_namespace(start);
    pop_space_frame();
    return 0;
}
