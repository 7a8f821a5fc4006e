// Name and value descriptions for the explorer's type column, value tips
// and the properties sheet. They never fail: what they cannot tell, they
// leave out, and every text is cut to the buffer.
#include "describe.h"
#include "utf8form.h"
#include <cstdio>
#include <cstdlib>
#include "dfn.h"
#include "display.h"
#include "error.h"
#include "ap.h"
#include "fnbody.h"
#include "heap.h"
#include "intthread.h"
#include "linerender.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "sysvars.h"
#include "sv_services.h"
#include "text.h"
#include "xvar.h"
#include "traverse.h"

namespace {

// Indexed by the element type code. Several codes share a word: 2, 3, 4 and 13 all read as int,
// and 0, 7, 8 and 9 as char, so storage width does not show.
const char16_t* const element_type_word[14] = {
    u"char", u"bool", u"int", u"int", u"int", u"double", u"nested",
    u"char", u"char", u"char", u"complex", u"rational", u"decimal", u"int",
};

// Finds where text already in the buffer ends, so that a description can follow what the caller
// wrote. The scan is bounded: without a terminator the answer is size itself, which append treats
// as full.
size_t length_of(const char16_t* buf, size_t size) {
    size_t n = 0;
    while (n < size && buf[n]) n++;
    return n;
}

// Appends text at n, cut so that the last cell keeps the terminator.
size_t append(char16_t* buf, size_t size, size_t n, const char16_t* text) {
    // Without this test the size - 1 below would wrap around for an empty buffer.
    if (size == 0) return 0;
    while (*text && n + 1 < size) buf[n++] = *text++;
    // With size 8 and n 5, two characters are copied and the terminator lands in cell 7. When n
    // came in equal to size, the last cell is overwritten instead.
    buf[n < size ? n : size - 1] = 0;
    return n;
}

// An external variable shows its file's name, a shared variable its link;
// other placeholders say nothing.
size_t placeholder_text(pocket* p, char16_t* buf, size_t size, size_t n) {
    // A full buffer leaves here, because size - 1 - n below is unsigned and would wrap once n
    // reached size.
    if (n + 1 >= size) return n;
    switch (placeholder_subtype(p)) {
    case 0:
        if (word name = xvar_file_name(p)) n += copy_chars_from_array(buf + n, size - 1 - n, as_pocket(name), true);
        buf[n] = 0;
        return n;
    case PH_SV_SHARE: return sv_services.link_text ? sv_services.link_text(p, buf, size, n) : n;
    default: return n;
    }
}

pocket* space_of_node(pocket* node) {
    word v = sn_value(node);
    if (!is_pocket_word(v)) return nullptr;
    pocket* ns = space_of_ref(v);
    return ns && is_namespace_pocket(ns) ? ns : nullptr;
}

// Appends characters [from, to) of a rendered text, surrogate pairs for
// characters beyond 16 bits, cut so that the terminator fits.
size_t append_rendered(char16_t* buf, size_t size, size_t n, const render_text* t, size_t from, size_t to) {
    if (size == 0) return 0;
    for (size_t i = from; i < to; i++) {
        char32_t c = t->c[i];
        // A surrogate pair is never split. With size 8 and n 6, a one-unit character still fits,
        // since 7 is below 8, but a pair would reach 8 and ends the copy. Later, shorter
        // characters are not tried, so the text stays a prefix.
        if (n + utf16_length(c) >= size) break;
        n += utf16_encode_char(c, buf + n);
    }
    buf[n] = 0;
    return n;
}

size_t append_chars(char16_t* buf, size_t size, size_t n, pocket* chars) {
    if (!chars || !pocket_is_array(chars)) return n;
    render_text t = {nullptr, 0, 0};
    rt_put_chars(&t, chars, false);
    n = append_rendered(buf, size, n, &t, 0, t.len);
    free(t.c);
    return n;
}

// Runs fn under a recovery point of its own: any error (an interrupt too)
// is caught, the temporaries and frames it left are dropped, and the answer
// is false.
fast_jmp_buf* guard_point = nullptr;
// The hook receives nothing but an error number, so the point to jump to and the mark for
// temporaries are kept in globals. guarded saves the outer pair and puts it back, which lets
// guarded calls nest.
temps_node* guard_temps = nullptr;
// Does not return to the code that raised the error. The temporaries go before the jump because
// their nodes are locals in stack frames that the jump abandons.
void guard_error(uint32_t) {
    if (error_services.session_cancel_input) error_services.session_cancel_input(-7);
    temps_release_above(guard_temps);
    fast_longjmp(*guard_point, 1);
}
// fn may be left in the middle, with the rest of its code skipped, so it should not hold malloc
// memory or rely on destructors. Results travel back through data and count only when the answer
// is true.
bool guarded(void (*fn)(void*), void* data) {
    fast_jmp_buf point;
    fast_jmp_buf* outer_point = guard_point;
    temps_node* outer_temps = guard_temps;
    error_hook_fn outer_hook = one_shot_error_hook;
    temps_node mark;
    temps_push(&mark, nullptr);
    guard_point = &point;
    guard_temps = &mark;
    one_shot_error_hook = guard_error;
    // Taken before the recovery point and not changed afterwards, so its value still holds after a
    // jump.
    const int64_t frames_at = si_frame_count;
    bool ok = false;
    if (fast_setjmp(point) == 0) {
        // Pushed inside the guarded part, so an error raised here is caught too. The loop below
        // removes this frame on both outcomes.
        push_marker_frame();
        fn(data);
        one_shot_error_hook = nullptr;
        ok = true;
    }
    while (si_frame_count > frames_at) pop_frame();
    one_shot_error_hook = outer_hook;
    guard_point = outer_point;
    guard_temps = outer_temps;
    temps_pop(&mark);
    return ok;
}

// The display of a derived function or other token pocket, as the session
// shows it: the held value is converted in place.
void display_in_slot(void* slot) { display_form_convert(static_cast<word*>(slot)); }

// "Object rep of " and the name of what the value represents, or false.
bool object_rep_text(pocket* p, char16_t* buf, size_t size, size_t* n) {
    // On false neither buf nor n has changed, so the caller can go on to try another description.
    // A value without a usable name still answers true, with the prefix alone.
    pocket* name = nullptr;
    if (is_function_record(p) || is_dfn_record(p)) {
        name = function_value_node(p);
    } else if (is_namespace_pocket(p) && (ns_flags(p) & NSF_UNATTACHED)) {
        word w = pword(p, NS_NAME);
        name = is_pocket_word(w) ? as_pocket(w) : nullptr;
    } else {
        return false;
    }
    *n = append(buf, size, *n, u"Object rep of ");
    if (name && pocket_kind_of(name) == KIND_TREE_NODE) {
        render_text t = {nullptr, 0, 0};
        rt_put_symbol_name(&t, name);
        *n = append_rendered(buf, size, *n, &t, 0, t.len);
        free(t.c);
    }
    return true;
}

// Carries the argument in and the result out through the untyped pointer that guarded passes.
struct kind_request {
    pocket* f;
    uint32_t kind;
};
void read_kind(void* data) {
    auto* r = static_cast<kind_request*>(data);
    r->kind = external_function_kind(r->f);
}

// An external function: its kind, or the declaration of a native one.
size_t external_function_text(pocket* f, char16_t* buf, size_t size, size_t n) {
    kind_request r{f, 0};
    if (!guarded(read_kind, &r)) return n;
    if (r.kind == ECK_AUX_PROCESSOR) return append(buf, size, n, u"External: AP");
    if (r.kind == ECK_NATIVE && external_declaration_hook) {
        if (pocket* text = external_declaration_hook(f)) return append_chars(buf, size, n, text);
    }
    return n;
}

}  // namespace

