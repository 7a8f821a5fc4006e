// Display forms: the arrays that show functions, derived functions, dfns,
// namespaces and references, made in place in the slot that holds them, and
// the fetching of items of nested arrays in that form for the display.
#include <cstring>
#include "display.h"
#include "accessor.h"
#include "error.h"
#include "evaluator.h"
#include "fnbody.h"
#include "ap.h"
#include "fnarray.h"
#include "names.h"
#include "tokens.h"
#include "idiom.h"
#include "oo.h"
#include "oo_entries.h"
#include "net_names.h"

// A name node's name: 8- or 16-bit characters, zero-terminated.
static const void* node_name_text(pocket* node, bool* wide) {
    *wide = (node->flags & (1ull << 27)) != 0;
    // The text starts one word later when bit 31 of the flags is set.
    return pw(node) + ((node->flags & 0x80000000u) ? 7 : 6);
}

// Texts are built in a small C buffer and then made into one wchar32 vector.
static constexpr size_t FORM_TEXT_CELLS = 4096;
// One buffer serves all the text forms here, so a text must be made into a vector before another
// is begun. A builder resets form_length first; otherwise it would append to the previous text.
static uint32_t form_text[FORM_TEXT_CELLS];
static size_t form_length = 0;

static void text_put(uint32_t c) {
    // Characters beyond 4096 are dropped, so an overlong form is cut short rather than failing.
    if (form_length < FORM_TEXT_CELLS) form_text[form_length++] = c;
}

static void text_put_name(pocket* node) {
    bool wide;
    const void* t = node_name_text(node, &wide);
    if (wide)
        for (const char16_t* p = static_cast<const char16_t*>(t); *p; p++) text_put(*p);
    else
        for (const uint8_t* p = static_cast<const uint8_t*>(t); *p; p++) text_put(*p);
}

static void text_put_ascii(const char* s) {
    while (*s) text_put(uint8_t(*s++));
}

static pocket* text_vector() {
    pocket* p = pocket_alloc(ET_WCHAR32, 1, form_length);
    memcpy(pocket_data(p), form_text, form_length * sizeof(uint32_t));
    return p;
}

// Takes over the caller's reference to value. The slot is updated before the old pocket is
// released, and a caller that keeps a part of the old value must add its reference beforehand, as
// that release may free the whole.
static void slot_take(word* slot, pocket* value) {
    word old = *slot;
    *slot = as_word(value);
    if (is_pocket_word(old)) _relpref(&old);
}

// The result is ∇ followed by the name; a null node or one that is not a tree node gives ∇ alone.
pocket* named_function_form(pocket* node) {
    form_length = 0;
    text_put(0x2207);  // ∇
    if (node && pocket_kind_of(node) == KIND_TREE_NODE) text_put_name(node);
    return text_vector();
}

// The path of a namespace, #.a.b, from its own name and its parents' names.
static void text_put_path(pocket* ns) {
    // Collected from the namespace outwards and written in reverse: b, a, # becomes #.a.b, with a
    // dot after each name but the last. Beyond 256 levels the outermost names are left out.
    pocket* chain[256];
    int n = 0;
    for (pocket* p = ns; p && n < 256; p = space_parent(p)) chain[n++] = p;
    for (int i = n; i-- > 0;) {
        word name = ns_cell(chain[i], NS_NAME);
        bool named = is_pocket_word(name) && pocket_kind_of(as_pocket(name)) == KIND_TREE_NODE;
        if (ns_flags(chain[i]) & NSF_INSTANCE) {
            // an instance shows its class's name
            if (named) {
                text_put('[');
                text_put_name(as_pocket(name));
                text_put(']');
            } else {
                text_put_ascii("[Unnamed]");
            }
        } else if (named) {
            text_put_name(as_pocket(name));
        } else {
            text_put_ascii("[Namespace]");
        }
        if (i) text_put('.');
    }
}

