// The isolate bridge: a namespace that defines iSyntax stands for an isolate;
// a name it has no value for is asked of iSyntax, and its value or call comes
// from iEvaluate. What the two functions do is the workspace's business.
#include "isolate.h"
#include "ap.h"
#include "op.h"
#include "error.h"
#include "exec.h"
#include "evaluator.h"
#include "fncall.h"
#include "dfn.h"
#include "names.h"
#include "rank.h"
#include "selprop.h"
#include "callline.h"
#include "heap.h"
#include "extfn.h"
#include "si.h"
#include "structural.h"
#include "tokens.h"
#include "indexassign.h"
#include "nspath.h"
#include <cstring>

namespace {

const char* const SRC = "isolates";

// The value of an isolate's name fetched for an indexed or modified
// assignment, held by the name until the new value is sent.
enum { IV_HELD = 3, IV_TASK = 4, IV_WORDS = 7 };

// The task frame: the function object whose call iEvaluate answers, and its
// class bits; for an assignment the value it gives and whether the line wants
// it. A store not yet started holds its request in place of the value.
enum { TF_FUNCTION = 1, TF_HELD = 2, TF_LEFT = 3, TF_RIGHT = 4, TF_REFS = 4 };
enum { TF_CLASS = 0, TF_MODE = 1, TF_WANTED = 2, TF_HANDLER = 3, TF_OFFSET = 4, TF_FLAGS = 5, TF_PLAIN = 6 };
// The token of a name qualified by its namespace.
constexpr word QUALIFIED_CODE = 69;
// A call of a function with arguments hands its result back as a function's;
// a read (a value, or a niladic function) gives the walk the name's value; an
// assignment gives its value, or goes on with the next name of a list; the
// read of an indexed or modified target leaves the value with the name and
// goes on with the assignment (the arrow's registers wait in the frame) or
// the modified assignment's frame.
// A query asks iSyntax what a name the walk reads is; the walk's registers
// and flags wait meanwhile, and the answer makes the name a function token or
// a read.
enum { TM_CALL = 1, TM_ASSIGN = 2, TM_READ = 4, TM_ITEM = 8, TM_TARGET = 16, TM_MODIFY = 32, TM_WAITING = 64,
       TM_SYNTAX = 128, TM_SELECT = 256, TM_BACK = 512, TM_ALONE = 1024 };

constexpr char16_t SYNTAX_NAME[] = u"iSyntax";
constexpr char16_t EVALUATE_NAME[] = u"iEvaluate";

// Nested calls under way (iSyntax, and iEvaluate for an assignment): names
// they read themselves are not asked again (that would never end).
unsigned queries;

// The function named by text in the current namespace's own tree, or 0.
word own_function(const char16_t* text, uint64_t n, pocket* space) {
    if (!space) return 0;
    word tree = pword(space, NS_TREE);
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
    if (failed) signal_uncaught_error(failed, SRC, __LINE__, true);
    return r;
}

// Item i of the answer (a simple numeric vector) as a whole number; any
// other number is no kind or class: DOMAIN ERROR.
int64_t answer_item(pocket* a, uint64_t i) {
    double x = numeric_item(a, i);
    if (!(x >= -2147483648.0 && x <= 2147483647.0) || x != double(int64_t(x)))
        signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    return int64_t(x);
}

}  // namespace

bool isolate_names_made = false;

void note_isolate_name(const void* text, unsigned type) {
    // ⎕AV-coded text is not compared: it may be the name
    if (type == ET_CHAR8) {
        isolate_names_made = true;
        return;
    }
    for (unsigned i = 0; i < 7; i++) {
        uint32_t c = type == ET_WCHAR32   ? static_cast<const uint32_t*>(text)[i]
                     : type == ET_WCHAR16 ? static_cast<const uint16_t*>(text)[i]
                                          : static_cast<const uint8_t*>(text)[i];
        if (c != SYNTAX_NAME[i]) return;
    }
    isolate_names_made = true;
}

// A task of the isolate is under way on this thread: names its iEvaluate
// reads are the workspace's own.
static bool task_running(pocket* space) {
    for (pocket* f = si_top(); f; f = frame_link(f))
        if (frame_tag(f) == frame_tag_of(FC_MISC, TASK_KIND) &&
            space_of_ref(pword(as_pocket(of_ref(f, TF_FUNCTION)), TP_LEFT)) == space)
            return true;
    return false;
}

