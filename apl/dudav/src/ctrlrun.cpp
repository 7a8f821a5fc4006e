// Control structures at run time: the action table indexed by a keyword and
// the keyword its link points to, conditions, jumps, leaving a structure and
// the structure records that :Select and the loops keep on the function frame.
#include <cstring>
#include <initializer_list>
#include <utility>
#include "accessor.h"
#include "arrutil.h"
#include "error.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "match.h"
#include "names.h"
#include "si.h"
#include "tokens.h"
#include "trap.h"
#include "quickline.h"

namespace {

// Keyword codes (the keyword table's numbering).
enum kw : unsigned {
    K_IF = 0, K_ANDIF = 1, K_ORIF = 2, K_ELSEIF = 3, K_ELSE = 4, K_ENDIF = 5, K_WHILE = 6, K_ENDWHILE = 7,
    K_REPEAT = 8, K_UNTIL = 9, K_ENDREPEAT = 10, K_FOR = 11, K_IN = 12, K_ENDFOR = 13, K_SELECT = 14,
    K_CASE = 15, K_CASELIST = 16, K_CLAUSE_END = 17, K_ENDSELECT = 18, K_END = 19, K_LOOP_ANDIF = 21,
    K_LOOP_ORIF = 22, K_GOTO = 23, K_RETURN = 24, K_CONTINUE = 25, K_LEAVE = 26, K_TRAP = 36, K_ENDTRAP = 37,
    K_HOLD = 38, K_ENDHOLD = 39, K_WITH = 40, K_ENDWITH = 41, K_INEACH = 42, K_DISPOSABLE = 66,
    K_ENDDISPOSABLE = 67,
};
constexpr unsigned KW_CODES = 68;
constexpr unsigned OPENER_ROW = 68;
constexpr int MSG_BOOLEAN_SINGLETON = 89;
// A ring is never longer than the body has bytes; this bounds a walk over a
// damaged one.
constexpr int RING_WALK_MAX = 65536;

struct action_table {
    uint8_t a[KW_CODES + 1][KW_CODES];
    void set(unsigned k, std::initializer_list<std::pair<unsigned, uint8_t>> row) {
        for (auto& p : row) a[k][p.first] = p.second;
    }
    action_table() {
        memset(a, 0, sizeof a);
        set(K_IF, {{K_ANDIF, 5}, {K_ORIF, 3}, {K_ELSE, 4}, {K_ENDIF, 4}, {K_CLAUSE_END, 6}, {K_END, 4}});
        set(K_ANDIF, {{K_ANDIF, 5}, {K_ELSE, 4}, {K_ENDIF, 4}, {K_ENDWHILE, 4}, {K_UNTIL, 8}, {K_CLAUSE_END, 6},
                      {K_END, 4}});
        set(K_ORIF, {{K_ORIF, 3}, {K_ELSE, 4}, {K_ENDIF, 4}, {K_ENDWHILE, 4}, {K_UNTIL, 8}, {K_CLAUSE_END, 6},
                     {K_END, 4}});
        set(K_ELSEIF, {{K_ANDIF, 5}, {K_ORIF, 3}, {K_ELSE, 4}, {K_ENDIF, 4}, {K_CLAUSE_END, 6}, {K_END, 4}});
        set(K_ELSE, {{K_ENDIF, 11}, {K_ENDSELECT, 19}, {K_END, 29}, {K_ENDTRAP, 29}, {K_ENDHOLD, 29}});
        set(K_ENDIF, {{K_IF, 1}});
        set(K_WHILE, {{K_ANDIF, 8}, {K_ORIF, 3}, {K_ENDWHILE, 4}, {K_UNTIL, 8}, {K_END, 4}});
        set(K_ENDWHILE, {{K_WHILE, 10}});
        set(K_REPEAT, {{K_UNTIL, 1}, {K_ENDREPEAT, 1}, {K_END, 1}});
        set(K_UNTIL, {{K_WHILE, 7}, {K_REPEAT, 4}, {K_LOOP_ANDIF, 9}, {K_LOOP_ORIF, 2}});
        set(K_ENDREPEAT, {{K_REPEAT, 11}});
        set(K_FOR, {{K_ENDFOR, 14}, {K_END, 14}});
        set(K_IN, {{K_FOR, 15}});
        set(K_ENDFOR, {{K_IN, 17}, {K_INEACH, 17}});
        set(K_SELECT, {{K_ELSE, 20}, {K_CLAUSE_END, 20}, {K_ENDSELECT, 12}, {K_END, 12}});
        set(K_CASE, {{K_ELSE, 21}, {K_CLAUSE_END, 21}, {K_ENDSELECT, 21}, {K_END, 21}, {K_ENDTRAP, 21}});
        set(K_CASELIST, {{K_ELSE, 22}, {K_CLAUSE_END, 22}, {K_ENDSELECT, 22}, {K_END, 22}, {K_ENDTRAP, 22}});
        set(K_CLAUSE_END, {{K_ELSEIF, 13}, {K_CASE, 29}, {K_CASELIST, 29}});
        set(K_ENDSELECT, {{K_SELECT, 18}});
        set(K_END, {{K_IF, 1}, {K_WHILE, 10}, {K_REPEAT, 11}, {K_IN, 17}, {K_INEACH, 17}, {K_SELECT, 18},
                    {K_TRAP, 28}, {K_HOLD, 31}, {K_WITH, 33}, {K_DISPOSABLE, 35}});
        set(K_LOOP_ANDIF, {{K_WHILE, 7}, {K_REPEAT, 4}, {K_LOOP_ANDIF, 9}});
        set(K_LOOP_ORIF, {{K_WHILE, 7}, {K_REPEAT, 4}, {K_LOOP_ORIF, 2}});
        set(K_GOTO, {{K_GOTO, 24}});
        set(K_RETURN, {{K_RETURN, 23}});
        set(K_CONTINUE, {{K_WHILE, 25}, {K_REPEAT, 25}, {K_IN, 25}, {K_INEACH, 25}});
        set(K_LEAVE, {{K_WHILE, 26}, {K_REPEAT, 26}, {K_IN, 26}, {K_INEACH, 26}});
        set(K_TRAP, {{K_ELSE, 27}, {K_CLAUSE_END, 27}, {K_END, 27}, {K_ENDTRAP, 27}});
        set(K_ENDTRAP, {{K_TRAP, 28}});
        set(K_HOLD, {{K_ELSE, 30}, {K_END, 30}, {K_ENDHOLD, 30}});
        set(K_ENDHOLD, {{K_HOLD, 31}});
        set(K_WITH, {{K_END, 32}, {K_ENDWITH, 32}});
        set(K_ENDWITH, {{K_WITH, 33}});
        set(K_INEACH, {{K_FOR, 16}});
        set(K_DISPOSABLE, {{K_END, 34}, {K_ENDDISPOSABLE, 34}});
        set(K_ENDDISPOSABLE, {{K_DISPOSABLE, 35}});
        for (unsigned k : {K_IF, K_WHILE, K_REPEAT, K_IN, K_SELECT, K_TRAP, K_HOLD, K_WITH, K_INEACH, K_DISPOSABLE})
            a[OPENER_ROW][k] = 1;
    }
};
const action_table actions;

bool is_opener(unsigned code) { return code < KW_CODES && actions.a[OPENER_ROW][code]; }

uint8_t* function_code() {
    pocket* f = ctl_function_frame();
    if (!f) signal_error(ERR_SYNTAX, 0, 0, "ctrl", __LINE__);
    return body_bytes(record_body(as_pocket(pword(f, CF_FUNCTION))));
}

[[noreturn]] void syntax(int line) { signal_error(ERR_SYNTAX, 0, 0, "ctrl", line); }

void require_empty_rarg() {
    if (is_pocket_word(Rarg.pocket)) syntax(__LINE__);
}

[[noreturn]] void marker_skipping_jump(uint64_t target) {
    ctl_skip_clause_end = 1;
    ctl_jump(target, 0);
}

// Follows links from position over a run of the given keyword; the last one.
uint64_t last_of_run(uint64_t position, unsigned code) {
    uint64_t k = position;
    for (int i = 0; i < RING_WALK_MAX; i++) {
        uint64_t next = kw_link(k);
        if (!next || kw_code(next) != code) return k;
        k = next;
    }
    system_error(44);
}

[[noreturn]] void leave_via_opener(uint64_t target) {
    // action 29: the structure's opener decides what to undo first
    uint64_t prev = target, k = target;
    for (int i = 0; i < RING_WALK_MAX; i++) {
        if (is_opener(kw_code(k)) && i > 0) break;
        prev = k;
        k = kw_link(k);
        if (!k) syntax(__LINE__);
    }
    unsigned opener = kw_code(k);
    if (opener == K_TRAP) trap_remove(kw_depth(k), 1);
    if (opener == K_HOLD) pop_frame_restore_space();
    ctl_jump(prev, 1);
}

void case_action(uint64_t target, unsigned depth, int list) {
    if (!is_pocket_word(Rarg.pocket)) syntax(__LINE__);
    pocket* rec = ctl_pop_to_depth(depth);
    if (!rec || pword(rec, 5 + SR_DEPTH) != depth) {
        release_register(Rarg);
        leave_via_opener(target);
    }
    word selector = pword(rec, 5 + SR_VALUE);
    int match = 0;
    if (!list) {
        match = arrays_match(as_pocket(selector), as_pocket(Rarg.pocket));
    } else {
        pocket* v = as_pocket(Rarg.pocket);
        uint64_t n = element_count_or_one(v);
        if (pocket_is_array(v) && pocket_rank(v) > 0) {
            n = 1;
            for (unsigned i = 0; i < pocket_rank(v); i++) n *= pocket_shape(v)[i];
        }
        for (uint64_t i = 0; i < n && !match; i++) {
            temps_node item;
            temps_push(&item, nullptr);
            array_item_at(&item.pocket, as_pocket(Rarg.pocket), i);
            rec = ctl_pop_to_depth(depth);
            match = arrays_match(as_pocket(pword(rec, 5 + SR_VALUE)), as_pocket(item.pocket));
            temps_pop(&item);
            release_word(item.pocket);
        }
    }
    release_register(Rarg);
    if (match) return;
    unsigned t = kw_code(target);
    if (t == K_CLAUSE_END) marker_skipping_jump(target);
    if (t == K_ENDSELECT || t == K_END || t == K_ENDTRAP) pop_frame_restore_space();
    ctl_jump(target, 1);
}

}  // namespace