// A cast view shows as the expression that made it: the class viewed as,
// ⎕CLASS, the instance.
static void display_cast_view(word* slot) {
    temps_node hr, part;
    // The vector and the part being built hang on the temporaries list, because each step
    // allocates. The elements are cleared first, so those not yet filled hold no pocket.
    temps_push(&hr, pocket_alloc(ET_NESTED, 1, 3));
    word* d = static_cast<word*>(pocket_data(as_pocket(hr.pocket)));
    d[0] = d[1] = d[2] = 0;
    temps_push(&part, nullptr);
    for (int k = 0; k < 3; k++) {
        pocket* view = space_of_ref(*slot);  // allocations may have moved it
        if (k == 1) {
            form_length = 0;
            text_put(0x2395);  // ⎕
            text_put_ascii("CLASS");
            part.pocket = as_word(text_vector());
        } else {
            part.pocket = as_word(add_ref(k == 0 ? oo_cast_class(view) : oo_cast_instance(view)));
            // This resets and reuses the shared text buffer, which is why the ⎕CLASS text is made
            // into a vector within its own step.
            display_ref(&part.pocket);
        }
        static_cast<word*>(pocket_data(as_pocket(hr.pocket)))[k] = part.pocket;
        // The vector owns the part now; clearing the temporary keeps the reference from being held
        // twice.
        part.pocket = 0;
    }
    temps_pop(&part);
    temps_pop(&hr);
    slot_take(slot, as_pocket(hr.pocket));
}

pocket* (*net_ref_display_hook)(pocket* ns) = nullptr;

// The first match decides: no namespace gives [Null], then come the namespace's own display form,
// the hook's answer, the cast view, the null flag, the DMX hook and finally the path. The slot's
// old reference is given up in exchange for the form.
void display_ref(word* slot) {
    pocket* v = as_pocket(*slot);
    pocket* ns = nullptr;
    if (pocket_kind_of(v) == KIND_PLACEHOLDER) {
        if (placeholder_subtype(v) == 0x1A0 || placeholder_subtype(v) == PH_MEMBER_REF) ns = space_of_ref(*slot);
    } else if (is_namespace_ref(v)) {
        ns = space_of_ref(*slot);
    } else if (is_namespace_pocket(v)) {
        ns = v;
    }
    form_length = 0;
    if (!ns) {
        text_put_ascii("[Null]");
        slot_take(slot, text_vector());
        return;
    }
    word df = ns_cell(ns, NS_DISPLAY);
    if (is_pocket_word(df)) {
        // The namespace keeps its stored form, so the slot gets a reference of its own, taken
        // before the release that might free the namespace.
        slot_take(slot, add_ref(as_pocket(df)));
        return;
    }
    if (net_ref_display_hook)
        if (pocket* t = net_ref_display_hook(ns)) {
            slot_take(slot, t);
            return;
        }
    uint64_t flags = ns_flags(ns);
    // A cast view lacking its class or its instance falls through and is shown like an ordinary
    // reference.
    if ((flags & NSF_CAST_VIEW) && oo_cast_class(ns) && oo_cast_instance(ns)) return display_cast_view(slot);
    if (flags & NSF_NULL) text_put_ascii("[Null]");
    else if ((flags & NSF_DMX) && dmx_display_hook) {
        dmx_display_hook(slot);
        return;
    } else text_put_path(ns);
    slot_take(slot, text_vector());
}

// Returns a reference the caller owns. Codes below 112 index the glyph table, 256 to 511 are
// idioms, and other codes raise an error.
pocket* token_display_form(word x) {
    if (is_pocket_word(x)) return add_ref(as_pocket(x));
    if (x == TK_VARIANT_OP) x = TK_VARIANT;
    if (x < 112) return wchar32_scalar(token_glyph_table[x]);
    if (x >= 256 && x < 512) return idiom_display_form(unsigned(x));
    signal_error(ERR_NONCE, 0, 0, "disp", 1319);
}

