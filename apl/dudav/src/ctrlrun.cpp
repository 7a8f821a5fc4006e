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
#include "nspath.h"
#include "si.h"
#include "tokens.h"
#include "trap.h"
#include "quickline.h"

namespace {

constexpr unsigned OPENER_ROW = KW_CODE_COUNT;  // the row that marks the openers
constexpr int MSG_BOOLEAN_SINGLETON = 89;
// A ring is never longer than the body has bytes; this bounds a walk over a
// damaged one.
constexpr int RING_WALK_MAX = 65536;

// One byte per pair: the row is the running keyword's code, the column the code its link points
// to. A pair that is not set stays 0. The extra last row holds no actions but a 1 for each opener.
struct action_table {
    uint8_t a[KW_CODE_COUNT + 1][KW_CODE_COUNT];
    void set(unsigned k, std::initializer_list<std::pair<unsigned, ctl_action>> row) {
        for (auto& p : row) a[k][p.first] = p.second;
    }
    action_table() {
        memset(a, 0, sizeof a);
        set(KW_IF, {{KW_ANDIF, CA_ANDIF_FALSE}, {KW_ORIF, CA_TRUE_PAST_RUN}, {KW_ELSE, CA_FALSE_PAST},
                    {KW_ENDIF, CA_FALSE_PAST}, {KW_CLAUSE_END, CA_FALSE_PAST_CLAUSE}, {KW_END, CA_FALSE_PAST}});
        set(KW_ANDIF, {{KW_ANDIF, CA_ANDIF_FALSE}, {KW_ELSE, CA_FALSE_PAST}, {KW_ENDIF, CA_FALSE_PAST},
                       {KW_ENDWHILE, CA_FALSE_PAST}, {KW_UNTIL, CA_FALSE_EXIT}, {KW_CLAUSE_END, CA_FALSE_PAST_CLAUSE},
                       {KW_END, CA_FALSE_PAST}});
        set(KW_ORIF, {{KW_ORIF, CA_TRUE_PAST_RUN}, {KW_ELSE, CA_FALSE_PAST}, {KW_ENDIF, CA_FALSE_PAST},
                      {KW_ENDWHILE, CA_FALSE_PAST}, {KW_UNTIL, CA_FALSE_EXIT}, {KW_CLAUSE_END, CA_FALSE_PAST_CLAUSE},
                      {KW_END, CA_FALSE_PAST}});
        set(KW_ELSEIF, {{KW_ANDIF, CA_ANDIF_FALSE}, {KW_ORIF, CA_TRUE_PAST_RUN}, {KW_ELSE, CA_FALSE_PAST},
                        {KW_ENDIF, CA_FALSE_PAST}, {KW_CLAUSE_END, CA_FALSE_PAST_CLAUSE}, {KW_END, CA_FALSE_PAST}});
        set(KW_ELSE, {{KW_ENDIF, CA_JUMP_PAST}, {KW_ENDSELECT, CA_ELSE_END_SELECT}, {KW_END, CA_VIA_OPENER},
                      {KW_ENDTRAP, CA_VIA_OPENER}, {KW_ENDHOLD, CA_VIA_OPENER}});
        set(KW_ENDIF, {{KW_IF, CA_NOTHING}});
        set(KW_WHILE, {{KW_ANDIF, CA_FALSE_EXIT}, {KW_ORIF, CA_TRUE_PAST_RUN}, {KW_ENDWHILE, CA_FALSE_PAST},
                       {KW_UNTIL, CA_FALSE_EXIT}, {KW_END, CA_FALSE_PAST}});
        set(KW_ENDWHILE, {{KW_WHILE, CA_JUMP_AT}});
        set(KW_REPEAT, {{KW_UNTIL, CA_NOTHING}, {KW_ENDREPEAT, CA_NOTHING}, {KW_END, CA_NOTHING}});
        set(KW_UNTIL, {{KW_WHILE, CA_FALSE_AT}, {KW_REPEAT, CA_FALSE_PAST}, {KW_LOOP_ANDIF, CA_FALSE_LOOP},
                       {KW_LOOP_ORIF, CA_TRUE_EXIT}});
        set(KW_ENDREPEAT, {{KW_REPEAT, CA_JUMP_PAST}});
        set(KW_FOR, {{KW_ENDFOR, CA_FOR_STEP}, {KW_END, CA_FOR_STEP}});
        set(KW_IN, {{KW_FOR, CA_IN}});
        set(KW_ENDFOR, {{KW_IN, CA_END_FOR}, {KW_INEACH, CA_END_FOR}});
        set(KW_SELECT, {{KW_ELSE, CA_SELECT}, {KW_CLAUSE_END, CA_SELECT}, {KW_ENDSELECT, CA_SELECTOR_PAST},
                        {KW_END, CA_SELECTOR_PAST}});
        set(KW_CASE, {{KW_ELSE, CA_CASE}, {KW_CLAUSE_END, CA_CASE}, {KW_ENDSELECT, CA_CASE}, {KW_END, CA_CASE},
                      {KW_ENDTRAP, CA_CASE}});
        set(KW_CASELIST, {{KW_ELSE, CA_CASELIST}, {KW_CLAUSE_END, CA_CASELIST}, {KW_ENDSELECT, CA_CASELIST},
                          {KW_END, CA_CASELIST}, {KW_ENDTRAP, CA_CASELIST}});
        set(KW_CLAUSE_END, {{KW_ELSEIF, CA_EXIT}, {KW_CASE, CA_VIA_OPENER}, {KW_CASELIST, CA_VIA_OPENER}});
        set(KW_ENDSELECT, {{KW_SELECT, CA_END_SELECT}});
        set(KW_END, {{KW_IF, CA_NOTHING}, {KW_WHILE, CA_JUMP_AT}, {KW_REPEAT, CA_JUMP_PAST}, {KW_IN, CA_END_FOR},
                     {KW_INEACH, CA_END_FOR}, {KW_SELECT, CA_END_SELECT}, {KW_TRAP, CA_END_TRAP},
                     {KW_HOLD, CA_END_HOLD}, {KW_WITH, CA_END_WITH}, {KW_DISPOSABLE, CA_END_DISPOSABLE}});
        set(KW_LOOP_ANDIF, {{KW_WHILE, CA_FALSE_AT}, {KW_REPEAT, CA_FALSE_PAST}, {KW_LOOP_ANDIF, CA_FALSE_LOOP}});
        set(KW_LOOP_ORIF, {{KW_WHILE, CA_FALSE_AT}, {KW_REPEAT, CA_FALSE_PAST}, {KW_LOOP_ORIF, CA_TRUE_EXIT}});
        set(KW_GOTO, {{KW_GOTO, CA_GOTO}});
        set(KW_RETURN, {{KW_RETURN, CA_RETURN}});
        set(KW_CONTINUE, {{KW_WHILE, CA_CONTINUE}, {KW_REPEAT, CA_CONTINUE}, {KW_IN, CA_CONTINUE},
                          {KW_INEACH, CA_CONTINUE}});
        set(KW_LEAVE, {{KW_WHILE, CA_LEAVE}, {KW_REPEAT, CA_LEAVE}, {KW_IN, CA_LEAVE}, {KW_INEACH, CA_LEAVE}});
        set(KW_TRAP, {{KW_ELSE, CA_TRAP}, {KW_CLAUSE_END, CA_TRAP}, {KW_END, CA_TRAP}, {KW_ENDTRAP, CA_TRAP}});
        set(KW_ENDTRAP, {{KW_TRAP, CA_END_TRAP}});
        set(KW_HOLD, {{KW_ELSE, CA_HOLD}, {KW_END, CA_HOLD}, {KW_ENDHOLD, CA_HOLD}});
        set(KW_ENDHOLD, {{KW_HOLD, CA_END_HOLD}});
        set(KW_WITH, {{KW_END, CA_WITH}, {KW_ENDWITH, CA_WITH}});
        set(KW_ENDWITH, {{KW_WITH, CA_END_WITH}});
        set(KW_INEACH, {{KW_FOR, CA_INEACH}});
        set(KW_DISPOSABLE, {{KW_END, CA_DISPOSABLE}, {KW_ENDDISPOSABLE, CA_DISPOSABLE}});
        set(KW_ENDDISPOSABLE, {{KW_DISPOSABLE, CA_END_DISPOSABLE}});
        // KW_FOR is absent, and KW_IN and KW_INEACH stand in for it: the :For ring runs :For, end,
        // :In, so the keyword that links to :In is the loop's end. ctl_exit counts on finding the
        // end just before an opener.
        for (unsigned k :
             {KW_IF, KW_WHILE, KW_REPEAT, KW_IN, KW_SELECT, KW_TRAP, KW_HOLD, KW_WITH, KW_INEACH, KW_DISPOSABLE})
            a[OPENER_ROW][k] = 1;
    }
};
const action_table actions;

bool is_opener(unsigned code) { return code < KW_CODE_COUNT && actions.a[OPENER_ROW][code]; }

// Looks up the running function's body on each call, so kw_code, kw_link and kw_depth take
// positions in that function and raise a syntax error when there is none.
uint8_t* function_code() {
    pocket* f = ctl_function_frame();
    if (!f) signal_error(ERR_SYNTAX, 0, 0, "ctrl", __LINE__);
    return body_bytes(record_body(as_pocket(pword(f, CF_FUNCTION))));
}

[[noreturn]] void syntax(int line) { signal_error(ERR_SYNTAX, 0, 0, "ctrl", line); }

void require_empty_rarg() {
    if (is_pocket_word(Rarg.pocket)) syntax(__LINE__);
}

// Lands on the clause's line but has its marker passed over. A marker that runs means the clause
// before it has finished and the structure is to be left, which must not happen when a failed
// condition goes on to the next clause.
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

// Goes round the ring to the opener, keeping in prev the keyword before it, which is the one that
// ends the structure, and jumps past that. :Trap and :Hold are undone before the jump, because the
// end keyword that would undo them is skipped.
[[noreturn]] void leave_via_opener(uint64_t target) {
    // CA_VIA_OPENER: the structure's opener decides what to undo first
    uint64_t prev = target, k = target;
    for (int i = 0; i < RING_WALK_MAX; i++) {
        if (is_opener(kw_code(k)) && i > 0) break;
        prev = k;
        k = kw_link(k);
        if (!k) syntax(__LINE__);
    }
    unsigned opener = kw_code(k);
    if (opener == KW_TRAP) trap_remove(kw_depth(k), 1);
    if (opener == KW_HOLD) pop_frame_restore_space();
    ctl_jump(prev, 1);
}

// Runs a :Case or :CaseList against the selector kept by the record at this depth. On a match it
// returns and the clause runs with the record still in place; otherwise it jumps to the next
// clause or past the end.
void case_action(uint64_t target, unsigned depth, int list) {
    if (!is_pocket_word(Rarg.pocket)) syntax(__LINE__);
    pocket* rec = ctl_pop_to_depth(depth);
    // No record at this depth means there is no selector to compare, so the value is dropped and
    // the structure is left.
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
            // The product of the shape, so an empty list gives n = 0 and matches nothing, while a
            // 2 by 3 array offers 6 items.
            n = 1;
            for (unsigned i = 0; i < pocket_rank(v); i++) n *= pocket_shape(v)[i];
        }
        for (uint64_t i = 0; i < n && !match; i++) {
            temps_node item;
            temps_push(&item, nullptr);
            array_item_at(&item.pocket, as_pocket(Rarg.pocket), i);
            // The record is fetched from the frame again in each round, so no pointer to it is
            // carried across array_item_at.
            rec = ctl_pop_to_depth(depth);
            match = arrays_match(as_pocket(pword(rec, 5 + SR_VALUE)), as_pocket(item.pocket));
            temps_pop(&item);
            release_word(item.pocket);
        }
    }
    // ctl_jump refuses to run with a value in Rarg, so it is released before any of the jumps
    // below.
    release_register(Rarg);
    if (match) return;
    unsigned t = kw_code(target);
    if (t == KW_CLAUSE_END) marker_skipping_jump(target);
    // Jumping past the end skips the keyword that would drop the selector record, so it is dropped
    // here. When the target is :Else the record stays on the frame.
    if (t == KW_ENDSELECT || t == KW_END || t == KW_ENDTRAP) pop_frame_restore_space();
    ctl_jump(target, 1);
}

}  // namespace