const uint8_t* const ctl_action_rows = &actions.a[0][0];
static_assert(KW_CODES == CTL_ACTION_CODES);

unsigned kw_code(uint64_t p) { return function_code()[p]; }
uint64_t kw_link(uint64_t p) {
    uint8_t* c = function_code();
    return uint64_t(c[p - 2]) << 8 | c[p - 1];
}
unsigned kw_depth(uint64_t p) { return function_code()[p - 3]; }

pocket* ctl_function_frame() {
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        unsigned cls = frame_class_of(f);
        if (cls == FC_STATEMENTS) continue;
        if (cls == FC_CONTEXT && frame_kind(f) == CK_PENDENT) return f;
        return nullptr;
    }
    return nullptr;
}

int ctl_condition() {
    if (!is_pocket_word(Rarg.pocket)) signal_error(ERR_SYNTAX, MSG_BOOLEAN_SINGLETON, 0, "ctrl", __LINE__);
    pocket* r = as_pocket(Rarg.pocket);
    int result;
    if (r == shared_one() || r == shared_zero()) {
        result = r == shared_one();
    } else {
        if (!pocket_is_array(r)) signal_error(ERR_DOMAIN, MSG_BOOLEAN_SINGLETON, 0, "ctrl", __LINE__);
        uint64_t n = 1;
        for (unsigned i = 0; i < pocket_rank(r); i++) n *= pocket_shape(r)[i];
        if (n != 1) signal_error(ERR_LENGTH, MSG_BOOLEAN_SINGLETON, 0, "ctrl", __LINE__);
        unsigned t = pocket_type(r);
        bool numeric = pocket_kind_of(r) == KIND_SIMPLE_ARRAY && t != ET_CHAR8 && !(t >= ET_WCHAR8 && t <= ET_WCHAR32) &&
                       t != ET_CMPX;
        if (!numeric) signal_error(ERR_DOMAIN, MSG_BOOLEAN_SINGLETON, 0, "ctrl", __LINE__);
        accessor a;
        acc_init_target(&a, &Rarg.pocket, ET_FLOAT64);
        a.routine(&a);
        if (a.value.f64 != 0 && a.value.f64 != 1) signal_error(ERR_DOMAIN, MSG_BOOLEAN_SINGLETON, 0, "ctrl", __LINE__);
        result = a.value.f64 == 1;
    }
    release_register(Rarg);
    return result;
}

