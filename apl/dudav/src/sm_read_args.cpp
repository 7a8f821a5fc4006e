// ⎕SR's arguments: the field list of the right argument, the exit keys and
// the context of the left, every field identifier resolved against ⎕SM and
// its sub-forms; then the read itself.
#include <cstring>
#include "arrutil.h"
#include "display.h"
#include "elemread.h"
#include "error.h"
#include "heap.h"
#include "keycodes.h"
#include "match.h"
#include "root.h"
#include "screenstate.h"
#include "sm_read.h"
#include "sysvars.h"

static const char SRC[] = "smread";
constexpr uint32_t ERR_FULL_SCREEN = 60, ERR_KEY_CODE = 61;
constexpr int64_t BEHAVIOUR_SKIPPED = 64;
constexpr int MAX_KEY_NAME = 64;  // longer names cannot name a key

namespace {

word* items(pocket* p) { return static_cast<word*>(pocket_data(p)); }
bool nested(pocket* p) { return pocket_kind_of(p) == KIND_NESTED_ARRAY; }
bool simple_chars(pocket* p) { return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && is_char_type(pocket_type(p)); }
bool simple_numbers(pocket* p) { return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && !is_char_type(pocket_type(p)); }

// Element i of a simple numeric array as a whole number, or false.
bool whole(pocket* p, uint64_t i, int64_t* out) {
    unsigned t = pocket_type(p);
    if (t == ET_FLOAT64) {
        double v = static_cast<const double*>(pocket_data(p))[i];
        if (!(v >= -9.2e18 && v <= 9.2e18) || v != double(int64_t(v))) return false;
        *out = int64_t(v);
        return true;
    }
    if (t != ET_BOOLEAN && t != ET_INT8 && t != ET_INT16 && t != ET_INT32 && t != ET_INT64) return false;
    *out = element_int(pocket_data(p), t, i);
    return true;
}

// The integer in a form's cell (column c of row r), or the default.
int64_t form_int(pocket* form, uint64_t r, uint64_t c, int64_t dflt) {
    uint64_t cols = pocket_shape(form)[1];
    if (c >= cols) return dflt;
    word w = items(form)[r * cols + c];
    int64_t v;
    return is_pocket_word(w) && simple_numbers(as_pocket(w)) && whole(as_pocket(w), 0, &v) ? v : dflt;
}

// The sub-form matrix held by row r of a form, or null.
pocket* subform_of(pocket* form, uint64_t r) {
    word w = items(form)[r * pocket_shape(form)[1]];
    if (!is_pocket_word(w)) return nullptr;
    pocket* c = as_pocket(w);
    int64_t type = form_int(form, r, 5, 0);
    if (nested(c) && type < 5 && pocket_rank(c) == 2) return c;
    if (simple_numbers(c) && pocket_rank(c) == 2 && pocket_shape(c)[1] >= 3) return c;
    return nullptr;
}

// Resolves one field identifier: the behaviour of the field it names.
int64_t resolve(pocket* form, pocket* id, int io) {
    if (!simple_numbers(id)) signal_error(ERR_DOMAIN, 0, 0, SRC, 63);
    if (pocket_rank(id) > 1) signal_error(ERR_RANK, 0, 0, SRC, 64);
    uint64_t n = pocket_element_count(id);
    if (n == 0) signal_error(ERR_LENGTH, 0, 0, SRC, 66);
    int64_t behaviour = 0;
    for (uint64_t k = 0; k < n; k++) {
        int64_t row;
        if (!form || !whole(id, k, &row)) signal_error(ERR_DOMAIN, 0, 0, SRC, 70);
        row -= io;
        if (row < 0 || uint64_t(row) >= pocket_shape(form)[0]) signal_error(ERR_INDEX, 0, 0, SRC, 72);
        behaviour = form_int(form, uint64_t(row), 6, 0);
        if (k + 1 < n) {
            form = subform_of(form, uint64_t(row));
            if (!form) signal_error(ERR_LENGTH, 0, 0, SRC, 76);
            // a simple numeric sub-form holds only numbers: its rows read alike
            if (!nested(form)) return 0;
        }
    }
    return behaviour;
}

// Item 1 of the left argument: characters, or a vector of key names.
void check_exit_keys(pocket* keys) {
    if (pocket_rank(keys) > 1) signal_error(ERR_RANK, 0, 0, SRC, 87);
    if (simple_chars(keys) || pocket_element_count(keys) == 0) return;
    if (!nested(keys)) signal_error(ERR_DOMAIN, 0, 0, SRC, 89);
    uint64_t n = pocket_element_count(keys);
    for (uint64_t i = 0; i < n; i++) {
        pocket* name = as_pocket(items(keys)[i]);
        if (!simple_chars(name) || pocket_rank(name) > 1) signal_error(ERR_DOMAIN, 0, 0, SRC, 93);
        uint64_t len = pocket_element_count(name);
        char32_t text[MAX_KEY_NAME];
        if (len == 0 || len > MAX_KEY_NAME) signal_error(ERR_KEY_CODE, 0, 0, SRC, 96);
        for (uint64_t k = 0; k < len; k++) text[k] = pocket_char(name, k);
        size_t end = 0;
        int error = 0;
        key_code_from_name(text, len, &end, &error);
        if (error || end != len) signal_error(ERR_KEY_CODE, 0, 0, SRC, 101);
    }
}

// Item 2 of the left argument: the context of an earlier read.
void check_context(pocket* ctx, uint64_t fields) {
    if (pocket_rank(ctx) > 1) signal_error(ERR_RANK, 0, 0, SRC, 107);
    uint64_t n = pocket_element_count(ctx);
    if (n == 2 || n > 6) signal_error(ERR_LENGTH, 0, 0, SRC, 109);
    if (n < 6) return;
    pocket* flags = as_pocket(nested(ctx) ? items(ctx)[5] : 0);
    if (!nested(ctx)) return;
    if (pocket_rank(flags) > 1) signal_error(ERR_RANK, 0, 0, SRC, 113);
    if (pocket_element_count(flags) != fields) signal_error(ERR_LENGTH, 0, 0, SRC, 114);
    for (uint64_t i = 0; i < fields; i++) {
        int64_t v;
        if (!simple_numbers(flags) || !whole(flags, i, &v) || (v != 0 && v != 1))
            signal_error(ERR_DOMAIN, 0, 0, SRC, 118);
    }
}

// The field list of the right argument: its items that are not simple
// characters (those name GUI objects), into Rarg; the names go to *objects.
void split_right(temps_node* objects) {
    pocket* right = as_pocket(Rarg.pocket);
    if (!nested(right)) return;
    uint64_t n = pocket_element_count(right), fields = 0;
    for (uint64_t i = 0; i < n; i++)
        if (!simple_chars(as_pocket(items(right)[i]))) fields++;
    if (fields == n) return;
    temps_node f;
    temps_push(&f, pocket_alloc(ET_NESTED, 1, fields));
    objects->pocket = as_word(pocket_alloc(ET_NESTED, 1, n - fields));
    right = as_pocket(Rarg.pocket);
    uint64_t kf = 0, ko = 0;
    for (uint64_t i = 0; i < n; i++) {
        word w = items(right)[i];
        add_ref(as_pocket(w));
        if (simple_chars(as_pocket(w))) items(as_pocket(objects->pocket))[ko++] = w;
        else items(as_pocket(f.pocket))[kf++] = w;
    }
    nested_simplify(&f.pocket);
    temps_pop(&f);
    release_register(Rarg);
    Rarg.pocket = f.pocket;
}

}  // namespace

