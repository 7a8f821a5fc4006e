// Property values: the check of a value given to ⎕WC or ⎕WS (an error code
// comes back, so the caller can name the failing position), the answers for
// properties never given, and the Event property's handler lists.
#include <cstring>
#include "gui_model.h"
#include "utf8form.h"
#include "elemread.h"
#include "empty_defaults.h"
#include "grid_record.h"
#include "image_index.h"
#include "gui_member_names.h"
#include "metafile_object.h"
#include "gui_session_ops.h"
#include "gui_tables.h"
#include "error.h"
#include "names.h"
#include "nspath.h"
#include "sysvars.h"

namespace {

// gui_check_value compares these with the kind held in gui_properties, so their numeric values
// matter: one added in the middle renumbers those behind it. K_TYPE and K_EVENT have no case there
// and end in its default, DOMAIN ERROR; handler values go through gui_parse_event_value.
enum : uint8_t {
    K_TYPE, K_TEXT, K_TEXTS, K_PAIR, K_BOOL, K_INT, K_NUMBER, K_ANY, K_COLOUR, K_STYLE, K_COORD, K_EVENT,
    K_ATTACH, K_NONCE, K_LIST, K_STATE, K_TABINDEX, K_BORDER, K_DEFAULT, K_VALUE,
};

// A coordinate of 32765 or more is refused: that value marks "not given".
constexpr double COORD_NOT_GIVEN = 32765.0;

// A complex array passes when gui_real_at finds a real number in each item, and callers then read
// it with gui_num_at like the other types. An empty numeric array passes too, so a caller that
// needs an item has to check the count itself.
bool is_numeric_simple(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || !(element_type_table[pocket_type(p)].class_bits & ETC_NUMERIC))
        return false;
    if (pocket_type(p) != ET_CMPX) return true;
    // complex items with no imaginary part are the real numbers they equal
    double x;
    for (uint64_t i = 0, n = pocket_element_count(p); i < n; i++)
        if (!gui_real_at(v, i, &x)) return false;
    return true;
}

// v must point outside the pocket heap, because the allocation comes before the copy and may move
// pockets. The callers here pass local arrays.
pocket* int_vector(const int32_t* v, uint64_t n) {
    pocket* p = pocket_alloc_unsqueezable(ET_INT32, 1, n);
    memcpy(pocket_data(p), v, n * sizeof(int32_t));
    return p;
}

pocket* float_pair(double a, double b) {
    pocket* p = pocket_alloc_unsqueezable(ET_FLOAT64, 1, 2);
    static_cast<double*>(pocket_data(p))[0] = a;
    static_cast<double*>(pocket_data(p))[1] = b;
    return p;
}

// A text of rank at most 1, as a vector.
int text_vector(word v, pocket** out) {
    if (!is_pocket_word(v)) return ERR_DOMAIN;
    pocket* p = as_pocket(v);
    // An empty scalar-type array of rank 1 is taken as an empty text whatever its element type, so
    // an empty numeric vector is stored just as '' is. This has to come before the gui_is_text
    // test, which would turn it away.
    if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_element_count(p) == 0 && pocket_rank(p) <= 1) {
        *out = add_ref(shared_empty_char());
        return 0;
    }
    if (!gui_is_text(v)) return ERR_DOMAIN;
    if (pocket_rank(p) > 1) return ERR_RANK;
    if (pocket_rank(p) == 1) {
        *out = add_ref(p);
        return 0;
    }
    // A scalar is copied out and rebuilt as a one-item vector, so that the value kept has rank 1
    // however it was given.
    char32_t c[2];
    path_text_of(p, c, 2);
    c[1] = 0;
    *out = ucs4_string_array(c);
    return 0;
}

// Folds A to Z alone; other letters must match exactly. The lengths are compared before the text
// is copied, and 64 characters or more never match, which keeps the copy within buf.
bool equals_folded(word v, const char* ascii) {
    if (!gui_is_text(v) || pocket_rank(as_pocket(v)) > 1) return false;
    char32_t buf[64];
    uint64_t n = pocket_element_count(as_pocket(v));
    if (n != strlen(ascii) || n >= 64) return false;
    path_text_of(as_pocket(v), buf, 64);
    for (uint64_t i = 0; i < n; i++) {
        char32_t c = buf[i] >= U'A' && buf[i] <= U'Z' ? buf[i] + 32 : buf[i];
        char32_t a = ascii[i] >= 'A' && ascii[i] <= 'Z' ? char32_t(ascii[i] + 32) : char32_t(ascii[i]);
        if (c != a) return false;
    }
    return true;
}

// A keyword of the list: exactly, or without regard to case where the
// property's keywords are matched so.
// The message of the last keyword refused: its prefix and the value's text.
char16_t refusal[GUI_REFUSAL_UNITS];   // a prefix, then up to 256 characters of two units each

// On success *index is the place in the list; on failure it is not set. With a prefix, a failed
// match leaves a message: 'Invalid Coord Type: ' and the value 'Foo' give 'Invalid Coord Type:
// Foo', while a value that is no text leaves the prefix alone. A text of rank 2 or more is a RANK
// ERROR without a message. names must end in a null pointer.
int one_name(word v, const char* const* names, int* index, bool any_case = false, const char* prefix = nullptr) {
    if (!gui_is_text(v)) {
        // a number or a namespace is no name of the list: the refusal says which list
        if (prefix) {
            uint64_t k = 0;
            for (; prefix[k]; k++) refusal[k] = char16_t(prefix[k]);
            refusal[k] = 0;
        }
        return ERR_DOMAIN;
    }
    if (pocket_rank(as_pocket(v)) > 1) return ERR_RANK;
    for (int i = 0; names[i]; i++)
        if (any_case ? equals_folded(v, names[i]) : gui_text_equals(v, names[i])) {
            *index = i;
            return 0;
        }
    if (prefix) {
        uint64_t k = 0;
        for (; prefix[k]; k++) refusal[k] = char16_t(prefix[k]);
        // the message shows at most 256 characters of a longer name, in any character width
        pocket* p = as_pocket(v);
        uint64_t n = pocket_element_count(p);
        for (uint64_t i = 0; i < n && i < GUI_REFUSAL_SHOWN; i++) {
            uint32_t c = pocket_char(p, i);
            // A code beyond Unicode's last has no UTF-16 form, so the replacement character stands
            // in for it. That keeps each character within the two units the buffer allows for.
            if (c > 0x10FFFF) c = 0xFFFD;
            k += utf16_encode_char(c, refusal + k);
        }
        refusal[k] = 0;
    }
    return ERR_DOMAIN;
}