bool isolate_space(pocket* space) {
    return isolate_names_made && !queries && own_function(SYNTAX_NAME, 7, space) && !task_running(space);
}

bool isolate_name(pocket* node) {
    return !(node->flags & SN_LOCALISED) && isolate_space(node_owner_space(node));
}

word isolate_support_function(int which) {
    const char16_t* name = which ? SYNTAX_NAME : EVALUATE_NAME;
    word f = own_function(name, text_length(name), current_space());
    if (!f) signal_error(ERR_DOMAIN, 410, 0, SRC, __LINE__, name);
    return as_word(add_ref(as_pocket(f)));
}

// The request iEvaluate receives: (name 2 class [right [left]]); name and
// arguments counted and taken over.
static word request(word name, int64_t class_bits, word right, word left) {
    temps_node hr, hl, hn, ho, hc;
    temps_push(&hr, as_pocket(right));
    temps_push(&hl, as_pocket(left));
    temps_push(&hn, as_pocket(name));
    temps_push(&ho, int_scalar_from_i64(2));
    temps_push(&hc, int_scalar_from_i64(class_bits));
    pocket* q = pocket_alloc(ET_NESTED, 1, left ? 5 : right ? 4 : 3);
    word* it = static_cast<word*>(pocket_data(q));
    it[0] = hn.pocket;
    it[1] = ho.pocket;
    it[2] = hc.pocket;
    if (right) it[3] = hr.pocket;
    if (left) it[4] = hl.pocket;
    temps_pop(&hc);
    temps_pop(&ho);
    temps_pop(&hn);
    temps_pop(&hl);
    temps_pop(&hr);
    return as_word(q);
}

// Has iEvaluate of the current namespace answer the request (taken over);
// its result (counted, 0 when none).
static word evaluate(word q) {
    temps_node hq;
    temps_push(&hq, as_pocket(q));
    word f = isolate_support_function(0);
    q = hq.pocket;
    hq.pocket = 0;
    temps_pop(&hq);
    return call(f, 0, q);
}

// A call of an isolate's function runs iEvaluate as a task: the task frame
// keeps the function object while iEvaluate runs on the state indicator like
// any called function, so it can wait, suspend or be interrupted, and other
// threads run meanwhile. isolate_task_resume completes the call.
namespace {

// Starts iEvaluate (iSyntax for a query) on the request (counted, taken over)
// as a task of the function object (counted, taken over): the task frame
// keeps the object
// while iEvaluate runs on the state indicator like any called function, so
// it can wait, suspend or be interrupted, and other threads run meanwhile.
// The isolate's namespace is current while it runs. isolate_task_resume
// completes the task when iEvaluate returns.
[[noreturn]] void task_start(word fn, word q, int mode, word held = 0, uint8_t wanted = 0, word left = 0,
                             word right = 0) {
    temps_node hf, hq, hh, hl, hr;
    temps_push(&hf, as_pocket(fn));
    temps_push(&hq, as_pocket(q));
    temps_push(&hh, as_pocket(held));
    temps_push(&hl, as_pocket(left));
    temps_push(&hr, as_pocket(right));
    push_space_frame();
    set_current_space(pword(as_pocket(hf.pocket), TP_LEFT));
    pocket* t = operator_frame_push(TASK_KIND, TF_REFS, TF_PLAIN);
    of_ref(t, TF_FUNCTION) = hf.pocket;  // the references move in
    of_ref(t, TF_HELD) = hh.pocket;
    of_ref(t, TF_LEFT) = hl.pocket;
    of_ref(t, TF_RIGHT) = hr.pocket;
    hf.pocket = hh.pocket = hl.pocket = hr.pocket = 0;
    temps_pop(&hr);
    temps_pop(&hl);
    of_plain(t, TF_CLASS) = external_function_class(as_pocket(of_ref(t, TF_FUNCTION)));
    of_plain(t, TF_MODE) = word(mode);
    of_plain(t, TF_WANTED) = wanted;
    of_plain(t, TF_HANDLER) = PFUNCTION < TK_HANDLER_CODES ? PFUNCTION : 0;
    of_plain(t, TF_OFFSET) = function_token_offset;
    of_plain(t, TF_FLAGS) = evaluator_flags_pack();
    temps_pop(&hh);
    temps_pop(&hq);
    temps_pop(&hf);
    temps_push(&hq, as_pocket(q = hq.pocket));
    // iSyntax must answer
    if (mode & TM_SYNTAX) result_expected = 1;
    word ev = isolate_support_function(mode & TM_SYNTAX ? 1 : 0);
    Rarg.pocket = hq.pocket;
    Rarg.accessor = 0;
    hq.pocket = 0;
    temps_pop(&hq);
    PFUNCTION = ev;
    apply_function(1);
    // iEvaluate is a defined function or dfn: the machine runs it, and the
    // road comes back through the task frame
    system_error(11);
}

}  // namespace