pocket* (*external_declaration_hook)(pocket* f) = nullptr;

size_t function_header_text(pocket* value, char16_t* buf, size_t count) {
    size_t n = length_of(buf, count);
    if (!value || count == 0) return n;
    if (is_function_record(value)) {
        if (value->flags & FR_LOCKED) return append(buf, count, n, u"Locked");
        render_text t = {nullptr, 0, 0};
        body_line_render(&t, value, 0, nullptr);
        // the header without its locals and its comment
        size_t end = 0;
        while (end < t.len && t.c[end] != U';' && t.c[end] != U'⍝') end++;
        while (end > 0 && t.c[end - 1] == U' ') end--;
        size_t start = 0;
        while (start < end && t.c[start] == U' ') start++;
        n = append_rendered(buf, count, n, &t, start, end);
        free(t.c);
        return n;
    }
    if (pocket_kind_of(value) != KIND_TOKEN_POCKET && !is_dfn_record(value)) return n;
    temps_node hold;
    // The conversion replaces the word in the slot, so it works on a slot of its own with its own
    // reference, and the caller's value keeps its count.
    temps_push(&hold, add_ref(value));
    if (guarded(display_in_slot, &hold.pocket) && is_pocket_word(hold.pocket))
        n = append_chars(buf, count, n, as_pocket(hold.pocket));
    // The slot is released rather than value, since it may by now hold the converted text. This
    // also runs after a failed conversion.
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return n;
}