// gui_check_value searches either list but takes the spelling it stores from coord_names, so the
// two must keep the same order up to where the shorter one ends. Inherit has to stay at index 0,
// which is tested for the root object.
const char* const coord_names[] = {"Inherit", "Prop", "Pixel", "User", "RealPixel", "ScaledPixel", "Cell", nullptr};
// Cell units walk a Grid's lines: only graphical objects (Poly … Marker, Image) take them
const char* const window_coord_names[] = {"Inherit", "Prop", "Pixel", "User", "RealPixel", "ScaledPixel", nullptr};
bool takes_cell_units(int cls) { return (cls >= 18 && cls <= 23) || cls == 28; }
// The index is turned into a side by gui_check_value: 1 and 3 mean one side, 2 and 4 the opposite
// one, 0 none. Reordering the names would break that test.
const char* const attach_names[] = {"None", "Top", "Bottom", "Left", "Right", nullptr};
// The first name of a list is the class's default: gui_check_value stores it for an empty value
// and gui_default_value reports it. Lists end in a null pointer, so a class without styles gets a
// list whose first entry is null, and both callers test for that.
const char* const* style_names(int cls) {
    static const char* const button[] = {"Push", "Toggle", "Check", "Radio", "DefPush", "CommandLink", "Split", nullptr};
    static const char* const edit[] = {"Single", "Multi", nullptr};
    static const char* const form[] = {"Standard", "Dialog", nullptr};
    static const char* const stat[] = {"BlackFrame", "GrayFrame", "GreyFrame", "WhiteFrame",
                                       "BlackBox",   "GrayBox",   "GreyBox",   "WhiteBox", nullptr};
    static const char* const splitter[] = {"Vert", "Horz", nullptr};
    static const char* const menu_item[] = {"Check", "Radio", nullptr};
    static const char* const none[] = {nullptr};
    static const char* const status_field[] = {"None", "CapsLock", "NumLock", "ScrollLock", "InsRep", "KeyMode",
                                               "Pause", "CurObj", "DQLen", "TRAP", "SI", "IO", "ML",
                                               "ThreadCount", "MMStats", nullptr};
    // a MsgBox's icon
    static const char* const msgbox[] = {"Msg", "Info", "Warn", "Error", "Query", nullptr};
    // a Locator's shape, Rect when none is given
    static const char* const locator[] = {"Rect", "Point", "Line", "Ellipse", "Circle", nullptr};
    static const char* const sheet[] = {"Standard", "Wizard", "Wizard97", nullptr};
    switch (cls) {
        case 55: return sheet;
        case 15: return msgbox;
        case 30: return locator;
        case 38: return status_field;
        case 65: return splitter;
        case 8: return menu_item;
        case GC_BUTTON: return button;
        case GC_EDIT: return edit;
        case GC_FORM: return form;
        case GC_STATIC: return stat;
        default: return none;
    }
}

// The result is two floats, with 32765 in a place that was not given. A lone 50 becomes (50,
// 32765); a nested pair of an empty item and 30 becomes (32765, 30). No items, or more than two,
// is a LENGTH ERROR.
int check_pair(int prop, word v, pocket** out) {
    // a reference or ⎕NULL is no number, whatever its rank reads
    if (!is_pocket_word(v) || gui_is_lone_item(v)) return ERR_DOMAIN;
    pocket* p = as_pocket(v);
    if (pocket_rank(p) > 1) return ERR_RANK;
    uint64_t n = pocket_element_count(p);
    if (n == 0 || n > 2) return ERR_LENGTH;
    double xy[2] = {COORD_NOT_GIVEN, COORD_NOT_GIVEN};
    for (uint64_t i = 0; i < n; i++) {
        word item = v;
        uint64_t at = i;
        if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
            item = gui_items(v)[i];
            at = 0;
            // only an empty item means "not given" (a reference counts no items, and is none)
            if (gui_empty_array(item)) continue;
            if (!is_numeric_simple(item) || pocket_element_count(as_pocket(item)) != 1) return ERR_DOMAIN;
        } else if (!is_numeric_simple(item)) {
            return ERR_DOMAIN;
        }
        // The order of the tests decides the error: 40000 is a DOMAIN ERROR by the first, -40000 a
        // LIMIT ERROR by the second, and -5 is refused for Size but passes for other pairs.
        double x = gui_num_at(item, at);
        if (x >= COORD_NOT_GIVEN) return ERR_DOMAIN;
        if (x < -32767) return ERR_LIMIT;
        if (prop == PX_SIZE && x < 0) return ERR_DOMAIN;
        xy[i] = x;
    }
    *out = float_pair(xy[0], xy[1]);
    return 0;
}

// Accepts an empty array, one number from -127 to 0, or three from 0 to 255; two items or four are
// a LENGTH ERROR. Emptiness is tested before the type, so an empty text passes as well. *out is
// the value itself with one more count unless its shape or type has to change.
int check_colour(word v, pocket** out) {
    // a namespace has no items, but is no colour either
    if (!is_pocket_word(v) || !pocket_is_array(as_pocket(v))) return ERR_DOMAIN;
    pocket* p = as_pocket(v);
    if (pocket_element_count(p) == 0) {
        *out = add_ref(shared_empty_numeric());
        return 0;
    }
    if (!is_numeric_simple(v)) return ERR_DOMAIN;
    if (pocket_rank(p) > 2) return ERR_RANK;
    uint64_t n = pocket_element_count(p);
    // a one-row matrix is the triple it holds
    if (pocket_rank(p) == 2 && (pocket_shape(p)[0] != 1 || n != 3)) return ERR_LENGTH;
    if (n == 1) {
        // a negative number is one of the system's colours (a signed byte);
        // 0 is the default colour, as ⎕WG reads an ungiven one
        if (int64_t x; !gui_whole_at(v, 0, -127, 0, &x)) return ERR_DOMAIN;
    } else if (n == 3) {
        for (uint64_t i = 0; i < 3; i++)
            if (int64_t x; !gui_whole_at(v, i, 0, 255, &x)) return ERR_DOMAIN;
    } else {
        return ERR_LENGTH;
    }
    // At this point a rank of 2 means a 1 by 3 matrix, since other matrices were refused above. It
    // becomes an integer vector, as does a complex triple; a vector of three in a real type skips
    // this and is kept as given.
    if (pocket_rank(p) == 2 || (n == 3 && pocket_type(p) == ET_CMPX)) {
        int32_t rgb[3];   // read before the allocation moves the value
        for (uint64_t i = 0; i < 3; i++) rgb[i] = int32_t(gui_num_at(v, i));
        pocket* r = pocket_alloc_unsqueezable(ET_INT32, 1, 3);
        for (uint64_t i = 0; i < 3; i++) static_cast<int32_t*>(pocket_data(r))[i] = rgb[i];
        *out = r;
        return 0;
    }
    // a colour held in complex items is kept as the integers the others are, in its own shape
    if (pocket_type(p) == ET_CMPX) {
        int32_t x = int32_t(gui_num_at(v, 0));
        *out = pocket_rank(p) ? int_vector(&x, 1) : int_scalar_from_i64(x);
        return 0;
    }
    *out = add_ref(p);
    return 0;
}

