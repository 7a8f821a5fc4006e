// ⎕AT: valences, fix time, lock state and fixed-by name of each named
// function or operator, or with a left argument one of these facts (or the
// object's size) for every name as a simple matrix.
#include "quadat.h"
#include <cstring>
#include <ctime>
#include "accessor.h"
#include "dfn.h"
#include "error.h"
#include "fnbody.h"
#include "heap.h"
#include "ibeam.h"
#include "names.h"
#include "nspath.h"
#include "root.h"
#include "text.h"
#include "traverse.h"

static const char SRC[] = "quadat";
constexpr word TOKEN_CODE_BOUND_SPACE = 69;   // a function carried with its namespace

// ---- the names argument ----
static bool is_empty_simple(pocket* p) {
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_element_count(p) == 0;
}

// A name as one item: a simple scalar or vector of characters (or empty).
static void check_name_item(word w) {
    if (!is_pocket_word(w)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    pocket* p = as_pocket(w);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (pocket_rank(p) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    if (!is_simple_char_array(p) && !is_empty_simple(p)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
}

name_rows names_argument(word names) {
    if (!is_pocket_word(names) || !pocket_is_array(as_pocket(names))) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    pocket* a = as_pocket(names);
    unsigned rank = pocket_rank(a);
    if (pocket_type(a) == ET_NESTED) {
        // mixing would add the items' dimension to the argument's
        if (rank > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
        uint64_t n = pocket_element_count(a);
        const word* items = static_cast<const word*>(pocket_data(a));
        for (uint64_t k = 0; k < n; k++) check_name_item(items[k]);
        return {rank == 0, n};
    }
    if (rank > 2) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    if (!is_simple_char_array(a) && !is_empty_simple(a)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (rank == 2) return {false, pocket_shape(a)[0]};
    return {true, 1};
}

pocket* name_row_node(word names, uint64_t k) {
    pocket* a = as_pocket(names);
    pocket* source = a;
    uint64_t first = 0, n;
    if (pocket_type(a) == ET_NESTED) {
        source = as_pocket(static_cast<const word*>(pocket_data(a))[k]);
        n = pocket_element_count(source);
    } else if (pocket_rank(a) == 2) {
        n = pocket_shape(a)[1];
        first = k * n;
    } else {
        n = pocket_element_count(a);
    }
    // names of no characters are not looked up
    if (n == 0 || !is_simple_char_array(source)) return nullptr;
    if (n >= PATH_TEXT_MAX) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    char32_t text[PATH_TEXT_MAX];
    for (uint64_t i = 0; i < n; i++) text[i] = char_array_item_code(source, first + i);
    return lookup_name_text(text, n, ET_WCHAR32, 0);
}

// ---- the definition behind a name ----
word definition_of(pocket* node, definition_kind* kind) {
    *kind = DK_NONE;
    if (!node) return 0;
    unsigned c = sn_class(node);
    if (c == NC_VARIABLE || c == NC_LABEL) {
        *kind = DK_VARIABLE;
        return 0;
    }
    if (c != NC_FUNCTION && c != NC_OPERATOR) return 0;
    word v = sn_value(node);
    if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_TOKEN_POCKET &&
        pword(as_pocket(v), 4) == TOKEN_CODE_BOUND_SPACE)
        v = pword(as_pocket(v), 3);
    *kind = DK_OTHER_FUNCTION;
    if (!is_pocket_word(v)) return v;
    // a dfn operator named on its own is a function object with no operands
    pocket* t = as_pocket(v);
    if (pocket_kind_of(t) == KIND_TOKEN_POCKET && !pword(t, 3) && !pword(t, 5) && is_pocket_word(pword(t, 4)) &&
        is_dfn_record(as_pocket(pword(t, 4))))
        v = pword(t, 4);
    if (is_function_record(as_pocket(v))) *kind = DK_DEFINED;
    else if (is_dfn_record(as_pocket(v))) *kind = DK_DIRECT;
    return v;
}

// What ⎕AT reports of one definition; read before anything allocates.
struct definition_facts {
    int8_t valence[3];   // result, function, operator
    int64_t fixed_at;    // seconds since 1970; 0 none (or hidden)
    int lock;            // 1 no display, 2 no suspension
    word fixed_by;       // not counted; 0 none
};

static void valences_of(uint32_t h, int8_t* v) {
    v[0] = (h & HF_SHY) ? -1 : (h & HF_RESULT) ? 1 : 0;
    v[1] = (h & HF_LEFT) ? ((h & HF_OPTIONAL_LEFT) ? -2 : 2) : (h & HF_RIGHT) ? 1 : 0;
    v[2] = (h & HF_RIGHT_OPERAND) ? 2 : (h & HF_LEFT_OPERAND) ? 1 : 0;
}

static definition_facts facts_of(word def, definition_kind kind) {
    definition_facts f{};
    pocket* d = as_pocket(def);
    if (kind == DK_DEFINED) {
        valences_of(record_header_flags(d), f.valence);
        f.lock = (record_source_hidden(d) ? 1 : 0) | (record_may_suspend(d) ? 0 : 2);
        if ((d->flags & FR_HAS_STAMP) && !(f.lock & 1)) {
            f.fixed_at = int64_t(pword(d, FR_FIX_TIME));
            f.fixed_by = pword(d, FR_FIXED_BY);
        }
    } else {
        word k = pword(d, DW_KIND);
        valences_of(k == 5 ? HF_DFN_DYADIC_OP : k == 4 ? HF_DFN_MONADIC_OP : HF_DFN_FUNCTION, f.valence);
        f.fixed_at = int64_t(pword(d, DW_FIX_TIME));
        f.fixed_by = pword(d, DW_FIX_USER);
    }
    if (!is_pocket_word(f.fixed_by)) f.fixed_by = 0;
    return f;
}

// Year, month, day, hour, minute, second and 0 in local time; false when
// there is no time to give.
static bool local_fix_time(int64_t seconds, int16_t* out) {
    memset(out, 0, 7 * sizeof *out);
    if (seconds == 0) return false;
    time_t t = time_t(seconds);
    tm local{};
    if (!localtime_r(&t, &local)) return false;
    int16_t v[7] = {int16_t(local.tm_year + 1900), int16_t(local.tm_mon + 1), int16_t(local.tm_mday),
                    int16_t(local.tm_hour), int16_t(local.tm_min), int16_t(local.tm_sec), 0};
    memcpy(out, v, sizeof v);
    return true;
}

// ---- results ----
static pocket* zeros(unsigned type, unsigned rank, uint64_t n) {
    pocket* p = pocket_alloc(type, rank, n);
    memset(pocket_data(p), 0, (pocket_size_words(type, rank, n) - 3 - rank) * sizeof(word));
    return p;
}

static pocket* int8_vector(const int8_t* v, uint64_t n) {
    pocket* p = pocket_alloc(ET_INT8, 1, n);
    memcpy(pocket_data(p), v, n);
    return p;
}

// The result matrix, or the vector of its one row for a single name.
static pocket* result_of(unsigned type, name_rows rows, uint64_t cols) {
    if (rows.single) return zeros(type, 1, cols);
    pocket* r = pocket_alloc_matrix(type, rows.count, cols);
    memset(pocket_data(r), 0, (pocket_size_words(type, 2, rows.count * cols) - 5) * sizeof(word));
    return r;
}

static void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

// The four items of one row of monadic ⎕AT into items (a slot of the held
// result is re-read after each allocation by the caller's offset).
static void monadic_row(temps_node* result, uint64_t k) {
    definition_kind kind;
    word def = definition_of(name_row_node(Rarg.pocket, k), &kind);
    bool defined = kind == DK_DEFINED || kind == DK_DIRECT;
    definition_facts f{};
    if (defined) f = facts_of(def, kind);
    int16_t when[7];
    bool timed = defined && local_fix_time(f.fixed_at, when);
    word made[4];
    // the name is counted first: the allocations below may free nothing it needs
    made[3] = as_word(add_ref(f.fixed_by ? as_pocket(f.fixed_by) : shared_empty_char()));
    temps_node hold[4];
    temps_push(&hold[3], as_pocket(made[3]));
    temps_push(&hold[0], defined ? int8_vector(f.valence, 3) : zeros(ET_BOOLEAN, 1, 3));
    pocket* t;
    if (timed) {
        t = pocket_alloc(ET_INT16, 1, 7);
        memcpy(pocket_data(t), when, sizeof when);
    } else {
        t = zeros(ET_BOOLEAN, 1, 7);
    }
    temps_push(&hold[1], t);
    pocket* lock;
    if (defined) {
        lock = zeros(ET_INT8, 0, 1);
        *static_cast<int8_t*>(pocket_data(lock)) = int8_t(f.lock);
    } else {
        lock = add_ref(shared_zero());
    }
    word* items = static_cast<word*>(pocket_data(as_pocket(result->pocket))) + 4 * k;
    items[0] = hold[0].pocket;
    items[1] = hold[1].pocket;
    items[2] = as_word(lock);
    items[3] = hold[3].pocket;
    temps_pop(&hold[1]);
    temps_pop(&hold[0]);
    temps_pop(&hold[3]);
}

void quad_at_monadic() {
    name_rows rows = names_argument(Rarg.pocket);
    temps_node result;
    temps_push(&result, rows.single ? pocket_alloc(ET_NESTED, 1, 4) : pocket_alloc_matrix(ET_NESTED, rows.count, 4));
    for (uint64_t k = 0; k < rows.count; k++) monadic_row(&result, k);
    temps_pop(&result);
    release_register(Rarg);
    set_result(as_pocket(result.pocket));
}

// ---- the dyadic forms ----
static const unsigned form_type[5] = {0, ET_INT8, ET_INT16, ET_INT8, ET_FLOAT64};
static const unsigned form_columns[5] = {0, 3, 7, 4, 2};

static void dyadic_row(int form, temps_node* result, uint64_t k) {
    pocket* node = name_row_node(Rarg.pocket, k);
    definition_kind kind;
    word def = definition_of(node, &kind);
    bool defined = kind == DK_DEFINED || kind == DK_DIRECT;
    if (form == 4) {
        unsigned c = node ? sn_class(node) : NC_UNDEFINED;
        double size = c >= NC_LABEL && c <= NC_OPERATOR ? double(object_size_of(node)) : 0;
        double* d = static_cast<double*>(pocket_data(as_pocket(result->pocket))) + 2 * k;
        d[0] = d[1] = size;
        return;
    }
    definition_facts f{};
    if (defined) f = facts_of(def, kind);
    void* row = static_cast<uint8_t*>(pocket_data(as_pocket(result->pocket))) +
                k * form_columns[form] * element_type_table[form_type[form]].bytes;
    int8_t* bytes = static_cast<int8_t*>(row);
    switch (form) {
        case 1:
            if (defined) {
                bytes[0] = f.valence[0] ? 1 : 0;
                bytes[1] = int8_t(f.valence[1] < 0 ? -f.valence[1] : f.valence[1]);
                bytes[2] = f.valence[2];
            } else if (kind == DK_VARIABLE) {
                bytes[0] = 1;
            } else if (kind == DK_OTHER_FUNCTION) {
                // a primitive or derived function: a result, and either valence
                bytes[0] = 1;
                bytes[1] = 2;
            }
            return;
        case 2:
            if (defined) local_fix_time(f.fixed_at, static_cast<int16_t*>(row));
            return;
        case 3:
            if (kind == DK_DEFINED) {
                bytes[0] = int8_t(f.lock & 1);
                bytes[1] = int8_t((f.lock >> 1) & 1);
            } else if (kind == DK_OTHER_FUNCTION) {
                bytes[1] = bytes[2] = 1;
            }
            return;
    }
}

void quad_at_dyadic() {
    acc_init_target(&left_accessor, &Larg.pocket, TARGET_INTEGER);
    if (left_accessor.count != 1) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
    int64_t form = left_accessor.value.i64;
    if (form < 1 || form > 4) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    name_rows rows = names_argument(Rarg.pocket);
    temps_node result;
    temps_push(&result, result_of(form_type[form], rows, form_columns[form]));
    for (uint64_t k = 0; k < rows.count; k++) dyadic_row(int(form), &result, k);
    temps_pop(&result);
    release_register(Rarg);
    release_register(Larg);
    set_result(as_pocket(result.pocket));
}

static const int fix_stamps_installed = ibeam_install(1159, set_fix_stamps);