int64_t function_fix_time(pocket* value) {
    if (!value) return 0;
    // The stamp word is read only when the flag says it is there; a function without one gives 0,
    // the same answer as no function.
    if (is_function_record(value)) return (value->flags & FR_HAS_STAMP) ? int64_t(pword(value, FR_FIX_TIME)) : 0;
    if (is_dfn_record(value)) return int64_t(pword(value, DW_FIX_TIME));
    return 0;
}

size_t function_author_text(char16_t* buf, size_t size, pocket* value) {
    // Starts the text afresh, unlike function_header_text, which continues after what is already
    // in the buffer.
    if (size) buf[0] = 0;
    if (!value) return 0;
    word who = is_function_record(value) && (value->flags & FR_HAS_STAMP) ? pword(value, FR_FIXED_BY)
               : is_dfn_record(value)                                    ? pword(value, DW_FIX_USER)
                                                                         : 0;
    return is_pocket_word(who) ? append_chars(buf, size, 0, as_pocket(who)) : 0;
}

namespace {
constexpr unsigned BUSY_SIZING_MS = 100;   // tuned: a count this long may be cancelled
struct size_request {
    pocket* node;
    uint64_t size;
};
void measure(void* data) {
    auto* r = static_cast<size_request*>(data);
    r->size = object_size_of(r->node);
}
}  // namespace

// Gives bytes, 0 for a missing node or a name without a value, and -1 when the count failed or was
// interrupted. Callers must tell -1 from a size.
int64_t object_size_guarded(pocket* node) {
    if (!node) return 0;
    // System names keep v at 0, which takes them past the simple array case to the guarded count.
    word v = sn_class(node) == NC_SYSTEM ? 0 : sn_value(node);
    if (sn_class(node) != NC_SYSTEM && !is_pocket_word(v)) return 0;
    if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY) {
        // a simple array counts at its narrowest element type
        squeeze_array(as_pocket(v));
        // Read again from the node, because squeezing may have changed which array the name holds.
        v = sn_value(node);
        // Blocks are counted in words of 8 bytes, with the name's own block included: a 5-word
        // value under a 4-word node gives 72.
        return (int64_t(pocket_block_words(as_pocket(v))) + int64_t(pocket_block_words(node))) * 8;
    }
    temps_node hold;
    temps_push(&hold, add_ref(node));
    size_request r{node, 0};
    // a long count may be cancelled: its interrupt becomes the -1 below
    if (busy_timer_hook) busy_timer_hook(BUSY_SIZING_MS);
    bool ok = guarded(measure, &r);
    // Reached after a failed count as well, since guarded returns normally in both cases.
    if (busy_timer_hook) busy_timer_hook(0);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return ok ? int64_t(r.size) : -1;
}