// A vector of colours, each as check_colour takes it; kept as given.
int check_colour_list(word v, pocket** out) {
    pocket* p = as_pocket(v);
    if (!pocket_is_array(p)) return ERR_DOMAIN;
    if (pocket_rank(p) > 1) return ERR_RANK;
    uint64_t k = pocket_element_count(p);
    for (uint64_t i = 0; i < k; i++) {
        word item = gui_items(v)[i];
        if (!is_pocket_word(item) || pocket_kind_of(as_pocket(item)) == KIND_NESTED_ARRAY) return ERR_DOMAIN;
        // check_colour is used for its verdict here. What it hands back, possibly a converted
        // copy, is released again and the original list is stored.
        pocket* checked = nullptr;
        if (int e = check_colour(item, &checked)) return e;
        word c = as_word(checked);
        release_word(c);
    }
    *out = add_ref(p);
    return 0;
}

// Both bounds are inclusive. A value that yields no integer is a LENGTH ERROR when it is an array
// with a count other than one, and a DOMAIN ERROR otherwise: for a Boolean property, 1 0 fails on
// its length and 2 on its range.
int check_int(word v, int64_t lo, int64_t hi, pocket** out) {
    bool ok;
    int64_t x = gui_int_of(v, &ok);
    if (!ok) return is_pocket_word(v) && !gui_is_lone_item(v) && pocket_element_count(as_pocket(v)) != 1 ? ERR_LENGTH : ERR_DOMAIN;
    if (x < lo || x > hi) return ERR_DOMAIN;
    *out = int_scalar_from_i64(x);
    return 0;
}

}  // namespace

int gui_colour_check(word v, pocket** out) { return check_colour(v, out); }

// Widens byte by byte, so s must be plain ASCII. At most 63 characters are copied and the rest is
// cut off; the keywords in this file are all shorter.
pocket* gui_ascii_text(const char* s) {
    char16_t buf[64];
    uint64_t k = 0;
    for (; s[k] && k < 63; k++) buf[k] = char16_t(s[k]);
    buf[k] = 0;
    return gui_text_value(buf);
}

pocket* gui_float_pair(double a, double b) { return float_pair(a, b); }

// The old message is cleared first, so that one left by an earlier check cannot be taken for this
// one's. Case matters in this match, unlike in gui_keyword_check_any_case.
int gui_keyword_check(word v, const char* const* names, int* index, const char* prefix) {
    refusal[0] = 0;
    return one_name(v, names, index, false, prefix);
}

bool gui_push_style(word style) {
    return style && gui_is_text(style) && (gui_text_equals(style, "Push") || gui_text_equals(style, "DefPush"));
}

int gui_style_name_check(word v, const char* const* names, int* index) {
    static const char prefix[] = "Invalid Style Type: ";
    refusal[0] = 0;
    if (is_pocket_word(v) && gui_is_text(v)) return one_name(v, names, index, true, prefix);
    // a number or a namespace is one element, and no name
    for (uint64_t k = 0; k < sizeof prefix; k++) refusal[k] = char16_t(prefix[k]);
    return ERR_DOMAIN;
}

int gui_keyword_check_any_case(word v, const char* const* names, int* index, const char* prefix) {
    refusal[0] = 0;
    return one_name(v, names, index, true, prefix);
}

void gui_value_refusal_clear() { refusal[0] = 0; }

bool gui_text_equals_any_case(word v, const char* ascii) { return equals_folded(v, ascii); }

// The pointer leads into one shared buffer that the next check clears or overwrites, so the
// message has to be used or copied before then. Null means that no message is held.
const char16_t* gui_value_refusal() {
    return refusal[0] ? refusal : nullptr;
}

