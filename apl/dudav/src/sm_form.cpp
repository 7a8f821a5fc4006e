// ⎕SM: validating a form matrix field by field and building the value kept in
// the variable (a nested matrix, vectors made one-row forms, case-folded
// contents of types 3 and 4). Nothing is stored when any row fails.
#include "sm_form.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include "arrutil.h"
#include "casemap.h"
#include "decquad.h"
#include "display.h"
#include "elemread.h"
#include "error.h"
#include "heap.h"
#include "root.h"
#include "screenstate.h"
#include "sm_format.h"
#include "sm_screen.h"
#include "sysvars.h"

static const char SRC[] = "smform";

// Error numbers of the screen manager.
enum : uint32_t {
    ERR_FIELD_CONTENTS_RANK = 52,
    ERR_FIELD_TOO_MANY_COLUMNS = 53,
    ERR_FIELD_POSITION = 54,
    ERR_FIELD_MISMATCH = 56,
    ERR_FIELD_UNRECOGNISED = 57,
    ERR_FIELD_ATTR_RANK = 58,
    ERR_FIELD_ATTR_LENGTH = 59,
};

constexpr uint64_t MAX_FIELDS = 65534;
constexpr int64_t MAX_BEHAVIOUR = 262143;
constexpr int64_t BEHAVIOUR_FIXED_ENTRY = 8192;
constexpr int MAX_SUBFORM_DEPTH = 64;  // sub-forms within sub-forms; deeper is a LIMIT ERROR
constexpr int64_t LAST_DAY = 2958464;  // 31 December 9999

