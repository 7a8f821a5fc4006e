// The ∇ listings of a defined function and of a dfn, as the session shows a
// function named alone: rendered from the stored tokens with control
// structures indented, lines numbered [1], [2], ...
//
// The listing is built in a buffer outside the heap and then written, so an
// interrupt or a full workspace on the way can leave nothing half-changed.
#include "display.h"
#include "dfn.h"
#include "fnbody.h"
#include "heap.h"
#include "host.h"
#include "linerender.h"
#include "names.h"

static render_text listing = {nullptr, 0, 0};

static void put_ascii(const char* s) { rt_put_ascii(&listing, s); }

// "[n]" padded with blanks to six characters (none past three digits).
static void line_number_prefix(render_text* t, unsigned n) {
    rt_put(t, '[');
    rt_put_integer(t, n);
    rt_put(t, ']');
    unsigned digits = 1;
    for (unsigned k = n; k >= 10; k /= 10) digits++;
    for (unsigned k = digits; k < 4; k++) rt_put(t, ' ');
}

static void listing_end() {
    rt_put(&listing, U'\r');
    put_ascii("     ");
    rt_put(&listing, U'∇');
}

void list_defined_function(pocket* record) {
    listing.len = 0;
    put_ascii("     ");
    rt_put(&listing, U'∇');
    unsigned n = body_line_count(record_body(record));
    int level = 0;
    for (unsigned i = 0; i < n; i++) {
        if (i) {
            rt_put(&listing, U'\r');
            line_number_prefix(&listing, i);
        }
        body_line_render(&listing, record, i, &level);
    }
    listing_end();
}

void list_dfn(pocket* d) {
    listing.len = 0;
    put_ascii("     ");
    rt_put(&listing, U'∇');
    render_indent ind = {0, -1, false, true};
    if (pocket* name = dfn_written_name(d)) {
        // the name takes the blank the first line would have had
        rt_put(&listing, ' ');
        rt_put_symbol_name(&listing, name);
        rt_put(&listing, U'←');
        ind.continued = true;
    }
    dfn_render_lines(&listing, d, line_number_prefix, &ind);
    listing_end();
}

// What a listing shows for a value: a defined function that may be shown, or
// a dfn, also as the one part of the token pocket a statement leaves when it
// ends with a function; nullptr for anything else.
static pocket* function_to_list(word v) {
    if (!is_pocket_word(v)) return nullptr;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) == KIND_TOKEN_POCKET && pword(p, 4) == 0 && pword(p, 5) == 0 && is_pocket_word(pword(p, 3)))
        p = as_pocket(pword(p, 3));
    if (is_function_record(p)) return (p->flags & FR_LOCKED) ? nullptr : p;  // locked: shown by name only
    return is_dfn_pocket(as_word(p)) ? p : nullptr;
}

// ⍕ and the matrix displays show a defined function or dfn by its ⎕VR text,
// left in Rslt; 0 for any other value (nothing changed).
int function_vr_text() {
    pocket* v = function_to_list(Rarg.pocket);
    if (!v) return 0;
    word held = as_word(add_ref(v));
    release_register(Rarg);
    Rarg.pocket = held;
    vr_build();
    return 1;
}

// The session shows a defined function or dfn named alone by its listing,
// lines ending as display lines do (the last too, except for ⍞ output).
int write_function_listing(int mode) {
    pocket* v = function_to_list(Rarg.pocket);
    if (!v) return 0;
    if (is_function_record(v)) list_defined_function(v);
    else list_dfn(v);
    if (!output_callback) return 1;
    for (size_t i = 0; i < listing.len; i++) output_callback(listing.c[i] == U'\r' ? '\n' : uint32_t(listing.c[i]));
    if (mode != 4) output_callback('\n');
    return 1;
}