// On 0, *out is a counted value for the caller to store, which is often not the one given: a style
// comes back in the list's spelling, a tab position without the index origin. On an error *out is
// null, and gui_value_refusal may have a message about the value.
int gui_check_value(int cls, int prop, word v, pocket** out) {
    *out = nullptr;
    refusal[0] = 0;
    switch (gui_properties[prop].kind) {
        case K_TEXT: return text_vector(v, out);
        case K_TEXTS: {
            if (!is_pocket_word(v)) return ERR_DOMAIN;
            pocket* p = as_pocket(v);
            if (pocket_kind_of(p) == KIND_NESTED_ARRAY) {
                if (pocket_rank(p) > 1) return ERR_RANK;
                for (uint64_t i = 0; i < pocket_element_count(p); i++) {
                    word t = gui_items(v)[i];
                    // an empty item is no text either unless it is characters
                    if (!gui_is_text(t)) return ERR_DOMAIN;
                    if (pocket_rank(as_pocket(t)) > 1) return ERR_RANK;
                }
                *out = add_ref(p);
                return 0;
            }
            // A character matrix is kept whole, one text to a row. A simple scalar or vector is a
            // single text and comes back as a vector.
            if (pocket_rank(p) == 2 && gui_is_text(v)) {
                *out = add_ref(p);
                return 0;
            }
            if (pocket_rank(p) > 2) return ERR_RANK;
            return text_vector(v, out);
        }
        case K_PAIR: return check_pair(prop, v, out);
        case K_BOOL: return check_int(v, 0, 1, out);
        case K_DEFAULT: return check_int(v, 0, cls == 15 /* MsgBox: its button */ ? 3 : 1, out);
        case K_INT: return check_int(v, -2147483647, 2147483647, out);
        case K_STATE: return check_int(v, 0, cls == GC_FORM || cls == GC_SUBFORM ? 2 : 1, out);
        case K_BORDER: {
            int e = check_int(v, 0, 3, out);
            if (e) return e;
            bool okb;
            // check_int has already made the scalar, so a border that the class does not take must
            // be released and *out cleared again. 2 is for a Form or SubForm, 3 for a Form alone;
            // 0 and 1 pass for any class.
            int64_t b = gui_int_of(as_word(*out), &okb);
            if ((b == 2 && cls != GC_FORM && cls != GC_SUBFORM) || (b == 3 && cls != GC_FORM)) {
                word w = as_word(*out);
                release_word(w);
                *out = nullptr;
                return ERR_DOMAIN;
            }
            return 0;
        }
        case K_NUMBER: {
            bool ok;
            if (!is_numeric_simple(v)) return ERR_DOMAIN;
            if (pocket_element_count(as_pocket(v)) != 1) return ERR_LENGTH;
            (void)ok;
            // 2.5 is kept as a float, 3.0 becomes the integer 3, and 3000000000 stays a float. The
            // cast to int32_t below is reached for values from 0 to 2147483647, where it cannot
            // overflow. Beyond 4294967295 the answer is a NONCE ERROR.
            double x = gui_num_at(v, 0);
            if (x < 0) return ERR_DOMAIN;
            if (x > 4294967295.0) return ERR_NONCE;
            // whole numbers beyond 32 bits stay floats: arrays hold no wider integers
            *out = x <= 2147483647.0 && x == double(int32_t(x)) ? int_scalar_from_i64(int64_t(x)) : float_scalar(x);
            return 0;
        }
        // Kept as given with one more count; no shape or type is refused here.
        case K_ANY: *out = add_ref(as_pocket(v)); return 0;
        case K_VALUE: *out = add_ref(as_pocket(v)); return 0;
        case K_COLOUR:
            // a Grid's cell colours are one per cell type
            if (cls == GRID_CLASS && (prop == PX_BCOL || prop == PX_FCOL) && is_pocket_word(v) &&
                pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY)
                return check_colour_list(v, out);
            return check_colour(v, out);
        case K_STYLE: {
            int i;
            // the empty value is the class's own style
            if (is_pocket_word(v) && pocket_is_array(as_pocket(v)) && !pocket_element_count(as_pocket(v))) {
                const char* first = style_names(cls)[0];
                *out = first ? gui_ascii_text(first) : add_ref(shared_empty_char());
                return 0;
            }
            int e = gui_style_name_check(v, style_names(cls), &i);
            if (e) return e;
            *out = gui_ascii_text(style_names(cls)[i]);   // kept as the list spells it
            return 0;
        }
        case K_COORD: {
            int i;
            // The class picks the list, so for a class that takes no cell units 'Cell' is an
            // unknown name and gets the same refusal message as any other.
            int e = one_name(v, takes_cell_units(cls) ? coord_names : window_coord_names, &i, true, "Invalid Coord Type: ");
            if (e) return e;
            if (cls == GC_ROOT && i == 0) return ERR_NONCE;   // the root inherits from nothing
            *out = gui_ascii_text(coord_names[i]);
            return 0;
        }
        case K_ATTACH: {
            if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY) return ERR_DOMAIN;
            if (pocket_rank(as_pocket(v)) != 1) return ERR_RANK;
            if (pocket_element_count(as_pocket(v)) != 4) return ERR_LENGTH;
            // kept as the names ⎕WG gives: an edge of the owner by the edge it faces
            int code[4];
            // Top and Left give 255, Bottom and Right 1. The loop further down names the side by
            // its position, so 'Left' in the first place is stored as 'Top' and 'Bottom' in the
            // second as 'Right'. The names are all checked before anything is allocated, so the
            // early return has nothing to release.
            for (int k = 0; k < 4; k++) {
                int i;
                int e = one_name(gui_items(v)[k], attach_names, &i, true, "Invalid Attachment: ");
                if (e) return e;
                code[k] = i == 0 ? 0 : i == 1 || i == 3 ? 255 : 1;
            }
            temps_node a;
            temps_push(&a, pocket_alloc(ET_NESTED, 1, 4));
            // Counted zeros fill the cells first, so that the array holds valid items while the
            // texts are being allocated and release_slot finds something to release.
            for (int k = 0; k < 4; k++) gui_items(a.pocket)[k] = as_word(add_ref(shared_zero()));
            for (int k = 0; k < 4; k++) {
                bool vertical = k % 2 == 0;   // top and bottom
                const char* name = code[k] == 0 ? "None" : code[k] == 255 ? (vertical ? "Top" : "Left")
                                                                            : (vertical ? "Bottom" : "Right");
                // The text is made first and the cell's address taken second: an allocation can
                // move the array, and an address taken earlier would point to its old place.
                pocket* t = gui_ascii_text(name);
                word* cell = &gui_items(a.pocket)[k];
                release_slot(cell);
                *cell = as_word(t);
            }
            temps_pop(&a);
            *out = as_pocket(a.pocket);
            return 0;
        }
        case K_TABINDEX: {
            bool ok;
            int64_t x = gui_int_of(v, &ok);
            // a place the record's 32-bit numbers hold
            if (!ok || x > INT32_MAX) return ERR_DOMAIN;
            // The position is stored counted from 0. With an index origin of 1, the first place is
            // given as 1 and stored as 0, while a given 0 turns into -1 and is refused.
            x -= gui_index_origin();
            if (x < 0) return ERR_DOMAIN;
            *out = int_scalar_from_i64(x);
            return 0;
        }
        case K_NONCE: return ERR_NONCE;
        case K_LIST: return ERR_DOMAIN;
        default: return ERR_DOMAIN;
    }
}