int64_t jump_landing(pocket* body, uint64_t position, int after, uint64_t* statement) {
    int64_t line = table_binary_search(body, position);
    *statement = 0;
    if (line > 0 && line < int64_t(body_line_count(body))) {
        // on a line with diamonds the jump lands on a statement, not the line:
        // each separator gives the length of the statement before it
        uint8_t* base = body_bytes(body);
        uint8_t* first = base + body_line_start(body, unsigned(line));
        uint8_t* q = base + body_line_last(body, unsigned(line));
        if (*q == TK_COMMENT) q -= 3;
        uint64_t n = 0, from_right = 0;
        while (q > first && *q == TK_DIAMOND) {
            uint64_t len = q[-2] | uint64_t(q[-1]) << 8;
            if (len + 3 > uint64_t(q - first)) break;
            uint8_t* before = q - 3 - len;
            if (position > uint64_t(before - base) && position <= uint64_t(q - base)) from_right = n;
            n++;
            q = before;
        }
        if (n > 1) {
            uint64_t k = n - 1 - from_right + (after ? 1 : 0);
            if (k < n) {
                *statement = k + 1;
                return line;
            }
        }
    }
    return line + (after ? 1 : 0);
}

void ctl_jump(uint64_t position, int after) {
    require_empty_rarg();
    pocket* f = ctl_function_frame();
    if (!f) syntax(__LINE__);
    // the statements still to run on this line are abandoned
    while (si_top() != f) heap_free_block(pw(si_unlink_top()));
    pocket* body = record_body(as_pocket(pword(f, CF_FUNCTION)));
    uint64_t statement = 0;
    int64_t line = jump_landing(body, position, after, &statement);
    // landing on a diamond line's first statement is its ordinary start,
    // unless the clause end there is to be passed over
    ctl_start_statement = statement > 1 || (statement == 1 && ctl_skip_clause_end) ? statement : 0;
    pword(f, CF_LINE) = uint64_t(line);
    call_defined_function(2);
}