bool is_shared_variable(pocket* node) {
    if (!node || sn_class(node) != NC_VARIABLE || !is_pocket_word(sn_value(node))) return false;
    pocket* v = as_pocket(sn_value(node));
    // External variables are placeholders too, but with subtype 0, so they answer false here.
    return pocket_kind_of(v) == KIND_PLACEHOLDER && (placeholder_subtype(v) == PH_SV_SHARE || placeholder_subtype(v) == PH_SV_CONVERSATION);
}

const char16_t* name_class_text(pocket* node) {
    unsigned c = sn_class(node);
    if (c == NC_NAMESPACE || c == NC_SPACE_LIKE || c == NC_SPACE_LIKE2) {
        pocket* ns = space_of_node(node);
        if (ns && (ns_flags(ns) & NSF_CLASS)) return u"Class";
        if (ns && (ns_flags(ns) & NSF_INSTANCE)) return u"Instance";
        // The three namespace-like classes share one entry, also when the value leads to no
        // namespace.
        return name_class_table[NC_NAMESPACE];
    }
    return name_class_table[c];
}

// Appends the shape, then the element word: a 3 by 4 array of type 5 reads "3x4 double". An empty
// vector shows its 0.
size_t describe_array(pocket* a, char16_t* buf, size_t size) {
    size_t n = length_of(buf, size);
    unsigned t = pocket_type(a);
    const char16_t* word_text = t < 14 ? element_type_word[t] : u"";
    if (pocket_rank(a) == 0) {
        n = append(buf, size, n, u"Scalar ");
        return append(buf, size, n, word_text);
    }
    for (unsigned i = 0; i < pocket_rank(a); i++) {
        // The longest 64-bit length has 20 digits; with the x and the terminator that makes 22
        // cells.
        char digits[24];
        snprintf(digits, sizeof digits, i ? "x%llu" : "%llu", static_cast<unsigned long long>(pocket_shape(a)[i]));
        char16_t wide[24];
        size_t k = 0;
        for (; digits[k]; k++) wide[k] = char16_t(digits[k]);
        wide[k] = 0;
        n = append(buf, size, n, wide);
    }
    n = append(buf, size, n, u" ");
    return append(buf, size, n, word_text);
}

size_t describe_value_type(pocket* node, char16_t* buf, size_t size) {
    size_t n = length_of(buf, size);
    unsigned c = sn_class(node);
    // A system variable's value lives in a slot of its own, which may be absent; the other classes
    // keep theirs in the node.
    word* slot = c == NC_SYSTEM ? sysvar_slot_quiet(int(sn_sysvar_id(node))) : &sn_value(node);
    word v = slot ? *slot : 0;
    pocket* p = is_pocket_word(v) ? as_pocket(v) : nullptr;
    switch (c) {
    case NC_LABEL: return append(buf, size, n, u"Label ");
    case NC_VARIABLE:
    case NC_PROPERTY:
    case NC_SYSTEM:
        if (!p) return n;
        // Tried before the kinds below, because a variable may hold a function or namespace
        // record, which is neither placeholder nor array.
        if (object_rep_text(p, buf, size, &n)) return n;
        if (pocket_kind_of(p) == KIND_PLACEHOLDER) return placeholder_text(p, buf, size, n);
        return pocket_is_array(p) ? describe_array(p, buf, size) : n;
    case NC_FUNCTION:
    case NC_OPERATOR:
    case NC_METHOD:
        if (!p) return n;
        // Must come before the header text, which would not give an external function's kind or
        // declaration.
        if (is_external_function(as_word(p))) return external_function_text(p, buf, size, n);
        return function_header_text(p, buf, size);
    case NC_NAMESPACE:
    case NC_SPACE_LIKE:
    case NC_SPACE_LIKE2:
        if (p && object_rep_text(p, buf, size, &n)) return n;
        return append(buf, size, n, name_class_text(node));
    default: return n;
    }
}