// ⎕WG's answer for a property that holds no given value.
pocket* gui_default_value(int n, int cls, int prop) {
    // Each answer comes back counted. For position, size and text size an object with a positive n
    // is asked through gui_window_value first, and the constants serve when that gives null or
    // when the question is about a class with no object.
    switch (prop) {
        case PX_TYPE: return gui_text_value(gui_class_name(cls));
        case PX_CAPTION: case PX_TEXT: case PX_HINT: case PX_TIP: case PX_PASSWORD:
            return add_ref(shared_empty_char());
        case PX_POSN: {
            if (pocket* own = n > 0 ? gui_window_value(n, prop) : nullptr) return own;
            // tuned: a form opens a quarter of the way in, a control at its owner's corner
            double a = cls == GC_FORM ? 25.0 : 0.0;
            return float_pair(a, a);
        }
        case PX_SIZE:
            if (pocket* own = n > 0 ? gui_window_value(n, prop) : nullptr) return own;
            if (cls == GC_ROOT) return float_pair(100.0, 100.0);
            if (cls == GC_FORM || cls == GC_SUBFORM) return float_pair(50.0, 50.0);
            return float_pair(5.0, 10.0);   // tuned: the default control
        case PX_INTERVAL: return int_scalar_from_i64(1000);
        case PX_FCOL: case PX_BCOL:
            // the bars are made on the face colour
            if (prop == PX_BCOL && (cls == 36 || cls == 37 || cls == 41 || cls == 66 || cls == 67))
                return int_scalar_from_i64(-16);
            // a Grid's BCol is its cells' list, empty when none is given; every other colour reads 0
            if (prop == PX_BCOL && cls == GRID_CLASS) return add_ref(shared_empty_numeric());
            return int_scalar_from_i64(0);
        case PX_STYLE: {
            const char* const* names = style_names(cls);
            if (!names[0]) return add_ref(shared_empty_char());
            char16_t buf[32];
            uint64_t k = 0;
            for (; names[0][k] && k < 31; k++) buf[k] = char16_t(names[0][k]);
            buf[k] = 0;
            return gui_text_value(buf);
        }
        case PX_COORD: return gui_text_value(cls == GC_ROOT ? u"Prop" : cls == 16 ? u"Pixel" : u"Inherit");   // a Font's is its own
        case PX_BORDER: return int_scalar_from_i64(gui_default_border(n, cls));
        case PX_STATE: case PX_DEFAULT: case PX_CANCEL: case PX_READONLY: case PX_MAXLENGTH:
            return int_scalar_from_i64(0);
        case PX_ACTIVE: case PX_VISIBLE: case PX_SIZEABLE: case PX_MOVEABLE: return int_scalar_from_i64(1);
        case PX_HANDLE:
            // a Metafile's is its picture's, closed first
            if (cls == 32) return int_scalar_from_i64(int64_t(metafile_close(n)));
            return int_scalar_from_i64(int64_t(gui_window_handle(n)));
        case PX_TEXTSIZE:
            if (pocket* own = n > 0 ? gui_window_value(n, prop) : nullptr) return own;
            return float_pair(0.0, 0.0);
        case PX_EVENT: return gui_event_property(n);
        case PX_DATA: return add_ref(shared_empty_numeric());
        case PX_VALUE: return gui_unset_field_value(n);
        case PX_KEEPONCLOSE: {
            // The record may be absent, and the answer is then 0, as for a flag that is not set.
            int32_t* h = gui_head(n);
            return int_scalar_from_i64(h && (h[H_FLAGS] & OF_KEEP_ON_CLOSE) ? 1 : 0);
        }
        case PX_ATTACH: {
            temps_node v;
            temps_push(&v, pocket_alloc(ET_NESTED, 1, 4));
            for (int i = 0; i < 4; i++) gui_items(v.pocket)[i] = as_word(add_ref(shared_zero()));
            for (int i = 0; i < 4; i++) {
                pocket* t = gui_text_value(u"None");
                word* cell = &gui_items(v.pocket)[i];
                release_slot(cell);
                *cell = as_word(t);
            }
            temps_pop(&v);
            return as_pocket(v.pocket);
        }
        case PX_TABINDEX: return int_scalar_from_i64(gui_child_position(n) + gui_index_origin());
        case PX_APLVERSION: {
            static const char16_t* const parts[4] = {u"Linux-64", u"15.0.32236.0", u"W", u"Runtime"};
            temps_node v;
            temps_push(&v, pocket_alloc(ET_NESTED, 1, 4));
            for (int i = 0; i < 4; i++) gui_items(v.pocket)[i] = as_word(add_ref(shared_zero()));
            for (int i = 0; i < 4; i++) {
                pocket* t = gui_text_value(parts[i]);
                word* cell = &gui_items(v.pocket)[i];
                release_slot(cell);
                *cell = as_word(t);
            }
            temps_pop(&v);
            return as_pocket(v.pocket);
        }
        case PX_EVENTLIST: return gui_event_list(cls);
        case PX_METHODLIST: return gui_method_list(cls);
        case PX_PROPLIST: case PX_CHILDLIST: {
            // an empty list keeps the empty text as its prototype
            struct names {
                const char16_t* at[GUI_PROPERTY_IDS];
                uint64_t n;
            } list;
            list.n = 0;
            // The names are gathered before anything is allocated, because the vector's length has
            // to be known first. The callback keeps pointers and not copies, so the names must
            // still be there in the loop below. It captures nothing and reaches the list through
            // the context argument.
            gui_class_names(cls, prop == PX_PROPLIST ? 0 : 3,
                            [](const char16_t* name, void* c) {
                                names* l = static_cast<names*>(c);
                                l->at[l->n++] = name;
                            },
                            &list);
            temps_node v;
            temps_push(&v, pocket_alloc(ET_NESTED, 1, list.n));
            for (uint64_t i = 0; i < list.n; i++) gui_items(v.pocket)[i] = as_word(add_ref(shared_zero()));
            for (uint64_t i = 0; i < list.n; i++) {
                pocket* t = gui_text_value(list.at[i]);
                word* cell = &gui_items(v.pocket)[i];
                release_slot(cell);
                *cell = as_word(t);
            }
            temps_pop(&v);
            return as_pocket(v.pocket);
        }
        default: return add_ref(shared_empty_numeric());
    }
}

// ---- event handlers ----
// Entry: nested (head, designation, action value, extra); head int32 of
// (event, action, flags, has extra); flags 1 designated by name, 2 with "on".
namespace {

// E_DESIGNATION, E_VALUE and E_EXTRA must stay next to each other in this order, because list_put
// fills them as E_DESIGNATION + i. E_ITEMS is the length of an entry.
enum { E_HEAD, E_DESIGNATION, E_VALUE, E_EXTRA, E_ITEMS };
enum { EH_EVENT, EH_ACTION, EH_FLAGS, EH_HAS_EXTRA };

// The object whose handlers are being set, 0 for none yet.
int designating_object = 0;

// An event named or numbered: its number, or -error.
int designation(word item, int* flags) {
    *flags = 0;
    // The answer is 0 or more for an event, 0 being the one that stands for all events, and a
    // negated error code otherwise; callers must therefore test for less than 0. *flags ends as 0
    // for a number, 1 for a name and 3 for a name found behind 'on'.
    if (!is_pocket_word(item)) return -ERR_DOMAIN;
    pocket* p = as_pocket(item);
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) return -ERR_DOMAIN;
    if (gui_is_text(item)) {
        if (pocket_rank(p) > 1) return -ERR_RANK;
        char32_t text[256];
        if (pocket_element_count(p) >= 256) return -ERR_DOMAIN;
        uint64_t n = path_text_of(p, text, 256);
        *flags = 1;
        const char32_t* t = text;
        // the interpreter's own entries are never found by name
        auto named = [](const char32_t* s, uint64_t k) {
            // An internal event found by name is answered as -1, like an unknown one. The numeric
            // branch at the end does not look at the flag, so its number is still taken.
            int e = gui_event_number_exact(s, k);
            return e >= 0 && (gui_event_flags(e) & EF_INTERNAL) ? -1 : e;
        };
        // The part after 'on' is tried first and the whole text second, so an event whose own name
        // begins with 'on' can still be found. A bare 'on' is too short to be split.
        if (n > 2 && t[0] == U'o' && t[1] == U'n') {
            int e = named(t + 2, n - 2);
            if (e >= 0) {
                *flags = 3;
                return e;
            }
        }
        int e = named(t, n);
        // The object's own event names are tried last, so they cannot take the place of a built-in
        // one. With no object known, designating_object is 0 and the hook is not called.
        if (e < 0 && designating_object && gui_object_event_name_hook)
            e = gui_object_event_name_hook(designating_object, t, n);
        return e >= 0 ? e : -ERR_DOMAIN;
    }
    bool ok;
    int64_t e = gui_int_of(item, &ok);
    if (!ok || e < 0 || e > 65535) return -ERR_DOMAIN;
    return int(e);
}