const uint8_t* const ctl_action_rows = &actions.a[0][0];
static_assert(KW_CODE_COUNT == CTL_ACTION_CODES);

unsigned kw_code(uint64_t p) { return function_code()[p]; }
// Reads the layout the linker writes: the link in p - 2 and p - 1, high byte first, and the depth
// in p - 3. Position 0 is no keyword, so callers must sort it out before asking about it.
uint64_t kw_link(uint64_t p) {
    uint8_t* c = function_code();
    return uint64_t(c[p - 2]) << 8 | c[p - 1];
}
unsigned kw_depth(uint64_t p) { return function_code()[p - 3]; }

// Looks through the temporary statement frames for the function below them. Anything else met
// first gives null, even if a function stands further down.
pocket* ctl_function_frame() {
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        unsigned cls = frame_class_of(f);
        if (cls == FC_STATEMENTS) continue;
        if (cls == FC_CONTEXT && frame_kind(f) == CK_PENDENT) return f;
        return nullptr;
    }
    return nullptr;
}

// Takes the condition out of Rarg and gives 0 or 1. One element of any rank will do, so a 1 by 1
// matrix passes. The count is checked before the type: an empty or two-letter text is a length
// error, a single letter a domain error.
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

// Gives the line to run and, for a line of several statements, the one-based statement to start
// at; a *statement of 0 means no particular statement. after chooses between the statement holding
// position and the one that follows it.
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
            // The separator's length bytes stand before it, low byte first. A length that would
            // reach back beyond the start of the line ends the scan.
            uint64_t len = q[-2] | uint64_t(q[-1]) << 8;
            if (len + 3 > uint64_t(q - first)) break;
            uint8_t* before = q - 3 - len;
            if (position > uint64_t(before - base) && position <= uint64_t(q - base)) from_right = n;
            n++;
            q = before;
        }
        if (n > 1) {
            // Statements were counted from the right but are numbered from the left. Of three, the
            // middle one has from_right 1, so k is 3 - 1 - 1 = 1, which is statement 2, or
            // statement 3 with after set. After the last one k is 3, not below n, and the next
            // line is returned.
            uint64_t k = n - 1 - from_right + (after ? 1 : 0);
            if (k < n) {
                *statement = k + 1;
                return line;
            }
        }
    }
    return line + (after ? 1 : 0);
}