void isolate_task_call() {
    pocket* f = as_pocket(PFUNCTION);
    uint32_t cls = external_function_class(f);
    bool dyadic = is_pocket_word(Larg.pocket);
    if (dyadic && !(cls & APF_LEFT)) handler_no_left();
    if (!dyadic && (cls & APF_LEFT)) handler_needs_left();
    pocket* home = space_of_ref(pword(f, TP_LEFT));
    if (!home) signal_error(ERR_VALUE, 0, 0, SRC, __LINE__);
    word q = request(counted_word(external_function_name(f)), cls, counted_word(Rarg.pocket),
                     dyadic ? counted_word(Larg.pocket) : 0);
    release_register(Larg);
    release_register(Rarg);
    word fn = PFUNCTION;
    PFUNCTION = 0;
    task_start(fn, q, TM_CALL);
}

static void hold_value(temps_node& hs, temps_node& hv);
[[noreturn]] static void syntax_answered(pocket* t);
[[noreturn]] static void target_answered(pocket* t);

// The value of an indexed or modified target has come (in Rslt): the name
// (counted) keeps it, and the assignment goes on where it was left: the
// handler of the arrow or bracket that asked runs again on its registers, or
// the chain whose selective target it is takes the item again.
static void target_read_done(word node, int mode, uint8_t wanted, word handler, word offset) {
    pocket* t = si_top();
    bool modify = mode & TM_MODIFY;
    uint32_t flags = uint32_t(of_plain(t, TF_FLAGS));
    temps_node hs, hv, hl, hr;
    temps_push(&hs, as_pocket(node));
    temps_push(&hl, as_pocket(of_ref(t, TF_LEFT)));
    temps_push(&hr, as_pocket(of_ref(t, TF_RIGHT)));
    of_ref(t, TF_LEFT) = of_ref(t, TF_RIGHT) = 0;
    release_slot(&of_ref(t, TF_FUNCTION));
    operator_frame_pop();
    temps_push(&hv, as_pocket(Rslt.pocket));
    Rslt.pocket = 0;
    release_register(Rslt);
    if (!is_pocket_word(hv.pocket)) signal_error(ERR_VALUE, 0, 0, SRC, __LINE__);
    hold_value(hs, hv);
    pop_space_frame();
    temps_pop(&hv);
    if (mode & TM_SELECT) {
        temps_pop(&hr);
        temps_pop(&hl);
        // the namespace keeps the name: the count is dropped, not released
        pocket* name = as_pocket(hs.pocket);
        name->ref_count--;
        hs.pocket = 0;
        temps_pop(&hs);
        // the walk's registers and flags come back
        if (si_top() && frame_class_of(si_top()) == FC_EVAL) si_discard_frame();
        evaluator_flags_unpack(flags);
        if (mode & TM_ALONE) selective_name_read(name);
        dotted_selection_read();
    }
    node = sn_value(as_pocket(hs.pocket));
    result_expected = wanted >> 1;
    if (modify) {
        // the modified assignment's frame takes it from here
        Rslt.pocket = as_word(add_ref(as_pocket(pword(as_pocket(node), IV_HELD))));
    } else {
        release_slot(&PFUNCTION);
        PFUNCTION = handler;
        Larg.pocket = hl.pocket;
        Rarg.pocket = hr.pocket;
        hl.pocket = hr.pocket = 0;
        value_wanted_flag = wanted & 1;
    }
    release_slot(&hl.pocket);
    release_slot(&hr.pocket);
    temps_pop(&hr);
    temps_pop(&hl);
    release_slot(&hs.pocket);
    temps_pop(&hs);
    if (modify) return;
    // the arrow or the bracket that asked runs again where it stands: the
    // value is there now
    function_token_offset = offset;
    cursor_to_function();
    dyadic_handler_table[handler]();
    // a value nobody wants: the line's end takes none
    if (!is_pocket_word(Rslt.pocket)) result_expected = 0;
}