// Tells a list of events from a specification, as both can be nested vectors. Items must be all
// texts or all non-texts, and each text must name an event: if 'Click' is an event and 'MyFn' is
// not, ('Click' 'MyFn') is no list and gets read as event and action. Through designation the
// answer can depend on designating_object.
bool is_designation_list(word v) {
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY) return false;
    uint64_t n = pocket_element_count(as_pocket(v));
    if (n == 0) return false;
    bool text = gui_is_text(gui_items(v)[0]);
    for (uint64_t i = 0; i < n; i++) {
        word it = gui_items(v)[i];
        if (!is_pocket_word(it) || pocket_kind_of(as_pocket(it)) == KIND_NESTED_ARRAY) return false;
        if (gui_is_text(it) != text || pocket_rank(as_pocket(it)) > 1) return false;
        int f;
        if (text && designation(it, &f) < 0) return false;
    }
    return true;
}

// The action of a handler: its code and, for texts, the value kept.
int callback_action(word v, pocket** kept, int* code) {
    *kept = nullptr;
    // The codes are 100 for a function name, 101 for text to execute, 102 for a session operation,
    // 104 for a function name ended by &, 103 for -1, and 0 or 1 as given. *kept stays null for
    // the numbers, and one_spec then keeps the number itself.
    if (!is_pocket_word(v)) return ERR_DOMAIN;
    pocket* p = as_pocket(v);
    if (pocket_rank(p) > 1) return ERR_RANK;
    if (gui_is_text(v)) {
        uint64_t n = pocket_element_count(p);
        char32_t text[1024];
        // The terminator set below needs a place in `text`, so 1023 characters is the longest
        // action taken.
        if (n >= 1024) return ERR_LIMIT;
        path_text_of(p, text, 1024);
        text[n] = 0;
        if (n && text[0] == U'⍎') {
            *code = 101;
            *kept = ucs4_string_array(text + 1);
            return 0;
        }
        if (n && text[0] == U'[') {
            int op = gui_session_ops.number ? gui_session_ops.number(text, n) : 0;
            if (op) {
                *code = 102;
                *kept = int_scalar_from_i64(op);
                return 0;
            }
            char16_t msg[1100] = u"Invalid System Operation: ";
            // 26 is the length of the prefix, so the value's text follows right behind it, and
            // stopping at 1099 leaves room for the NUL. This error is signalled here and not
            // returned as a code, because it carries a message of its own.
            uint64_t k = 26;
            for (uint64_t i = 0; i < n && k < 1099; i++) msg[k++] = char16_t(text[i]);
            msg[k] = 0;
            signal_error(ERR_DOMAIN, 37, 0, "qwind1", __LINE__, msg);
        }
        *code = 100;
        // blanks around a function name are no part of it
        uint64_t a = 0, b = n;
        while (a < b && text[a] == U' ') a++;
        while (b > a && text[b - 1] == U' ') b--;
        // Tested after the blanks are gone: ' Foo& ' is trimmed to 'Foo&', which gives code 104
        // and keeps 'Foo'. A lone '&' is too short for this and stays a name with code 100.
        if (b - a > 1 && text[b - 1] == U'&') *code = 104, b--;
        text[b] = 0;
        *kept = ucs4_string_array(text + a);
        return 0;
    }
    if (pocket_kind_of(p) == KIND_NESTED_ARRAY) return ERR_DOMAIN;
    if (pocket_element_count(p) != 1) return ERR_LENGTH;
    bool ok;
    int64_t x = gui_int_of(v, &ok);
    if (!ok || x < -1 || x > 1) return ERR_DOMAIN;
    *code = x == -1 ? 103 : int(x);
    return 0;
}

// Puts (or with action 0 removes) the handler of one event in the list. The
// values are in nodes of the temporaries stack: allocation moves them.
void list_put(temps_node* list, int event, int action, int flags, temps_node* desig, temps_node* value,
              temps_node* extra) {
    // The list is kept in ascending order of event number with one entry to an event, which lets
    // handler_walk look for the entry for all events at the front. `at` ends on the entry with
    // this number or on the place where a new one belongs.
    uint64_t n = pocket_element_count(as_pocket(list->pocket));
    uint64_t at = 0;
    bool replace = false;
    for (; at < n; at++) {
        int e = static_cast<int32_t*>(pocket_data(as_pocket(gui_items(gui_items(list->pocket)[at])[E_HEAD])))[EH_EVENT];
        if (e == event) { replace = true; break; }
        if (e > event) break;
    }
    // Take a list with events 10 and 30. Adding 20 stops at index 1 and gives m = 3, replacing 30
    // gives 2 and removing 30 gives 1. Removing an event that has no entry gives a new list of the
    // same entries.
    uint64_t m = n + (action ? 1 : 0) - (replace ? 1 : 0);
    temps_node entry;
    temps_push(&entry, nullptr);
    if (action) {
        entry.pocket = as_word(pocket_alloc(ET_NESTED, 1, E_ITEMS));
        for (int i = 0; i < E_ITEMS; i++) gui_items(entry.pocket)[i] = as_word(add_ref(shared_zero()));
        int32_t h[4] = {event, action, flags, extra ? 1 : 0};
        pocket* head = int_vector(h, 4);
        word* cell = &gui_items(entry.pocket)[E_HEAD];
        release_slot(cell);
        *cell = as_word(head);
        temps_node* vals[3] = {desig, value, extra};
        // A value not given leaves the zero scalar in its cell, so E_EXTRA can be read in any
        // entry; the last item of the head says whether it was given.
        for (int i = 0; i < 3; i++)
            if (vals[i] && is_pocket_word(vals[i]->pocket)) {
                cell = &gui_items(entry.pocket)[E_DESIGNATION + i];
                release_slot(cell);
                *cell = as_word(add_ref(as_pocket(vals[i]->pocket)));
            }
    }
    // The old list's word is read from its node after this allocation, which may have moved it.
    // Existing entries are shared with the new list by raising their counts, not copied.
    pocket* nl = pocket_alloc(ET_NESTED, 1, m);
    word old = list->pocket;
    uint64_t k = 0;
    for (uint64_t i = 0; i < n; i++) {
        // The entry's count passes to the new list, and the zero left in the node marks it as
        // placed. When the entry belongs at the end (`at` equals n) the loop never gets here, and
        // the line after the loop appends it.
        if (i == at && action) gui_items(as_word(nl))[k++] = entry.pocket, entry.pocket = 0;
        if (i == at && replace) continue;
        gui_items(as_word(nl))[k++] = as_word(add_ref(as_pocket(gui_items(old)[i])));
    }
    if (entry.pocket) gui_items(as_word(nl))[k++] = entry.pocket, entry.pocket = 0;
    temps_pop(&entry);
    list->pocket = as_word(nl);
    release_word(old);
}

