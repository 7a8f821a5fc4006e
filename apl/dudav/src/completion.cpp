// Autocompletion: the prefix at the caret and the candidates that extend it.
#include "options.h"
#include "dirscan.h"
#include "completion.h"
#include <initializer_list>
#include "config.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "elemread.h"
#include "extsearch.h"
#include "utf8form.h"
#include "casemap.h"
#include <dirent.h>
#include <sys/stat.h>
#include "error.h"
#include "heap.h"
#include "ibeam.h"
#include "linescan.h"
#include "nameclass.h"
#include "names.h"
#include "pocket.h"
#include "root.h"
#include "syscmd.h"
#include "sysnames.h"
#include "tokens.h"

namespace {

// ---- the prefix at the cursor ----

struct prefix_state {
    // Nested scans write into this one buffer: bracket_group passes it on, and only cursor and
    // start tell which part belongs to which scan. It must hold COMPLETION_LINE_MAX characters and
    // the closing zero.
    char32_t* out;
    size_t cursor;        // output cursor
    size_t start;         // output start of this scan
    size_t scan_start;    // where in the text this scan began
    char32_t closer;      // the closing bracket expected, or 0
    // Output positions to fall back to. The scan of the whole line keeps just the 0 pushed at its
    // start, as it doesn't push its dots; a group pushes the position before each of its dots, so
    // a nested group that comes to nothing takes the dot before it away too.
    size_t saved[COMPLETION_LINE_MAX + 2];
    size_t depth;
    // ended tells the outer scan that the group leaves no usable prefix, so it falls back to its
    // last saved position. error is a bracket mismatch or a failed allocation; it passes up
    // through the outer scans and makes the extraction answer false.
    bool ended, error;
};

void terminate(prefix_state* s) { s->out[s->cursor] = 0; }

// Falls back to the first saved position, which for the whole line is 0. In "a+b.c" the plus drops
// "a", and "b.c" then builds up from an empty output. With nothing saved it leaves the output as
// it is.
void cut_back(prefix_state* s) {
    if (!s->depth) return;
    s->depth = 1;
    s->cursor = s->saved[0];
    terminate(s);
}

// Drops only what this scan wrote. A group's start is the outer scan's cursor, so text the outer
// scan kept, such as "x." before a bracket, survives.
void clear_output(prefix_state* s) {
    s->cursor = s->start;
    terminate(s);
}

// Text past COMPLETION_LINE_MAX is dropped without an error; the last element of the buffer stays
// free for the zero that terminate writes.
void copy(prefix_state* s, const char32_t* t, size_t n) {
    for (size_t i = 0; i < n && s->cursor < COMPLETION_LINE_MAX; i++) s->out[s->cursor++] = t[i];
    terminate(s);
}

// A full stack ignores the position instead of writing past the array, so later fallbacks use the
// last one that fitted.
void push(prefix_state* s, size_t at) {
    if (s->depth < COMPLETION_LINE_MAX + 2) s->saved[s->depth++] = at;
}

bool is_opening(char32_t c) { return c == U'(' || c == U'[' || c == U'{'; }
bool is_closing(char32_t c) { return c == U')' || c == U']' || c == U'}'; }
char32_t closing_of(char32_t c) { return c == U'(' ? U')' : c == U'[' ? U']' : U'}'; }
// Callers also test that the lexeme is one character long. Longer lexemes of these kinds take the
// copying branch, so they stay in the prefix instead of ending it.
bool single(int kind) { return kind == LEX_KEYWORD || kind == LEX_GLYPH || kind == LEX_OTHER; }

// A plain group leaves nothing once it is closed. A group after a dot, as in x.(b).c, may stand
// for a part of the dotted name. COPY_ONE is tested before anything else in the loop: it copies
// the lexeme at from and returns, whatever the closer.
enum group_mode { PLAIN_GROUP, AFTER_DOT_GROUP, COPY_ONE };

size_t scan_group(const char32_t* t, size_t from, size_t end, prefix_state* s, group_mode mode);

// An opening bracket at i in a scan that began at s0; returns where the
// outer scan goes on.
size_t bracket_group(const char32_t* t, size_t i, size_t end, prefix_state* outer) {
    size_t s0 = outer->scan_start;
    // Only ( and { can continue a dotted name; a [ after a dot starts a plain group and drops the
    // text before it.
    bool after_dot = i > s0 && t[i - 1] == U'.' && (t[i] == U'(' || t[i] == U'{');
    // The bracket is the last character before the caret, so there is nothing inside to scan.
    // "x.(" keeps "x.", while "x(" drops the x. At the very start of a scan there is no output of
    // its own to clear.
    if (i + 1 == end) {
        if (i != s0 && !(i > 0 && t[i - 1] == U'.')) clear_output(outer);
        return end;
    }
    if (!after_dot) clear_output(outer);
    // Each level of nesting has its own state, taken from the C heap because the saved array is as
    // long as a line. Every return below this point has to free it.
    prefix_state* inner = static_cast<prefix_state*>(malloc(sizeof(prefix_state)));
    if (!inner) {
        outer->error = true;
        return end;
    }
    inner->out = outer->out;
    // The group writes on from where the outer output stands, so clear_output inside it can't
    // reach the outer text.
    inner->cursor = inner->start = outer->cursor;
    inner->scan_start = i + 1;
    inner->closer = closing_of(t[i]);
    inner->depth = 0;
    inner->ended = inner->error = false;
    size_t stop = scan_group(t, i + 1, end, inner, after_dot ? AFTER_DOT_GROUP : PLAIN_GROUP);
    if (inner->error) {
        outer->error = true;
        free(inner);
        return end;
    }
    // The group came to nothing, so the part it belonged to goes as well. "(a.(b)" leaves "a", the
    // position saved before the dot; on the whole line "a.(b)" falls back to position 0 and leaves
    // nothing.
    if (inner->ended) {
        if (outer->depth) outer->cursor = outer->saved[outer->depth - 1];
        terminate(outer);
    } else {
        outer->cursor = inner->cursor;
    }
    // When the text runs out inside the group, a dot left at the end of the output has no name
    // after it and is taken off: in "x.(+" the plus clears the group's own text, and "x." becomes
    // "x".
    if (stop >= end && outer->cursor > 0 && outer->out[outer->cursor - 1] == U'.') {
        outer->cursor--;
        terminate(outer);
    }
    free(inner);
    return stop;
}

// The walk of a bracket group (or of the whole line with s->closer 0).
size_t scan_group(const char32_t* t, size_t from, size_t end, prefix_state* s, group_mode mode) {
    line_scan_state st = line_scan_begin(t, end, 0);
    st.pos = from;
    st.flags = 0;
    while (st.pos < end && !s->error) {
        size_t n;
        line_scan_state after;
        int kind = lexeme_next(st, &n, &after);
        size_t p = st.pos;
        char32_t c = t[p];
        if (mode == COPY_ONE) {
            copy(s, t + p, n);
            return p + n;
        }
        // A closer of 0 marks the scan of the whole line. It uses cut_back where a group uses
        // clear_output, and only a group can end with a mismatched bracket: here a stray closing
        // bracket just cuts the output back.
        if (s->closer == 0) {  // the first pass over the line
            // A string not closed before the caret is not skipped whole. The scan goes on one
            // character after the quote and reads the string's content as code, so a name typed
            // inside quotes still gives a prefix.
            if (kind == LEX_OPEN_STRING) {
                cut_back(s);
                st = after;
                st.pos = p + 1;
                continue;
            }
            // Blanks end the name being built. A number neither adds to the output nor cuts it.
            if (kind == LEX_BLANKS) cut_back(s);
            else if (kind == LEX_NUMBER) {}
            else if (single(kind) && n == 1) {
                if (is_opening(c)) {
                    size_t next = bracket_group(t, p, end, s);
                    st = after;
                    // after is the lexer's state past the bracket alone; its position is moved on
                    // to where the group's scan stopped, so the group isn't read twice.
                    st.pos = next;
                    continue;
                }
                if (c == U'.') copy(s, t + p, 1);
                else cut_back(s);
            } else {
                copy(s, t + p, n);
            }
            st = after;
            continue;
        }
        // inside a group
        if (kind == LEX_OPEN_STRING) {
            clear_output(s);
            st = after;
            st.pos = p + 1;
            continue;
        }
        if (kind == LEX_BLANKS) {
            clear_output(s);
            // Blanks up to the caret mean that no name is being typed in this group, which the
            // outer scan has to know. Blanks with text after them only start the group's output
            // anew.
            if (p + n >= end) s->ended = true;
            st = after;
            continue;
        }
        if (single(kind) && n == 1) {
            if (is_opening(c)) {
                size_t next = bracket_group(t, p, end, s);
                st = after;
                st.pos = next;
                continue;
            }
            // A wrong closing bracket, as in "(a]", gives up the whole line: the error passes up
            // and completion_prefix_extract returns false.
            if (is_closing(c) && c != s->closer) {
                s->error = true;
                return end;
            }
            if (c == s->closer) {
                if (mode == AFTER_DOT_GROUP) {
                    // A closed group with no dot after it is a finished value that no name
                    // continues, so the caret is no longer at a name. The caller cuts its output
                    // back to the last saved position.
                    if (p + 1 >= end || t[p + 1] != U'.') {
                        s->ended = true;
                        clear_output(s);
                        return p + 1;
                    }
                    // x.(b).c: only the group's first token goes on
                    clear_output(s);
                    // Scans the group again from its first character and keeps one lexeme. For
                    // "x.(b).c" the output goes from "x." to "x.b", and the outer scan then
                    // appends ".c".
                    scan_group(t, s->scan_start, end, s, COPY_ONE);
                    return p + 1;
                }
                // A closed plain group can't be part of a name, so its text goes and the outer
                // scan continues after the bracket: "(ab)c" leaves "c".
                clear_output(s);
                return p + 1;
            }
            if (c == U'.') {
                // Saved before the dot is copied, so falling back to this position removes the dot
                // and what follows it.
                push(s, s->cursor);
                copy(s, t + p, 1);
            } else {
                clear_output(s);
            }
            st = after;
            continue;
        }
        if (mode == AFTER_DOT_GROUP) push(s, s->cursor);
        copy(s, t + p, n);
        st = after;
    }
    return end;
}

// The second pass: # and ## after a dot resolve, blanks go.
bool namespace_pass(const char32_t* t, size_t n, char32_t* out, size_t* out_n) {
    // This pass uses only the output, the cursor and the saved stack; the bracket fields of the
    // state stay unset, so scan_group must not be called with it.
    prefix_state* s = static_cast<prefix_state*>(malloc(sizeof(prefix_state)));
    if (!s) return false;  // no room for the pass: nothing shorter found
    s->out = out;
    s->cursor = s->start = 0;
    s->depth = 0;
    terminate(s);
    line_scan_state st = line_scan_begin(t, n, 0);
    st.flags = 0;
    while (st.pos < n) {
        size_t k;
        line_scan_state after;
        int kind = lexeme_next(st, &k, &after);
        size_t p = st.pos;
        // Only a # or ## with a dot on both sides is resolved; one at the start of the text is
        // copied as it is, for resolve_space_path to deal with later.
        if (kind == LEX_HASH && p > 0 && t[p - 1] == U'.' && p + k < n && t[p + k] == U'.') {
            // What comes before the root doesn't matter: "a.#.b" becomes "#.b", and the saved
            // positions are dropped with the text they pointed into.
            if (k == 1) {  // #.: the root
                s->cursor = 0;
                s->depth = 0;
                copy(s, U"#", 1);
            } else if (s->depth) {  // ##.: up one level
                // The top entry is the position before the last dot, so the one under it is the
                // end of the part before. In "a.b.##.c" the entries are 1 and 3; the output is cut
                // to 1, leaving "a", and the rest makes it "a.c".
                s->depth--;
                s->cursor = s->depth ? s->saved[s->depth - 1] : 0;
                terminate(s);
                // the dot that follows is the one cut off with the segment
            }
            st = after;
            continue;
        }
        if (kind == LEX_BLANKS) {
            st = after;
            continue;
        }
        if (single(kind) && k == 1 && t[p] == U'.' && p > 0) push(s, s->cursor);
        copy(s, t + p, k);
        st = after;
    }
    *out_n = s->cursor;
    free(s);
    return true;
}

}  // namespace

