// State-indicator lines handed to a sink, walked under an error trap of the
// walk's own, and the message, stack and source texts of an error report.
// Lines are rendered outside the heap, so the frames read stay where they are.
#include "sitext.h"
#include "utf8form.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "dfn.h"
#include "display.h"
#include "dfntrace.h"
#include "tracestep.h"
#include "dmx.h"
#include "error.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "linerender.h"
#include "names.h"
#include "nspath.h"
#include "root.h"
#include "si.h"
#include "thread.h"
#include "threaddebug.h"
#include "oo_generated.h"
#include <string>

namespace {

constexpr size_t LINE_TEXT_MAX = 255;   // units of a frame's line text
// Limit for the function name inside an error message, so that a long name cannot crowd out the
// rest.
constexpr size_t NAME_UNITS_MAX = 255;

// One buffer shared by the walk callbacks and the error report. Each line or text starts by
// setting len to 0, so what it holds must be copied out before the next one begins.
render_text line = {nullptr, 0, 0};

// Where walk_error_hook jumps to, which temps it keeps and what it reports. si_text_walk saves the
// first two and puts them back, so an enclosing walk finds its own values again.
fast_jmp_buf* walk_point = nullptr;
temps_node* walk_temps = nullptr;
uint32_t walk_error = 0;

// Runs in place of normal error handling during a walk. Temps above the mark are released before
// the jump, which skips the code that would have popped them. An error number of 0 becomes
// ERR_DOMAIN, because si_text_walk reports failure by a nonzero code.
void walk_error_hook(uint32_t n) {
    if (error_services.session_cancel_input) error_services.session_cancel_input(-7);
    temps_release_above(walk_temps);
    walk_error = n ? n : ERR_DOMAIN;
    fast_longjmp(*walk_point, 1);
}

// Characters from..len of t as UTF-16 into out (size cells, terminated).
size_t to_utf16(const render_text* t, size_t from, char16_t* out, size_t size) {
    size_t n = 0;
    if (!size) return 0;
    for (size_t i = from; i < t->len; i++) {
        char32_t c = t->c[i];
        // Stops while a cell is still free for the terminator, and before a character that fits
        // only in part: with size 3, one plain character followed by a surrogate pair yields just
        // the first, since 1+2 reaches 3.
        if (n + utf16_length(c) >= size) break;
        n += utf16_encode_char(c, out + n);
    }
    out[n] = 0;
    return n;
}

// The level's name, with its namespace path when asked and it fits.
void put_level_name(pocket* node, bool qualify) {
    if (!node) return;
    char16_t path[TEXT_WALK_UNITS];
    // A path that does not fit is not cut but dropped, and the plain name below is written
    // instead.
    if (qualify && write_qualified_name(node, path, TEXT_WALK_UNITS) <= TEXT_WALK_UNITS) {
        rt_put16(&line, path);
        return;
    }
    rt_put_symbol_name(&line, node);
}

// One blank, then the line text cut at its limit.
void put_line_suffix(size_t from) {
    // from is the length before the text was rendered, so name and position do not count: with
    // from 12 and len 300 the line is cut to 267. The blank has already been written by the
    // caller.
    if (line.len > from + LINE_TEXT_MAX) line.len = from + LINE_TEXT_MAX;
}

int hand_over(text_walk* d) {
    // The text is copied out before the sink runs. Lines are numbered from 0 in the order they are
    // handed over. The sink's 0 ends the walk; without a sink the 1 keeps it going, and the walk
    // merely counts lines.
    if (d->text && d->size) to_utf16(&line, 0, d->text, d->size);
    d->line_number = d->line_count++;
    return d->sink ? d->sink(d) : 1;
}

void put_position(int64_t n, bool suspended) {
    rt_put(&line, '[');
    rt_put_integer(&line, n);
    rt_put(&line, ']');
    // The blank takes the place of the star, so both kinds of line have the same width.
    rt_put(&line, suspended ? '*' : ' ');
}

// Line n of a defined function's frame as its body holds it, or
// "[Locked]" for a function whose source is hidden.
void put_function_line_text(pocket* f, int64_t n) {
    // A frame whose function word is not a function record gets no text; the line then ends after
    // its name and position.
    word fn = pword(f, CF_FUNCTION);
    if (!is_pocket_word(fn) || !is_function_record(as_pocket(fn))) return;
    pocket* r = as_pocket(fn);
    if (record_source_hidden(r)) {
        rt_put_ascii(&line, "[Locked]");
    } else if (n >= 0 && uint64_t(n) < body_line_count(record_body(r))) {
        // Reached for a line number that the body really has; the sign was tested before the cast,
        // which would turn ¯1 into a huge unsigned number.
        size_t from = line.len;
        body_line_render(&line, r, unsigned(n), nullptr);
        put_line_suffix(from);
    }
}

int function_frame_line(si_level* l, void* user) {
    text_walk* d = static_cast<text_walk*>(user);
    pocket* f = l->frame;
    line.len = 0;
    put_level_name(level_name_node(f), d->flags & TW_QUALIFY);
    int64_t n = level_line_number(l);
    put_position(n, l->suspended);
    rt_put(&line, ' ');
    put_function_line_text(f, n);
    return hand_over(d);
}

// Whether the dfn's braces stand on different lines of a function's body.
bool multi_line_dfn(pocket* f) {
    // Each doubt is answered with false: no code pocket, another kind of code or no closing
    // segment makes the dfn count as single-line. Otherwise the entries found for the two braces
    // in the code's table are compared.
    if (!is_dfn_frame(f) || !is_pocket_word(pword(f, DW_CODE))) return false;
    pocket* code = as_pocket(pword(f, DW_CODE));
    if (pocket_kind_of(code) != KIND_CODE_BODY) return false;
    uint64_t close = dfn_closing_segment(f);
    return close && table_binary_search(code, pword(f, DW_OPEN)) != table_binary_search(code, close);
}

int dfn_frame_line(si_level* l, void* user) {
    text_walk* d = static_cast<text_walk*>(user);
    pocket* f = l->frame;
    line.len = 0;
    // A dfn written on one line is shown by a fixed text, without name or position, and still
    // counts as a line of the walk.
    if (!multi_line_dfn(f)) {
        rt_put_ascii(&line, "{ Single-Line Dfn }");
        return hand_over(d);
    }
    pocket* node = level_name_node(f);
    if (!node) node = dfn_written_name(f);
    put_level_name(node, d->flags & TW_QUALIFY);
    // The :: is needed because this function hides the global dfn_frame_line of the same name,
    // which gives the line of a suspended dfn.
    put_position(l->suspended ? ::dfn_frame_line(f) : level_line_number(l), l->suspended);
    rt_put(&line, ' ');
    size_t from = line.len;
    // NO_CURSOR is a marker and not a position, so it is replaced by 0 before rendering.
    if (render_code_line(&line, l->code, l->names, l->cursor == NO_CURSOR ? 0 : l->cursor, 0)) put_line_suffix(from);
    return hand_over(d);
}

// The thread list's lines: the suspended mark before the name, or the
// thread id for a dfn.
int thread_function_line(si_level* l, void* user) {
    text_walk* d = static_cast<text_walk*>(user);
    pocket* f = l->frame;
    line.len = 0;
    // The state belongs to the whole thread and is tested before the frame's name or line is read.
    if (d->thread_state == TS_PENDING || d->thread_state == TS_PENDING + 1) {
        rt_put_ascii(&line, "--Not Yet Started--");
        return hand_over(d);
    }
    rt_put(&line, l->suspended ? '*' : ' ');
    put_level_name(level_name_node(f), false);
    int64_t n = level_line_number(l);
    rt_put(&line, '[');
    rt_put_integer(&line, n);
    rt_put_ascii(&line, "] ");
    rt_put(&line, ' ');  // the line's text stands one blank further on
    put_function_line_text(f, n);
    return hand_over(d);
}

int thread_dfn_line(si_level* l, void* user) {
    text_walk* d = static_cast<text_walk*>(user);
    pocket* f = l->frame;
    line.len = 0;
    if (d->thread_state == TS_PENDING || d->thread_state == TS_PENDING + 1) {
        rt_put_ascii(&line, "--Not Yet Started--");
        return hand_over(d);
    }
    rt_put_integer(&line, d->thread_id);
    rt_put_ascii(&line, ": ");
    pocket* node = level_name_node(f);
    if (!node) node = dfn_written_name(f);
    put_level_name(node, false);
    rt_put(&line, '[');
    rt_put_integer(&line, l->suspended ? ::dfn_frame_line(f) : level_line_number(l));
    rt_put_ascii(&line, "] ");
    rt_put(&line, ' ');
    size_t from = line.len;
    // The code word can be 0 here, because walk_waiting_chain passes levels whose code no frame
    // has kept; such a line ends after its position.
    if (is_pocket_word(l->code) && render_code_line(&line, l->code, l->names, l->cursor == NO_CURSOR ? 0 : l->cursor, 0))
        put_line_suffix(from);
    return hand_over(d);
}

// The levels of a thread that does not run now, from its saved chain down to
// its boundary: the registers of its top level are its own, so a dfn's line
// text shows only where a frame keeps it.
pocket* waiting_chain = nullptr;
// Bits of the dfn's flag word; a frame with either of them set gets no line in walk_waiting_chain.
constexpr uint64_t FOLDED_DFN = 1ull << 23, TAIL_DFN = 1ull << 27;

void walk_waiting_chain(text_walk* d) {
    si_level l{};
    l.cursor = NO_CURSOR;
    for (pocket* f = waiting_chain; f; f = frame_link(f)) {
        unsigned cls = frame_class_of(f), kind = frame_kind(f);
        // The boundary ends this thread's part of the chain; frames beyond it must not be listed
        // as its own.
        if (cls == FC_MISC && kind == MK_THREAD_BOUNDARY) return;
        if (cls == FC_CONTEXT && (kind == CK_SUSPENDED || kind == CK_PENDENT) && !frame_is_generated_level(f)) {
            l.frame = f;
            l.code = 0;
            l.cursor = NO_CURSOR;
            l.suspended = kind == CK_SUSPENDED;
            if (!thread_function_line(&l, d)) return;
            // Clears the code so that a dfn further down does not show text taken from a level
            // above this function.
            l.code = 0;
            continue;
        }
        if (is_dfn_frame(f)) {
            uint64_t flags = dfn_flags(f);
            if (!(flags & FOLDED_DFN) && !(flags & TAIL_DFN) && !frame_is_generated_level(f)) {
                l.frame = f;
                l.suspended = (flags & DFN_SUSPENDED) != 0;
                // a dfn the thread left running keeps the segment it runs
                if (l.suspended || (!l.code && pword(f, DW_SEGMENT))) {
                    // The frame's own segment is used when it is suspended, or when nothing above
                    // supplied the code. Otherwise l still holds what the dfn above saved about
                    // its caller, which is this level.
                    l.code = pword(f, DW_CODE);
                    l.names = pword(f, DW_NAMES);
                    l.cursor = pword(f, DW_SEGMENT);
                }
                if (!thread_dfn_line(&l, d)) return;
            }
            // Done for dfns without a line too: a dfn frame keeps the registers of the level that
            // called it, and those give the text of the next dfn down the chain.
            l.code = pword(f, DW_CALLER_CODE);
            l.names = pword(f, DW_CALLER_NAMES);
            l.cursor = pword(f, DW_CALLER_CURSOR);
        }
    }
}

}  // namespace