void ctl_exit(uint64_t position) {
    uint64_t prev = position, k = position;
    for (int i = 0; i < RING_WALK_MAX; i++) {
        prev = k;
        k = kw_link(k);
        if (!k) syntax(__LINE__);
        if (is_opener(kw_code(k))) ctl_jump(prev, 1);
    }
    system_error(44);
}

pocket* ctl_pop_to_depth(int64_t depth) {
    pocket* f = ctl_function_frame();
    if (!f) return nullptr;
    for (;;) {
        word head = pword(f, CF_WORD4);
        if (!is_pocket_word(head)) return nullptr;
        pocket* rec = as_pocket(head);
        if (int64_t(pword(rec, 5 + SR_DEPTH)) <= depth) return rec;
        pop_frame_restore_space();
        f = ctl_function_frame();
    }
}

void pop_frame_restore_space() {
    pocket* f = ctl_function_frame();
    if (!f || !is_pocket_word(pword(f, CF_WORD4))) return;
    pocket* rec = as_pocket(pword(f, CF_WORD4));
    pword(f, CF_WORD4) = pword(rec, 3);  // the list's count moves to the next record
    pword(rec, 3) = 0;
    bool with = pword(rec, 5 + SR_OPENER) == K_WITH;
    if (pword(rec, 5 + SR_OPENER) == K_DISPOSABLE && net_dispose_refs_hook) {
        // the block's objects are disposed as it goes
        temps_node held, objects;
        temps_push(&held, rec);
        temps_push(&objects, as_pocket(pword(rec, 5 + SR_VALUE)));
        pword(rec, 5 + SR_VALUE) = 0;
        net_dispose_refs_hook(&objects.pocket);
        temps_pop(&objects);
        release_slot(&objects.pocket);
        temps_pop(&held);
        rec = as_pocket(held.pocket);
    }
    if (with) {
        word space = pword(rec, 5 + SR_VALUE), object = pword(rec, 5 + SR_NAMES);
        set_space_and_slot47(space, object);
    }
    word w = as_word(rec);
    _relpref(&w);
    if (with) note_function_instance();
}