// One specification (in a node): events, action, extra argument.
int one_spec(temps_node* spec, temps_node* list) {
    // The arrays in use sit in nodes of the temporaries stack and are read again through them
    // after steps that allocate. Once the nodes are pushed, an error is carried in `err` to the
    // end instead of being returned at once, so that the pops, in reverse order, and the releases
    // still run.
    word sp = spec->pocket;
    if (!is_pocket_word(sp) || pocket_kind_of(as_pocket(sp)) != KIND_NESTED_ARRAY) return ERR_DOMAIN;
    if (pocket_rank(as_pocket(sp)) > 1) return ERR_RANK;
    uint64_t n = pocket_element_count(as_pocket(sp));
    // an event with no action is no handler entry; a second action or extra argument is not supported
    if (n < 2 || n > 3) return n > 3 ? ERR_NONCE : ERR_LENGTH;
    int action = 0;
    temps_node kept, extra, events;
    temps_push(&kept, nullptr);
    temps_push(&extra, n == 3 ? add_ref(as_pocket(gui_items(spec->pocket)[2])) : nullptr);
    temps_push(&events, add_ref(as_pocket(gui_items(spec->pocket)[0])));
    int err = 0;
    if (n >= 2) {
        pocket* k;
        err = callback_action(gui_items(spec->pocket)[1], &k, &action);
        // the number itself is kept for the actions given as numbers
        if (!err) kept.pocket = k ? as_word(k) : as_word(add_ref(as_pocket(gui_items(spec->pocket)[1])));
    }
    word ev = events.pocket;
    uint64_t count = 1;
    // Several events come as a list of designations or as a simple numeric vector of two or more:
    // (10 20) 'Foo' makes two entries with the same action. A text is one name and not a list of
    // its characters.
    bool several = !err && (is_designation_list(ev) ||
                            (is_pocket_word(ev) && !gui_is_text(ev) && pocket_kind_of(as_pocket(ev)) == KIND_SIMPLE_ARRAY &&
                             pocket_element_count(as_pocket(ev)) > 1));
    if (several) count = pocket_element_count(as_pocket(ev));
    for (uint64_t i = 0; i < count && !err; i++) {
        temps_node d;
        temps_push(&d, nullptr);
        if (several && pocket_kind_of(as_pocket(events.pocket)) == KIND_NESTED_ARRAY)
            d.pocket = as_word(add_ref(as_pocket(gui_items(events.pocket)[i])));
        else if (several)
            d.pocket = as_word(number_scalar_from_i64(int64_t(gui_num_at(events.pocket, i))));
        else
            d.pocket = as_word(add_ref(as_pocket(events.pocket)));
        int flags;
        int e = designation(d.pocket, &flags);
        // The first bad event ends the loop. Those before it have already been put in the caller's
        // list by then.
        if (e < 0) {
            err = -e;
        } else if (e == 0) {
            // "All": the list starts afresh; with no action nothing is added
            pocket* empty = pocket_alloc(ET_NESTED, 1, 0);
            // The empty list goes into the node before the old one is released, so the node does
            // not point to a released array. An entry added for event 0 is then the first, and
            // events set later sort behind it.
            word old = list->pocket;
            list->pocket = as_word(empty);
            release_word(old);
            if (action) list_put(list, 0, action, flags, &d, &kept, n == 3 ? &extra : nullptr);
        } else {
            list_put(list, e, action, flags, &d, &kept, n == 3 ? &extra : nullptr);
        }
        temps_pop(&d);
        release_slot(&d.pocket);
    }
    temps_pop(&events);
    temps_pop(&extra);
    temps_pop(&kept);
    release_slot(&events.pocket);
    release_slot(&extra.pocket);
    release_slot(&kept.pocket);
    return err;
}

}  // namespace

// Takes an object, a name and its length, and gives an event number or a negative value for a name
// it does not know. While it is null, names come from the built-in events alone.
int (*gui_object_event_name_hook)(int n, const char32_t* name, uint64_t len) = nullptr;

int gui_parse_event_value(word v, temps_node* list, int object) {
    // Stored for designation, which is reached through several calls that do not pass the object
    // along.
    designating_object = object;
    if (!is_pocket_word(v)) return ERR_DOMAIN;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY) return ERR_DOMAIN;
    if (pocket_rank(p) > 1) return ERR_RANK;
    uint64_t n = pocket_element_count(p);
    if (n == 0) return 0;
    word first = gui_items(v)[0];
    // The first item decides between one specification and a vector of them. (10 'Foo')(20 'Goo')
    // starts with a nested item mixing a number and a text, so each item is a specification. (10
    // 'Foo') starts with a simple item and is itself one, as is a value whose first item is a list
    // of event names.
    bool each = is_pocket_word(first) && pocket_kind_of(as_pocket(first)) == KIND_NESTED_ARRAY &&
                !is_designation_list(first);
    temps_node all;
    // The count taken here keeps the value alive, and the node gives its current place after
    // one_spec has allocated.
    temps_push(&all, add_ref(p));
    int e = 0;
    if (!each) {
        e = one_spec(&all, list);
    } else {
        for (uint64_t i = 0; i < n && !e; i++) {
            temps_node one;
            temps_push(&one, add_ref(as_pocket(gui_items(all.pocket)[i])));
            e = one_spec(&one, list);
            temps_pop(&one);
            release_slot(&one.pocket);
        }
    }
    temps_pop(&all);
    release_slot(&all.pocket);
    return e;
}

namespace {
// The handler last found: an event asks for it as it is queued, dispatched
// and bound. Handler lists are replaced whole, which moves the table stamp.
struct handler_memo {
    // entry holds no count, so it may be used just while `seen` still matches the table. The
    // starting event of -1 is no number that designation gives.
    int n = 0, event = -1, action = 0;
    word entry = 0;
    gui_table_mark seen{};
};
handler_memo last_handler;

int handler_walk(int n, int event, word* entry) {
    *entry = 0;
    word list = gui_value(n, REC_HANDLERS);
    if (!is_pocket_word(list)) return 0;
    uint64_t m = pocket_element_count(as_pocket(list));
    // An entry for event 0 sorts to the front, so the test at i == 0 answers for whatever event is
    // asked and the entries behind it are not reached. Without one, the number must match exactly.
    // The entry handed out is the list's own, with no count added.
    for (uint64_t i = 0; i < m; i++) {
        word e = gui_items(list)[i];
        int32_t* h = static_cast<int32_t*>(pocket_data(as_pocket(gui_items(e)[E_HEAD])));
        if (h[EH_EVENT] == event || (i == 0 && h[EH_EVENT] == 0)) {
            *entry = e;
            return h[EH_ACTION];
        }
    }
    return 0;
}
}  // namespace

