// The ⎕PROFILE collector: records of the call tree in process memory, the
// intervals that time them, and the events the run loop reports while
// collection is on (calls, returns and line starts of defined functions and
// dfns).
#include "profile.h"
#include "utf8form.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include "dfn.h"
#include "dfntrace.h"
#include "error.h"
#include "fnbody.h"
#include "frameview.h"
#include "heap.h"
#include "nspath.h"
#include "root.h"
#include "si.h"
#include "ap.h"
#include "thread.h"
#include "text.h"

profile_module profile_state = {false, PT_UNSET, 11, nullptr, nullptr, -1, nullptr,
                                 {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {0, 0}}};
bool profile_active = false;

namespace {

constexpr const char* SRC = "profile";
const char16_t UNNAMED[] = u"<unnamed dfn>";

// The name of the function being entered is written here (no heap use).
char16_t name_buffer[PATH_TEXT_MAX];

profile_module& S = profile_state;

// The frames START finds running, oldest first (kept here so that an error
// while their records are made loses nothing).
pocket** chain = nullptr;

// ---- names ----
void write_name(pocket* node) {
    if (!node || write_qualified_name(node, name_buffer, PATH_TEXT_MAX) > PATH_TEXT_MAX) {
        memcpy(name_buffer, UNNAMED, sizeof UNNAMED);
        return;
    }
    write_qualified_name(node, name_buffer, PATH_TEXT_MAX);
}

// A bare name held as a character vector (an external function's).
void write_plain_name(pocket* text) {
    uint64_t n = pocket_element_count(text);
    size_t k = 0;
    for (uint64_t i = 0; i < n && k + 3 < PATH_TEXT_MAX; i++) {
        uint32_t c = char_array_item_code(text, i);
        k += utf16_encode_char(c, name_buffer + k);
    }
    name_buffer[k] = 0;
}

// The function-like frame nearest the top, or nullptr (also at a thread frame).
pocket* function_frame(pocket* f) {
    for (; f; f = frame_link(f)) {
        if (is_dfn_frame(f)) return f;
        unsigned cls = frame_class_of(f);
        if (cls == FC_CONTEXT && (frame_kind(f) == CK_PENDENT || frame_kind(f) == CK_SUSPENDED)) return f;
        if (cls == FC_MISC && frame_kind(f) == MK_THREAD) return nullptr;
        if (cls == FC_BASE) return nullptr;
    }
    return nullptr;
}

// What an entry is called, and whether it counts as a call of that name: a
// dfn written inside another function (or inside another dfn) shares its
// owner's name and is no call of it.
struct entry_name {
    const char16_t* text;
    bool counts;
    bool function_owned;
};

bool runs_code(pocket* f, word code) {
    if (is_dfn_frame(f)) return pword(f, DW_CODE) == code;
    word fn = pword(f, CF_FUNCTION);
    return is_pocket_word(fn) && is_function_record(as_pocket(fn)) && as_word(record_body(as_pocket(fn))) == code;
}

// The name of a frame's function, or of a defined function's record.
entry_name name_of(pocket* p) {
    if (is_external_function(as_word(p))) {
        write_plain_name(as_pocket(external_function_name(p)));
        return {name_buffer, true, true};
    }
    if (is_dfn_frame(p)) {
        bool top_level = pword(p, DW_DEPTH) == 0;
        // A dfn called from the same code has its caller's owner, whose record
        // is the current one: finding the owner would walk down the whole
        // recursion at every call.
        pocket* below = function_frame(frame_link(p));
        if (S.current && below && runs_code(below, pword(p, DW_CODE)))
            return {S.current->name, top_level && !S.current->function_owned, S.current->function_owned};
        write_name(frame_function_name(p));
        pocket* owner = frame_owner_function(p);
        bool owned = owner && is_function_record(owner);
        return {name_buffer, top_level && !owned, owned};
    }
    if (frame_class_of(p) == FC_CONTEXT && pocket_block_words(p) && is_pocket_word(pword(p, CF_FUNCTION)))
        p = as_pocket(pword(p, CF_FUNCTION));
    write_name(is_function_record(p) ? function_value_node(p) : nullptr);
    return {name_buffer, true, true};
}

// ---- intervals ----
profile_line_entry* line_entry(profile_record* r, int32_t line) {
    return static_cast<profile_line_entry*>(r->lines) + line;
}

// The interval now open: on the current line, else on the record.
profile_line_entry* current_item() {
    if (!S.current) return nullptr;
    if (S.line >= 0 && S.line < S.current->line_count) return line_entry(S.current, S.line);
    return &S.current->f;
}

void open_interval(profile_line_entry* e, double now) {
    if (!e || S.coverage) return;
    e->active++;
    e->time -= now;
}

void close_interval(profile_line_entry* e, double now) {
    if (!e || S.coverage || e->active <= 0) return;
    e->active--;
    e->intervals++;
    e->time += now;
}

double now_reading() { return S.coverage || !S.timer ? 0.0 : S.timer(); }

// ---- records ----
profile_record* find_or_add(const entry_name& e, int32_t key) {
    profile_record** list = S.current ? &S.current->children : &S.roots;
    for (profile_record* r = *list; r; r = r->next)
        if (r->key == key && profile_same_name(r->name, e.text)) return r;
    profile_record* r = profile_record_new(e.text, S.current, key);
    r->function_owned = e.function_owned;
    r->next = *list;
    *list = r;
    return r;
}

// The last entry was a call of the named function (not an inner dfn).
bool entry_counted = false;

// Entering a function: its record under the current one becomes current.
void enter(pocket* p) {
    entry_name e = name_of(p);
    entry_counted = e.counts;
    profile_record* r = find_or_add(e, S.current ? S.line : -1);
    S.current = r;
    S.line = -1;
    r->f.hits++;
    if (e.counts) r->f.flat_hits++;
}

// Makes the current record's table cover the current line of `frame`.
void grow_lines(pocket* frame) {
    profile_record* r = S.current;
    if (S.line < r->line_count) return;
    int64_t n = frame ? frame_line_count(frame) : 1;
    if (n <= S.line) n = S.line + 1;
    profile_lines_reserve(r, int32_t(n), S.coverage, 110);
}

// The line the running function is on becomes current, counted or not.
void line_hit(bool count) {
    if (!S.current) return;
    pocket* f = function_frame(si_top());
    int64_t line = f ? frame_current_line(f) : 0;
    if (line < 0) line = 0;
    S.line = int32_t(line);
    grow_lines(f);
    if (!count) return;
    if (S.coverage) {
        static_cast<uint8_t*>(S.current->lines)[line >> 3] |= uint8_t(1u << (line & 7));
    } else {
        profile_line_entry* e = line_entry(S.current, S.line);
        e->hits++;
        e->flat_hits++;
    }
}

// Closes what is open; a line closed this way stops being current.
void close_current(double now) {
    profile_line_entry* e = current_item();
    close_interval(e, now);
    if (e && S.current && e != &S.current->f) S.line = -1;
}

void leave(double now) {
    profile_record* r = S.current;
    if (!r) return;
    close_interval(current_item(), now);
    S.line = r->key;
    S.current = r->parent;
    if (S.current) open_interval(current_item(), now);
    else S.line = -1;
}

// ---- hooks installed while collecting ----
void context_push_hook(pocket*) {
    if (is_pocket_word(PFUNCTION) && is_function_record(as_pocket(PFUNCTION)))
        profile_event(PE_CALL, as_pocket(PFUNCTION));
}

// Dfn frames are charged by their own pop, which every road takes.
void context_pop_hook(pocket* frame) {
    if (frame_class_of(frame) == FC_CONTEXT) profile_event(PE_RETURN, frame);
}

void line_move_hook(pocket*, int64_t, int64_t) { profile_event(PE_LINE_QUIET, nullptr); }

// ---- native calls ----
// A call of an external function is timed as a call of that object. An error
// that leaves the call closes it through the error hook, before any frame
// goes; marks are kept per APL thread, since asynchronous calls interleave.
struct external_mark {
    error_hook_fn outer;
    uint32_t thread;
    uint32_t generation;
};
constexpr int EXTERNAL_DEPTH = 64;   // tuned: timed native calls open at once (nesting through callbacks)
external_mark external_marks[EXTERNAL_DEPTH];
int external_count = 0;
uint32_t generation = 0;   // counts STARTs: a mark from before one closes nothing

external_mark take_external_mark() {
    uint32_t t = current_thread_number();
    int i = external_count - 1;
    while (i > 0 && external_marks[i].thread != t) i--;
    external_mark m = external_marks[i];
    memmove(external_marks + i, external_marks + i + 1, size_t(external_count - 1 - i) * sizeof(external_mark));
    external_count--;
    return m;
}

void close_external(const external_mark& m) {
    if (profile_active && m.generation == generation) leave(now_reading());
}

void external_abandoned(uint32_t code) {
    external_mark m = take_external_mark();
    close_external(m);
    if (m.outer) m.outer(code);
}

void install_hooks(bool on) {
    profile_active = on;
    profile_push_hook = on ? context_push_hook : nullptr;
    profile_pop_hook = on ? context_pop_hook : nullptr;
    profile_line_move_hook = on ? line_move_hook : nullptr;
}

}  // namespace