void ctl_frame_value(pocket* frame) {
    // a temporary frame stands above the function it belongs to
    if (frame && frame_class_of(frame) == FC_STATEMENTS) frame = frame_link(frame);
    word value = 0;
    if (frame && frame_class_of(frame) == FC_CONTEXT && is_pocket_word(pword(frame, CF_WORD4)))
        value = frame_payload(as_pocket(pword(frame, CF_WORD4)))[SR_VALUE];
    if (is_pocket_word(value)) add_ref(as_pocket(value));
    release_register(Rarg);
    Rarg.pocket = value;
}

void note_function_instance() {
    // the function resumes with this object after an error
    pocket* f = ctl_function_frame();
    if (!f || !(f->flags & CONTEXT_FULL_FORM)) return;
    store_counted(&pword(f, CF_CURRENT_OBJECT), root_slot(RS_PENDING_INSTANCE));
}

pocket* ctl_push_record(unsigned depth, unsigned opener, word* value_slot) {
    ctl_pop_to_depth(int64_t(depth) - 1);
    pocket* rec = new_slots_frame(MK_STRUCTURE, 6, 2);
    word* p = frame_payload(rec);
    p[SR_VALUE] = *value_slot;  // moved in
    *value_slot = 0;
    p[SR_NAMES] = 0;
    p[SR_DEPTH] = depth;
    p[SR_OPENER] = opener;
    p[SR_INDEX] = 0;
    p[SR_COUNT] = 0;
    pocket* f = ctl_function_frame();
    pword(rec, 3) = pword(f, CF_WORD4);
    pword(f, CF_WORD4) = as_word(rec);
    return rec;
}