// Callers rely on this not coming back: the cases of ctl_execute that end in a jump have no break.
// The target line goes into the function's frame, and call_defined_function carries on from there.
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

// Follows the ring until the next keyword is an opener and jumps past the one before it, which
// ends the structure. The start itself is not tested: from a :While the walk goes right round to
// its :EndWhile.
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

// Drops the records of blocks deeper than depth: with records at 0, 1 and 2, a depth of 1 drops
// the last. The result may be shallower than depth, so a caller that needs a record of exactly
// this depth compares SR_DEPTH. depth is signed so that -1 can drop them all.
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

// Takes the newest record off the frame and undoes what its block set up. It is unlinked first, so
// the hook and the namespace change below already find the frame without it.
void pop_frame_restore_space() {
    pocket* f = ctl_function_frame();
    if (!f || !is_pocket_word(pword(f, CF_WORD4))) return;
    pocket* rec = as_pocket(pword(f, CF_WORD4));
    pword(f, CF_WORD4) = pword(rec, 3);  // the list's count moves to the next record
    pword(rec, 3) = 0;
    bool with = pword(rec, 5 + SR_OPENER) == KW_WITH;
    if (pword(rec, 5 + SR_OPENER) == KW_DISPOSABLE && net_dispose_refs_hook) {
        // the block's objects are disposed as it goes
        temps_node held, objects;
        temps_push(&held, rec);
        temps_push(&objects, as_pocket(pword(rec, 5 + SR_VALUE)));
        // The value now belongs to the objects node, from which it is released; left in the record
        // it would be released twice.
        pword(rec, 5 + SR_VALUE) = 0;
        net_dispose_refs_hook(&objects.pocket);
        temps_pop(&objects);
        release_slot(&objects.pocket);
        temps_pop(&held);
        rec = as_pocket(held.pocket);
    }
    temps_node held;
    temps_push(&held, rec);
    if (with) {
        // back as ⎕CS goes, the function's names with it; then its object
        cs_change_space(pword(as_pocket(held.pocket), 5 + SR_VALUE));
        rec = as_pocket(held.pocket);
        // A :With record has the earlier namespace in SR_VALUE and the earlier object in SR_NAMES.
        set_space_and_slot47(pword(rec, 5 + SR_VALUE), pword(rec, 5 + SR_NAMES));
    }
    temps_pop(&held);
    word w = held.pocket;
    _relpref(&w);
    if (with) note_function_instance();
}