void isolate_task_resume() {
    pocket* t = operator_frame_top(TASK_KIND);
    int mode = int(of_plain(t, TF_MODE));
    uint8_t wanted = uint8_t(of_plain(t, TF_WANTED));
    if (mode == TM_SYNTAX) syntax_answered(t);
    if (mode & TM_SYNTAX) target_answered(t);
    word held = of_ref(t, TF_HELD);
    of_ref(t, TF_HELD) = 0;
    if (mode & TM_TARGET) [[unlikely]] {
        target_read_done(held, mode, uint8_t(of_plain(t, TF_WANTED)), of_plain(t, TF_HANDLER),
                         of_plain(t, TF_OFFSET));
        return;
    }
    release_slot(&of_ref(t, TF_FUNCTION));
    operator_frame_pop();
    pop_space_frame();
    if (mode == TM_BACK) {
        // the modified assignment's frame goes on after its store
        release_register(Rslt);
        result_expected = wanted >> 1;
        value_wanted_flag = wanted & 1;
        operator_resume(1, frame_kind(si_top()));
        if (!is_pocket_word(Rslt.pocket)) result_expected = 0;
        return;
    }
    if (mode & (TM_ASSIGN | TM_ITEM)) {
        // iEvaluate's own result is not the assignment's
        release_register(Rslt);
        result_expected = wanted >> 1;
        wanted &= 1;
        if (mode & TM_ITEM) {
            // the list's next names (the frame on top keeps its value and
            // whether the line wants it)
            iass_assign(1);
        } else {
            Rslt.pocket = held;
            held = 0;
            value_wanted_flag = wanted;
            if (!wanted) release_register(Rslt);
            parse_is_assign_token();
        }
        // a value nobody wants: the line's end takes none
        if (!is_pocket_word(Rslt.pocket)) result_expected = 0;
        return;
    }
    if (mode == TM_CALL) {
        if (is_pocket_word(Rslt.pocket)) external_result_check(Rslt.pocket);
        return;  // a function's return: the machine goes on
    }
    // a read: the walk's registers come back, and it takes the value
    if (si_top() && frame_class_of(si_top()) == FC_EVAL) si_discard_frame();
    if (!is_pocket_word(Rslt.pocket)) signal_error(ERR_VALUE, 0, 0, SRC, __LINE__);
    value_is_item = 1;
    fast_longjmp(executor_resume, EXEC_VALUE);
}

// iSyntax's answer (counted, released): (kind class), a simple numeric
// vector of two items.
static void check_answer(word answer, int64_t* kind, int64_t* class_bits) {
    temps_node ha;
    temps_push(&ha, as_pocket(answer));
    pocket* a = is_pocket_word(answer) ? as_pocket(answer) : nullptr;
    if (!a || !pocket_is_array(a) || pocket_kind_of(a) != KIND_SIMPLE_ARRAY || pocket_rank(a) != 1 ||
        !(element_type_table[pocket_type(a)].class_bits & ETC_NUMERIC))
        signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (pocket_element_count(a) != 2) signal_error(ERR_LENGTH, 0, 0, SRC, __LINE__);
    *kind = answer_item(a, 0);
    *class_bits = answer_item(a, 1);
    release_slot(&ha.pocket);
    temps_pop(&ha);
}

// Asks iSyntax of the current namespace what the named thing is, nested:
// its kind and class bits, checked.
static void ask_name(pocket* text, int64_t* kind, int64_t* class_bits) {
    temps_node ha;
    temps_push(&ha, text);
    word f = isolate_support_function(1);
    word name = ha.pocket;
    ha.pocket = 0;
    temps_pop(&ha);
    check_answer(call(f, 0, name), kind, class_bits);
}