void ctl_execute(unsigned code, uint64_t link, unsigned depth, uint64_t position) {
    // :Access :Implements :Signature :Attribute declare a class member when
    // its script is fixed: running them does nothing
    if (code == 43 || code == 44 || code == 48 || code == 49) return;
    if (!link || !ctl_function_frame()) syntax(__LINE__);
    unsigned target_code = kw_code(link);
    if (code >= KW_CODES || target_code >= KW_CODES) syntax(__LINE__);
    uint64_t target = link;
    switch (actions.a[code][target_code]) {
    case 0: syntax(__LINE__);
    case 1: break;
    case 2:
        if (ctl_condition()) ctl_exit(target);
        break;
    case 3:
        if (ctl_condition()) ctl_jump(last_of_run(target, kw_code(target)), 1);
        break;
    case 4:
        if (!ctl_condition()) ctl_jump(target, 1);
        break;
    case 5:
        if (!ctl_condition()) {
            uint64_t k = target;
            for (int i = 0; i < RING_WALK_MAX && (kw_code(k) == K_ANDIF || kw_code(k) == K_LOOP_ANDIF); i++)
                k = kw_link(k);
            switch (kw_code(k)) {
            case K_ELSE:
            case K_ENDIF:
            case K_ENDWHILE:
            case K_END: ctl_jump(k, 1);
            case K_UNTIL: ctl_exit(k);
            case K_CLAUSE_END: marker_skipping_jump(k);
            default: signal_error(ERR_NONCE, 0, 0, "ctrl", __LINE__);
            }
        }
        break;
    case 6:
        if (!ctl_condition()) marker_skipping_jump(target);
        break;
    case 7:
        if (!ctl_condition()) ctl_jump(target, 0);
        break;
    case 8:
        if (!ctl_condition()) ctl_exit(target);
        break;
    case 9:
        if (!ctl_condition()) {
            uint64_t k = target;
            for (int i = 0; i < RING_WALK_MAX; i++, k = kw_link(k)) {
                unsigned c = kw_code(k);
                if (c == K_WHILE) ctl_jump(k, 0);
                if (c == K_REPEAT) ctl_jump(k, 1);
                if (is_opener(c) || !kw_link(k)) signal_error(ERR_NONCE, 0, 0, "ctrl", __LINE__);
            }
        }
        break;
    case 10: ctl_jump(target, 0);
    case 11: ctl_jump(target, 1);
    case 12:
        if (!is_pocket_word(Rarg.pocket)) syntax(__LINE__);
        release_register(Rarg);
        ctl_jump(target, 1);
    case 13: ctl_exit(target);
    case 14: ctl_for_step(target, depth); break;
    case 15: ctl_in(position, 0); break;
    case 16: ctl_in(position, 1); break;
    case 17: ctl_end_for(position, depth); break;
    case 18: pop_frame_restore_space(); break;
    case 19: pop_frame_restore_space(); ctl_jump(target, 1);
    case 20: {
        if (!is_pocket_word(Rarg.pocket)) syntax(__LINE__);
        ctl_push_record(depth, K_SELECT, &Rarg.pocket);
        Rarg.accessor = 0;
        if (target_code == K_ELSE) ctl_jump(target, 1);
        marker_skipping_jump(target);
    }
    case 21: case_action(target, depth, 0); break;
    case 22: case_action(target, depth, 1); break;
    case 23:
        require_empty_rarg();
        Rarg.pocket = as_word(add_ref(shared_zero()));
        branch_to_line();
        break;
    case 24:
        if (!is_pocket_word(Rarg.pocket)) syntax(__LINE__);
        branch_to_line();
        break;
    case 25: ctl_continue(target); break;
    case 26: ctl_leave(target); break;
    case 27: trap_localise(position, depth, 1); break;
    case 28: {
        trap_remove(depth, 1);
        // a trapped error that ran a :Case clause left its selector record
        pocket* rec = ctl_pop_to_depth(depth);
        if (rec && pword(rec, 5 + SR_DEPTH) == depth && pword(rec, 5 + SR_OPENER) == K_SELECT)
            pop_frame_restore_space();
        break;
    }
    case 29: leave_via_opener(target);
    case 30: ctl_hold(target, depth); break;
    case 31: ctl_end_hold(depth); break;
    case 32: ctl_with(depth); break;
    case 33: ctl_end_with(depth); break;
    case 34: ctl_disposable(depth); break;
    case 35: ctl_end_disposable(depth); break;
    default: signal_error(ERR_NONCE, 0, 0, "ctrl", __LINE__);
    }
    if (is_pocket_word(Rarg.pocket)) syntax(__LINE__);
}