void sr_check_fields() {
    word* slot = sysvar_slot_quiet(SV_SM);
    pocket* form = slot && is_pocket_word(*slot) ? as_pocket(*slot) : nullptr;
    if (!form || pocket_rank(form) != 2 || pocket_shape(form)[0] == 0) signal_error(ERR_INDEX, 0, 0, SRC, 130);
    if (!nested(form)) form = nullptr;  // a clear or simple value has no fields to read
    int io = current_io();
    bool any_enterable = false;
    pocket* right = as_pocket(Rarg.pocket);
    uint64_t n = pocket_element_count(right);
    for (uint64_t i = 0; i < n; i++) {
        if (!nested(right)) {
            int64_t row;
            if (!form || !whole(right, i, &row)) signal_error(ERR_DOMAIN, 0, 0, SRC, 170);
            row -= io;
            if (row < 0 || uint64_t(row) >= pocket_shape(form)[0]) signal_error(ERR_INDEX, 0, 0, SRC, 172);
            if (!(form_int(form, uint64_t(row), 6, 0) & BEHAVIOUR_SKIPPED)) any_enterable = true;
            continue;
        }
        if (!(resolve(form, as_pocket(items(right)[i]), io) & BEHAVIOUR_SKIPPED)) any_enterable = true;
    }
    if (!any_enterable) signal_error(ERR_NONCE, 0, 0, SRC, 181);
}

// ⎕SR: the arguments are checked before the read takes the keyboard.
void quad_sr() {
    if (screen_init() != 1) signal_error(ERR_FULL_SCREEN, 0, 0, SRC, 127);
    word* slot = sysvar_slot_quiet(SV_SM);
    pocket* form = slot && is_pocket_word(*slot) ? as_pocket(*slot) : nullptr;
    if (!form || pocket_rank(form) != 2 || pocket_shape(form)[0] == 0) signal_error(ERR_INDEX, 0, 0, SRC, 130);

    // the right argument: character items name objects, the others are fields
    pocket* right = as_pocket(Rarg.pocket);
    uint64_t n = pocket_element_count(right);
    uint64_t fields = 0, objects = 0;
    for (uint64_t i = 0; i < n; i++) {
        bool object = nested(right) ? simple_chars(as_pocket(items(right)[i])) : simple_chars(right);
        if (object) objects++;
        else fields++;
    }
    if (fields == 0) signal_error(ERR_DOMAIN, 0, 0, SRC, 142);
    if (pocket_rank(right) > 1) signal_error(ERR_RANK, 0, 0, SRC, 143);

    if (is_pocket_word(Larg.pocket)) {
        pocket* left = as_pocket(Larg.pocket);
        if (pocket_rank(left) > 1) signal_error(ERR_RANK, 0, 0, SRC, 147);
        uint64_t k = pocket_element_count(left);
        if (k != 1 && k != 2) signal_error(ERR_LENGTH, 0, 0, SRC, 149);
        temps_node item;
        temps_push(&item, nullptr);
        array_item_at(&item.pocket, as_pocket(Larg.pocket), 0);
        check_exit_keys(as_pocket(item.pocket));
        release_slot(&item.pocket);
        if (k == 2) {
            array_item_at(&item.pocket, as_pocket(Larg.pocket), 1);
            check_context(as_pocket(item.pocket), fields);
            release_slot(&item.pocket);
        }
        temps_pop(&item);
    }

    temps_node names;
    temps_push(&names, nullptr);
    split_right(&names);
    if (objects && !sr_gui.check_objects) signal_error(ERR_NONCE, 0, 0, SRC, 180);  // no GUI in this build
    if (objects) sr_gui.check_objects(as_pocket(names.pocket));
    temps_pop(&names);
    release_slot(&names.pocket);
    sr_check_fields();
    sr_start();
}