namespace {

word* cells(temps_node* m) { return static_cast<word*>(pocket_data(as_pocket(m->pocket))); }

bool is_int_type(unsigned t) {
    return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64;
}
bool is_number_type(unsigned t) {
    return is_int_type(t) || t == ET_FLOAT64 || t == ET_CMPX || t == ET_DECF_DPD;
}
bool is_simple_array(pocket* p) { return pocket_kind_of(p) == KIND_SIMPLE_ARRAY; }
bool is_nested_array(pocket* p) { return pocket_kind_of(p) == KIND_NESTED_ARRAY; }
bool is_char_array(pocket* p) { return is_simple_array(p) && is_char_type(pocket_type(p)); }
bool is_numeric_array(pocket* p) { return is_simple_array(p) && is_number_type(pocket_type(p)); }

// Element i of a simple numeric array as a whole number; false when it is
// not one (or out of the 64-bit range).
bool whole_at(pocket* p, uint64_t i, int64_t* out) {
    unsigned t = pocket_type(p);
    if (is_int_type(t)) {
        *out = element_int(pocket_data(p), t, i);
        return true;
    }
    if (t == ET_FLOAT64) {
        double v = static_cast<const double*>(pocket_data(p))[i];
        if (!(v >= -9.2e18 && v <= 9.2e18) || v != std::trunc(v)) return false;
        *out = int64_t(v);
        return true;
    }
    if (t == ET_DECF_DPD) {
        int32_t w;
        if (!dq_is_whole32(static_cast<const decQuad*>(pocket_data(p))[i], &w)) return false;
        *out = w;
        return true;
    }
    if (t == ET_CMPX) {
        const double* d = static_cast<const double*>(pocket_data(p)) + 2 * i;
        if (d[1] != 0 || !(d[0] >= -9.2e18 && d[0] <= 9.2e18) || d[0] != std::trunc(d[0])) return false;
        *out = int64_t(d[0]);
        return true;
    }
    return false;
}

// A cell of the integer columns: a scalar (RANK ERROR) whole number (DOMAIN ERROR).
int64_t cell_int(word w) {
    if (!is_pocket_word(w)) signal_error(ERR_DOMAIN, 0, 0, SRC, 120);
    pocket* p = as_pocket(w);
    if (pocket_is_array(p) && pocket_rank(p) != 0) signal_error(ERR_RANK, 0, 0, SRC, 121);
    int64_t v;
    if (!is_numeric_array(p) || !whole_at(p, 0, &v)) signal_error(ERR_DOMAIN, 0, 0, SRC, 123);
    return v;
}

uint64_t rows_of(pocket* p) {
    unsigned r = pocket_rank(p);
    return r == 2 ? pocket_shape(p)[0] : 1;
}
uint64_t cols_of(pocket* p) {
    unsigned r = pocket_rank(p);
    return r == 0 ? 1 : pocket_shape(p)[r - 1];
}

// Column 8 against the contents: a scalar, or an integer array of the
// contents' rank and shape.
void check_attributes(word attr_word, word contents_word) {
    if (!is_pocket_word(attr_word) || !is_pocket_word(contents_word)) signal_error(ERR_DOMAIN, 0, 0, SRC, 140);
    pocket* a = as_pocket(attr_word);
    pocket* c = as_pocket(contents_word);
    unsigned ra = pocket_rank(a);
    if (ra != 0) {
        unsigned rc = pocket_rank(c);
        if (ra != rc) signal_error(ERR_FIELD_ATTR_RANK, 0, 0, SRC, 145);
        for (unsigned k = 0; k < ra; k++)
            if (pocket_shape(a)[k] != pocket_shape(c)[k]) signal_error(ERR_FIELD_ATTR_LENGTH, 0, 0, SRC, 147);
    }
    if (!is_numeric_array(a)) {
        if (pocket_element_count(a) == 0 && is_simple_array(a)) return;
        signal_error(ERR_DOMAIN, 0, 0, SRC, 150);
    }
    if (is_int_type(pocket_type(a))) return;
    uint64_t n = pocket_element_count(a);
    for (uint64_t i = 0; i < n; i++) {
        int64_t v;
        if (!whole_at(a, i, &v)) signal_error(ERR_DOMAIN, 0, 0, SRC, 156);
    }
}

// ---- contents ----

bool is_numeric_class(int64_t t) { return (t >= 5 && t <= 8) || (t >= 50 && t <= 89); }
bool is_character_type(int64_t t) {
    return t == 1 || t == 3 || t == 4 || (t >= 10 && t <= 19) || (t >= 30 && t <= 49);
}
bool is_date_type(int64_t t) { return t == 9 || (t >= 90 && t <= 99); }

// Digits of the integer part of |v|, at least 1.
int integer_digits(double v) {
    v = std::fabs(v);
    int d = 1;
    while (v >= 10 && d < 400) v /= 10, d++;
    return d;
}

struct number_widths {
    int integer = 1;      // widest integer part, sign and separators included
    int fraction = 0;     // most fraction digits any float needs
    int text = 0;         // widest character item
};

void widen_by(number_widths& w, double v, int64_t cls, bool is_float) {
    double shown = v;
    int frac = 0;
    if (is_float && std::isfinite(v)) {
        char buf[64];
        int pp = current_pp();
        if (pp < 1) pp = 1;
        if (pp > 17) pp = 17;
        snprintf(buf, sizeof buf, "%.*g", pp, v);
        if (!strchr(buf, 'e')) {
            const char* dot = strchr(buf, '.');
            if (dot) frac = int(strlen(dot + 1));
            shown = strtod(buf, nullptr);
        }
    }
    int digits = integer_digits(shown);
    int width = digits + ((cls == 6 || cls == 8) && digits > 3 ? (digits - 1) / 3 : 0) + (v < 0 ? 1 : 0);
    if (width > w.integer) w.integer = width;
    if (frac > w.fraction) w.fraction = frac;
}

void widen_by_array(number_widths& w, pocket* p, int64_t cls) {
    uint64_t n = pocket_element_count(p);
    unsigned t = pocket_type(p);
    for (uint64_t i = 0; i < n; i++) {
        double v = t == ET_DECF_DPD ? dq_to_double(static_cast<const decQuad*>(pocket_data(p))[i])
                 : t == ET_CMPX    ? static_cast<const double*>(pocket_data(p))[2 * i]
                                   : element_double(pocket_data(p), t, i, 0);
        widen_by(w, v, cls, !is_int_type(t));
    }
}

// The width a numeric field needs: integer part plus decimals.
int64_t numeric_width(pocket* c, int64_t type) {
    int64_t cls = type < 10 ? type : type / 10;
    number_widths w;
    if (is_nested_array(c)) {
        uint64_t n = pocket_element_count(c);
        for (uint64_t i = 0; i < n; i++) {
            pocket* item = as_pocket(static_cast<word*>(pocket_data(c))[i]);
            if (is_char_array(item)) {
                int len = int(pocket_element_count(item));
                if (len > w.text) w.text = len;
            } else {
                widen_by_array(w, item, cls);
            }
        }
    } else if (is_char_array(c)) {
        w.text = 1;  // one character per row
    } else {
        widen_by_array(w, c, cls);
    }
    int64_t places = type >= 10 ? type % 10 : w.fraction;
    int64_t width = w.integer + (places ? places + 1 : 0);
    return width > w.text ? width : w.text;
}

// The widest text a date picture can give, and the texts of the contents.
int64_t date_width(pocket* c, int64_t type) {
    const char32_t* picture = format_text(-422 - int(type));
    int picture_length = format_text_length(-422 - int(type));
    if (picture_length > 16 || format_text_length(-678 - int(type)) > 16)
        signal_error(ERR_NONCE, 0, 0, SRC, 230);
    int longest_month = 0, longest_day = 0;
    for (int m = 0; m < 12; m++)
        if (format_text_length(-256 - m) > longest_month) longest_month = format_text_length(-256 - m);
    for (int d = 0; d < 7; d++)
        if (format_text_length(-128 - d) > longest_day) longest_day = format_text_length(-128 - d);
    char32_t pic[17];
    memcpy(pic, picture, sizeof(char32_t) * size_t(picture_length + 1));
    auto at = [&](int i, const char32_t* token) {
        for (int k = 0; token[k]; k++)
            if (i + k >= picture_length || pic[i + k] != char32_t(token[k])) return false;
        return true;
    };
    int64_t width = 0;
    for (int i = 0; i < picture_length;) {
        if (at(i, U"YYYY")) width += 4, i += 4;
        else if (at(i, U"YY")) width += 2, i += 2;
        else if (at(i, U"MON*")) width += longest_month, i += 4;
        else if (at(i, U"MON")) width += 3, i += 3;
        else if (at(i, U"MM")) width += 2, i += 2;
        else if (at(i, U"M*")) width += 2, i += 2;
        else if (at(i, U"DAY*")) width += longest_day, i += 4;
        else if (at(i, U"DAY")) width += 3, i += 3;
        else if (at(i, U"DD")) width += 2, i += 2;
        else if (at(i, U"D*")) width += 2, i += 2;
        else width += 1, i += 1;
    }
    // day number 0 shows the alternative text (or the picture itself)
    bool any_zero = false;
    uint64_t n = pocket_element_count(c);
    for (uint64_t i = 0; i < n; i++) {
        int64_t v = 0;
        if (is_nested_array(c)) whole_at(as_pocket(static_cast<word*>(pocket_data(c))[i]), 0, &v);
        else whole_at(c, i, &v);
        if (v > LAST_DAY) signal_error(ERR_FIELD_MISMATCH, 0, 0, SRC, 258);
        if (v == 0) any_zero = true;
    }
    if (any_zero) {
        int alt = format_text_length(-678 - int(type));
        int64_t shown = alt ? alt : picture_length;
        if (shown > width) width = shown;
    }
    return width;
}

// Date contents: non-negative integer scalars, simple or as items.
bool date_contents_fit(pocket* c) {
    if (is_simple_array(c)) {
        unsigned t = pocket_type(c);
        if (!is_int_type(t)) return false;
        uint64_t n = pocket_element_count(c);
        for (uint64_t i = 0; i < n; i++)
            if (element_int(pocket_data(c), t, i) < 0) return false;
        return true;
    }
    uint64_t n = pocket_element_count(c);
    for (uint64_t i = 0; i < n; i++) {
        word w = static_cast<word*>(pocket_data(c))[i];
        if (!is_pocket_word(w)) return false;
        pocket* item = as_pocket(w);
        if (!is_simple_array(item) || pocket_rank(item) != 0 || !is_int_type(pocket_type(item))) return false;
        if (element_int(pocket_data(item), pocket_type(item), 0) < 0) return false;
    }
    return true;
}

// Numeric contents without fixed entry: simple of rank 0, 1 or n-by-1, or
// nested items that are simple, of rank 0 or 1, numbers being scalars.
bool numeric_contents_fit(pocket* c) {
    if (is_simple_array(c)) return pocket_rank(c) < 2 || cols_of(c) == 1;
    uint64_t n = pocket_element_count(c);
    for (uint64_t i = 0; i < n; i++) {
        word w = static_cast<word*>(pocket_data(c))[i];
        if (!is_pocket_word(w)) return false;
        pocket* item = as_pocket(w);
        if (!is_simple_array(item) || pocket_rank(item) > 1) return false;
        if (!is_char_type(pocket_type(item)) && pocket_rank(item) != 0) return false;
    }
    return true;
}

// A private copy of character contents folded to upper (1) or lower (0) case.
void fold_case(temps_node* c, int upper) {
    pocket* p = as_pocket(c->pocket);
    uint64_t n = pocket_element_count(p);
    unsigned rank = pocket_rank(p);
    uint64_t shape[2] = {0, 0};
    for (unsigned k = 0; k < rank; k++) shape[k] = pocket_shape(p)[k];
    pocket* q = pocket_alloc_shaped(ET_WCHAR32, rank, shape);
    p = as_pocket(c->pocket);
    uint32_t* out = static_cast<uint32_t*>(pocket_data(q));
    for (uint64_t i = 0; i < n; i++) {
        uint32_t ch = pocket_char(p, i);
        out[i] = upper ? char_to_upper(ch) : char_to_lower(ch);
    }
    squeeze_array(q);
    release_slot(&c->pocket);
    c->pocket = as_word(q);
}

struct field_numbers {
    int64_t depth, width, type, behaviour;
};

int64_t validate(temps_node* m, bool screen, int64_t* need_rows, int64_t* need_cols, int level);

// The field type check: signals what does not suit, folds case.
void check_type(temps_node* c, int64_t type, int64_t behaviour) {
    if (type < 0 || type > 99 || type == 2 || (type >= 20 && type <= 29))
        signal_error(ERR_FIELD_UNRECOGNISED, 0, 0, SRC, 340);
    pocket* p = as_pocket(c->pocket);
    bool chars = is_char_array(p);
    if (is_character_type(type)) {
        if (!chars) signal_error(ERR_FIELD_MISMATCH, 0, 0, SRC, 344);
    } else if (is_numeric_class(type)) {
        if (behaviour & BEHAVIOUR_FIXED_ENTRY) {
            if (chars) signal_error(ERR_FIELD_MISMATCH, 0, 0, SRC, 347);
        } else if (!numeric_contents_fit(p)) {
            signal_error(ERR_FIELD_MISMATCH, 0, 0, SRC, 349);
        }
    } else if (is_date_type(type)) {
        if (int e = format_load_error()) signal_error(uint32_t(e), 0, 0, SRC, 352);
        if (!format_text(-422 - int(type)) && format_text_length(-422 - int(type)) <= 16)
            signal_error(ERR_FIELD_UNRECOGNISED, 0, 0, SRC, 354);
        if (!date_contents_fit(p)) signal_error(ERR_FIELD_MISMATCH, 0, 0, SRC, 355);
    }
    if ((type == 3 || type == 4) && chars) fold_case(c, type == 3);
}

// One field's contents: sub-form, character, date or numeric; fills a depth
// or width of 0 from the contents.
void check_contents(temps_node* c, field_numbers& f, int level) {
    pocket* p = as_pocket(c->pocket);
    if (pocket_rank(p) > 2) signal_error(ERR_FIELD_CONTENTS_RANK, 0, 0, SRC, 366);
    bool nested = is_nested_array(p);
    if ((nested && f.type < 5) || (is_numeric_array(p) && pocket_rank(p) == 2 && cols_of(p) >= 3)) {
        if (level >= MAX_SUBFORM_DEPTH) signal_error(ERR_LIMIT, 0, 0, SRC, 369);
        int64_t rows = 0, cols = 0;
        // a simple numeric sub-form is kept as given; only its check needs the nested form
        temps_node original;
        temps_push(&original, nested ? nullptr : add_ref(p));
        validate(c, false, &rows, &cols, level + 1);
        temps_pop(&original);
        if (original.pocket) {
            release_slot(&c->pocket);
            c->pocket = original.pocket;
        }
        if (!f.depth) f.depth = rows;
        if (!f.width) f.width = cols;
        return;
    }
    if (pocket_element_count(p) == 0) signal_error(ERR_NONCE, 0, 0, SRC, 376);
    uint64_t rank = pocket_rank(p);
    if (is_char_array(p) && f.type < 5) {
        check_type(c, f.type, f.behaviour);
        p = as_pocket(c->pocket);  // folding made a new copy
        if (!f.depth) f.depth = int64_t(rows_of(p));
        if (!f.width) f.width = int64_t(cols_of(p));
        return;
    }
    if (rank == 2 && cols_of(p) > 1) signal_error(ERR_FIELD_TOO_MANY_COLUMNS, 0, 0, SRC, 384);
    if (f.type >= 90 && f.type <= 99) {
        check_type(c, f.type, f.behaviour);
        p = as_pocket(c->pocket);
        if (!f.depth) f.depth = int64_t(pocket_element_count(p));
        if (!f.width) f.width = date_width(p, f.type);
        return;
    }
    if (nested && (f.behaviour & BEHAVIOUR_FIXED_ENTRY)) signal_error(ERR_FIELD_MISMATCH, 0, 0, SRC, 392);
    int64_t type = f.type == 0 ? 5 : f.type;
    check_type(c, type, f.behaviour);
    p = as_pocket(c->pocket);
    if (!f.depth) f.depth = int64_t(pocket_element_count(p));
    if (!f.width) f.width = numeric_width(p, type);
    f.type = type;  // the field is numeric; the matrix keeps its 0
}

// Validates the form matrix in m (made a nested matrix in place). With the
// screen check, a vector is a one-row form and positions are checked against
// the screen. Gives the extents the fields need.
int64_t validate(temps_node* m, bool screen, int64_t* need_rows, int64_t* need_cols, int level) {
    pocket* src = as_pocket(m->pocket);
    if (!pocket_is_array(src)) signal_error(ERR_DOMAIN, 0, 0, SRC, 410);
    unsigned rank = pocket_rank(src);
    uint64_t rows, cols;
    if (screen && rank == 1) rows = 1, cols = pocket_shape(src)[0];
    else if (rank == 2) rows = pocket_shape(src)[0], cols = pocket_shape(src)[1];
    else signal_error(ERR_RANK, 0, 0, SRC, 415);
    if (cols < 3 || cols > 13) signal_error(ERR_LENGTH, 0, 0, SRC, 416);
    if (rows > MAX_FIELDS) signal_error(ERR_LIMIT, 0, 0, SRC, 417);
    if (is_char_array(src)) signal_error(ERR_DOMAIN, 0, 0, SRC, 418);
    if (rows == 0) return 0;

    // a private nested matrix of the same cells
    temps_node cell;
    temps_push(&cell, nullptr);
    temps_node out;
    uint64_t shape[2] = {rows, cols};
    temps_push(&out, pocket_alloc_shaped(ET_NESTED, 2, shape));
    memset(cells(&out), 0, sizeof(word) * rows * cols);
    for (uint64_t i = 0; i < rows * cols; i++) {
        array_item_at(&cell.pocket, as_pocket(m->pocket), i);
        cells(&out)[i] = cell.pocket;
        cell.pocket = 0;
    }

    int64_t max_row = term_state.screen_rows - 1, max_col = term_state.screen_cols - 1;
    int64_t greatest_bottom = -1, greatest_right = -1;
    for (uint64_t r = rows; r-- > 0;) {
        uint64_t base = r * cols;
        for (uint64_t k = cols; k-- > 8;) cell_int(cells(&out)[base + k]);
        if (cols > 7) check_attributes(cells(&out)[base + 7], cells(&out)[base]);
        field_numbers f{0, 0, 0, 0};
        if (cols > 6) f.behaviour = cell_int(cells(&out)[base + 6]);
        if (cols > 5) f.type = cell_int(cells(&out)[base + 5]);
        if (cols > 4) f.width = cell_int(cells(&out)[base + 4]);
        if (cols > 3) f.depth = cell_int(cells(&out)[base + 3]);
        int64_t left = cell_int(cells(&out)[base + 2]);
        int64_t top = cell_int(cells(&out)[base + 1]);
        if (f.depth < 0 || f.width < 0) signal_error(ERR_DOMAIN, 0, 0, SRC, 446);
        if (f.behaviour < 0 || f.behaviour > MAX_BEHAVIOUR) signal_error(ERR_FIELD_UNRECOGNISED, 0, 0, SRC, 447);

        cell.pocket = cells(&out)[base];
        cells(&out)[base] = 0;
        check_contents(&cell, f, level);
        cells(&out)[base] = cell.pocket;
        cell.pocket = 0;

        if (top < 1 || left < 1 || top > INT32_MAX || left > INT32_MAX) signal_error(ERR_LIMIT, 0, 0, SRC, 455);
        int64_t bottom = top - 1 + f.depth - 1, right = left - 1 + f.width - 1;
        if (bottom > INT32_MAX || right > INT32_MAX) signal_error(ERR_LIMIT, 0, 0, SRC, 457);
        if (screen) {
            if (top - 1 > max_row || left - 1 > max_col) signal_error(ERR_FIELD_POSITION, 0, 0, SRC, 459);
            if (f.type >= 5 && f.type <= 89 && right > max_col) signal_error(ERR_FIELD_POSITION, 0, 0, SRC, 460);
        }
        if (bottom > greatest_bottom) greatest_bottom = bottom;
        if (right > greatest_right) greatest_right = right;
    }
    if (need_rows && !*need_rows) *need_rows = greatest_bottom + 1;
    if (need_cols && !*need_cols) *need_cols = greatest_right + 1;
    temps_pop(&out);
    temps_pop(&cell);
    release_slot(&m->pocket);
    m->pocket = out.pocket;
    return 1;
}

void sm_assign() {
    bool given = is_pocket_word(Rarg.pocket);
    if (!given) {
        // The clear value is kept as the shared empty vector, so that a clear
        // workspace allocates nothing for it; reading shows the 0-by-13 form.
        release_slot(&new_value_register);
        new_value_register = as_word(add_ref(shared_empty_numeric()));
        return;
    }
    screen_init();  // a terminal that cannot be set up still gives the size
    temps_node m;
    temps_push(&m, add_ref(as_pocket(Rarg.pocket)));
    validate(&m, true, nullptr, nullptr, 0);
    // the form is painted now, also without a terminal, and shown by the next read
    if (term_state.screen_rows <= SM_MAX_SCREEN_ROWS) {
        sm_screen_resize(term_state.screen_rows, term_state.screen_cols);
        sm_paint_form(as_pocket(m.pocket));
    }
    temps_pop(&m);
    release_slot(&new_value_register);
    new_value_register = m.pocket;
}

// What ⎕SM reads: the kept form, or the empty 0-by-13 form for the clear value.
word sm_value() {
    word* slot = sysvar_slot_quiet(SV_SM);
    word v = slot ? *slot : 0;
    if (is_pocket_word(v) && as_pocket(v) != shared_empty_numeric()) return v;
    uint64_t shape[2] = {0, 13};
    pocket* e = pocket_alloc_shaped(ET_BOOLEAN, 2, shape);
    e->ref_count = 0;
    return as_word(e);
}

}  // namespace