static void ask(pocket* symbol, int64_t* kind, int64_t* class_bits) {
    ask_name(symbol_name_vector(symbol), kind, class_bits);
}

// The value of the symbol's name as iEvaluate of the current namespace gives
// it (counted); VALUE ERROR when it gives none.
static word fetch(pocket* symbol, int64_t class_bits) {
    word v = evaluate(request(as_word(symbol_name_vector(symbol)), class_bits, 0, 0));
    if (!v) signal_error(ERR_VALUE, 0, 0, SRC, __LINE__);
    return v;
}

int isolate_syntax_query(pocket* symbol) { isolate_name_query(symbol_name_vector(symbol)); }

// The name is what iSyntax answered (kind, class bits): a function with
// arguments is the walk's next token, taken back through the machine; a value
// or a niladic function is asked of iEvaluate as a task, the walk's registers
// waiting in an evaluation frame meanwhile. The name and the reference of the
// isolate's namespace (both counted) are taken over.
[[noreturn]] static void name_answered(word name, word owner, int64_t kind, int64_t class_bits) {
    temps_node hn, ho;
    temps_push(&hn, as_pocket(name));
    temps_push(&ho, as_pocket(owner));
    if (kind != 2 && kind != 3) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    // a value reads through an object of class 36, which asks for it
    if (kind == 2) class_bits = 36;
    pocket* fn = external_function_new(ho.pocket, hn.pocket, 0, uint64_t(class_bits), ECK_TASK);
    release_slot(&ho.pocket);
    release_slot(&hn.pocket);
    temps_pop(&ho);
    temps_pop(&hn);
    if (kind == 3 && (class_bits & 4)) {
        // a function with arguments: an object that runs its calls as tasks
        release_slot(&next_token_register);
        next_token_register = as_word(fn);
        if (named_function_step() != STEP_FUNCTION) system_error(11);
        fast_longjmp(executor_resume, EXEC_FUNCTION);
    }
    temps_node hf;
    temps_push(&hf, fn);
    word q = request(counted_word(external_function_name(fn)), kind == 2 ? 0 : class_bits, 0, 0);
    temps_pop(&hf);
    result_before_niladic();
    temps_node hq;
    temps_push(&hq, as_pocket(q));
    temps_push(&hf, as_pocket(hf.pocket));
    push_eval_frame(0);
    temps_pop(&hf);
    temps_pop(&hq);
    task_start(hf.pocket, hq.pocket, TM_READ);
}

int isolate_name_query(pocket* name) {
    // iSyntax runs as a task of an object of the name, which keeps the
    // isolate's names from being asked while it runs; the walk's registers
    // wait in an evaluation frame
    temps_node hf, hq;
    temps_push(&hq, name);
    temps_push(&hf, external_function_new(pword(current_space(), NS_OWN_REF), hq.pocket, 0, 0, ECK_TASK));
    release_slot(&hq.pocket);
    temps_pop(&hf);
    temps_pop(&hq);
    temps_push(&hf, as_pocket(hf.pocket));
    push_eval_frame(0);
    temps_pop(&hf);
    word fn = hf.pocket;
    task_start(fn, counted_word(external_function_name(as_pocket(fn))), TM_SYNTAX);
}

// iSyntax has answered (in Rslt): the walk's registers and flags come back,
// and the name takes its meaning.
[[noreturn]] static void syntax_answered(pocket* t) {
    uint32_t flags = uint32_t(of_plain(t, TF_FLAGS));
    pocket* query = as_pocket(of_ref(t, TF_FUNCTION));
    temps_node hn, ho, ha;
    temps_push(&hn, as_pocket(counted_word(external_function_name(query))));
    temps_push(&ho, add_ref(as_pocket(pword(query, TP_LEFT))));
    release_slot(&of_ref(si_top(), TF_FUNCTION));
    operator_frame_pop();
    pop_space_frame();
    temps_push(&ha, as_pocket(Rslt.pocket));
    Rslt.pocket = 0;
    release_register(Rslt);
    if (si_top() && frame_class_of(si_top()) == FC_EVAL) si_discard_frame();
    evaluator_flags_unpack(flags);
    word a = ha.pocket;
    ha.pocket = 0;
    temps_pop(&ha);
    int64_t kind, class_bits;
    check_answer(a, &kind, &class_bits);
    word name = hn.pocket, owner = ho.pocket;
    hn.pocket = ho.pocket = 0;
    temps_pop(&ho);
    temps_pop(&hn);
    name_answered(name, owner, kind, class_bits);
}

