// ⎕SIGNAL raises an event as if from the line that called the signalling
// function; ⎕SHADOW localises names in the running function.
#include <cstring>
#include "accessor.h"
#include "arrutil.h"
#include "dmx.h"
#include "wrapcall.h"
#include "enclose.h"
#include "exec.h"
#include "error.h"
#include "evaluator.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "names.h"
#include "net_names.h"
#include "root.h"
#include "si.h"
#include "sysnames.h"
#include "sysvars.h"
#include "trap.h"

// Message ids of the catalogue.
constexpr uint64_t NET_EXCEPTION_EVENT = 90;
constexpr int32_t MSG_BAD_EVENT = 9, MSG_BAD_SPEC = 13, MSG_NESTED_AND_LEFT = 14, MSG_BAD_MESSAGE = 15;

static bool is_char_type(unsigned t) {
    return t == ET_CHAR8 || t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32;
}

uint64_t event_number_of(pocket* array) {
    if (pocket_rank(array) > 1) signal_error(ERR_RANK, MSG_BAD_EVENT, 0, "quadsignal", 99);
    if (pocket_element_count(array) == 0) return EVENT_EMPTY;
    if (pocket_kind_of(array) != KIND_SIMPLE_ARRAY || is_char_type(pocket_type(array)))
        signal_error(ERR_DOMAIN, MSG_BAD_EVENT, 0, "quadsignal", 101);
    temps_node n;
    temps_push(&n, add_ref(array));
    accessor a;
    acc_init_target_msg(&a, &n.pocket, TARGET_INTEGER, MSG_BAD_EVENT);
    a.routine(&a);
    int64_t v = a.value.i64;
    temps_pop(&n);
    release_word(n.pocket);
    if (v < -32768 || v > 32767) signal_error(ERR_DOMAIN, MSG_BAD_EVENT, 0, "quadsignal", 108);
    return uint64_t(uint32_t(int32_t(v)));
}

// ---- ⎕SIGNAL ----

// The frame the signal is raised from: the caller of the signalling function.
static pocket* signal_resume_frame() {
    int count = 2;
    pocket* f = si_top();
    for (; f; f = frame_link(f)) {
        unsigned cls = frame_class_of(f);
        if (cls == FC_BASE) break;
        if (cls == FC_STATEMENTS && count < 2) break;
        if (cls == FC_MISC) {
            unsigned k = frame_kind(f);
            if (k == MK_THREAD_BOUNDARY || k == MK_THREAD_BOUNDARY2 || k == MK_NAMED_CALL) break;
        }
        // a function called from C (a COM client's call of a member, a
        // library's callback, the bridge's call, a transformation of ⎕R or
        // ⎕S) raises it at its return frame: below it C frames wait for the
        // call, and they hear of the signal as of any error of the function
        if (frame_is_call_from_c(f)) break;
        if (is_dfn_frame(f) || cls == FC_CONTEXT) {
            if (--count == 0) break;
        }
    }
    return f;
}

// Where the caller's pending function stood when it called the signalling
// traditional function (its call frame, just above target, keeps it); 0
// for a dfn, whose place the caller's cursor gives; NILADIC_CALL for a
// niladic function, called as its name was read.
constexpr word NILADIC_CALL = ~word(0);
static word caller_function_offset(pocket* target) {
    pocket* call = nullptr;
    for (pocket* f = si_top(); f && f != target; f = frame_link(f))
        if (frame_class_of(f) == FC_CONTEXT || is_dfn_frame(f)) call = f;
    if (!call || is_dfn_frame(call) || frame_kind(call) != CK_PENDENT) return 0;
    word fn = pword(call, CF_FUNCTION);
    if (!is_pocket_word(fn) || !is_function_record(as_pocket(fn))) return 0;
    if (!(record_header_flags(as_pocket(fn)) & HF_RIGHT)) return NILADIC_CALL;
    return pword(call, CF_UNSET) >> 32;
}

