// The isolate bridge: a namespace that defines iSyntax stands for an isolate;
// a name it has no value for is asked of iSyntax, and its value or call comes
// from iEvaluate. What the two functions do is the workspace's business.
#include "isolate.h"
#include "error.h"
#include "evaluator.h"
#include "fncall.h"
#include "dfn.h"
#include "names.h"
#include "rank.h"
#include "selprop.h"
#include "callline.h"

namespace {

const char* const SRC = "isolates";

constexpr char16_t SYNTAX_NAME[] = u"iSyntax";
constexpr char16_t EVALUATE_NAME[] = u"iEvaluate";

// Queries under way: names that iSyntax and iEvaluate read themselves are
// not asked again (that would never end).
unsigned queries;

// The function named by text in the current namespace's own tree, or 0.
word own_function(const char16_t* text, uint64_t n) {
    word tree = pword(current_space(), NS_TREE);
    if (!is_pocket_word(tree)) return 0;
    pocket* node = symbol_lookup_in_tree(as_pocket(tree), text, n, ET_WCHAR16, true);
    if (!node || sn_class(node) != NC_FUNCTION) return 0;
    word v = sn_value(node);
    if (!defined_function_of(v) && !is_dfn_pocket(v)) return 0;
    return v;
}

uint64_t text_length(const char16_t* t) {
    uint64_t n = 0;
    while (t[n]) n++;
    return n;
}

// Calls fn (counted) on the arguments (counted, taken over; left may be 0);
// its result (counted). An error it does not trap is signalled again here.
word call(word fn, word left, word right) {
    int failed = 0;
    queries++;
    word r = selprop_call_accessor(fn, left, right, &failed);
    queries--;
    if (failed) signal_uncaught_error(failed, SRC, __LINE__);
    return r;
}

// A simple numeric array's item i as an integer (the answer is checked first).
int64_t answer_item(pocket* a, uint64_t i) { return int64_t(numeric_item(a, i)); }

}  // namespace

bool isolate_space() { return !queries && own_function(SYNTAX_NAME, 7); }

word isolate_support_function(int which) {
    const char16_t* name = which ? SYNTAX_NAME : EVALUATE_NAME;
    word f = own_function(name, text_length(name));
    if (!f) signal_error(ERR_DOMAIN, 410, 0, SRC, __LINE__, name);
    return as_word(add_ref(as_pocket(f)));
}

// The request iEvaluate receives: (name operation class [argument]).
static word request(pocket* symbol, int64_t class_bits, word argument) {
    temps_node ha, hn, ho, hc;
    temps_push(&ha, as_pocket(argument));
    temps_push(&hn, symbol_name_vector(symbol));
    temps_push(&ho, int_scalar_from_i64(2));
    temps_push(&hc, int_scalar_from_i64(class_bits));
    pocket* q = pocket_alloc(ET_NESTED, 1, argument ? 4 : 3);
    word* it = static_cast<word*>(pocket_data(q));
    it[0] = hn.pocket;
    it[1] = ho.pocket;
    it[2] = hc.pocket;
    if (argument) it[3] = ha.pocket;
    temps_pop(&hc);
    temps_pop(&ho);
    temps_pop(&hn);
    temps_pop(&ha);
    return as_word(q);
}

// Runs the isolate's name through iEvaluate; its result (counted, 0 when none).
static word evaluate(pocket* symbol, int64_t class_bits, word argument) {
    temps_node hq;
    temps_push(&hq, nullptr);
    hq.pocket = request(symbol, class_bits, argument);
    word f = isolate_support_function(0);
    word q = hq.pocket;
    hq.pocket = 0;
    temps_pop(&hq);
    return call(f, 0, q);
}

int isolate_syntax_query(pocket* symbol) {
    temps_node hs;
    temps_push(&hs, add_ref(symbol));
    temps_node ha;
    temps_push(&ha, symbol_name_vector(as_pocket(hs.pocket)));
    word ask = isolate_support_function(1);
    word name = ha.pocket;
    ha.pocket = 0;
    ha.pocket = call(ask, 0, name);
    // (kind class): a simple numeric vector of two items
    pocket* a = is_pocket_word(ha.pocket) ? as_pocket(ha.pocket) : nullptr;
    if (!a || !pocket_is_array(a) || pocket_kind_of(a) != KIND_SIMPLE_ARRAY || pocket_rank(a) != 1 ||
        !(element_type_table[pocket_type(a)].class_bits & ETC_NUMERIC))
        signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (pocket_element_count(a) != 2) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
    int64_t kind = answer_item(a, 0), class_bits = answer_item(a, 1);
    release_slot(&ha.pocket);
    temps_pop(&ha);
    int step;
    if (kind == 2 || (kind == 3 && !(class_bits & 4))) {
        // a value, or a niladic function, which runs where it is read
        word v = evaluate(as_pocket(hs.pocket), kind == 2 ? 0 : class_bits, 0);
        if (!v) signal_error(ERR_VALUE, 0, 0, SRC, __LINE__);
        release_register(Rslt);
        Rslt.pocket = v;
        step = STEP_VALUE;
    } else signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    release_slot(&hs.pocket);
    temps_pop(&hs);
    return step;
}