int si_text_walk(text_walk* d) {
    d->line_count = 0;
    d->error_code = 0;
    // The jump target lives on this stack frame, so walk_point must not outlast the call. The
    // outer values are saved before the set-jump and not changed afterwards, which keeps them
    // valid when control comes back through the jump.
    fast_jmp_buf point;
    fast_jmp_buf* outer_point = walk_point;
    temps_node* outer_temps = walk_temps;
    error_hook_fn outer_hook = one_shot_error_hook;
    temps_node mark;
    // The mark separates this walk's temps from those of its callers; an error releases what lies
    // above it and no more.
    temps_push(&mark, nullptr);
    walk_point = &point;
    walk_temps = &mark;
    walk_error = 0;
    one_shot_error_hook = walk_error_hook;
    // Taken before any frame is pushed, so the loop at the end removes the walk's two frames and
    // whatever an error left above them.
    const int64_t frames_at = si_frame_count;
    if (fast_setjmp(point) == 0) {
        // the walk's own frames lie above the ones it lists
        push_space_frame();
        push_marker_frame();
        // The sink is called once before the first line, with TW_START and line number ¯1. It can
        // prepare there, or return 0 so that no level is visited.
        d->flags |= TW_START;
        d->line_number = -1;
        int go_on = d->sink ? d->sink(d) : 1;
        d->flags &= ~TW_START;
        // A waiting chain takes precedence over the flags: it is set for a thread that does not
        // run now, whose levels si_walk would not find among the running ones.
        if (go_on && waiting_chain)
            walk_waiting_chain(d);
        else if (go_on && (d->flags & TW_THREAD))
            si_walk(thread_function_line, thread_dfn_line, nullptr, d);
        else if (go_on)
            si_walk(function_frame_line, dfn_frame_line, nullptr, d);
        // From here on an error must not jump back into the finished walk.
        one_shot_error_hook = nullptr;
    } else {
        d->error_code = walk_error;
    }
    while (si_frame_count > frames_at) pop_frame();
    one_shot_error_hook = outer_hook;
    walk_point = outer_point;
    walk_temps = outer_temps;
    temps_pop(&mark);
    // The lines handed over before an error stay with the sink; the result tells just whether the
    // walk got through.
    return d->error_code ? -1 : 0;
}