[[noreturn]] static void raise_event(uint32_t event, temps_node* payload) {
    release_slot(&next_token_register);
    release_register(Rarg);
    release_register(Larg);
    pocket* target = signal_resume_frame();
    word offset = target ? caller_function_offset(target) : 0;
    if (target) si_cut_back(target);
    // the caller stops at its call of the function, as at a primitive's
    // error; a niladic one's name is the token right of the cursor
    if (offset == NILADIC_CALL) {
        // the cursor is the caller's own again; a move beside a function
        // belongs to the line that signalled
        walk_cursor_moved = 0;
        offset = code_register.cursor && is_pocket_word(code_register.pocket) ? walk_cursor_offset() : 0;
    }
    if (offset && code_register.cursor && is_pocket_word(code_register.pocket) &&
        offset < 8 * pocket_block_words(as_pocket(code_register.pocket))) {
        walk_cursor_restore();
        walk_cursor_moved = 0;
        function_token_offset = offset;
        cursor_to_function();
    }
    release_slot(&root_slot(RS_PENDING_SIGNAL));
    root_slot(RS_PENDING_SIGNAL) = payload->pocket;
    temps_pop(payload);
    signal_error(event, 0, 0, "quadsignal", 164);
}

static void quad_signal(bool dyadic) {
    temps_node payload;
    temps_push(&payload, nullptr);
    pocket* r = as_pocket(Rarg.pocket);
    uint64_t event;
    if (pocket_kind_of(r) == KIND_NESTED_ARRAY) {
        if (dyadic) signal_error(ERR_DOMAIN, MSG_NESTED_AND_LEFT, 0, "quadsignal", 43);
        if (pocket_rank(r) > 1) signal_error(ERR_RANK, MSG_BAD_SPEC, 0, "quadsignal", 45);
        if (pocket_element_count(r) == 0) {
            temps_pop(&payload);
            release_register(Rarg);
            return;
        }
        array_item_at(&payload.pocket, r, 0);
        pocket* first = as_pocket(payload.pocket);
        if (pocket_kind_of(first) != KIND_NESTED_ARRAY) {
            event = event_number_of(first);
            release_slot(&payload.pocket);
        } else {
            if (pocket_rank(first) == 0) {
                pocket* one = pocket_alloc(ET_NESTED, 1, 1);
                static_cast<word*>(pocket_data(one))[0] = as_word(add_ref(as_pocket(
                    static_cast<word*>(pocket_data(as_pocket(payload.pocket)))[0])));
                release_slot(&payload.pocket);
                payload.pocket = as_word(one);
            }
            // the pairs mixed into a matrix
            temps_node keep;
            temps_push(&keep, as_pocket(Rarg.pocket));
            Rarg.pocket = payload.pocket;
            Rarg.accessor = 0;
            payload.pocket = 0;
            mix_nested(0);
            release_register(Rarg);
            Rarg.pocket = keep.pocket;
            temps_pop(&keep);
            payload.pocket = Rslt.pocket;
            Rslt.pocket = 0;
            Rslt.accessor = 0;
            pocket* m = as_pocket(payload.pocket);
            if (pocket_rank(m) != 2) signal_error(ERR_RANK, MSG_BAD_SPEC, 0, "quadsignal", 69);
            if (pocket_shape(m)[1] != 2) signal_error(ERR_LENGTH, MSG_BAD_SPEC, 0, "quadsignal", 70);
            event = dmx_create(&payload);
        }
    } else {
        event = event_number_of(r);
    }
    if (event & EVENT_EMPTY) {
        temps_pop(&payload);
        release_slot(&payload.pocket);
        release_register(Rarg);
        release_register(Larg);
        return;
    }
    if (event < 1 || event > 999) signal_error(ERR_DOMAIN, MSG_BAD_EVENT, 0, "quadsignal", 129);
    // a .NET exception raised from APL: the bridge's object is ⎕EXCEPTION
    bool shown = false;
    if (dyadic && event == NET_EXCEPTION_EVENT && net_signal_hook && net_signal_hook(&shown)) {
        if (shown) payload.pocket = as_word(add_ref(as_pocket(Larg.pocket)));
    } else if (dyadic) {
        pocket* l = as_pocket(Larg.pocket);
        if (pocket_element_count(l) != 0) {
            if (pocket_kind_of(l) != KIND_SIMPLE_ARRAY || !is_char_type(pocket_type(l)))
                signal_error(ERR_DOMAIN, MSG_BAD_MESSAGE, 0, "quadsignal", 32);
            if (pocket_rank(l) > 1) signal_error(ERR_RANK, MSG_BAD_MESSAGE, 0, "quadsignal", 29);
            payload.pocket = as_word(add_ref(l));
        }
    }
    raise_event(uint32_t(event), &payload);
}

void quad_signal_monadic() { quad_signal(false); }
void quad_signal_dyadic() { quad_signal(true); }

// ---- ⎕SHADOW ----

constexpr int SHADOW_NAMES_MAX = 4096;   // tuned: names one ⎕SHADOW takes
constexpr int SHADOW_TEXT_MAX = 65536;
static char32_t shadow_text[SHADOW_TEXT_MAX];
struct shadow_name {
    uint32_t start, length;
    int sysvar;  // -1 for an APL name
};
static shadow_name shadow_names[SHADOW_NAMES_MAX];