// Records are matched by name, case and all.
bool profile_same_name(const char16_t* a, const char16_t* b) {
    for (;; a++, b++) {
        if (*a != *b) return false;
        if (!*a) return true;
    }
}

[[noreturn]] void profile_out_of_memory(int source_line) {
    signal_error(ERR_LIMIT, 3, uint64_t(errno), SRC, source_line);
}

profile_record* profile_record_new(const char16_t* name, profile_record* parent, int32_t key) {
    size_t n = 0;
    while (name[n]) n++;
    auto* r = static_cast<profile_record*>(calloc(1, sizeof(profile_record)));
    char16_t* copy = static_cast<char16_t*>(malloc((n + 1) * sizeof(char16_t)));
    if (!r || !copy) {
        free(r);
        free(copy);
        profile_out_of_memory(106);
    }
    memcpy(copy, name, (n + 1) * sizeof(char16_t));
    r->name = copy;
    r->parent = parent;
    r->key = key;
    return r;
}

void profile_lines_reserve(profile_record* r, int32_t count, bool coverage, int source_line) {
    if (count <= r->line_count) return;
    if (coverage) count = (count + 63) & ~63;
    size_t unit = coverage ? 0 : sizeof(profile_line_entry);
    size_t old_bytes = coverage ? size_t(r->line_count) / 8 : size_t(r->line_count) * unit;
    size_t new_bytes = coverage ? size_t(count) / 8 : size_t(count) * unit;
    void* p = realloc(r->lines, new_bytes);
    if (!p) profile_out_of_memory(source_line);   // the old table stays
    memset(static_cast<char*>(p) + old_bytes, 0, new_bytes - old_bytes);
    r->lines = p;
    r->line_count = count;
}