namespace {

// Where take_location writes. The sink receives only the text_walk, so thread_location_text leaves
// its output buffer here before the walk.
char16_t* location_out = nullptr;
size_t location_room = 0;

int take_location(text_walk* d) {
    // Passes over the start call, which carries no text, then copies the first real line and
    // returns 0, so the walk ends at the innermost level. The loop keeps one cell for the
    // terminator and relies on a room of at least 1, which thread_location_text has checked.
    if (d->line_number < 0) return 1;
    size_t n = 0;
    while (n + 1 < location_room && d->text[n]) {
        location_out[n] = d->text[n];
        n++;
    }
    location_out[n] = 0;
    return 0;
}

}  // namespace

size_t thread_location_text(uint32_t number, char16_t* out, size_t size) {
    if (!out || !size) return 0;
    // Emptied at once, so an unknown thread or one without a saved chain leaves an empty string
    // along with the result 0.
    out[0] = 0;
    int index = thread_index_of(number);
    if (index < 0) return 0;
    char16_t buffer[TEXT_WALK_UNITS];
    text_walk d{};
    d.sink = take_location;
    d.text = buffer;
    d.size = TEXT_WALK_UNITS;
    d.thread_id = number;
    d.thread_state = thread_state_at(index);
    d.flags = TW_THREAD;
    location_out = out;
    location_room = size;
    // Answered without a walk, since a thread that has not started has no level to show.
    if (d.thread_state == TS_PENDING || d.thread_state == TS_PENDING + 1) {
        const char* t = "--Not Yet Started--";
        size_t n = 0;
        for (; t[n] && n + 1 < size; n++) out[n] = char16_t(t[n]);
        out[n] = 0;
        return n;
    }
    bool running = number == current_thread_number();
    // The current thread is read from the live state indicator, another one from the chain saved
    // when it stopped running.
    if (!running) {
        waiting_chain = thread_saved_chain(number);
        if (!waiting_chain) return 0;
    }
    uint32_t checks = g_debug_flags;
    // The debug flags are off for the walk alone. si_text_walk traps errors itself and comes back
    // after one, so the restoring lines below are reached then too.
    g_debug_flags = 0;
    si_text_walk(&d);
    g_debug_flags = checks;
    // Must be cleared, or the next si_text_walk would list this thread again instead of what its
    // caller asked for.
    waiting_chain = nullptr;
    // A text written before an error is dropped, so the caller gets either a complete line or an
    // empty string.
    if (d.error_code) out[0] = 0;
    return std::char_traits<char16_t>::length(out);
}