bool is_isolate_value(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER &&
           placeholder_subtype(as_pocket(v)) == PH_ISOLATE;
}

// The name (counted, held by hs) keeps the value (counted, held by hv) until
// the assignment sends the new one; its namespace is current.
static void hold_value(temps_node& hs, temps_node& hv) {
    temps_node hf;
    temps_push(&hf, symbol_name_vector(as_pocket(hs.pocket)));
    pocket* task = external_function_new(pword(current_space(), NS_OWN_REF), hf.pocket, 0, 36, ECK_TASK);
    release_slot(&hf.pocket);
    hf.pocket = as_word(task);
    word* b = getspace(IV_WORDS);
    b[1] = 1;
    b[2] = KIND_PLACEHOLDER | (word(PH_ISOLATE) << 4);
    memset(b + 3, 0, (IV_WORDS - 3) * sizeof(word));
    b[IV_HELD] = hv.pocket;  // the counts move in
    b[IV_TASK] = hf.pocket;
    hv.pocket = hf.pocket = 0;
    temps_pop(&hf);
    pocket* node = as_pocket(hs.pocket);
    release_slot(&sn_value(node));
    sn_value(node) = word(b);
}

// Asks iSyntax of the name's namespace (made current) what the target is:
// only a value can be indexed or modified where it is.
static void ask_target(temps_node& hs) {
    push_space_frame();
    set_current_space(as_word(node_owner_space(as_pocket(hs.pocket))));
    int64_t kind, class_bits;
    ask(as_pocket(hs.pocket), &kind, &class_bits);
    if (kind != 2) signal_error(ERR_SYNTAX, 0, 0, SRC, __LINE__);
}

word isolate_target_value(pocket* node) {
    word held = sn_value(node);
    if (is_isolate_value(held)) return pword(as_pocket(held), IV_HELD);
    temps_node hs, hv;
    temps_push(&hs, add_ref(node));
    ask_target(hs);
    temps_push(&hv, nullptr);
    hv.pocket = fetch(as_pocket(hs.pocket), 0);
    hold_value(hs, hv);
    temps_pop(&hv);
    pop_space_frame();
    node = as_pocket(hs.pocket);
    release_slot(&hs.pocket);
    temps_pop(&hs);
    return pword(as_pocket(sn_value(node)), IV_HELD);
}

pocket* isolate_unread_target(word target) {
    if (!is_pocket_word(target)) return nullptr;
    pocket* t = as_pocket(target);
    if (pocket_kind_of(t) == KIND_ASSIGN_REF) {
        word n = pword(t, REF_NAME);
        if (!is_pocket_word(n)) return nullptr;
        t = as_pocket(n);
        // a qualified name: the token carries the node and its namespace
        if (pocket_kind_of(t) == KIND_TOKEN_POCKET && pword(t, TP_CODE) == QUALIFIED_CODE) {
            if (!is_pocket_word(pword(t, TP_LEFT))) return nullptr;
            t = as_pocket(pword(t, TP_LEFT));
        }
    }
    if (pocket_kind_of(t) != KIND_TREE_NODE || sn_class(t) != NC_UNDEFINED || is_isolate_value(sn_value(t)) ||
        !isolate_name(t))
        return nullptr;
    return t;
}