void dfn_display_form(word* slot) {
    if (function_text_form_hook) {
        function_text_form_hook(slot);
        return;
    }
    signal_error(ERR_NONCE, 0, 0, "disp", 1072);
}

// The parts of a function object: left operand, code, right operand.
constexpr int TP_LEFT = 3, TP_CODE = 4, TP_RIGHT = 5;

// The special codes are tested before the general forms, since their parts are not meant to be
// listed. What is left becomes a run of glyphs if its parts are plain tokens, otherwise a nested
// vector with one item per part present.
void display_object(word* slot) {
    pocket* obj = as_pocket(*slot);
    word part[3] = {pword(obj, TP_LEFT), pword(obj, TP_CODE), pword(obj, TP_RIGHT)};
    if (part[1] == TK_LEFT_BRACE && is_pocket_word(part[0])) {
        // a dfn: shown by its own form
        slot_take(slot, add_ref(as_pocket(part[0])));
        // The left part may itself still need converting, so it goes through the general
        // conversion.
        display_form_convert(slot);
        return;
    }
    if (part[1] == FNARRAY_CODE && is_pocket_word(part[2])) {
        // a function array shows as the array of its functions
        slot_take(slot, add_ref(as_pocket(part[2])));
        return;
    }
    if (part[1] == EXTFN_CODE && is_pocket_word(part[2])) {
        // an external function shows as its name
        slot_take(slot, external_function_display(obj));
        return;
    }
    if (part[1] == TK_NSREF && part[0]) {
        // a function bound to the namespace it was found in shows as itself,
        // a pocket or a token ({⍵} is an idiom's)
        slot_take(slot, is_pocket_word(part[0]) ? add_ref(as_pocket(part[0])) : token_display_form(part[0]));
        return;
    }
    // Code 183 shows as a dot. It is mapped before the glyph test, where a value of 112 or more
    // would rule out the short text form.
    if (part[1] == 183) part[1] = TK_DOT;
    int d = 0;
    bool glyphs = true;
    for (int i = 0; i < 3; i++) {
        // An absent part is 0: it is left out of the count but does not spoil the glyph test.
        if (part[i]) d++;
        if (part[i] >= 112) glyphs = false;
    }
    if (glyphs) {
        form_length = 0;
        for (int i = 0; i < 3; i++)
            if (part[i]) text_put(token_glyph_table[part[i]]);
        slot_take(slot, text_vector());
        return;
    }
    if (d == 1 && part[0] >= 256 && part[0] < 512) {
        slot_take(slot, token_display_form(part[0]));
        return;
    }
    // a nested vector of the parts' forms; the object stays in the slot (and
    // so its operands stay counted) until the vector is complete
    temps_node hold;
    temps_push(&hold, pocket_alloc(ET_NESTED, 1, uint64_t(d)));
    for (int i = 0, k = 0; i < 3; i++) {
        // Read again from the slot instead of the local copy, as the allocations may have moved
        // the parts. For the same reason the mapping of 183 is repeated here.
        word x = pword(as_pocket(*slot), TP_LEFT + i);
        if (TP_LEFT + i == TP_CODE && x == 183) x = TK_DOT;
        if (!x) continue;
        pocket* f = token_display_form(x);
        // The vector is fetched after the form has been made, and k packs the items: with the
        // middle part absent, left and right land at 0 and 1.
        static_cast<word*>(pocket_data(as_pocket(hold.pocket)))[k++] = as_word(f);
    }
    temps_pop(&hold);
    slot_take(slot, as_pocket(hold.pocket));
}