size_t thread_treq_text(uint32_t number, char16_t* out, size_t size) {
    if (!out || !size) return 0;
    out[0] = 0;
    int i = thread_index_of(number);
    // An answer is given only for a thread in state TS_TGET whose request is not marked as served;
    // otherwise the text stays empty.
    if (i < 0 || thread_state_at(i) != TS_TGET || thread_served(i) == 1) return 0;
    word* req = thread_word(i, TW_TGET);
    if (!is_pocket_word(*req)) return 0;
    pocket* rp = as_pocket(*req);
    std::string text;
    // Elements 3 and 5 become "3,5". A list longer than the buffer is cut at the end, possibly
    // inside a number.
    for (uint64_t k = 0; k < pocket_element_count(rp); k++) {
        if (k) text += ',';
        text += std::to_string(element_as_integer(rp, pocket_type(rp), k));
    }
    size_t n = 0;
    for (; n < text.size() && n + 1 < size; n++) out[n] = char16_t(text[n]);
    out[n] = 0;
    return n;
}

// ---- the error report ----
namespace {

pocket* frame_function_record(pocket* f) {
    // Null for a dfn as well, so an error inside a dfn is reported without a function name and
    // without source.
    if (!f || is_dfn_frame(f)) return nullptr;
    word fn = pword(f, CF_FUNCTION);
    return is_pocket_word(fn) && is_function_record(as_pocket(fn)) ? as_pocket(fn) : nullptr;
}

char16_t* text_of_line(size_t from = 0) {
    // Two cells for each character, the size of a surrogate pair, and one for the terminator, so
    // to_utf16 cannot run short. The block comes from malloc, belongs to the caller and is null
    // when memory is lacking.
    size_t cells = 2 * (line.len - from) + 1;
    auto* s = static_cast<char16_t*>(malloc(cells * sizeof(char16_t)));
    if (s) to_utf16(&line, from, s, cells);
    return s;
}

// Serves functions and dfns alike and appends, so the stack grows in line without a reset between
// levels. Each adds a row such as "FOO[3]"; the 1 it returns keeps the walk going to the end.
int stack_entry(si_level* l, void* user) {
    pocket* f = l->frame;
    pocket* node = level_name_node(f);
    if (!node && is_dfn_frame(f)) node = dfn_written_name(f);
    if (node) put_level_name(node, true);
    int64_t n = is_dfn_frame(f) && l->suspended ? ::dfn_frame_line(f) : level_line_number(l);
    rt_put(&line, '[');
    rt_put_integer(&line, n);
    rt_put_ascii(&line, "]\r\n");
    ++*static_cast<int64_t*>(user);
    return 1;
}

}  // namespace