// The read of an indexed, modified or selective target starts with iSyntax
// asked about the name (counted, taken over) as a task, the read's state in
// its frame; once it answers (a value only), iEvaluate reads the value.
[[noreturn]] static void target_query(word node, int mode, uint8_t wanted, word left = 0, word right = 0) {
    temps_node hs, hl, hr, hq;
    temps_push(&hs, as_pocket(node));
    temps_push(&hl, as_pocket(left));
    temps_push(&hr, as_pocket(right));
    temps_push(&hq, symbol_name_vector(as_pocket(hs.pocket)));
    pocket* query =
        external_function_new(pword(node_owner_space(as_pocket(hs.pocket)), NS_OWN_REF), hq.pocket, 0, 0, ECK_TASK);
    word q = hq.pocket;
    node = hs.pocket;
    left = hl.pocket;
    right = hr.pocket;
    hq.pocket = hr.pocket = hl.pocket = hs.pocket = 0;
    temps_pop(&hq);
    temps_pop(&hr);
    temps_pop(&hl);
    temps_pop(&hs);
    task_start(as_word(query), q, mode | TM_SYNTAX, node, wanted, left, right);
}

// iSyntax has answered about a target: only a value can be indexed, modified
// or selected from; its read goes on as the same task would have.
[[noreturn]] static void target_answered(pocket* t) {
    int mode = int(of_plain(t, TF_MODE)) & ~TM_SYNTAX;
    uint8_t wanted = uint8_t(of_plain(t, TF_WANTED));
    word handler = of_plain(t, TF_HANDLER), offset = of_plain(t, TF_OFFSET);
    uint32_t flags = uint32_t(of_plain(t, TF_FLAGS));
    temps_node hf, hs, hl, hr, hq;
    temps_push(&hf, as_pocket(of_ref(t, TF_FUNCTION)));
    temps_push(&hs, as_pocket(of_ref(t, TF_HELD)));
    temps_push(&hl, as_pocket(of_ref(t, TF_LEFT)));
    temps_push(&hr, as_pocket(of_ref(t, TF_RIGHT)));
    of_ref(t, TF_FUNCTION) = of_ref(t, TF_HELD) = of_ref(t, TF_LEFT) = of_ref(t, TF_RIGHT) = 0;
    operator_frame_pop();
    pop_space_frame();
    word a = Rslt.pocket;
    Rslt.pocket = 0;
    release_register(Rslt);
    // a wrong answer is the arrow's or bracket's error, as a failed read is
    bool arrow = !(mode & (TM_MODIFY | TM_SELECT));
    if (arrow) {
        function_token_offset = offset;
        cursor_to_function();
    }
    int64_t kind, class_bits;
    check_answer(a, &kind, &class_bits);
    if (kind != 2) signal_error(ERR_SYNTAX, 0, 0, SRC, __LINE__);
    if (arrow) walk_cursor_restore();
    pocket* query = as_pocket(hf.pocket);
    pocket* fn = external_function_new(pword(query, TP_LEFT), external_function_name(query), 0, 36, ECK_TASK);
    release_slot(&hf.pocket);
    hf.pocket = as_word(fn);
    temps_push(&hq, nullptr);
    hq.pocket = request(counted_word(external_function_name(fn)), 0, 0, 0);
    // the read's task takes the state the query kept
    release_slot(&PFUNCTION);
    PFUNCTION = handler;
    function_token_offset = offset;
    evaluator_flags_unpack(flags);
    word f = hf.pocket, n = hs.pocket, l = hl.pocket, r = hr.pocket, q = hq.pocket;
    hf.pocket = hs.pocket = hl.pocket = hr.pocket = hq.pocket = 0;
    temps_pop(&hq);
    temps_pop(&hr);
    temps_pop(&hl);
    temps_pop(&hs);
    temps_pop(&hf);
    task_start(f, q, mode, n, wanted, l, r);
}

void isolate_target_read(pocket* node, bool modify) {
    // the arrow's registers wait in the frame; a modified assignment's are
    // in its own
    uint8_t wanted = uint8_t(value_wanted_flag | (result_expected << 1));
    word left = 0, right = 0;
    if (!modify) {
        left = Larg.pocket;
        right = Rarg.pocket;
        Larg.pocket = Larg.accessor = Rarg.pocket = Rarg.accessor = 0;
    }
    walk_cursor_restore();
    result_expected = 0;
    target_query(as_word(add_ref(node)), TM_TARGET | (modify ? TM_MODIFY : 0), wanted, left, right);
}