void ctl_branch_leaves(int64_t line) {
    pocket* f = ctl_function_frame();
    if (!f) return;
    pocket* body = record_body(as_pocket(pword(f, CF_FUNCTION)));
    // the outermost :With whose lines the target is not among; the blocks
    // inside it go with it
    int64_t leave = -1;
    // The list runs from the innermost record outwards and leave is overwritten on the way, so the
    // outermost match is the one kept.
    for (word w = pword(f, CF_WORD4); is_pocket_word(w); w = pword(as_pocket(w), 3)) {
        pocket* rec = as_pocket(w);
        uint64_t at = pword(rec, 5 + SR_INDEX);
        if (pword(rec, 5 + SR_OPENER) != KW_WITH || !at) continue;
        int64_t first = table_binary_search(body, at), last = table_binary_search(body, kw_link(at));
        if (line <= first || line > last) leave = int64_t(pword(rec, 5 + SR_DEPTH));
    }
    if (leave >= 0) ctl_pop_to_depth(leave - 1);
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
    // Drops what is still there at this depth or deeper, so the frame has at most one record for
    // each depth, with the deepest at the head of the list.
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
    // The frame's reference to the former head moves into the new record, so no count changes.
    pword(rec, 3) = pword(f, CF_WORD4);
    pword(f, CF_WORD4) = as_word(rec);
    return rec;
}