char16_t* error_report_message(uint32_t n) {
    line.len = 0;
    const char16_t* text = error_message_text(n);
    char number[32];
    snprintf(number, sizeof number, "Error %u", n);
    bool known = text && text[0];
    pocket* f = innermost_function_frame();
    pocket* fn = frame_function_record(f);
    pocket* node = fn ? level_name_node(f) : nullptr;
    if (node) {
        rt_put_ascii(&line, "Function \"");
        size_t from = line.len;
        rt_put_symbol_name(&line, node);
        if (line.len > from + NAME_UNITS_MAX) line.len = from + NAME_UNITS_MAX;
        rt_put_ascii(&line, known ? "\" caused a \"" : "\" caused an ");
    }
    if (known) rt_put16(&line, text);
    else rt_put_ascii(&line, number);
    if (node) {
        if (known) rt_put(&line, '"');
        rt_put_ascii(&line, " on line ");
        rt_put_integer(&line, int64_t(pword(f, CF_LINE)));
    }
    return text_of_line();
}

char16_t* error_report_stack() {
    line.len = 0;
    int64_t entries = 0;
    si_walk(stack_entry, stack_entry, nullptr, &entries);
    // The count and not the length decides: a walk that met no level gives the explanation instead
    // of an empty text.
    if (!entries) {
        line.len = 0;
        rt_put_ascii(&line, "Stack not available.\r\n On line zero of a function?\r\n Error has been []Signalled?");
    }
    return text_of_line();
}

char16_t* error_report_source() {
    line.len = 0;
    pocket* fn = frame_function_record(innermost_function_frame());
    if (!fn) {
        rt_put_ascii(&line, "Source not available (On line zero of a function?)\r\n");
        return text_of_line();
    }
    // A hidden source is simply not rendered. The line buffer stays empty, and the test after the
    // loop then supplies "Source not available", as it does for a body without lines.
    if (!record_source_hidden(fn)) {
        unsigned count = body_line_count(record_body(fn));
        for (unsigned i = 0; i < count; i++) {
            body_line_render(&line, fn, i, nullptr);
            rt_put_ascii(&line, "\r\n");
        }
    }
    if (!line.len) rt_put_ascii(&line, "Source not available\r\n");
    return text_of_line();
}

void error_report_build(error_report* r, uint32_t n) {
    // The three texts are built one after another in the same buffer, and each is copied to its
    // own block before the next begins. The report owns the blocks until error_report_free; any of
    // them may be null after a failed allocation.
    r->message = error_report_message(n);
    r->stack = error_report_stack();
    r->source = error_report_source();
}

void error_report_free(error_report* r) {
    free(r->message);
    free(r->stack);
    free(r->source);
    // Nulling the pointers makes a second call harmless, since free does nothing with a null
    // pointer.
    r->message = r->stack = r->source = nullptr;
}