void isolate_selection_read(pocket* node, bool in_chain) {
    temps_node hs;
    temps_push(&hs, add_ref(node));
    // the walk's registers wait in an evaluation frame meanwhile
    push_eval_frame(0);
    word n = hs.pocket;
    hs.pocket = 0;
    temps_pop(&hs);
    target_query(n, TM_TARGET | TM_SELECT | (in_chain ? 0 : TM_ALONE), 0);
}

void isolate_target_drop(pocket* node) {
    if (is_isolate_value(sn_value(node))) release_slot(&sn_value(node));
}

void isolate_value_fetch(word* slot, int demand) {
    // The isolate is asked only where the machine can take the answer back
    // as a task (the walk's read of the name); a caller here cannot wait
    // for iEvaluate without running it nested.
    (void)slot;
    if (demand) signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
}

uint8_t isolate_store_may_wait, isolate_store_waiting;

void isolate_invoke(pocket* symbol, bool function) {
    bool wait = isolate_store_may_wait;
    isolate_store_may_wait = 0;
    word v = Rarg.pocket;
    bool value = !function && is_pocket_word(v) &&
                 (pocket_is_array(as_pocket(v)) || is_namespace_pocket(as_pocket(v)) || is_namespace_ref(as_pocket(v)));
    if (!value) signal_error(ERR_SYNTAX, 409, 0, SRC, __LINE__);
    // the isolate takes the value only as a task, once the caller is done
    // with the line's registers; one that cannot wait for it is refused
    // rather than running iEvaluate nested
    if (!wait) signal_error(ERR_NONCE, 0, 0, SRC, __LINE__);
    temps_node hn, hs, hq;
    temps_push(&hn, add_ref(symbol));
    temps_push(&hs, add_ref(node_owner_space(symbol)));
    temps_push(&hq, symbol_name_vector(symbol));
    word name = hq.pocket;
    hq.pocket = 0;
    hq.pocket = request(name, 0, counted_word(Rarg.pocket), 0);
    // the store is done here once the caller has finished with the line's
    // registers: the task frame keeps the request and the object whose
    // namespace answers until isolate_store_start
    temps_node hf;
    temps_push(&hf, symbol_name_vector(as_pocket(hn.pocket)));
    pocket* task = external_function_new(pword(as_pocket(hs.pocket), NS_OWN_REF), hf.pocket, 0, 36, ECK_TASK);
    release_slot(&hf.pocket);
    hf.pocket = as_word(task);
    pocket* t = operator_frame_push(TASK_KIND, TF_REFS, TF_PLAIN);
    of_ref(t, TF_FUNCTION) = hf.pocket;  // the references move in
    of_ref(t, TF_HELD) = hq.pocket;
    hf.pocket = hq.pocket = 0;
    of_plain(t, TF_MODE) = TM_WAITING;
    isolate_store_waiting = 1;
    temps_pop(&hf);
    temps_pop(&hq);
    release_slot(&hs.pocket);
    temps_pop(&hs);
    // the value an indexed or modified assignment fetched has been replaced
    isolate_target_drop(as_pocket(hn.pocket));
    release_slot(&hn.pocket);
    temps_pop(&hn);
}

void isolate_store_start(int road) {
    bool item = road == ISOLATE_STORE_ITEM;
    isolate_store_waiting = 0;
    pocket* t = operator_frame_top(TASK_KIND);
    if (of_plain(t, TF_MODE) != TM_WAITING) system_error(11);
    word fn = of_ref(t, TF_FUNCTION), q = of_ref(t, TF_HELD);
    of_ref(t, TF_FUNCTION) = of_ref(t, TF_HELD) = 0;
    operator_frame_pop();
    // an assignment's value is the line's; a list's item is its frame's
    uint8_t wanted = value_wanted_flag;
    word held = road == ISOLATE_STORE_LINE ? Rslt.pocket : 0;
    if (road == ISOLATE_STORE_LINE) Rslt.pocket = 0;
    release_register(Rslt);
    release_register(Rarg);
    release_register(Larg);
    // the call of iEvaluate saves the walk's place, not the arrow's, and
    // needs no result
    walk_cursor_restore();
    wanted |= uint8_t(result_expected << 1);
    result_expected = 0;
    task_start(fn, q, item ? TM_ITEM : road == ISOLATE_STORE_FRAME ? TM_BACK : TM_ASSIGN, held, wanted);
}
