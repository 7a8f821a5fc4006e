// The session's editor events: the Fix, Format and AfterFix handlers get the
// text, its namespace and names, and may refuse or replace the text.
#include <cstring>
#include "editobj.h"
#include "error.h"
#include "heap.h"
#include "names.h"
#include "pocket.h"
#include "root.h"
#include "text.h"

// Builds a four-item argument for an editor event, calls the session's hook with it and turns the
// hook's answer into a result for the editor. edit_object_event first asks the hook with the
// negated event number, and only then runs event_step under a trap. That step leaves the argument
// in Rarg, and a replacement text comes back in Rslt, from where put_replacement hands it to the
// caller's sink line by line.
int (*session_editor_event_hook)(int event) = nullptr;

namespace {

struct event_job {
    int event;
    const char32_t* name;
    size_t n;
    const char32_t* found;
    size_t found_length;
    edit_object_lines* in;
    edit_object_lines* out;
    int answer;
};

word* items(pocket* p) { return static_cast<word*>(pocket_data(p)); }

pocket* text_vector(const char32_t* s, size_t n) {
    pocket* v = pocket_alloc(ET_WCHAR32, 1, n);
    memcpy(pocket_data(v), s, n * sizeof(char32_t));
    return v;
}

void put_text(edit_object_lines* out, pocket* t) {
    uint64_t n = pocket_element_count(t);
    char32_t* s = new char32_t[n ? n : 1];
    for (uint64_t i = 0; i < n; i++) s[i] = char32_t(char_array_item_code(t, i));
    out->put(out->ctx, s, n);
    delete[] s;
}

bool is_text(word w) {
    return is_pocket_word(w) && pocket_kind_of(as_pocket(w)) == KIND_SIMPLE_ARRAY &&
           is_simple_char_array(as_pocket(w));
}

// A handler's text: a vector of lines, a character matrix by rows, or one
// line; anything else is no text.
bool put_replacement(edit_object_lines* out, word v) {
    if (is_text(v)) {
        pocket* t = as_pocket(v);
        if (pocket_rank(t) > 2) return false;
        if (pocket_rank(t) == 2) {
            uint64_t rows = pocket_shape(t)[0], cols = pocket_shape(t)[1];
            char32_t* s = new char32_t[cols ? cols : 1];
            for (uint64_t r = 0; r < rows; r++) {
                // Rows lie one after another: with 3 columns, row 1 column 2 is element 1 * 3 + 2
                // = 5.
                for (uint64_t c = 0; c < cols; c++) s[c] = char32_t(char_array_item_code(t, r * cols + c));
                out->put(out->ctx, s, cols);
            }
            delete[] s;
            return true;
        }
        put_text(out, t);
        return true;
    }
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY || pocket_rank(as_pocket(v)) != 1)
        return false;
    uint64_t n = pocket_element_count(as_pocket(v));
    // All items are checked before the first is handed over, so a bad item leaves the sink
    // untouched. An empty nested vector passes and puts no lines.
    for (uint64_t i = 0; i < n; i++)
        if (!is_text(items(as_pocket(v))[i]) || pocket_rank(as_pocket(items(as_pocket(v))[i])) > 1) return false;
    for (uint64_t i = 0; i < n; i++) put_text(out, as_pocket(items(as_pocket(v))[i]));
    return true;
}

void event_step(void* p) {
    event_job* j = static_cast<event_job*>(p);
    // the handler sees the namespace the object lives in
    long at = edit_enter_name_space(j->name, j->n);
    // For "ns.f" at is 3, so the name passed on is "f". With 0 or −1 no frame was pushed and the
    // name stays whole.
    size_t skip = at > 0 ? size_t(at) : 0;
    temps_node args;
    temps_push(&args, pocket_alloc(ET_NESTED, 1, 4));
    for (int i = 0; i < 4; i++) items(as_pocket(args.pocket))[i] = 0;
    pocket* lines = pocket_alloc(ET_NESTED, 1, j->in->count);
    // Zeroed before the next allocation, as the items are filled one by one.
    for (size_t i = 0; i < j->in->count; i++) items(lines)[i] = 0;
    items(as_pocket(args.pocket))[0] = as_word(lines);
    for (size_t i = 0; i < j->in->count; i++) {
        size_t k;
        const char32_t* s = j->in->get(j->in->ctx, i, &k);
        pocket* l = text_vector(s, k);
        // Reached from args again each time, since text_vector allocates and pockets may move.
        items(as_pocket(items(as_pocket(args.pocket))[0]))[i] = as_word(l);
    }
    items(as_pocket(args.pocket))[1] = as_word(add_ref(current_space()));
    pocket* name = text_vector(j->name + skip, j->n - skip);
    items(as_pocket(args.pocket))[2] = as_word(name);
    pocket* found = text_vector(j->found, j->found_length);
    items(as_pocket(args.pocket))[3] = as_word(found);
    release_register(Rarg);
    Rarg.pocket = args.pocket;  // the reference moves in
    args.pocket = 0;
    temps_pop(&args);
    // Popped before the hook runs: the handler gets the object's namespace as item 1, not as the
    // current one.
    if (at > 0) pop_space_frame();
    j->answer = session_editor_event_hook(j->event);
    // Rslt must be read here, as run_trapped releases it after the step. An answer of 2 without a
    // usable text becomes 1.
    if (j->answer == 2 && !put_replacement(j->out, Rslt.pocket)) j->answer = 1;
}

}  // namespace

// Gives −1 when no handler is there, 0 also when the step fails with an error, else the answer.
int edit_object_event(int event, const char32_t* name, size_t n, const char32_t* found, size_t fn,
                      edit_object_lines* in, edit_object_lines* out) {
    // the argument is built only for a handler that is there
    if (!session_editor_event_hook || session_editor_event_hook(-event) < 0) return -1;
    event_job j{event, name, n, found, fn, in, out, -1};
    if (edit_run_trapped(event_step, &j)) return 0;
    return j.answer;
}