// Runs both passes over the text before the caret and returns true only if the result is shorter
// than that text without its leading blanks. On false, *out_n is not set and out may already have
// been written to, so the caller must take the text itself as the prefix. out needs
// COMPLETION_LINE_MAX + 1 characters.
bool completion_prefix_extract(const char32_t* text, size_t n, size_t cursor, char32_t* out, size_t* out_n) {
    if (n > COMPLETION_LINE_MAX) return false;
    if (cursor > n) cursor = n;
    char32_t* first = static_cast<char32_t*>(malloc((COMPLETION_LINE_MAX + 1) * sizeof(char32_t)));
    prefix_state* s = static_cast<prefix_state*>(malloc(sizeof(prefix_state)));
    // no memory for the passes: the answer is that nothing shorter was found
    if (!first || !s) {
        free(first);
        free(s);
        return false;
    }
    s->out = first;
    s->cursor = s->start = 0;
    s->scan_start = 0;
    s->closer = 0;
    s->depth = 0;
    s->ended = s->error = false;
    // The base entry that cut_back and an ended group return to. Without it cut_back would do
    // nothing and text before a blank or a glyph would stay in the prefix.
    push(s, 0);
    terminate(s);
    scan_group(text, 0, cursor, s, PLAIN_GROUP);
    bool ok = !s->error;
    size_t first_n = s->cursor;
    free(s);
    size_t k = 0;
    if (ok) ok = namespace_pass(first, first_n, out, &k);
    free(first);
    if (!ok || k == 0) return false;
    size_t lead = 0;
    if (n && text[0] == U' ')
        while (lead < cursor && text[lead] == U' ') lead++;
    // "x ← ab" with the caret at 6 gives "ab", 2 against 6, and succeeds; "  ab" gives 2 against 4
    // - 2 and is refused, as only blanks were taken off.
    if (k >= cursor - lead) return false;
    *out_n = k;
    return true;
}