void display_form_convert(word* slot) {
    // Some steps only replace the slot by something nearer to an array, so the kind is examined
    // again until an array is found. The bound of 64 turns an endless chain into an error.
    for (int guard = 0; guard < 64; guard++) {
        if (!is_pocket_word(*slot)) signal_error(ERR_NONCE, 0, 0, "disp", 1072);
        pocket* v = as_pocket(*slot);
        switch (pocket_kind_of(v)) {
        case KIND_SIMPLE_ARRAY: case KIND_NESTED_ARRAY: case KIND_NOREF_11:
            return;
        case KIND_TREE_NODE:
            slot_take(slot, symbol_name_vector(v));
            return;
        case KIND_EIGHT_REF:  // a defined function
            slot_take(slot, named_function_form(function_value_node_or_null(v)));
            return;
        case KIND_ASSIGN_REF: {
            form_length = 0;
            // A target without a name node shows as [] alone.
            word n = pword(v, 3);
            if (is_pocket_word(n) && pocket_kind_of(as_pocket(n)) == KIND_TREE_NODE) text_put_name(as_pocket(n));
            text_put_ascii("[]");
            slot_take(slot, text_vector());
            return;
        }
        case KIND_INTERP_RECORD: {
            unsigned cls = unsigned(v->flags >> 12) & 0xF, sub = unsigned(v->flags >> 4) & 0xFF;
            if (cls != 5) signal_error(ERR_DOMAIN, 0, 0, "disp", 1594);
            if (sub == 15 || sub == 141) return display_ref(slot);
            if (sub == 20) return dfn_display_form(slot);
            signal_error(ERR_DOMAIN, 0, 0, "disp", 1613);
        }
        case KIND_VARIANT: {
            unsigned sub = unsigned(v->flags >> 20) & 0xF;
            // This form stands for another value, which takes its place in the slot and is then
            // converted in turn.
            if (sub == 1 && is_pocket_word(pword(v, 5))) {
                slot_take(slot, add_ref(as_pocket(pword(v, 5))));
                continue;
            }
            word n = pword(v, 3);
            slot_take(slot, named_function_form(is_pocket_word(n) ? as_pocket(n) : nullptr));
            return;
        }
        case KIND_TOKEN_POCKET:
            display_object(slot);
            continue;
        case KIND_PLACEHOLDER:
            if (placeholder_subtype(v) == 0x010) {
                slot_take(slot, add_ref(shared_empty_char()));
                return;
            }
            resolve_value_default(slot);
            // A placeholder that resolves to a placeholder is refused at once instead of going
            // round again.
            if (!is_pocket_word(*slot) || pocket_kind_of(as_pocket(*slot)) == KIND_PLACEHOLDER)
                signal_error(ERR_NONCE, 0, 0, "disp", 1044);
            continue;
        default:
            signal_error(ERR_NONCE, 0, 0, "disp", 1072);
        }
    }
    signal_error(ERR_NONCE, 0, 0, "disp", 1072);
}

// Leaves the item's form in the array register and returns the kind the item had before
// conversion, so the layout can tell a real simple scalar from a form that looks like one. The
// array must be held elsewhere, such as in a walk frame, because the register is released before
// the item gets its own reference.
unsigned item_display_form(pocket* array, uint64_t i, int* colour) {
    word v = static_cast<const word*>(pocket_data(array))[i];
    release_register(display_array_register);
    if (!is_pocket_word(v)) {
        *colour = 0;
        display_array_register.pocket = as_word(add_ref(shared_empty_char()));
        return 0;
    }
    display_array_register.pocket = as_word(add_ref(as_pocket(v)));
    unsigned kind = pocket_kind_of(as_pocket(v));
    if (kind == KIND_PLACEHOLDER && placeholder_subtype(as_pocket(v)) != 0x010) {
        // Resolved here, ahead of the colour and the returned kind, so both describe the value and
        // not the placeholder.
        resolve_value_default(&display_array_register.pocket);
        if (is_pocket_word(display_array_register.pocket))
            kind = pocket_kind_of(as_pocket(display_array_register.pocket));
    }
    *colour = display_colour_class(display_array_register.pocket);
    // The colour class is taken before this, since the conversion replaces a function or reference
    // by plain text.
    display_form_convert(&display_array_register.pocket);
    pocket* p = as_pocket(display_array_register.pocket);
    // Layout and output both fetch items through here, so they see the same squeezed element type.
    if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY) squeeze_array(p);
    return kind;
}
