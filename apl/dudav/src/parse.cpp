// The evaluator's walk: reads a statement's tokens from right to left, one
// token a step, keeping everything pending in the registers and in frames on
// the state indicator, so the machine's own stack never grows with the line.
#include <cstring>
#include "aplmon.h"
#include "bc_member.h"
#include "error.h"
#include "evaluator.h"
#include "sysvars.h"
#include "heap.h"
#include "exec.h"
#include "host.h"
#include "names.h"
#include "si.h"
#include "fncall.h"
#include "nspath.h"
#include "op.h"
#include "dfn.h"
#include "selassign.h"
#include "xvar.h"
#include "quickline.h"
#include "idiom.h"
#include "oo.h"
#include "isolate.h"
#include "databind.h"
#include "selprop.h"
#include "tracestep.h"

uint8_t evaluator_cells[24];
uint8_t function_statement = 0;
word deferred_values_enabled = 0;
uint8_t value_wanted_flag = 0, function_value_flag = 0, deferred_items_flag = 0;
uint8_t function_assigned_flag = 0;
word axis_register = 0;
uint8_t statement_end_reached = 0;
uint64_t statement_list_first = 0;

// Bit k of the packed form is cell k; only the first nineteen cells travel.
constexpr int PACKED_CELLS = 19;
// Every call packs and unpacks them, so eight cells go at a time: the low bit
// of each byte is gathered into one byte by a multiplication, and spread back.
static inline uint32_t gather_low_bits(const uint8_t* p) {
    uint64_t x;
    memcpy(&x, p, 8);
    return uint32_t(((x & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56);
}
static inline void spread_low_bits(uint8_t* p, uint32_t bits) {
    uint64_t t = bits & 0xFF;
    t = (t | t << 28) & 0x0000000F0000000Full;
    t = (t | t << 14) & 0x0003000300030003ull;
    t = (t | t << 7) & 0x0101010101010101ull;
    memcpy(p, &t, 8);
}
static_assert(PACKED_CELLS > 16 && PACKED_CELLS <= 24);
uint32_t evaluator_flags_pack() {
    uint32_t bits = gather_low_bits(evaluator_cells) | gather_low_bits(evaluator_cells + 8) << 8;
    for (int k = 16; k < PACKED_CELLS; k++) bits |= uint32_t(evaluator_cells[k] & 1) << k;
    return bits;
}
void evaluator_flags_unpack(uint32_t bits) {
    spread_low_bits(evaluator_cells, bits);
    spread_low_bits(evaluator_cells + 8, bits >> 8);
    for (int k = 16; k < PACKED_CELLS; k++) evaluator_cells[k] = (bits >> k) & 1;
}
void evaluator_reset_flags() {
    memset(evaluator_cells, 0, sizeof evaluator_cells);
    function_statement = 0;
    value_wanted_flag = function_value_flag = deferred_items_flag = 0;
}

// ---- the cursor ----
static inline uint8_t* cursor() { return reinterpret_cast<uint8_t*>(code_register.cursor); }
static inline void set_cursor(uint8_t* p) { code_register.cursor = reinterpret_cast<word>(p); }
// A function body's positions count from the start of its record.
static inline bool code_is_body() { return pocket_kind_of(as_pocket(code_register.pocket)) == KIND_CODE_BODY; }
static inline uint8_t* token_base() {
    pocket* p = as_pocket(code_register.pocket);
    return code_is_body() ? reinterpret_cast<uint8_t*>(p) : static_cast<uint8_t*>(pocket_data(p));
}
// The first token byte (the 103) follows the 16-byte line header; in a body
// the line table.
static inline uint8_t* line_first_token() {
    if (code_is_body()) return token_base() + 24 + 4 * ((as_pocket(code_register.pocket)->flags >> 4) & 0xFFF);
    return token_base() + 16;
}
uint8_t* parse_token_base() { return token_base(); }
uint8_t* parse_line_first_token() { return line_first_token(); }

// ---- where the pending function stands ----
// An error raised while a function runs is reported under the function, not
// under the token the walk has reached: the error context is taken from the
// cursor, so the cursor is moved beside the function for the call. Offsets,
// not addresses, because the token vector moves when the heap compacts.
word function_token_offset = 0;       // the byte below PFUNCTION's token; 0 unknown
static word walk_offset = 0;          // where the walk stands while the cursor is moved
static word moved_offset = 0;         // where the cursor was moved to
uint8_t walk_cursor_moved = 0;        // the cursor stands beside the function

// An APL thread that gives way keeps the walk's place as its own.
void walk_place_save(word* four) {
    four[0] = function_token_offset, four[1] = walk_offset, four[2] = moved_offset, four[3] = walk_cursor_moved;
}
void walk_place_restore(const word* four) {
    function_token_offset = four[0], walk_offset = four[1], moved_offset = four[2];
    walk_cursor_moved = uint8_t(four[3]);
}

void cursor_to_function() {
    walk_cursor_restore();
    if (!function_token_offset || !code_register.cursor) return;
    uint8_t* base = token_base();
    walk_offset = word(cursor() - base);
    // the error context counts a token still in next_token_register as read:
    // without one the function's own byte must be under the cursor
    moved_offset = function_token_offset + (next_token_register ? 0 : 1);
    set_cursor(base + moved_offset);
    walk_cursor_moved = 1;
}

// Also called where the walk resumes, since a handler may leave through the
// machine (an assignment that hands back a function, say) with the cursor
// still moved.
void walk_cursor_put_back() {
    walk_cursor_moved = 0;
    if (!code_register.cursor) return;
    uint8_t* base = token_base();
    if (word(cursor() - base) == moved_offset) set_cursor(base + walk_offset);
}

const uint8_t* walk_cursor() {
    if (walk_cursor_moved) return token_base() + walk_offset;
    return cursor();
}

word walk_cursor_offset() { return word(walk_cursor() - token_base()); }

// An idiom taken where the walk stands at idiom_walk_offset reports its
// errors under the phrase's last token, as the phrase's first function.
static word idiom_walk_offset = 0, idiom_function_offset = 0;

// An error while an idiom just read waits is reported under the phrase's
// last token, where the phrase's first function stands.
void idiom_error_place() {
    word f = next_token_register;
    if (f < TK_IDIOM_BASE || f >= TK_FUNCTION_POCKET || !code_register.cursor) return;
    if (walk_cursor_moved) {
        if (walk_offset == idiom_walk_offset) walk_offset = idiom_function_offset;
    } else if (word(cursor() - token_base()) == idiom_walk_offset) {
        set_cursor(token_base() + idiom_function_offset);
    }
}

// The function just read becomes the pending one.
static void take_pending_function() {
    PFUNCTION = next_token_register;
    next_token_register = 0;
    function_token_offset = code_register.cursor ? word(cursor() - token_base()) : 0;
    if (PFUNCTION >= TK_IDIOM_BASE && PFUNCTION < TK_FUNCTION_POCKET && function_token_offset == idiom_walk_offset)
        function_token_offset = idiom_function_offset;
}

// In the target of an assignment, a function name is applied, not assigned,
// when it is the function of a modified assignment, x f←v (a name, a system
// variable, or a closing bracket or parenthesis to its left), or when it
// stands left of a target already taken, as in 1 f y←v, where it applies to
// the assignment's value; alone before the arrow it is the target itself.
bool applied_function_name(pocket* node, const uint8_t* left) {
    node = follow_links(node);
    unsigned c = sn_class(node);
    if (c != NC_FUNCTION && c != NC_METHOD) return false;
    // a property is assigned, never applied: (v P)←… names it
    if (is_property_node(node)) return false;
    if (PFUNCTION == TK_LEFT_ARROW && is_pocket_word(Larg.pocket)) return true;
    unsigned t = *left;
    return t >= TK_FIRST_NAME || t == TK_LONG || t == TK_SYSVAR || t == TK_RIGHT_PAREN || t == TK_RIGHT_BRACKET ||
           t == TK_AXIS;
}

bool token_ends_statement(const uint8_t* c) {
    unsigned t = *c;
    return t == TK_DIAMOND || t == TK_COLON || t == TK_EOL;
}

static inline word name_table_entry(unsigned k) {
    pocket* t = as_pocket(name_table_register);
    if (!is_pocket_word(name_table_register) || 3 + k >= pocket_block_words(t)) system_error(11);
    return pocket_item(t, k);
}

// release_register with its common cases inline: after a step the register
// is mostly empty, or holds a pocket that others hold too.
static inline void drop_register(reg_slot& r) {
    word w = r.pocket;
    if (w < SMALL_VALUE_LIMIT) {
        r.pocket = 0;
        r.accessor = 0;
        return;
    }
    pocket* p = as_pocket(w);
    uint64_t c = p->ref_count - 1;
    if (c > kind_release_rule[pocket_kind_of(p)].floor) {
        p->ref_count = c;
        r.pocket = 0;
        r.accessor = 0;
        return;
    }
    release_register(r);
}

static inline void take_result(word value, bool item) {
    drop_register(Rslt);
    Rslt.pocket = value;
    value_is_item = item;
}
static inline void move_register(reg_slot& to, reg_slot& from) {
    drop_register(to);
    to.pocket = from.pocket;
    from.pocket = 0;
    from.accessor = 0;
}

// ---- statement start and the statement list ----
constexpr unsigned STATEMENT_LIST_KIND = 0;
static bool top_is_statement_list() {
    pocket* f = si_top();
    return f && frame_class_of(f) == FC_STATEMENTS;
}

// A line with diamonds ends with the separator that closes its last
// statement; each separator gives the length of the statement before it, so
// the statements are found from the right without decoding their tokens.
static void push_statement_list() {
    uint8_t* first = line_first_token();
    uint64_t n = 0;
    for (uint8_t* q = cursor(); q > first && *q == TK_DIAMOND;) {
        uint64_t len = q[-2] | uint64_t(q[-1]) << 8;
        if (len + 3 > uint64_t(q - first)) signal_error(ERR_SYNTAX, 0, 0, "parse", __LINE__);
        q -= 3 + len;
        n++;
    }
    // the statements before this one may have run on the quick road
    uint64_t start = statement_list_first < n ? statement_list_first : 0;
    statement_list_first = 0;
    pocket* f = push_frame_by_class(MISC_HEADER_WORDS + 1 + n, FC_STATEMENTS, STATEMENT_LIST_KIND);
    word* w = pw(f);
    w[4] = n;
    w[5] = start;
    // re-read after the allocation: the token vector may have moved
    uint8_t* base = token_base();
    uint8_t* q = cursor();
    for (uint64_t i = n; i-- > 0;) {
        uint64_t len = q[-2] | uint64_t(q[-1]) << 8;
        w[6 + i] = word((q - 3) - base);
        q -= 3 + len;
    }
    uint8_t* at = base + w[6 + start];
    if (ctl_skip_clause_end) {
        // a jump to an :ElseIf or :Case statement evaluates its expression
        ctl_skip_clause_end = 0;
        if (*at == TK_KEYWORD && at[-1] == KW_CLAUSE_END) at -= 5;
    }
    set_cursor(at);
}

int statement_list_step() {
    pocket* f = si_top();
    if (!f || frame_class_of(f) != FC_STATEMENTS) return 0;
    word* w = pw(f);
    uint64_t next = w[5] + 1;
    if (next >= w[4]) {
        heap_free_block(pw(si_unlink_top()));
        return 0;
    }
    w[5] = next;
    set_cursor(token_base() + w[6 + next]);
    return 1;
}

void statement_list_restart() {
    // the old list, if any, stood at its last statement: the one that jumped
    if (top_is_statement_list()) heap_free_block(pw(si_unlink_top()));
    statement_list_first = 0;
    push_statement_list();
}

void eval_statement_start() {
    // the statement before is done with the instance its assignment target
    // was found in
    if (held_value2) [[unlikely]] release_slot(&held_value2);
    // an instance whose last reference went has its destructor run first
    if (root_slot(RS_DESTRUCTOR_QUEUE) && exec_services.run_pending_destructors) [[unlikely]]
        exec_services.run_pending_destructors(EXEC_STATEMENT_START);
    // and the triggers of fields assigned by the statement before
    if (root_slot(RS_TRIGGER_QUEUE) && exec_services.run_pending_traversals) [[unlikely]]
        exec_services.run_pending_traversals(EXEC_STATEMENT_START);
    // the machine has placed the cursor: a moved one is forgotten, not restored
    walk_cursor_moved = 0;
    function_token_offset = 0;
    release_slot(&PFUNCTION);
    assign_target_pending = 0;
    result_expected = 1;
    function_statement = 0;
    function_assigned_flag = 0;
    evaluator_cells[EC_DEFERRED_TOUCHED] = 0;
    evaluator_cells[EC_NESTED_DEFERRED] = 0;
    uint8_t* c = cursor();
    if (c && *c == TK_DIAMOND && !top_is_statement_list()) push_statement_list();
    statement_list_first = 0;
    member_handover_statement();
}

// ---- after a step ----
static void value_step() {
    // an instance value as a bracket's object reads its default property,
    // as a name holding it does
    if (PFUNCTION == TK_AXIS && !is_pocket_word(Larg.pocket)) [[unlikely]]
        if (word g = oo_default_bracket_value(&Rslt.pocket))
            if (pocket* fn = defined_function_of(g)) defined_function_name(fn);
    if (is_pocket_word(Larg.pocket)) {
        if (deferred_values_enabled) {
            force_deferred_value(&Larg.pocket, 15, -1, 62);
            force_deferred_value(&Rslt.pocket, 15, -1, 63);
        }
        strand_join(value_is_item, larg_is_item, 1);
    }
    larg_is_item = value_is_item;
    move_register(Larg, Rslt);
}

static void function_step() {
    walk_cursor_restore();
    if (PFUNCTION) {
        apply_function(0);
        move_register(Rarg, Rslt);
    } else {
        move_register(Rarg, Larg);
        larg_is_item = 0;
    }
    take_pending_function();
}

void eval_next_after_call() {
    walk_cursor_restore();
    move_register(Rarg, Rslt);
    release_slot(&PFUNCTION);
    take_pending_function();
}

void finish_pending() {
    if (!PFUNCTION) {
        if (is_pocket_word(Larg.pocket)) {
            value_is_item = larg_is_item;
            move_register(Rslt, Larg);
        } else if (is_pocket_word(Rarg.pocket)) {
            move_register(Rslt, Rarg);
        }
        return;
    }
    if (is_pocket_word(Larg.pocket) || is_pocket_word(Rarg.pocket)) {
        // apply_function puts the cursor beside the function for the call
        apply_function(0);
        return;
    }
    // ⎕OFF waiting for a left argument that never came runs without one
    if (PFUNCTION == TK_SYSNILADIC) {
        apply_function(1);
        return;
    }
    if (function_needs_operand(PFUNCTION)) signal_error(ERR_SYNTAX, 0, 0, "parse", __LINE__);
    // A function alone: the statement produces the function.
    release_slot(&next_token_register);
    next_token_register = PFUNCTION;
    PFUNCTION = 0;
}

// ---- parentheses and brackets ----
// Cells an evaluation frame keeps beside the registers, in its plain word.
// The pending function's position rides above the cells (from bit 8).
static word pack_paren_cells() {
    return word(larg_is_item) | word(assign_target_pending) << 1 | word(result_expected) << 2 |
           word(strand_context) << 3 | function_token_offset << 8;
}
static void unpack_paren_cells(word w) {
    larg_is_item = w & 1;
    assign_target_pending = (w >> 1) & 1;
    result_expected = (w >> 2) & 1;
    strand_context = (w >> 3) & 1;
    function_token_offset = w >> 8;
}

static void push_paren_frame(unsigned kind) {
    word cells = pack_paren_cells();
    push_eval_frame(kind);
    pword(si_top(), EF_UNSET) = cells;
    larg_is_item = 0;
}

// A parenthesised target is a strand of plain names (a b c), system
// variables among them, unless it holds anything else; anything else is a
// selective assignment.
static bool plain_name_target(const uint8_t* c) {
    int depth = 1;
    for (const uint8_t* q = c; depth > 0; q--) {
        unsigned t = *q;
        if (t == TK_LEFT_PAREN) depth--;
        else if (t == TK_RIGHT_PAREN) depth++;
        else if (t == TK_LONG && q - 3 >= line_first_token() && q[-3] == TK_FIRST_NAME) q -= 3;
        else if (t == TK_SYSVAR) q -= 1;  // a system variable is a name of the list
        else if (t == TK_NICS) {
            // a dotted name of a member
            const uint8_t* s = selassi_name_list_path(q, line_first_token());
            if (!s) s = selassi_group_list_path(q, line_first_token());
            if (!(q = s)) return false;
        }
        else if (t < TK_FIRST_NAME) return false;
    }
    return true;
}

static int right_paren() {
    if (function_statement) signal_error(ERR_SYNTAX, 0, 0, "parse", __LINE__);
    bool target = assign_target_pending;
    // anything but a list of names selects parts of one: inside, names are values
    bool selective = target && !plain_name_target(cursor());
    if (selective) {
        uint32_t ticket = aplmon_active ? aplmon_enter(AA_SELASSI_PRESCAN) : 0;
        if (!selassi_begin(cursor(), line_first_token(), token_base())) target = false;
        if (ticket) aplmon_leave(ticket);
    }
    push_paren_frame(1);
    if (selective && target) pword(si_top(), EF_UNSET) |= SELASSI_GROUP_CELL;
    // the statement-start reset inside the parentheses; a pending target
    // stays pending so the names inside are targets
    PFUNCTION = 0;
    function_token_offset = 0;
    result_expected = 1;
    assign_target_pending = target && !selective;
    return STEP_NONE;
}

static int left_paren() {
    // A defined function applied here comes back through the machine, which
    // then reads the parenthesis again with the value on its right.
    set_cursor(cursor() + 1);
    next_token_register = 0;
    finish_pending();
    set_cursor(cursor() - 1);
    selassi_close_group();
    pocket* f = si_top();
    if (!f || frame_tag(f) != frame_tag_of(FC_EVAL, 1)) signal_error(ERR_SYNTAX, 0, 0, "parse", __LINE__);
    word cells = pword(f, EF_UNSET);
    pword(f, EF_UNSET) = 0;
    word fn = next_token_register;
    next_token_register = 0;
    si_discard_frame();
    unpack_paren_cells(cells);
    if (is_pocket_word(Rslt.pocket)) {
        release_slot(&fn);
        value_is_item = 1;
        return STEP_VALUE;
    }
    if (fn) {
        // a function in parentheses, (+/) or (+): a function statement; a
        // derived function in them is complete
        if (is_token_pocket(fn) && !function_needs_operand(fn)) as_pocket(fn)->flags |= TP_CLOSED_FLAG;
        next_token_register = fn;
        return STEP_FUNCTION;
    }
    signal_error(ERR_SYNTAX, 0, 0, "parse", __LINE__);
}

static int right_bracket() {
    if (function_statement) signal_error(ERR_SYNTAX, 0, 0, "parse", __LINE__);
    push_paren_frame(2);
    PFUNCTION = 0;
    function_token_offset = 0;
    result_expected = 1;
    assign_target_pending = 0;
    return STEP_NONE;
}

static int semicolon() {
    // nothing read since the last separator: an elided axis, kept as an empty item
    bool elided = !PFUNCTION && !is_pocket_word(Larg.pocket) && !is_pocket_word(Rarg.pocket);
    // as for a parenthesis: a defined function's return reads the ; again
    set_cursor(cursor() + 1);
    release_slot(&next_token_register);
    finish_pending();
    set_cursor(cursor() - 1);
    pocket* f = si_top();
    bool ok = f && (frame_tag(f) == frame_tag_of(FC_EVAL, 2) || frame_class_of(f) == FC_INDEX_ITEM);
    // a function alone leaves itself in next_token_register
    if (!ok || next_token_register || (!elided && !is_pocket_word(Rslt.pocket)))
        signal_error(ERR_SYNTAX, 0, 0, "parse", __LINE__);
    release_slot(&next_token_register);
    f = push_frame_by_class(5, FC_INDEX_ITEM, 0);
    pword(f, 4) = elided ? 0 : Rslt.pocket;
    if (!elided) {
        Rslt.pocket = 0;
        Rslt.accessor = 0;
    }
    PFUNCTION = 0;
    result_expected = 1;
    return STEP_NONE;
}

// ---- the assignment arrow and branch ----
// name f←v as a whole statement, f a scalar function, the name a plain
// variable of this namespace and v and its value simple numeric scalars:
// done here when the quick lines' arithmetic can do it, leaving the walk as
// the modified assignment would before the token left of the name (the
// statement's end or the dfn keyword that drops its value). false, nothing
// changed, when the operator must run.
static bool modified_name_at_arrow() {
    if (PFUNCTION || function_value_flag || !is_pocket_word(Larg.pocket) || is_pocket_word(Rarg.pocket) ||
        is_pocket_word(Rslt.pocket))
        return false;
    const uint8_t* c = cursor();
    unsigned n = c[-1];
    if (n < TK_FIRST_NAME || c[0] < TK_PLUS || c[0] > TK_NOT_EQUAL) return false;
    const uint8_t* left = c - 2;
    bool in_dfn = false;
    if (*left == TK_KEYWORD) {
        unsigned code = left[-1];
        if (code < KW_DFN_OPEN_BRACE || code > KW_DFN_LINE_OPEN || !dfn_segment_start_drops_assignment(left - 1, false))
            return false;
        in_dfn = true;
    } else if (*left == TK_EOL && dfn_line_start_applies()) {
        if (!dfn_segment_start_drops_assignment(left, true)) return false;
        in_dfn = true;
    } else if (!token_ends_statement(left)) {
        return false;
    }
    if (deferred_values_enabled || aplmon_active || isolate_names_made || oo_bracket_assign_pending ||
        tracer_stepping || trace_step_kind || line_state[LS_TRACE_LINE] || (binding_member_hook && binding_tables_alive))
        return false;
    bool wanted = execute_keeps_shy_value();
    // a statement that must leave a value and does not reports it on the operator's road
    if (!in_dfn && !wanted && result_expected_saved) return false;
    word e = name_table_entry(n - TK_FIRST_NAME);
    if (!is_pocket_word(e) || pocket_kind_of(as_pocket(e)) != KIND_TREE_NODE) return false;
    pocket* node = as_pocket(e);
    // found at once, as relookup_symbol finds a node of the current namespace
    pocket* owner = sn_owner_ref(node);
    pocket* here = current_space();
    if (owner && owner != here && !(is_namespace_ref(owner) && pword(owner, REF_TARGET) == as_word(here)))
        return false;
    if (selassi_target_at(word(left - token_base()) + 1)) return false;
    if ((node->flags & SN_PROPERTY_MARKS) || selprop_is_holder(node)) return false;
    if (!quick_modified_name(node, c[0], Larg.pocket)) return false;
    // the statement's value: kept only where the shy value is read
    if (wanted) move_register(Rslt, Larg);
    else drop_register(Larg);
    larg_is_item = 0;
    next_token_register = 0;
    // a dfn keyword finishes it as an assignment
    assign_target_pending = in_dfn;
    set_cursor(const_cast<uint8_t*>(left));
    return true;
}

static int assignment_arrow() {
    if (modified_name_at_arrow()) return STEP_NONE;
    assign_target_pending = 1;
    next_token_register = TK_LEFT_ARROW;
    return STEP_FUNCTION;
}

static bool starts_statement(const uint8_t* c) {
    unsigned t = *c;
    return t == TK_DIAMOND || t == TK_EOL || t == TK_COLON;
}

constexpr int32_t MSG_EXTERNAL_CALL = 62;

static int branch_arrow() {
    if (!PFUNCTION && !is_pocket_word(Larg.pocket) && starts_statement(cursor())) {
        // → alone leaves the most recent suspension and everything it called;
        // in code a C caller runs it would leave that caller's frames too
        if (si_running_for_c_caller()) signal_error(ERR_DOMAIN, MSG_EXTERNAL_CALL, 0, "parse", __LINE__);
        si_cut_back(nullptr);
        signal_error(error_code_reset, 0, 0, "parse", __LINE__);
    }
    next_token_register = TK_RIGHT_ARROW;
    return STEP_FUNCTION;
}

// ---- values read from tokens ----
static int constant_token(unsigned index, bool item) {
    word v = name_table_entry(index);
    if (!is_pocket_word(v)) system_error(11);
    take_result(as_word(add_ref(as_pocket(v))), item);
    return STEP_VALUE;
}

static int name_token(unsigned index) {
    word v = name_table_entry(index);
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_TREE_NODE) system_error(11);
    pocket* node = relookup_symbol(as_pocket(v));
    if (selassi_target_at(word(cursor() - token_base()) + 1)) {
        // an isolate's name: its value is read as a task first; one an
        // earlier assignment read and never sent back is out of date
        if (isolate_names_made) [[unlikely]] {
            isolate_target_drop(node);
            if (pocket* unread = isolate_unread_target(as_word(node))) isolate_selection_read(unread, false);
        }
        word p = selassi_target_positions(node);
        if (p) { take_result(p, true); return STEP_VALUE; }
    }
    // a name assigned inside a dfn is local to it; a function name applied
    // in the target (x f←v, 1 f y←v) is not
    if (assign_target_pending && !applied_function_name(node, cursor())) node = dfn_localise_target(node);
    // the object of a bracket: a large external value is read only as far
    // as the selection needs
    if (PFUNCTION == TK_AXIS && !assign_target_pending && !is_pocket_word(Larg.pocket)) [[unlikely]]
        if (xvar_bracket_object(node)) {
            value_is_item = 1;
            return STEP_VALUE;
        }
    return evaluate_name(node, 1, 0);
}

void selective_name_read(pocket* node) {
    word p = selassi_target_positions(node);
    if (!p) system_error(11);
    take_result(p, true);
    fast_longjmp(executor_resume, EXEC_VALUE);
}

static int system_variable_token(unsigned id) {
    if (selassi_target_at(word(cursor() - token_base()) + 1)) {
        word p = selassi_target_positions(system_name_node(id));
        if (p) { take_result(p, true); return STEP_VALUE; }
    }
    if (assign_target_pending) {
        // a system variable assigned inside a dfn is local to it
        pocket* node = dfn_localise_target(system_name_node(id));
        // ns.(⎕IO ⎕PP)←v assigns ns's own
        take_result(system_variable_target(add_ref(node)), true);
        return STEP_VALUE;
    }
    // computed variables (⎕WSID, ⎕RL, ⎕TRAP ...) come back through the store
    word v = sysvar_value_by_id(int(id));
    if (!is_pocket_word(v)) signal_error(ERR_VALUE, 0, 0, "parse", __LINE__);
    take_result(as_word(add_ref(as_pocket(v))), true);
    return STEP_VALUE;
}

static int quad_token(unsigned code) {
    if (assign_target_pending) {
        take_result(as_word(add_ref(system_name_node(code == TK_QUAD ? 11 : 12))), true);
        return STEP_VALUE;
    }
    if (code == TK_QUAD) quad_input(0);  // comes back through the machine with the value
    character_input();
    value_is_item = 1;
    return is_pocket_word(Rslt.pocket) ? STEP_VALUE : STEP_NONE;
}

// A niladic system name (⎕EN, ⎕TS, ⎕OFF ...) leaves its value, if any, in Rslt.
// ⎕OFF takes its exit code from the value on its left: with anything left of
// it, it waits as the pending function (code 63) until that value is read.
static int niladic_token(unsigned id) {
    if (id == NL_OFF) {
        if (!token_ends_statement(cursor())) {
            next_token_register = TK_SYSNILADIC;
            return STEP_FUNCTION;
        }
        // a value on its right is not its exit code: kept aside meanwhile
        temps_node hold;
        word right = Larg.pocket;
        Larg.pocket = 0;
        Larg.accessor = 0;
        temps_push(&hold, is_pocket_word(right) ? as_pocket(right) : nullptr);
        niladic_system_name(int(id));
        temps_pop(&hold);
        release_register(Larg);
        Larg.pocket = hold.pocket;
        return STEP_NONE;
    }
    niladic_system_name(int(id));
    value_is_item = 1;
    return is_pocket_word(Rslt.pocket) ? STEP_VALUE : STEP_NONE;
}

static int space_token(unsigned code) {
    pocket* ns = code == TK_ROOT_SPACE ? as_pocket(root_slot(RS_ROOT_SPACE)) : space_parent(current_space());
    if (!ns) ns = current_space();
    take_result(as_word(add_ref(ns)), true);
    return STEP_VALUE;
}

// The long forms: a 16-bit index before a kind byte.
static int long_token() {
    uint8_t* q = cursor();  // on the low index byte
    unsigned kind = q[-2];
    unsigned index = unsigned(q[-1]) << 8 | q[0];
    switch (kind) {
        case TK_CONSTANT:
        case TK_PRIMCONST:
            set_cursor(q - 4);
            return constant_token(index, kind == TK_PRIMCONST);
        case TK_WHITE: set_cursor(q - 4); return STEP_NONE;
        case TK_LAMP_MORVANE: set_cursor(q - 3 - index); return STEP_NONE;
        case TK_FIRST_NAME: set_cursor(q - 3); return name_token(index);
        default: signal_error(ERR_NONCE, 0, 0, "parse", __LINE__);
    }
}

// ---- control-structure keywords ----
// A keyword is the leftmost token of its statement: the expression on its
// right is finished first (a call comes back here through the machine with
// the cursor on the keyword again), then the keyword acts on the value.
static int keyword_step(uint8_t* c) {
    if (c[0] >= KW_DFN_OPEN_BRACE && c[0] <= KW_DFN_LINE_OPEN) return dfn_keyword_token(c);
    if (PFUNCTION || is_pocket_word(Larg.pocket)) {
        // an offset: the code moves if the expression compacts the heap
        uint64_t at = uint64_t(c - token_base());
        set_cursor(c + 1);
        release_slot(&next_token_register);
        finish_pending();
        if (next_token_register) signal_error(ERR_SYNTAX, 0, 0, "parse", __LINE__);
        c = token_base() + at;
        set_cursor(c);
    }
    if (is_pocket_word(Rslt.pocket)) move_register(Rarg, Rslt);
    unsigned code = c[0];
    if (code == KW_DFN_LINE_OPEN) {
        set_cursor(c - 6);
        return STEP_NONE;
    }
    uint64_t link = uint64_t(c[-2]) << 8 | c[-1];
    unsigned depth = c[-3];
    uint64_t position = uint64_t(c - token_base());
    set_cursor(c - 4);
    release_slot(&next_token_register);
    if (aplmon_active) [[unlikely]] {
        uint32_t ticket = aplmon_enter(AA_CONTROL);
        ctl_execute(code, link, depth, position);
        aplmon_leave(ticket);
        return STEP_NONE;
    }
    ctl_execute(code, link, depth, position);
    return STEP_NONE;
}

// ---- operators ----
// A monadic operator travels as a fresh token pocket whose operand arrives
// from the left; a dyadic one takes its right operand now.
static int operator_token(unsigned t) {
    switch (t) {
        case TK_EACH:
        case TK_AMPERSAND:
        case TK_COMMUTE:
        case TK_IBEAM:
        case TK_KEY:
            next_token_register = as_word(token_pocket_new(t));
            return STEP_FUNCTION;
        case TK_DOT:
        case TK_POWER_OP:
        case TK_RANK: return bind_dyadic_operator();
        case TK_VARIANT:
            next_token_register = TK_VARIANT_OP;
            return bind_dyadic_operator();
        case TK_NDOT: {
            // ns.{⍵}: the dfn just read is the chain's last item (its opening
            // brace and the chain's end follow the dot)
            uint8_t* d = cursor() + 1;
            if (PFUNCTION && PFUNCTION != TK_AXIS && d[5] == TK_KEYWORD && d[4] == KW_DFN_OPEN_BRACE &&
                d[8] == TK_NICS) {
                set_cursor(d + 7);
                return dotted_walk(-1);
            }
            // f.{⍺×⍵}: a dot after a function is the product's
            if (!dot_follows_function(cursor() - 2)) signal_error(ERR_NONCE, 0, 0, "parse", __LINE__);
            set_cursor(cursor() - 2);
            next_token_register = TK_DOT;
            return bind_dyadic_operator();
        }
        case TK_JOT:
            // ∘. : the jot completes an outer product waiting for its left side
            if (!is_pocket_word(Larg.pocket) && is_token_pocket(PFUNCTION) &&
                !(as_pocket(PFUNCTION)->flags & TP_CLOSED_FLAG) && needs_left_operand())
                complete_derived();
            return bind_dyadic_operator();
        default: signal_error(ERR_NONCE, 0, 0, "parse", __LINE__);
    }
}

// ---- idioms ----
// The idiom's token follows its phrase: number, then the phrase's length.
// Taken, the phrase is one function; declined, its tokens are walked.
static int idiom_token(uint8_t* c) {
    unsigned i = c[0], length = c[-1];
    uint8_t* before = c - 2 - length;
    idiom_left_byte = before;
    idiom_line_first = line_first_token();
    // the pending function's look to its left sees the phrase's last token
    set_cursor(c - 2);
    if (before >= line_first_token() && idiom_call(i, 1)) {
        next_token_register = TK_IDIOM_BASE + i;
        set_cursor(before);
        idiom_walk_offset = word(before - token_base());
        idiom_function_offset = word(c - 3 - token_base());
        return STEP_FUNCTION;
    }
    set_cursor(c - 2);
    return STEP_NONE;
}

// ---- one token ----
static int token_step(unsigned t) {
    uint8_t* c = cursor();  // the byte before the token byte
    switch (t) {
        case TK_NONE: take_result(as_word(add_ref(shared_zero())), true); return STEP_VALUE;
        case 1: take_result(as_word(add_ref(shared_one())), true); return STEP_VALUE;
        case TK_COMMENT:
        case TK_SCRIPT_ARG: set_cursor(c - 2); return STEP_NONE;
        case TK_OOATT_MORVANE:
        case TK_LAMP_MORVANE: set_cursor(c - *c); return STEP_NONE;  // the length counts itself
        case TK_WHITE: set_cursor(c - 1); return STEP_NONE;
        case TK_NOP: return STEP_NONE;
        case TK_IDIOM: return idiom_token(c);
        case TK_SYSFN:
            set_cursor(c - 1);
            next_token_register = 239 - *c;
            return STEP_FUNCTION;
        case TK_SYSVAR: set_cursor(c - 1); return system_variable_token(*c);
        case TK_SYSNILADIC: set_cursor(c - 1); return niladic_token(*c);
        case TK_NSREF:
            // ⎕OPT and ⎕VARIANT are the variant operator under its own codes
            if (TK_SYSOP_BASE + *c != 251 && TK_SYSOP_BASE + *c != TK_VARIANT_OP && TK_SYSOP_BASE + *c != TK_QUAD_R &&
                TK_SYSOP_BASE + *c != TK_QUAD_S)
                return operator_token(t);
            set_cursor(c - 1);
            next_token_register = TK_SYSOP_BASE + *c;
            return bind_dyadic_operator();
        case TK_QUAD:
        case TK_QUOTE_QUAD: return quad_token(t);
        case TK_RIGHT_ARROW: return branch_arrow();
        case TK_LEFT_ARROW: return assignment_arrow();
        case TK_PARENT_SPACE:
        case TK_ROOT_SPACE: return space_token(t);
        case TK_CONSTANT:
        case TK_PRIMCONST: set_cursor(c - 1); return constant_token(*c, t == TK_PRIMCONST);
        case TK_LONG: return long_token();
        case TK_LEFT_PAREN: { int r = left_paren(); return chain_frame_on_top() ? dotted_item_done() : r; }
        case TK_NICS: return dotted_walk(0);
        case TK_RIGHT_PAREN: return right_paren();
        case TK_AXIS:
            parse_is_assign_token();
            next_token_register = TK_AXIS;
            if (*cursor() == TK_IDIOM) set_cursor(cursor() - 3);
            return STEP_FUNCTION;
        case TK_RIGHT_BRACKET: return right_bracket();
        case TK_SEMICOLON: return semicolon();
        case TK_ZILDE: take_result(as_word(add_ref(shared_empty_numeric())), true); return STEP_VALUE;
        case TK_NSXREF: system_error(11);
        case TK_ICS:
        case TK_ERR_UNI:
        case TK_ERR_MORVANE:
        case TK_LEFT_BRACE:
        case TK_RIGHT_BRACE:
        case TK_DEL: signal_error(ERR_SYNTAX, 0, 0, "parse", __LINE__);
        case TK_KEYWORD: return keyword_step(c);
        case TK_METATOKEN: set_cursor(c - 1); return meta_name(*c);
        // dotted names, operators, dfn names and keywords come with later work
        default:
            if (t >= TK_FIRST_NAME) return name_token(t - TK_FIRST_NAME);
            if ((t >= TK_PLUS && t <= TK_NOT_EQUAL && t != TK_COMMENT) || (t >= TK_MATCH && t <= TK_SQUAD) ||
                (t >= TK_SLASH && t <= TK_SLOPE_BAR) || t == TK_LEFT_TACK || t == TK_RIGHT_TACK) {
                next_token_register = t;
                return STEP_FUNCTION;
            }
            return operator_token(t);
    }
}

int eval_walk(int step) {
    walk_cursor_restore();
    statement_end_reached = 0;
    if (step == STEP_VALUE && dotted_niladic_returned()) step = dotted_item_done();
    else if (step == STEP_NONE && dotted_niladic_returned_nothing()) [[unlikely]] step = dotted_item_done();
    else if (step == STEP_FUNCTION && dotted_function_returned()) [[unlikely]] step = dotted_item_done();
    for (;;) {
        switch (step) {
            case STEP_VALUE: value_step(); break;
            case STEP_FUNCTION:
            case STEP_MONADIC_OP: function_step(); break;
            case STEP_DYADIC_OP: break;  // the operator took its right operand
            default: break;
        }
        uint8_t* c = cursor();
        unsigned t = *c;
        // ⋄ (102), the line start (103) and : (106) in one test of the range
        static_assert(TK_EOL == TK_DIAMOND + 1 && TK_COLON == TK_DIAMOND + 4);
        if (t - TK_DIAMOND <= 4 && ((0b10011u >> (t - TK_DIAMOND)) & 1)) [[unlikely]] {
            // inside a multi-line dfn a line start ends a segment, not the statement
            if (t == TK_EOL && dfn_line_start_applies()) {
                step = dfn_line_start(c);
                continue;
            }
            // the cursor stays on the token that ended the statement
            statement_end_reached = 1;
            release_slot(&next_token_register);
            next_token_register = TK_EOL;
            return TK_EOL;
        }
        release_slot(&next_token_register);
        next_token_register = t;
        set_cursor(c - 1);
        if (PFUNCTION == TK_AXIS && is_pocket_word(Larg.pocket)) {
            // The object of a bracket has been read: the bracket is applied
            // before anything to its left, so V[1] V[2] strands two selections
            // rather than indexing the strand V V[2]. A token read again
            // (trigger 0) resumes the walk on it with the selection as a value.
            next_token_register = 0;
            finish_pending();
        }
        step = token_step(t);
    }
}