// A miss is remembered too, as action 0 and entry 0, so an event that keeps coming without a
// handler also skips the walk. The entry is borrowed from the list: a caller that needs it beyond
// a change of the handlers has to take its own count.
int gui_handler(int n, int event, word* entry) {
    handler_memo& m = last_handler;
    if (m.n == n && m.event == event && gui_table_unchanged(m.seen)) {
        *entry = m.entry;
        return m.action;
    }
    int action = handler_walk(n, event, entry);
    m.n = n, m.event = event, m.action = action, m.entry = *entry;
    m.seen = gui_table_now();
    return action;
}

word gui_entry_designation(word entry) { return gui_items(entry)[E_DESIGNATION]; }
pocket* gui_entry_message_designation(word entry, int event) {
    // An entry set for one event answers with its designation, so the message shows the name or
    // number as the program gave it. The name lookup below is for an entry under event 0 when some
    // other event has occurred.
    int key = static_cast<int32_t*>(pocket_data(as_pocket(gui_items(entry)[E_HEAD])))[EH_EVENT];
    if (key != 0 || event == 0) return add_ref(as_pocket(gui_items(entry)[E_DESIGNATION]));
    // the handler of every event: the message names the one that occurred
    const char16_t* name = gui_event_name(event);
    return name ? gui_text_value(name) : int_scalar_from_i64(event);
}
word gui_entry_value(word entry) { return gui_items(entry)[E_VALUE]; }
// *extra is set in either case. Without an extra argument it is the zero that list_put left there,
// and the result is what tells that from a given 0.
bool gui_entry_extra(word entry, word* extra) {
    *extra = gui_items(entry)[E_EXTRA];
    return static_cast<int32_t*>(pocket_data(as_pocket(gui_items(entry)[E_HEAD])))[EH_HAS_EXTRA] != 0;
}

// How ⎕WG 'Event' shows an entry's action (counted).
static pocket* shown_action(word e, int action) {
    // Turns the codes of callback_action back into what was given: 101 gets its ⍎ again, 104 its
    // &, 103 is shown as -1, and 0 or 1 as they are. The limit of 1027 leaves room in the buffer
    // for the added character and the NUL.
    pocket* shown;
    if (action == 100 || action == 104 || action == 101) {
        word t = gui_items(e)[E_VALUE];
        char32_t text[1030];
        uint64_t len;
        if (action == 101) {
            text[0] = U'⍎';
            len = 1 + gui_text(t, text + 1, 1027);
        } else {
            len = gui_text(t, text, 1027);
            if (action == 104) text[len++] = U'&';
        }
        text[len] = 0;
        shown = ucs4_string_array(text);
    } else if (action == 102) {
        // the operation's bracketed name; empty for one the session does not know
        bool ok;
        int64_t op = gui_int_of(gui_items(e)[E_VALUE], &ok);
        const char16_t* name = ok && gui_session_ops.name ? gui_session_ops.name(int(op)) : nullptr;
        shown = name ? gui_text_value(name) : add_ref(shared_empty_char());
    } else {
        shown = int_scalar_from_i64(action == 103 ? -1 : action);
    }
    return shown;
}

// Event's value: each handler as (designation, action shown[, extra]); 0 0
// when there are none.
pocket* gui_event_property(int n) {
    word list = gui_value(n, REC_HANDLERS);
    uint64_t m = is_pocket_word(list) ? pocket_element_count(as_pocket(list)) : 0;
    if (m == 0) {
        int32_t z[2] = {0, 0};
        return int_vector(z, 2);
    }
    temps_node r;
    temps_push(&r, pocket_alloc(ET_NESTED, 1, m));
    for (uint64_t i = 0; i < m; i++) gui_items(r.pocket)[i] = as_word(add_ref(shared_zero()));
    for (uint64_t i = 0; i < m; i++) {
        word e = gui_items(gui_value(n, REC_HANDLERS))[i];
        int32_t* h = static_cast<int32_t*>(pocket_data(as_pocket(gui_items(e)[E_HEAD])));
        // Both are copied out of the head before the next allocation. h may be out of date after
        // it, which is why the entry is fetched again from the record.
        int parts = h[EH_HAS_EXTRA] ? 3 : 2, action = h[EH_ACTION];
        temps_node item;
        temps_push(&item, pocket_alloc(ET_NESTED, 1, parts));
        e = gui_items(gui_value(n, REC_HANDLERS))[i];
        for (int k = 0; k < parts; k++) gui_items(item.pocket)[k] = as_word(add_ref(shared_zero()));
        // Built before the other cells are filled, because it allocates. The entry is fetched once
        // more after it, and the cells for designation and extra then need just a raised count.
        pocket* shown = shown_action(e, action);
        e = gui_items(gui_value(n, REC_HANDLERS))[i];
        word* cell = &gui_items(item.pocket)[1];
        release_slot(cell);
        *cell = as_word(shown);
        cell = &gui_items(item.pocket)[0];
        release_slot(cell);
        *cell = as_word(add_ref(as_pocket(gui_items(e)[E_DESIGNATION])));
        if (parts == 3) {
            cell = &gui_items(item.pocket)[2];
            release_slot(cell);
            *cell = as_word(add_ref(as_pocket(gui_items(e)[E_EXTRA])));
        }
        // all simple scalars: a simple vector
        bool simple = true;
        for (int k = 0; k < parts; k++) {
            pocket* q = as_pocket(gui_items(item.pocket)[k]);
            if (pocket_kind_of(q) != KIND_SIMPLE_ARRAY || pocket_rank(q) != 0) simple = false;
        }
        // Event 30 with action 1 and no extra becomes the integer vector 30 1 in place of a nested
        // pair of scalars. If gui_int_of refuses one of the items, the nested form stays.
        if (simple) {
            int32_t v[3];
            bool ints = true;
            for (int k = 0; k < parts; k++) {
                bool ok;
                v[k] = int32_t(gui_int_of(gui_items(item.pocket)[k], &ok));
                ints = ints && ok;
            }
            if (ints) {
                pocket* s = int_vector(v, uint64_t(parts));
                // The node takes the new vector before the nested one is released, so it keeps
                // pointing to a live array.
                word old = item.pocket;
                item.pocket = as_word(s);
                release_word(old);
            }
        }
        cell = &gui_items(r.pocket)[i];
        release_slot(cell);
        *cell = item.pocket;
        // The cell of r has taken over the item's count, so the node is popped without a release.
        temps_pop(&item);
    }
    temps_pop(&r);
    return as_pocket(r.pocket);
}

pocket* gui_event_action(int n, int event) {
    word e;
    // Borrows the entry and builds a counted answer from it. No handler gives 0, the same number
    // that as an action removes a handler.
    int action = gui_handler(n, event, &e);
    // an entry for all events answers for this one too
    if (!action || !e) return int_scalar_from_i64(0);
    return shown_action(e, action);
}