void ctl_execute(unsigned code, uint64_t link, unsigned depth, uint64_t position) {
    // :Access :Implements :Signature :Attribute declare a class member when
    // its script is fixed: running them does nothing
    if (code == KW_ACCESS || code == KW_IMPLEMENTS || code == KW_SIGNATURE || code == KW_ATTRIBUTE) return;
    // A link of 0 is what the linker leaves in a malformed structure, so the error surfaces here,
    // when the keyword runs.
    if (!link || !ctl_function_frame()) syntax(__LINE__);
    unsigned target_code = kw_code(link);
    if (code >= KW_CODE_COUNT || target_code >= KW_CODE_COUNT) syntax(__LINE__);
    uint64_t target = link;
    // The pair of codes decides. An :If linked to :Else jumps past it when false, and one linked
    // to a clause end jumps to that clause's line; when true, both leave the switch and the
    // block's statements run next.
    switch (actions.a[code][target_code]) {
    case CA_REFUSED: syntax(__LINE__);
    case CA_NOTHING: break;
    case CA_TRUE_EXIT:
        if (ctl_condition()) ctl_exit(target);
        break;
    case CA_TRUE_PAST_RUN:
        if (ctl_condition()) ctl_jump(last_of_run(target, kw_code(target)), 1);
        break;
    case CA_FALSE_PAST:
        if (!ctl_condition()) ctl_jump(target, 1);
        break;
    case CA_ANDIF_FALSE:
        if (!ctl_condition()) {
            uint64_t k = target;
            // One false :AndIf settles the whole run. What stands after the run decides where to
            // go: past an :Else or an end, out of the loop at :Until, or on to the next clause.
            for (int i = 0; i < RING_WALK_MAX && (kw_code(k) == KW_ANDIF || kw_code(k) == KW_LOOP_ANDIF); i++)
                k = kw_link(k);
            switch (kw_code(k)) {
            case KW_ELSE:
            case KW_ENDIF:
            case KW_ENDWHILE:
            case KW_END: ctl_jump(k, 1);
            case KW_UNTIL: ctl_exit(k);
            case KW_CLAUSE_END: marker_skipping_jump(k);
            default: signal_error(ERR_NONCE, 0, 0, "ctrl", __LINE__);
            }
        }
        break;
    case CA_FALSE_PAST_CLAUSE:
        if (!ctl_condition()) marker_skipping_jump(target);
        break;
    case CA_FALSE_AT:
        if (!ctl_condition()) ctl_jump(target, 0);
        break;
    case CA_FALSE_EXIT:
        if (!ctl_condition()) ctl_exit(target);
        break;
    case CA_FALSE_LOOP:
        if (!ctl_condition()) {
            uint64_t k = target;
            for (int i = 0; i < RING_WALK_MAX; i++, k = kw_link(k)) {
                unsigned c = kw_code(k);
                // A :While is entered again at its own line, so that its condition is tested; a
                // :Repeat has none and is entered just past it.
                if (c == KW_WHILE) ctl_jump(k, 0);
                if (c == KW_REPEAT) ctl_jump(k, 1);
                if (is_opener(c) || !kw_link(k)) signal_error(ERR_NONCE, 0, 0, "ctrl", __LINE__);
            }
        }
        break;
    case CA_JUMP_AT: ctl_jump(target, 0);
    case CA_JUMP_PAST: ctl_jump(target, 1);
    case CA_SELECTOR_PAST:
        if (!is_pocket_word(Rarg.pocket)) syntax(__LINE__);
        release_register(Rarg);
        ctl_jump(target, 1);
    case CA_EXIT: ctl_exit(target);
    case CA_FOR_STEP: ctl_for_step(target, depth); break;
    case CA_IN: ctl_in(position, 0); break;
    case CA_INEACH: ctl_in(position, 1); break;
    case CA_END_FOR: ctl_end_for(position, depth); break;
    case CA_END_SELECT: pop_frame_restore_space(); break;
    case CA_ELSE_END_SELECT: pop_frame_restore_space(); ctl_jump(target, 1);
    case CA_SELECT: {
        if (!is_pocket_word(Rarg.pocket)) syntax(__LINE__);
        // The selector moves from Rarg into the record, where the clauses find it; that leaves
        // Rarg empty, as the jumps require.
        ctl_push_record(depth, KW_SELECT, &Rarg.pocket);
        Rarg.accessor = 0;
        if (target_code == KW_ELSE) ctl_jump(target, 1);
        marker_skipping_jump(target);
    }
    case CA_CASE: case_action(target, depth, 0); break;
    case CA_CASELIST: case_action(target, depth, 1); break;
    case CA_RETURN:
        require_empty_rarg();
        Rarg.pocket = as_word(add_ref(shared_zero()));
        branch_to_line();
        break;
    case CA_GOTO:
        if (!is_pocket_word(Rarg.pocket)) syntax(__LINE__);
        branch_to_line();
        break;
    case CA_CONTINUE: ctl_continue(target); break;
    case CA_LEAVE: ctl_leave(target); break;
    case CA_TRAP: trap_localise(position, depth, 1); break;
    case CA_END_TRAP: {
        trap_remove(depth, 1);
        // a trapped error that ran a :Case clause left its selector record
        pocket* rec = ctl_pop_to_depth(depth);
        if (rec && pword(rec, 5 + SR_DEPTH) == depth && pword(rec, 5 + SR_OPENER) == KW_SELECT)
            pop_frame_restore_space();
        break;
    }
    case CA_VIA_OPENER: leave_via_opener(target);
    case CA_HOLD: ctl_hold(target, depth); break;
    case CA_END_HOLD: ctl_end_hold(depth); break;
    case CA_WITH: ctl_with(position, depth); break;
    case CA_END_WITH: ctl_end_with(depth); break;
    case CA_DISPOSABLE: ctl_disposable(depth); break;
    case CA_END_DISPOSABLE: ctl_end_disposable(depth); break;
    default: signal_error(ERR_NONCE, 0, 0, "ctrl", __LINE__);
    }
    // An action that returns must have used up its value; one left over, such as a value written
    // beside :EndIf, is a syntax error.
    if (is_pocket_word(Rarg.pocket)) syntax(__LINE__);
}