// ---- candidates ----

namespace {

char32_t lower_ascii(char32_t c) { return c >= U'A' && c <= U'Z' ? c + 32 : c; }

// A candidate must be longer than the prefix and begin with it.
bool extends(const char32_t* cand, size_t cn, const char32_t* prefix, size_t pn, bool fold_ascii) {
    // A name typed in full is not offered again. The test also keeps the loop below inside the
    // candidate.
    if (cn <= pn) return false;
    for (size_t i = 0; i < pn; i++) {
        char32_t a = cand[i], b = prefix[i];
        if (fold_ascii ? lower_ascii(a) != lower_ascii(b) : a != b) return false;
    }
    return true;
}

// Joins lead and name, cuts the result at COMPLETION_CANDIDATE_MAX and compares without ASCII
// case. The sink is given a buffer on the stack with its length and no closing zero, so it must
// copy the text before it returns.
size_t offer16(const char16_t* lead, const char16_t* name, bool lower, const char32_t* prefix, size_t pn,
               completion_sink sink, void* ctx) {
    char32_t buf[COMPLETION_CANDIDATE_MAX + 1];
    size_t n = 0;
    for (const char16_t* p = lead; *p && n < COMPLETION_CANDIDATE_MAX; p++) buf[n++] = *p;
    for (const char16_t* p = name; *p && n < COMPLETION_CANDIDATE_MAX; p++)
        buf[n++] = lower ? lower_ascii(*p) : char32_t(*p);
    if (!extends(buf, n, prefix, pn, true)) return 0;
    sink(buf, n, ctx);
    return 1;
}

// The extra candidates (2350⌶), kept outside the workspace.
char32_t** extra_text = nullptr;
// Both arrays hold extra_count entries and belong to this list; extra_candidates_ibeam replaces
// the arrays and the count together.
size_t* extra_length = nullptr;
size_t extra_count = 0;

void extra_free() {
    for (size_t i = 0; i < extra_count; i++) free(extra_text[i]);
    free(extra_text);
    free(extra_length);
    extra_text = nullptr;
    extra_length = nullptr;
    extra_count = 0;
}

// The namespace a dotted text names, or null: "#" the root, "##" the
// parent, any other part a name whose value is a namespace.
pocket* resolve_space_path(const char32_t* t, size_t n) {
    pocket* ns = current_space();
    size_t i = 0;
    while (ns && i < n) {
        size_t j = i;
        while (j < n && t[j] != U'.') j++;
        size_t len = j - i;
        if (len == 1 && t[i] == U'#') {
            ns = space_of_ref(root_slot(RS_ROOT_SPACE));
        } else if (len == 2 && t[i] == U'#' && t[i + 1] == U'#') {
            ns = space_parent(ns);
        } else {
            char16_t name[COMPLETION_CANDIDATE_MAX + 1];
            if (len == 0 || len > COMPLETION_CANDIDATE_MAX) return nullptr;
            for (size_t k = 0; k < len; k++) {
                // Names are stored as 16-bit characters, so a wider one can't match and must not
                // be cut down to a different name.
                if (t[i + k] > 0xFFFF) return nullptr;
                name[k] = char16_t(t[i + k]);
            }
            word tree = ns_cell(ns, NS_TREE);
            if (!is_pocket_word(tree)) return nullptr;
            pocket* node = symbol_lookup_in_tree(as_pocket(tree), name, len, ET_WCHAR16, true);
            if (!node) return nullptr;
            word v = sn_value(follow_links(node));
            if (!is_space_value(v)) return nullptr;
            ns = space_of_ref(v);
        }
        i = j + 1;
    }
    return ns;
}

// Walks the symbols of the current space, which the caller switches when the names of another one
// are wanted. The class comes from the symbol at the end of the links, but the name offered is the
// link's own. Case counts here, unlike in offer16.
size_t offer_names(const char32_t* p, size_t pn, completion_sink sink, void* ctx) {
    size_t offered = 0;
    for (pocket* x = symtree_next(nullptr); x; x = symtree_next(x)) {
        pocket* target = follow_links(x);
        int code = name_class_of(sn_value(target), int(sn_class(target)) * 10, 1, 0);
        // Names with a class code under 10, or from 140 to 149, are left out.
        if (code < 10 || code / 10 == 14) continue;
        const char16_t* name = sn_name(x);
        char32_t buf[COMPLETION_CANDIDATE_MAX + 1];
        size_t k = 0;
        for (; name[k] && k < COMPLETION_CANDIDATE_MAX; k++) buf[k] = name[k];
        if (!extends(buf, k, p, pn, false)) continue;
        sink(buf, k, ctx);
        offered++;
    }
    return offered;
}

// The GUI object's properties, events, methods and the classes it may own,
// each list offered in turn (names compare exactly).
struct gui_offer {
    const char32_t* prefix;
    size_t pn;
    completion_sink sink;
    void* ctx;
    size_t offered;
};
void offer_gui_name(const char16_t* name, void* context) {
    auto* o = static_cast<gui_offer*>(context);
    char32_t buf[COMPLETION_CANDIDATE_MAX + 1];
    size_t k = 0;
    for (; name[k] && k < COMPLETION_CANDIDATE_MAX; k++) buf[k] = name[k];
    if (!extends(buf, k, o->prefix, o->pn, false)) return;
    o->sink(buf, k, o->ctx);
    o->offered++;
}
size_t offer_gui_names(const char32_t* p, size_t pn, completion_sink sink, void* ctx) {
    gui_offer o{p, pn, sink, ctx, 0};
    // The hook is asked for lists 0 to 3 in turn; the first false answer ends the rest, and
    // without a hook nothing is offered.
    for (int list = 0; list < 4 && completion_gui_names_hook; list++)
        if (!completion_gui_names_hook(list, offer_gui_name, &o)) break;
    return o.offered;
}

// The .NET type and namespace names continuing the whole typed text, compared
// with the part after its last dot (nothing when nothing was typed).
size_t offer_net_names(const char32_t* text, size_t n, completion_sink sink, void* ctx, size_t* replaced) {
    if (!completion_net_names_hook || n == 0) return 0;
    size_t start = 0;
    for (size_t i = 0; i < n; i++)
        if (text[i] == U'.') start = i + 1;
    // The hook gets the whole text, but its names are compared with the last part only. For
    // "System.Wi" that part starts at 7, and *replaced becomes 9 - 7 = 2. If nothing is offered,
    // *replaced keeps the caller's count.
    gui_offer o{text + start, n - start, sink, ctx, 0};
    completion_net_names_hook(text, n, offer_gui_name, &o);
    if (o.offered) *replaced = n - start;
    return o.offered;
}

// The names in the tracer's text (every name token shorter than 256
// characters), compared exactly.
struct text_offer {
    const char32_t* prefix;
    size_t pn;
    completion_sink sink;
    void* ctx;
    size_t offered;
};
line_scan_state offer_text_name(void* result, int kind, size_t length, const line_scan_state& before,
                                const line_scan_state& after) {
    auto* o = static_cast<text_offer*>(result);
    const char32_t* t = before.text + before.pos;
    // A name is offered each time it occurs in the text, so repeated names reach the sink more
    // than once. Returning after lets the scan go on to the next lexeme.
    if (kind == LEX_NAME && length < 256 && extends(t, length, o->prefix, o->pn, false)) {
        o->sink(t, length, o->ctx);
        o->offered++;
    }
    return after;
}
size_t offer_tracer_names(const char32_t* p, size_t pn, completion_sink sink, void* ctx) {
    // Static because of its size; each call overwrites it, so a sink must not keep pointers to the
    // names it is given.
    static char32_t text[COMPLETION_LINE_MAX];
    long n = completion_tracer_text_hook ? completion_tracer_text_hook(text, COMPLETION_LINE_MAX) : -1;
    if (n <= 0) return 0;
    text_offer o{p, pn, sink, ctx, 0};
    line_scan_state final;
    scan_line_states(&final, line_scan_begin(text, size_t(n), 0), offer_text_name, &o);
    return o.offered;
}

// ")LOAD " or ")XLOAD " and each folder of the workspace search path
// ("WSPATH", folders separated by ":"), in the case of the typed letter.
size_t offer_ws_folders(const char32_t* p, size_t pn, completion_sink sink, void* ctx) {
    const char16_t* path = config_value(u"WSPATH");
    if (!path || !path[0] || pn < 2) return 0;
    // The first letter after the bracket picks the command and its case: ")x" gives ")xload " and
    // ")L" gives ")LOAD ".
    bool x = p[1] == U'x' || p[1] == U'X';
    bool lower = p[1] >= U'a' && p[1] <= U'z';
    const char16_t* cmd = x ? (lower ? u")xload " : u")XLOAD ") : (lower ? u")load " : u")LOAD ");
    size_t offered = 0;
    int index = 0;  // the folder's own place in the search path
    for (const char16_t* f = path; *f; index++) {
        const char16_t* e = f;
        while (*e && *e != u':') e++;
        if (e == f) index--;  // an empty entry is no folder
        if (e > f) {
            char32_t buf[COMPLETION_CANDIDATE_MAX + 1];
            size_t k = 0;
            for (const char16_t* c = cmd; *c; c++) buf[k++] = *c;
            for (const char16_t* c = f; c < e && k < COMPLETION_CANDIDATE_MAX; c++) buf[k++] = *c;
            if (!extends(buf, k, p, pn, true)) {
                f = *e ? e + 1 : e;
                continue;
            }
            // The number is set before the sink runs so that the sink can read it. Folders that
            // don't match still count: with "a::b" the folder b gets 101, whether or not a was
            // offered, and the empty entry takes no number.
            completion_candidate_number = 100 + index;
            sink(buf, k, ctx);
            offered++;
        }
        f = *e ? e + 1 : e;
    }
    completion_candidate_number = 0;
    return offered;
}

// "AutoComplete\ShowFiles", read with the other options.
bool show_files() { return options().completion[6] != 0; }

// File names are compared without case.
char32_t fold(char32_t c) { return char32_t(char_to_lower(uint32_t(c))); }

// The extension as the list gives it, dot included; an empty one never ends a name.
bool ends_with_extension(const char32_t* name, size_t n, const char16_t* ext, size_t en) {
    // The extension must be shorter than the name, so a file whose whole name is the extension
    // doesn't match.
    if (en == 0 || en >= n) return false;
    for (size_t i = 0; i < en; i++)
        if (fold(name[n - en + i]) != fold(ext[i])) return false;
    return true;
}

// A file the flags let through: any file with 0x2000, else a workspace (one
// of the WSEXT extensions, or no extension when the default one is empty).
bool wanted_file(const char32_t* name, size_t n, uint32_t flags) {
    if ((flags & CF_FILES) && (flags & CF_ALL_FILES)) return true;
    const char16_t* list = ws_extension_list();
    for (const char16_t* e = list; e && *e;) {
        const char16_t* end = e;
        while (*end && *end != u':') end++;
        if (ends_with_extension(name, n, e, size_t(end - e))) return true;
        e = *end ? end + 1 : end;
    }
    // Reached when no listed extension fits. Only with an empty default extension can a name then
    // still pass, and it must contain no dot.
    const char16_t* d = ws_default_extension();
    if (d && d[0]) return false;
    for (size_t i = 0; i < n; i++)
        if (name[i] == U'.') return false;
    return true;
}
struct file_offer {
    const char32_t* prefix;
    size_t prefix_n;
    uint32_t flags;
    completion_sink sink;
    void* ctx;
    size_t offered;
    int number;
};

// Called for each entry of the folder. The name is compared first, so the stat below is made only
// for entries that extend the typed text.
void offer_entry(const char32_t*, const char32_t* entry_name, const scan_entry* e) {
    file_offer* o = static_cast<file_offer*>(e->user);
    if (!strcmp(e->name, ".") || !strcmp(e->name, "..")) return;
    char32_t name[COMPLETION_CANDIDATE_MAX + 1];
    size_t m = 0;
    for (; entry_name[m] && m < COMPLETION_CANDIDATE_MAX; m++) name[m] = entry_name[m];
    if (m <= o->prefix_n) return;
    bool match = true;
    for (size_t i = 0; i < o->prefix_n && match; i++) match = fold(name[i]) == fold(o->prefix[i]);
    if (!match) return;
    bool is_folder = e->type == DT_DIR;
    // The directory doesn't tell what such an entry is, or says it is a link. stat follows the
    // link, so a link to a folder counts as a folder; if stat fails, the entry is treated as a
    // file.
    if (e->type == DT_UNKNOWN || e->type == DT_LNK) {
        struct stat st;
        is_folder = stat(e->path, &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (is_folder) {
        if (!(o->flags & CF_FOLDERS)) return;
        if (m < COMPLETION_CANDIDATE_MAX) name[m++] = U'/';
    } else if (!(o->flags & CF_FILES) || !wanted_file(name, m, o->flags)) {
        return;
    }
    // Numbers run from 1 and count only the entries offered, unlike the workspace folders, whose
    // number is their place in the path.
    completion_candidate_number = ++o->number;
    o->sink(name, m, o->ctx);
    o->offered++;
}


// The entries of the folder the text names that extend what follows its last
// separator: folders with a trailing "/" (flag 0x4), files as the flags say.
size_t offer_file_names(const char32_t* t, size_t n, uint32_t flags, completion_sink sink, void* ctx,
                        size_t* replaced) {
    // For "/tmp/ab" the cut is 5: the folder is "/tmp/", the names are compared with "ab", and
    // *replaced is 2. It is set even when nothing is found.
    size_t cut = 0;
    for (size_t i = 0; i < n; i++)
        if (t[i] == U'/' || t[i] == U'\\' || t[i] == U':') cut = i + 1;
    const char32_t* p = t + cut;
    size_t pn = n - cut;
    *replaced = pn;
    char folder[4096];
    size_t k = 0;
    // Stops while at least seven bytes are free before a character is written, which leaves space
    // for its encoding and the closing zero.
    for (size_t i = 0; i < cut && k + 6 < sizeof folder; i++) k += utf8_encode_char(uint32_t(t[i]), folder + k);
    folder[k] = 0;
    file_offer o{p, pn, flags, sink, ctx, 0, 0};
    scan_directory_bytes(folder, offer_entry, &o, 0);
    completion_candidate_number = 0;
    return o.offered;
}

}  // namespace

// Says which numbered candidate the sink is being given: 100 and up for workspace folders, 1 and
// up for files. The functions that set it put it back to 0 when done, so the other candidates are
// seen with 0.
int completion_candidate_number = 0;
// Each hook may stay null, and its candidates are then left out. The two name hooks call fn once
// per name, with zero-terminated 16-bit text.
bool (*completion_gui_names_hook)(int list, completion_name_fn fn, void* context) = nullptr;
bool (*completion_net_names_hook)(const char32_t* text, size_t n, completion_name_fn fn, void* context) = nullptr;
// Fills out with at most cap characters and returns how many; zero or a negative count means there
// is no text.
long (*completion_tracer_text_hook)(char32_t* out, size_t cap) = nullptr;

// Passes every candidate to sink and returns how many there were. *replaced is how many characters
// before the caret a chosen candidate takes the place of. word is the blank- or quote-delimited
// text for file names; when it is null, the prefix serves.
size_t completion_candidates(const char32_t* prefix, size_t n, uint32_t flags, completion_sink sink, void* ctx,
                             size_t* replaced, const char32_t* word, size_t word_n) {
    constexpr size_t PREFIX_SIZE = 1;  // tuned: "AutoComplete\PrefixSize" built in
    size_t offered = 0;
    // A command line isn't split at its dots, as they may belong to a file name.
    bool whole = n && prefix[0] == U')';
    size_t start = 0;
    if (!whole)
        for (size_t i = 0; i < n; i++)
            if (prefix[i] == U'.') start = i + 1;
    const char32_t* p = prefix;
    size_t pn = n;
    // a dotted prefix: the longest leading part that names a namespace, the
    // prefix what follows it; when none does, the whole text is the prefix
    pocket* space = nullptr;
    if (start && (flags & CF_NAMES)) {
        // Tries the dots from the last to the first. For "a.b.c" it looks up "a.b" and would leave
        // "c"; failing that it looks up "a" and leaves "b.c". d is unsigned, so the loop has to
        // stop at 0 before the step down.
        for (size_t d = start - 1;; d--) {
            if (prefix[d] == U'.' && (space = resolve_space_path(prefix, d))) {
                p = prefix + d + 1;
                pn = n - d - 1;
                break;
            }
            if (d == 0) break;
        }
    }
    *replaced = pn;
    // Also guards the reads of p[0] below: after "ns." nothing follows the dot, pn is 0 and no
    // candidates are offered.
    if (pn < PREFIX_SIZE) return 0;
    if (p[0] == U'⎕') {
        // Names are offered in lower case once a lower-case letter follows the quad; with the quad
        // alone they come as the table has them.
        bool lower = pn > 1 && p[1] >= U'a' && p[1] <= U'z';
        for (unsigned i = 0; i < SYSTEM_NAME_COUNT; i++) {
            const system_name_row& r = system_name_table[i];
            if (!(r.value & 0x100)) continue;
            offered += offer16(u"⎕", r.name, lower, p, pn, sink, ctx);
        }
    }
    if (p[0] == U':' && (flags & CF_KEYWORDS)) {
        for (unsigned i = 0; i < CTL_KEYWORD_COUNT; i++) {
            const ctl_keyword_record& r = ctl_keyword_table[i];
            // The lead is empty here, so the typed form must carry its own colon to match. Rows
            // with no typed form or no name, or with a name starting with d, are passed over.
            if (!r.typed || !r.typed[0] || !r.name || r.name[0] == u'd') continue;
            offered += offer16(u"", r.typed, false, p, pn, sink, ctx);
        }
    }
    if (p[0] == U')' && (flags & CF_COMMANDS)) {
        bool lower = pn > 1 && p[1] >= U'a' && p[1] <= U'z';
        for (int i = 0; syscmd_table[i].name; i++) {
            offered += offer16(u")", syscmd_table[i].name, lower, p, pn, sink, ctx);
        }
        // LOAD and XLOAD, compared over the typed length, bring the folders
        for (const char16_t* c : {u"LOAD", u"XLOAD"}) {
            // typed leaves out the bracket. ")lo" matches LOAD over 2 letters and turns the
            // folders on; a lone ")" doesn't, nor does ")LOAD " with its blank, as the comparison
            // stops at the end of the word.
            size_t typed = pn - 1, k = 0;
            while (k < typed && c[k] && lower_ascii(p[1 + k]) == lower_ascii(c[k])) k++;
            if (k == typed && pn > 1) flags |= CF_WS_FOLDERS;
        }
    }
    if ((flags & CF_NAMES) && !space) {
        offered += offer_names(p, pn, sink, ctx);
        if (flags & CF_TRACER) offered += offer_tracer_names(p, pn, sink, ctx);
        offered += offer_gui_names(p, pn, sink, ctx);
        offered += offer_net_names(prefix, n, sink, ctx, replaced);
    }
    if ((flags & CF_NAMES) && space) {
        // the named namespace is current for the walk only
        space_save_record saved;
        // The name walks read the current space, so it is switched around them and put back. The
        // sink runs in between and must return normally: gather notes a failure in its state and
        // leaves the error to be signalled later.
        save_current_space(&saved);
        set_current_space(as_word(space));
        offered += offer_names(p, pn, sink, ctx);
        offered += offer_gui_names(p, pn, sink, ctx);
        offered += offer_net_names(prefix, n, sink, ctx, replaced);
        restore_saved_space(&saved);
    }
    if (flags & CF_WS_FOLDERS) offered += offer_ws_folders(p, pn, sink, ctx);
    // Runs after the name lists and sets *replaced itself, so when files are looked for, the count
    // is that of the file name's last part, even if none is found.
    if ((flags & (CF_FILES | CF_FOLDERS)) && show_files())
        offered += word ? offer_file_names(word, word_n, flags, sink, ctx, replaced)
                        : offer_file_names(prefix, n, flags, sink, ctx, replaced);
    if (flags & CF_EXTRA) {
        for (size_t i = 0; i < extra_count; i++) {
            if (!extends(extra_text[i], extra_length[i], p, pn, true)) continue;
            // dotted entries complete one part at a time
            size_t k = pn;
            while (k < extra_length[i] && extra_text[i][k] != U'.') k++;
            // With "a" typed, an entry "ab.cd" is offered as "ab"; its next part comes only when
            // the text has grown past the dot.
            sink(extra_text[i], k, ctx);
            offered++;
        }
    }
    return offered;
}

// ---- the I-beams ----

namespace {

const char SRC[] = "complete";

word item_word(pocket* p, uint64_t i) { return static_cast<word*>(pocket_data(p))[i]; }
bool is_char_type(unsigned t) { return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32; }

// Widens the text to 32 bits and writes no closing zero; out must hold n characters. The default
// branch reads the one-byte types as unsigned, so codes above 127 don't turn negative.
void read_text(pocket* p, char32_t* out, size_t n) {
    const void* d = pocket_data(p);
    switch (pocket_type(p)) {
        case ET_WCHAR16: for (size_t i = 0; i < n; i++) out[i] = static_cast<const char16_t*>(d)[i]; break;
        case ET_WCHAR32: memcpy(out, d, n * sizeof(char32_t)); break;
        default: for (size_t i = 0; i < n; i++) out[i] = static_cast<const uint8_t*>(d)[i]; break;
    }
}


// Candidates gathered outside the workspace before the result is built.
struct gathered {
    char32_t* text;  // all candidates one after another
    size_t used, capacity;
    size_t* lengths;
    size_t count, slots;
    bool failed;
};

// The sink of completion_ibeam. It copies each text behind the last and notes its length; both
// blocks double when full. After a failed realloc the old block is still owned and later
// candidates are ignored, so the caller must check failed and free both.
void gather(const char32_t* t, size_t n, void* ctx) {
    gathered* g = static_cast<gathered*>(ctx);
    if (g->failed) return;
    if (g->used + n > g->capacity) {
        size_t c = g->capacity ? g->capacity * 2 : 1024;
        while (c < g->used + n) c *= 2;
        void* p = realloc(g->text, c * sizeof(char32_t));
        if (!p) { g->failed = true; return; }
        g->text = static_cast<char32_t*>(p);
        g->capacity = c;
    }
    if (g->count == g->slots) {
        size_t c = g->slots ? g->slots * 2 : 64;
        void* p = realloc(g->lengths, c * sizeof(size_t));
        if (!p) { g->failed = true; return; }
        g->lengths = static_cast<size_t*>(p);
        g->slots = c;
    }
    memcpy(g->text + g->used, t, n * sizeof(char32_t));
    g->used += n;
    g->lengths[g->count++] = n;
}

pocket* wchar32_vector(const char32_t* t, size_t n) {
    pocket* v = pocket_alloc(ET_WCHAR32, 1, n);
    if (n) memcpy(pocket_data(v), t, n * sizeof(char32_t));
    return v;
}

}  // namespace

// The right argument is a character vector, or a nested vector of one item (the line) or three
// (caret, flags, line). Left 1 returns only the prefix, 2 takes the whole line as the prefix, and
// 3, the default, extracts the prefix and looks for candidates.
void completion_ibeam() {
    int64_t mode = 3;
    if (is_pocket_word(Larg.pocket)) {
        pocket* l = as_pocket(Larg.pocket);
        if (!pocket_is_array(l) || pocket_rank(l) != 0) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
        if (!single_whole_number(l, &mode)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        if (mode < 1 || mode > 3) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    }
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!r || !pocket_is_array(r)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (pocket_rank(r) != 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    int64_t caret = 0, flags = -1;
    pocket* line = r;
    if (pocket_type(r) == ET_NESTED) {
        uint64_t k = pocket_element_count(r);
        if (k != 1 && k != 3) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
        // The line is the last item in both nested forms, so k - 1 finds it.
        word lw = item_word(r, k - 1);
        line = is_pocket_word(lw) ? as_pocket(lw) : nullptr;
        if (k == 3) {
            word cw = item_word(r, 0), fw = item_word(r, 1);
            if (!is_pocket_word(cw) || !single_whole_number(as_pocket(cw), &caret)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
            if (!is_pocket_word(fw) || !single_whole_number(as_pocket(fw), &flags)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
        }
    } else if (!is_char_type(pocket_type(r))) {
        signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    }
    if (!line || !pocket_is_array(line) || !is_char_type(pocket_type(line)) || pocket_rank(line) > 1)
        signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    uint64_t n64 = pocket_element_count(line);
    size_t n = n64 > COMPLETION_LINE_MAX ? COMPLETION_LINE_MAX : size_t(n64);
    // positions 0 and −1 are the end; any other is kept inside the line
    size_t at = caret <= 0 ? n : size_t(caret) > n ? n : size_t(caret);
    // Flags of -1, also the value when none are given, stand for the default set; any other value
    // is taken as the bits themselves.
    uint32_t f = flags == -1 ? CF_NAMES | CF_SESSION : uint32_t(flags);
    // pt will point into one of these two and not into the workspace, so the prefix stays valid
    // while the result is allocated. The next call overwrites them.
    static char32_t text[COMPLETION_LINE_MAX + 1], prefix[COMPLETION_LINE_MAX + 1];
    read_text(line, text, n);
    size_t pn = 0;
    const char32_t* pt = text;
    size_t first = 0;
    while (first < at && text[first] == U' ') first++;
    if (mode == 2) {
        pn = n;
    } else if (first < at && text[first] == U')') {
        // a system command line: the whole text before the caret
        pt = text + first;
        pn = at - first;
    } else if (completion_prefix_extract(text, n, at, prefix, &pn)) {
        pt = prefix;
    } else {
        // No shorter prefix was found, so the text before the caret is used without its leading
        // blanks, which is what the extraction measured against.
        size_t lead = 0;
        while (lead < at && text[lead] == U' ') lead++;
        pt = text + lead;
        pn = at - lead;
    }
    if (mode == 1) {
        release_register(Rslt);
        Rslt.pocket = as_word(wchar32_vector(pt, pn));
        return;
    }
    // the session's context: a command line, a keyword
    size_t lead = 0;
    while (lead < n && text[lead] == U' ') lead++;
    // The line's first character decides, whatever the flags passed in, and even if the caret
    // stands before it.
    if (lead < n && text[lead] == U')') f |= CF_COMMANDS;
    if (pn && pt[0] == U':') f |= CF_KEYWORDS;
    gathered g = {};
    size_t replaced = 0;
    // the word before the caret, for file names: back to a blank or a quote
    size_t w = at;
    while (w > 0 && text[w - 1] != U' ' && text[w - 1] != U'\'' && text[w - 1] != U'"') w--;
    completion_candidates(pt, pn, f, gather, &g, &replaced, text + w, at - w);
    if (g.failed) {
        free(g.text);
        free(g.lengths);
        // The buffers are freed first because signal_error doesn't return here.
        signal_error(ERR_WS_FULL, 0, 0, SRC, __LINE__);
    }
    // the texts leave the C heap only once the result exists
    char32_t* texts = g.text;
    size_t* lengths = g.lengths;
    size_t count = g.count;
    release_register(Rslt);
    // The result is a pair: the number of characters replaced, and the list of candidate texts.
    Rslt.pocket = as_word(pocket_alloc(ET_NESTED, 1, 2));
    pocket* num = pocket_alloc(ET_FLOAT64, 0, 1);
    *static_cast<double*>(pocket_data(num)) = double(replaced);
    static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[0] = as_word(num);
    pocket* list = pocket_alloc(ET_NESTED, 1, count);
    static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[1] = as_word(list);
    size_t off = 0;
    for (size_t i = 0; i < count; i++) {
        pocket* v = wchar32_vector(texts + off, lengths[i]);
        off += lengths[i];
        // The list is fetched through Rslt again after each allocation, so nothing relies on a
        // pocket keeping its address across pocket_alloc. off runs through the joined texts by
        // their lengths.
        pocket* l = as_pocket(static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[1]);
        static_cast<word*>(pocket_data(l))[i] = as_word(v);
    }
    free(texts);
    free(lengths);
}

// Returns the old list and installs the right argument as the new one. All items are checked
// before anything changes, and an empty vector of any type clears the list.
void extra_candidates_ibeam() {
    pocket* r = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    bool empty_vector = r && pocket_is_array(r) && pocket_rank(r) == 1 && pocket_element_count(r) == 0;
    if (!r || !pocket_is_array(r) || pocket_rank(r) != 1 || (pocket_type(r) != ET_NESTED && !empty_vector))
        signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    uint64_t k = pocket_element_count(r);
    for (uint64_t i = 0; i < k; i++) {
        word w = item_word(r, i);
        pocket* t = is_pocket_word(w) ? as_pocket(w) : nullptr;
        if (!t || !pocket_is_array(t) || pocket_rank(t) > 1 || !is_char_type(pocket_type(t)))
            signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    }
    // the previous list is the result
    release_register(Rslt);
    Rslt.pocket = as_word(pocket_alloc(ET_NESTED, 1, extra_count));
    for (size_t i = 0; i < extra_count; i++) {
        pocket* v = wchar32_vector(extra_text[i], extra_length[i]);
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[i] = as_word(v);
    }
    // then the new one, copied out of the workspace
    r = as_pocket(Rarg.pocket);
    // One entry more than needed, so an empty list still asks for memory and null can only mean
    // failure. calloc leaves unfilled entries null, which lets the cleanup below free all k of
    // them.
    char32_t** texts = static_cast<char32_t**>(calloc(size_t(k) + 1, sizeof(char32_t*)));
    size_t* lengths = static_cast<size_t*>(calloc(size_t(k) + 1, sizeof(size_t)));
    bool ok = texts && lengths;
    for (uint64_t i = 0; ok && i < k; i++) {
        pocket* t = as_pocket(item_word(r, i));
        size_t n = size_t(pocket_element_count(t));
        texts[i] = static_cast<char32_t*>(malloc((n + 1) * sizeof(char32_t)));
        if (!texts[i]) { ok = false; break; }
        read_text(t, texts[i], n);
        lengths[i] = n;
    }
    if (!ok) {
        for (uint64_t i = 0; texts && i < k; i++) free(texts[i]);
        free(texts);
        free(lengths);
        signal_error(ERR_WS_FULL, 0, 0, SRC, __LINE__);
    }
    // The old list goes only when the new one is complete; a failure above leaves the old one in
    // force.
    extra_free();
    extra_text = texts;
    extra_length = lengths;
    extra_count = size_t(k);
}

void completion_install() {
    ibeam_install(2020, completion_ibeam);
    ibeam_install(2350, extra_candidates_ibeam);
}