static bool name_char(char32_t c, bool first) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == U'∆' || c == U'⍙') return true;
    if (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) return true;
    return !first && ((c >= '0' && c <= '9') || c == U'¯');
}

static bool blank(char32_t c) { return c == ' ' || c == '\t' || c == 0; }

void quad_shadow() {
    if (!is_pocket_word(Rarg.pocket)) signal_error(ERR_SYNTAX, 0, 0, "quadshad", 40);
    if (pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_NESTED_ARRAY) mix_right_argument();
    pocket* r = as_pocket(Rarg.pocket);
    if (pocket_kind_of(r) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, 0, 0, "quadshad", 55);
    uint64_t total = pocket_element_count(r);
    if (total && !is_char_type(pocket_type(r))) signal_error(ERR_DOMAIN, 0, 0, "quadshad", 59);
    uint64_t cols = pocket_rank(r) == 2 ? pocket_shape(r)[1] : total;
    if (total + total / (cols ? cols : 1) + 1 >= SHADOW_TEXT_MAX) signal_error(ERR_LIMIT, 0, 0, "quadshad", 61);

    // the text, rows joined with blanks
    uint64_t len = 0;
    if (total) {
        accessor a;
        acc_init_target(&a, &Rarg.pocket, ET_WCHAR32);
        for (uint64_t i = 0; i < total; i++) {
            if (cols && i && i % cols == 0) shadow_text[len++] = ' ';
            a.routine(&a);
            shadow_text[len++] = char32_t(a.value.u32);
        }
    }
    release_register(Rarg);

    // every token checked before anything changes
    int names = 0;
    for (uint64_t i = 0; i < len;) {
        if (blank(shadow_text[i])) {
            i++;
            continue;
        }
        uint64_t s = i;
        bool quad = shadow_text[i] == U'⎕';
        if (quad) i++;
        if (i >= len || !name_char(shadow_text[i], true)) signal_error(ERR_DOMAIN, 0, 0, "quadshad", 81);
        while (i < len && name_char(shadow_text[i], false)) i++;
        if (i < len && !blank(shadow_text[i])) signal_error(ERR_DOMAIN, 0, 0, "quadshad", 81);
        if (names >= SHADOW_NAMES_MAX) signal_error(ERR_LIMIT, 0, 0, "quadshad", 83);
        shadow_name& n = shadow_names[names++];
        n.start = uint32_t(s);
        n.length = uint32_t(i - s);
        n.sysvar = -1;
        if (quad) {
            system_name_row row;
            if (!system_name_typed(shadow_text + s + 1, i - s - 1, &row) || row.cls != SYSNAME_VARIABLE)
                signal_error(ERR_DOMAIN, 0, 0, "quadshad", 81);
            int id = int(row.value & 0xFF);
            if (id == SV_SE || id == SV_DMX) signal_error(ERR_DOMAIN, 0, 0, "quadshad", 73);
            n.sysvar = id;
        }
    }
    if (!names) return;

    pocket* f = push_frame_by_class(5 + 3 * uint64_t(names), FC_LOCALS, 0);
    memset(pw(f) + 5, 0, sizeof(word) * 3 * uint64_t(names));
    pword(f, 4) = uint64_t(names);
    for (int k = names; k-- > 0;) {
        shadow_name& n = shadow_names[k];
        if (n.sysvar >= 0) {
            shadow_system_variable(uint64_t(k), n.sysvar);
        } else {
            pocket* node = symbol_lookup(shadow_text + n.start, n.length, ET_WCHAR32, new_symbol_node, 0);
            rebind_local_name(uint64_t(k), node, 0, NC_UNDEFINED);
        }
    }

    // The frame goes just below the running function's frame, so the
    // localisation ends with that function; in the session it ends now.
    pocket* t = si_top();
    pocket* g = frame_link(t);
    while (g && !(is_level_frame(g) && (frame_class_of(g) == FC_BASE || frame_kind(g) != CK_EXECUTE)))
        g = frame_link(g);
    if (!g || frame_class_of(g) == FC_BASE || frame_kind(g) != CK_PENDENT) {
        si_release_frame_locals();
        return;
    }
    // moved links carry their counts: none is taken or given
    si_head = pword(t, 3);
    pword(t, 3) = pword(g, 3);
    pword(g, 3) = as_word(t);
    si_reshaped();
}