void sm_form_install() {
    sm_assign_hook = sm_assign;
    sm_value_hook = sm_value;
}

// Reads a row of a kept form again; the form passed validation, so its
// cells are what the checks above let through.
void sm_field_info_of(pocket* form, uint64_t row, sm_field_info* f) {
    uint64_t cols = pocket_shape(form)[1];
    word* c = static_cast<word*>(pocket_data(form)) + row * cols;
    auto num = [&](uint64_t k, int64_t dflt) -> int64_t {
        if (k >= cols || !is_pocket_word(c[k])) return dflt;
        int64_t v;
        pocket* p = as_pocket(c[k]);
        return is_numeric_array(p) && pocket_element_count(p) && whole_at(p, 0, &v) ? v : dflt;
    };
    pocket* p = as_pocket(c[0]);
    f->contents = p;
    f->top = num(1, 1) - 1;
    f->left = num(2, 1) - 1;
    f->depth = num(3, 0);
    f->width = num(4, 0);
    f->type = num(5, 0);
    f->behaviour = num(6, 0);
    f->active = cols > 8 ? num(8, -1) : -1;
    f->vscroll = num(9, 1) - 1;
    f->hscroll = num(10, 1) - 1;
    f->vgroup = num(11, 0);
    f->hgroup = num(12, 0);
    bool nested = is_nested_array(p);
    f->subform = (nested && f->type < 5) || (is_numeric_array(p) && pocket_rank(p) == 2 && cols_of(p) >= 3);
    if (f->subform) return;  // its extents come from its own fields
    if (is_char_array(p) && f->type < 5) {
        if (!f->depth) f->depth = int64_t(rows_of(p));
        if (!f->width) f->width = int64_t(cols_of(p));
        return;
    }
    if (f->type >= 90) {
        if (!f->depth) f->depth = int64_t(pocket_element_count(p));
        if (!f->width) f->width = date_width(p, f->type);
        return;
    }
    if (f->type == 0) f->type = 5;
    if (!f->depth) f->depth = int64_t(pocket_element_count(p));
    if (!f->width) f->width = numeric_width(p, f->type);
}