// Without recursion: call trees are as deep as the APL calls were.
void profile_free_tree(profile_record* r) {
    while (r) {
        if (r->children) {
            profile_record* c = r->children;
            r->children = nullptr;
            r = c;
            continue;
        }
        // the parent's callees are gone once the last sibling goes
        profile_record* after = r->next ? r->next : r->parent;
        free(r->lines);
        free(r->path_lines);
        free(r->name);
        free(r);
        r = after;
    }
}

void profile_event(int type, pocket* p) {
    if (!profile_active) return;
    double now = now_reading();
    switch (type) {
    case PE_RETURN: leave(now); return;
    case PE_LINE:
    case PE_LINE_QUIET:
        close_current(now);
        line_hit(type == PE_LINE);
        open_interval(current_item(), now);
        return;
    case PE_LINE_END:
        if (S.current && S.line >= 0) {
            close_current(now);
            open_interval(current_item(), now);
        }
        return;
    default:
        // the caller's line stays current: it is the callee's key
        close_interval(current_item(), now);
        enter(p);
        open_interval(current_item(), now);
        return;
    }
}

bool profile_external_enter(pocket* f) {
    if (!profile_active || external_count == EXTERNAL_DEPTH) return false;
    profile_event(PE_CALL, f);
    external_marks[external_count++] = {one_shot_error_hook, current_thread_number(), generation};
    one_shot_error_hook = external_abandoned;
    return true;
}

void profile_external_leave() {
    external_mark m = take_external_mark();
    one_shot_error_hook = m.outer;
    close_external(m);
}

void profile_dfn_round() {
    pocket* f = si_top();
    profile_record* caller = S.current;
    int32_t caller_line = S.line;
    profile_event(PE_CALL, f);
    // an inner dfn on its owner's line: that line is counted already
    bool same_line = !entry_counted && caller && S.current && profile_same_name(caller->name, S.current->name) &&
                     caller_line == int32_t(frame_current_line(f));
    profile_event(same_line ? PE_LINE_QUIET : PE_LINE, f);
}

void profile_begin(double now) {
    if (profile_active) return;
    generation++;
    // the chain of the functions now running, from the oldest; nothing here
    // allocates in the workspace, so the frames stay where they are
    int64_t n = 0;
    for (pocket* f = function_frame(si_top()); f; f = function_frame(frame_link(f))) n++;
    free(chain);
    chain = static_cast<pocket**>(malloc(size_t(n ? n : 1) * sizeof(pocket*)));
    if (!chain) profile_out_of_memory(106);
    int64_t k = n;
    for (pocket* f = function_frame(si_top()); f; f = function_frame(frame_link(f))) chain[--k] = f;
    install_hooks(true);
    S.current = nullptr;
    S.line = -1;
    for (int64_t i = 0; i < n; i++) {
        S.current = find_or_add(name_of(chain[i]), S.current ? S.line : -1);
        S.line = int32_t(frame_current_line(chain[i]));
        if (S.line < 0) S.line = 0;
        grow_lines(chain[i]);
    }
    free(chain);
    chain = nullptr;
    if (S.current && S.line >= 0) open_interval(current_item(), now);
}

void profile_end(double now) {
    if (!profile_active) return;
    close_interval(current_item(), now);
    S.current = nullptr;
    S.line = -1;
    install_hooks(false);
}

void profile_clear() {
    install_hooks(false);
    profile_free_tree(S.roots);
    S.roots = nullptr;
    S.current = nullptr;
    S.line = -1;
    S.kind = PT_UNSET;
    S.index = 11;
    S.timer = nullptr;
    S.coverage = false;
}
