// The three ways a dyadic scalar function reaches its elements must agree:
// the single-element path (scalar with scalar), the direct loops (8 or more
// elements, with scalar extension on either side) and the accessor loops
// (short vectors, and mixed arrays whose items are simple scalars). Every
// function runs over every pair of a table of values of each element type;
// the value, the error, and the element type where two vector paths share a
// record must match. The lines are evaluated as text, so the real dispatch
// (handler tables, single-element entries, drivers) runs.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "arith.h"
#include "evaluator.h"
#include "names.h"
#include "sysvars.h"
#include "test_support.h"
#include "tokens.h"

namespace scalar_paths_test {

namespace {

using namespace test_support;

// ---- evaluating a line ----

// The value waits in Larg while the name is looked up, which may allocate.
void set_variable(const char* name, pocket* value) {
    put(REG_LARG, value);
    pocket* n = symbol_lookup(name, strlen(name), ET_CHAR8, new_symbol_node, 0);
    release_word(sn_value(n));
    sn_value(n) = Larg.pocket;
    Larg.pocket = 0;
    sn_set_class(n, NC_VARIABLE);
}

// Tokenises and walks one statement; the error number, 0 with the value in Rslt.
uint32_t apl(const std::u32string& text) {
    release_slot(&name_table_register);
    release_slot(&token_register);
    release_register(Rslt);
    put(REG_RARG, chars(text));
    uint32_t e = signalled_dropping_temps([] {
        if (tokenise_line() != SCAN_OK) signal_error(ERR_SYNTAX, 0, 0, "test", 1);
        release_register(Rarg);
        release_register(code_register);
        code_register.pocket = token_register;
        token_register = 0;
        pocket* code = as_pocket(code_register.pocket);
        code_register.cursor = word(static_cast<uint8_t*>(pocket_data(code)) + pocket_shape(code)[0] - 1);
        eval_statement_start();
        eval_walk(STEP_NONE);
        finish_pending();
    });
    if (e) {
        evaluator_reset_flags();
        release_register(Larg);
        release_register(Rarg);
        release_register(Rslt);
    }
    release_register(code_register);
    return e;
}

void set_sysvar(int id, pocket* p) {
    put(REG_RARG, p);
    static int which;
    which = id;
    ASSERT_EQ(signalled([] { sysvar_assign(which); }), 0u) << "system variable " << id;
    release_register(Rarg);
}
void set_fr(int v) { set_sysvar(SV_FR, scalar_int_array(v)); }
void set_ct(double v) { set_sysvar(SV_CT, float_scalar(v)); }
pocket* decimal_scalar(const char* text) {
    pocket* p = pocket_alloc(ET_DECF_DPD, 0, 1);
    decQuad d = dq_from_string(text);
    memcpy(pocket_data(p), &d, 16);
    return p;
}
void set_dct(const char* v) { set_sysvar(SV_DCT, decimal_scalar(v)); }

// ---- values ----

struct value {
    unsigned type;
    double x, y;
    const char* text;  // decimals
};

// One element of the given value, as the first element of d.
void store(const value& v, void* d, uint64_t i) {
    switch (v.type) {
    case ET_BOOLEAN: {
        uint8_t m = uint8_t(0x80 >> (i % 8));
        uint8_t& b = static_cast<uint8_t*>(d)[i / 8];
        b = v.x != 0 ? (b | m) : (b & ~m);
        break;
    }
    case ET_INT8: static_cast<int8_t*>(d)[i] = int8_t(v.x); break;
    case ET_INT16: static_cast<int16_t*>(d)[i] = int16_t(v.x); break;
    case ET_INT32: static_cast<int32_t*>(d)[i] = int32_t(v.x); break;
    case ET_FLOAT64: static_cast<double*>(d)[i] = v.x; break;
    case ET_CMPX: static_cast<acc_complex*>(d)[i] = acc_complex{v.x, v.y}; break;
    case ET_DECF_DPD: {
        decQuad q = dq_from_string(v.text);
        memcpy(static_cast<decQuad*>(d) + i, &q, 16);
        break;
    }
    }
}

// n copies of v: a scalar when n is 0.
pocket* array_of(const value& v, uint64_t n) {
    pocket* p = pocket_alloc(v.type, n ? 1 : 0, n ? n : 1);
    if (n) p->w[0] = n;
    memset(pocket_data(p), 0, (pocket_block_words(p) - 3 - pocket_rank(p)) * sizeof(word));
    for (uint64_t i = 0; i < (n ? n : 1); i++) store(v, pocket_data(p), i);
    return p;
}

// A mixed vector: n simple scalars, each v.
pocket* mixed_of(const value& v, uint64_t n) {
    // The vector waits in Rslt while its items are made.
    pocket* p = pocket_alloc(ET_NESTED, 1, n);
    p->w[0] = n;
    for (uint64_t i = 0; i < n; i++) static_cast<word*>(pocket_data(p))[i] = 0;
    put(REG_RSLT, p);
    for (uint64_t i = 0; i < n; i++) {
        pocket* s = array_of(v, 0);
        static_cast<word*>(pocket_data(R()))[i] = as_word(s);
    }
    p = R();
    Rslt.pocket = 0;
    return p;
}

// ---- results ----

// An element's value as text: whole values as integers whatever their type
// (so the narrowed result of one path meets the wider one of another),
// others exactly.
std::string element(unsigned type, const void* d, uint64_t i, bool* negative_zero) {
    char buf[96];
    *negative_zero = false;
    switch (type) {
    case ET_BOOLEAN: return std::to_string((static_cast<const uint8_t*>(d)[i / 8] >> (7 - i % 8)) & 1);
    case ET_INT8: return std::to_string(static_cast<const int8_t*>(d)[i]);
    case ET_INT16: return std::to_string(static_cast<const int16_t*>(d)[i]);
    case ET_INT32: return std::to_string(static_cast<const int32_t*>(d)[i]);
    case ET_FLOAT64: {
        double x = static_cast<const double*>(d)[i];
        *negative_zero = x == 0 && std::signbit(x);
        if (x == std::floor(x) && std::fabs(x) < 9e15) return std::to_string(int64_t(x));
        snprintf(buf, sizeof buf, "%.17g", x);
        return buf;
    }
    case ET_CMPX: {
        // A complex array keeps its type where a scalar result becomes real.
        acc_complex z = static_cast<const acc_complex*>(d)[i];
        if (z.im == 0) return element(ET_FLOAT64, &z.re, 0, negative_zero);
        snprintf(buf, sizeof buf, "%.17gJ%.17g", z.re, z.im);
        return buf;
    }
    case ET_DECF_DPD: {
        decQuad q;
        memcpy(&q, static_cast<const decQuad*>(d) + i, 16);
        int64_t k;
        *negative_zero = dq_is_zero(q) && dq_is_signed(q);
        if (dq_is_finite(q) && dq_compare(dq_round_integral(q), q) == 0 && dq_integral_to_int64(q, &k))
            return std::to_string(k);
        std::string s = dq_to_string(q, buf);
        if (s.find('.') != std::string::npos && s.find('E') == std::string::npos) {
            while (s.back() == '0') s.pop_back();
            if (s.back() == '.') s.pop_back();
        }
        if (s.find_first_not_of("-0123456789") == std::string::npos) return s == "-0" ? "0" : s;
        return "D" + s;
    }
    }
    return "type " + std::to_string(type);
}

// What one path gave: an error, or the element type and the values.
struct outcome {
    uint32_t error = 0;
    unsigned type = 0;  // of the result (ET_NESTED for a mixed one)
    std::vector<std::string> items;
    std::vector<bool> negative_zero;
    std::vector<unsigned> item_types;
};

outcome result_of(uint32_t e) {
    outcome o;
    o.error = e;
    if (e) return o;
    pocket* z = R();
    o.type = pocket_type(z);
    uint64_t n = count(z);
    for (uint64_t i = 0; i < n; i++) {
        bool nz;
        if (o.type == ET_NESTED) {
            word w = static_cast<word*>(pocket_data(z))[i];
            pocket* s = as_pocket(w);
            o.items.push_back(element(pocket_type(s), pocket_data(s), 0, &nz));
            o.item_types.push_back(pocket_type(s));
        } else {
            o.items.push_back(element(o.type, pocket_data(z), i, &nz));
            o.item_types.push_back(o.type);
        }
        o.negative_zero.push_back(nz);
    }
    return o;
}

// ---- the paths ----

enum path_kind { SINGLE, DIRECT, DIRECT_LEFT_SCALAR, DIRECT_RIGHT_SCALAR, GENERAL, GENERAL_LEFT_SCALAR, MIXED };
const char* const path_names[] = {"single", "direct", "direct scalar⍨vector", "direct vector⍨scalar",
                                  "general", "general scalar⍨vector", "mixed"};
constexpr int PATHS = 7;

outcome run_path(path_kind k, const std::u32string& fn, const value& l, const value& r) {
    static const uint64_t left_n[] = {0, 9, 0, 9, 3, 0, 0};
    static const uint64_t right_n[] = {0, 9, 9, 0, 3, 3, 0};
    if (k == MIXED) {
        set_variable("L", mixed_of(l, 3));
        set_variable("R", mixed_of(r, 3));
    } else {
        set_variable("L", array_of(l, left_n[k]));
        set_variable("R", array_of(r, right_n[k]));
    }
    return result_of(apl(U"L" + fn + U"R"));
}

std::string describe(const value& v) {
    static const char* const names[16] = {"char8", "bool", "int8", "int16", "int32", "float64", "", "", "",
                                          "", "cmpx", "", "dec", "", "", ""};
    char buf[96];
    if (v.type == ET_DECF_DPD) snprintf(buf, sizeof buf, "%s %s", names[v.type], v.text);
    else if (v.type == ET_CMPX) snprintf(buf, sizeof buf, "%s %gJ%g", names[v.type], v.x, v.y);
    else snprintf(buf, sizeof buf, "%s %.17g", names[v.type], v.x);
    return buf;
}

std::string show(const outcome& o) {
    if (o.error) return "error " + std::to_string(o.error);
    std::string s = std::string(element_type_name[o.type]);
    if (!o.items.empty()) {
        s += " " + o.items[0];
        if (o.negative_zero[0]) s += " (negative zero)";
        if (o.type == ET_NESTED) s += std::string(" item ") + element_type_name[o.item_types[0]];
    }
    return s;
}

// Compares every path with the single-element one (values, errors) and the
// vector paths with each other (element types). Returns the disagreements.
// Disagreements reported for the function being swept.
int shown_for_function;

int check_pair(const std::u32string& fn, const value& l, const value& r) {
    outcome o[PATHS];
    for (int k = 0; k < PATHS; k++) o[k] = run_path(path_kind(k), fn, l, r);
    int bad = 0;
    auto fail = [&](int k, const char* why, int other = SINGLE) {
        if (bad++ >= 2 || shown_for_function++ >= 12) return;  // enough to read
        std::string f;
        for (char32_t c : fn) {
            char u[8];
            int n = 0;
            if (c < 0x80) u[n++] = char(c);
            else if (c < 0x800) { u[n++] = char(0xC0 | c >> 6); u[n++] = char(0x80 | (c & 63)); }
            else { u[n++] = char(0xE0 | c >> 12); u[n++] = char(0x80 | (c >> 6 & 63)); u[n++] = char(0x80 | (c & 63)); }
            f.append(u, n);
        }
        ADD_FAILURE() << why << ": (" << describe(l) << ") " << f << " (" << describe(r) << ")\n  " << path_names[other] << ": "
                      << show(o[other]) << "\n  " << path_names[k] << ": " << show(o[k]);
    };
    for (int k = 1; k < PATHS; k++) {
        if (o[k].error != o[SINGLE].error) { fail(k, "errors differ"); continue; }
        if (o[k].error) continue;
        bool same = true;
        for (const std::string& s : o[k].items) same &= s == o[SINGLE].items[0];
        if (!same) { fail(k, "values differ"); continue; }
        // A float zero keeps its sign where both paths store floats; ⌈ and ⌊
        // of equal zeros are the exception: the direct loops keep the left
        // one, the others the right one.
        if (fn != U"⌈" && fn != U"⌊")
            for (size_t i = 0; i < o[k].items.size(); i++)
                if (o[k].item_types[i] == o[SINGLE].type &&
                    (o[SINGLE].type == ET_FLOAT64 || o[SINGLE].type == ET_DECF_DPD) &&
                    o[k].negative_zero[i] != o[SINGLE].negative_zero[0]) {
                    fail(k, "signs of zero differ");
                    break;
                }
        // Comparisons and the logical functions give Boolean arrays (their
        // scalar results are the shared 0 and 1, which are not).
        bool logical = fn == U"<" || fn == U"≤" || fn == U"=" || fn == U"≥" || fn == U">" || fn == U"≠" ||
                       fn == U"⍲" || fn == U"⍱";
        if (logical && k != MIXED && o[k].type != ET_BOOLEAN) fail(k, "not a Boolean array");
    }
    // The direct loops and the accessor loops run the same record on
    // arguments of the same shapes (the pre-checks look at the shapes, and
    // 2|R with a scalar 2 is the parity in bits on the direct path).
    bool parity = fn == U"|" && l.type == ET_INT8 && l.x == 2 &&
                  (r.type == ET_INT8 || r.type == ET_INT16 || r.type == ET_INT32);
    // and a left single ¯2147483648 makes the direct ÷ restart in the wider
    // type before the first element
    parity |= fn == U"÷" && l.type == ET_INT32 && l.x == -2147483648.0;
    for (auto [k, g] : {std::pair{DIRECT, GENERAL}, std::pair{DIRECT_LEFT_SCALAR, GENERAL_LEFT_SCALAR}})
        if (!o[k].error && !o[g].error && o[k].type != o[g].type && !(parity && k == DIRECT_LEFT_SCALAR))
            fail(k, "element types differ", g);
    return bad;
}

const value B(int v) { return {ET_BOOLEAN, double(v), 0, nullptr}; }
const value I8(int v) { return {ET_INT8, double(v), 0, nullptr}; }
const value I16(int v) { return {ET_INT16, double(v), 0, nullptr}; }
const value I32(double v) { return {ET_INT32, v, 0, nullptr}; }
const value F(double v) { return {ET_FLOAT64, v, 0, nullptr}; }
const value Z(double re, double im) { return {ET_CMPX, re, im, nullptr}; }
const value D(const char* t) { return {ET_DECF_DPD, 0, 0, t}; }

const std::vector<value> binary_values = {
    B(0), B(1),
    I8(-1), I8(2), I8(3), I8(-7), I8(127), I8(-128),
    I16(300), I16(-32768), I16(32767),
    I32(2147483647), I32(-2147483648.0), I32(46341), I32(-65536),
    F(0.5), F(-2.5), F(-0.0), F(3.0), F(1e308), F(1e-300), F(1.00000000000001), F(2147483648.0),
    F(-2147483649.0), F(0.1),
    Z(1, 2), Z(0, -1), Z(-1.5, 0.5),
};
const std::vector<value> decimal_values = {
    D("1"), D("-2.5"), D("0.1"), D("-0"), D("1E6000"), D("1.000000000000000000000000000001"),
    D("2147483648"), D("0.3333333333333333333333333333333333"),
};

const std::vector<std::u32string> functions = {U"+", U"-", U"×", U"⌈", U"⌊", U"⍲", U"⍱",
                                               U"<", U"≤", U"=", U"≥", U">", U"≠"};
const std::vector<std::u32string> later_functions = {U"÷", U"|", U"*", U"⍟", U"○", U"!", U"∧", U"∨"};

struct ScalarPaths : ::testing::Test {
    void SetUp() override {
        fresh_workspace();
        evaluator_reset_flags();
        axis_register = 0;
        scalar_tables_init();
    }
    int sweep(const std::vector<value>& vals, const std::vector<std::u32string>& fns) {
        int bad = 0;
        for (const std::u32string& f : fns) {
            shown_for_function = 0;
            for (const value& l : vals)
                for (const value& r : vals) bad += check_pair(f, l, r);
        }
        return bad;
    }
};

TEST_F(ScalarPaths, BinaryValuesAgreeUnderFr645) {
    set_fr(645);
    EXPECT_EQ(sweep(binary_values, functions), 0);
}

TEST_F(ScalarPaths, BinaryAndDecimalValuesAgreeUnderFr1287) {
    set_fr(1287);
    std::vector<value> vals = binary_values;
    vals.insert(vals.end(), decimal_values.begin(), decimal_values.end());
    EXPECT_EQ(sweep(vals, functions), 0);
}

TEST_F(ScalarPaths, DivisionResidueGcdAndCircleAgree) {
    for (int fr : {645, 1287}) {
        set_fr(fr);
        std::vector<value> vals = binary_values;
        if (fr == 1287) vals.insert(vals.end(), decimal_values.begin(), decimal_values.end());
        EXPECT_EQ(sweep(vals, later_functions), 0) << "⎕FR " << fr;
    }
}

TEST_F(ScalarPaths, ComparisonTolerancesAgree) {
    // Values either side of the tolerance edges, under tight and loose ⎕CT.
    // A complex with a negligible imaginary part (1J1E¯15) orders as its real
    // part; 1J1E¯13 is a DOMAIN ERROR on every path.
    const std::vector<value> near_one = {B(1),      I8(1),        F(1.0),        F(1.000000000001), F(0.99999999999999),
                                         F(1.00000000000002), F(-0.0), B(0), Z(1, 1e-15), Z(1, 1e-13)};
    const std::vector<std::u32string> cmp = {U"=", U"≠", U"<", U"≤", U"≥", U">", U"|", U"⌈", U"⌊"};
    for (double ct : {0.0, 1e-14, 1e-10}) {
        SCOPED_TRACE(ct);
        set_ct(ct);
        EXPECT_EQ(sweep(near_one, cmp), 0);
    }
    set_fr(1287);
    const std::vector<value> dec_near = {D("1"), D("1.000000000000000000000000000001"), D("0.9999999999999999999999999999"),
                                         D("1.0000000000000000000000001"), I8(1), F(1.0), B(0), D("-0")};
    for (const char* dct : {"0", "1E-28", "1E-20"}) {
        SCOPED_TRACE(dct);
        set_dct(dct);
        EXPECT_EQ(sweep(dec_near, cmp), 0);
    }
}

TEST_F(ScalarPaths, DecimalToleranceOnEveryPath) {
    // 1+1E¯30 is exact in 34 digits and within ⎕DCT 1E¯28 of 1; with ⎕DCT 0 it is not.
    set_fr(1287);
    struct c {
        const char* dct;
        std::u32string text;
        const char* value;
    } cases[] = {
        {"1E-28", U"1=1+1E¯30", "1"},       {"1E-28", U"(9⍴1)=1+1E¯30", "1"}, {"1E-28", U"(3⍴1)=1+1E¯30", "1"},
        {"1E-28", U"1≥1+1E¯30", "1"},       {"1E-28", U"(9⍴1)<1+1E¯30", "0"}, {"0", U"1=1+1E¯30", "0"},
        {"0", U"(9⍴1)=1+1E¯30", "0"},       {"0", U"(9⍴1)<1+1E¯30", "1"},
    };
    for (const c& k : cases) {
        set_dct(k.dct);
        outcome o = result_of(apl(k.text));
        ASSERT_EQ(o.error, 0u) << k.dct;
        for (const std::string& v : o.items) EXPECT_EQ(v, k.value) << "⎕DCT " << k.dct << " case " << (&k - cases);
    }
}

}  // namespace

}  // namespace scalar_paths_test
