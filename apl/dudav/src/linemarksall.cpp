// Line marks set a whole function at a time (from editor mask bytes, or all
// monitored at once), the workspace-wide clearing of marks, and the tick
// counter the monitor's callers and I-beams 210 and 211 read.
#include <ctime>
#include <vector>
#include "linemarks.h"
#include "accessor.h"
#include "dfn.h"
#include "evaluator.h"
#include "fnbody.h"
#include "heap.h"
#include "names.h"

namespace {

// Mask bits of one line's marks as the editor and tracer windows pass them.
constexpr uint8_t MASK_STOP = 0x40, MASK_TRACE = 0x20, MASK_MONITOR = 0x80;
constexpr uint32_t ALL_MARKS = BL_STOP | BL_TRACE | BL_MONITOR;

uint32_t marks_of_mask(uint8_t mask) {
    return (mask & MASK_STOP ? BL_STOP : 0) | (mask & MASK_TRACE ? BL_TRACE : 0) | (mask & MASK_MONITOR ? BL_MONITOR : 0);
}

unsigned monitored_lines(pocket* body) {
    unsigned rows = 0;
    for (unsigned i = 0, n = body_line_count(body); i < n; i++) rows += (body_line_marks(body, i) & BL_MONITOR) != 0;
    return rows;
}

// The traditional function of a node that accepts marks, else nullptr.
pocket* traditional_target(pocket* node) { return marks_target(node, MARK_MONITOR); }

// Monitor marks of a traditional function: how = 0 clears all, 1 sets all,
// 2 keeps them; the table then restarts with a row per monitored line.
void monitor_change(pocket* node, int how) {
    pocket* fn = traditional_target(node);
    if (!fn) return;
    pocket* body = record_body(fn);
    uint32_t* table = body_line_table(body);
    for (unsigned i = 0, n = body_line_count(body); i < n; i++) {
        if (how == 0) table[i] &= ~BL_MONITOR;
        if (how == 1) table[i] |= BL_MONITOR;
    }
    uint64_t rows = monitored_lines(body);
    temps_node hold;
    temps_push(&hold, add_ref(node));
    monitor_table_reset(&hold, rows);
    temps_pop(&hold);
    release_word(hold.pocket);
}

struct clear_counts {
    uint64_t counts[4];
    std::vector<word>* tables;
};

void clear_block(pocket* p, void* arg) {
    clear_counts* c = static_cast<clear_counts*>(arg);
    if (is_function_record(p) && is_pocket_word(pword(p, FR_MONITOR))) {
        // released after the walk: freeing may merge the block with its neighbours
        c->tables->push_back(pword(p, FR_MONITOR));
        pword(p, FR_MONITOR) = 0;
        c->counts[3]++;
    } else if (pocket_kind_of(p) == KIND_CODE_BODY) {
        uint32_t* table = body_line_table(p);
        for (unsigned i = 0, n = body_line_count(p); i < n; i++) {
            c->counts[0] += (table[i] & BL_TRACE) != 0;
            c->counts[1] += (table[i] & BL_STOP) != 0;
            c->counts[2] += (table[i] & BL_MONITOR) != 0;
            table[i] &= ~ALL_MARKS;
        }
    } else if (is_dfn_record(p)) {
        pword(p, DW_FLAGS) &= ~DF_STOPS;
    }
}

}  // namespace

void line_marks_by_mask(pocket* fn, unsigned line, uint8_t mask) {
    pocket* body = marks_body(fn);
    if (line >= body_line_count(body)) return;
    uint32_t* table = body_line_table(body);
    table[line] = (table[line] & ~ALL_MARKS) | marks_of_mask(mask);
    line_marks_note_dfn(fn);
}

void line_marks_set_all(pocket* node) {
    pocket* fn = marks_target(node, MARK_STOP);
    if (!fn || !is_pocket_word(Larg.pocket)) return;
    temps_node hold;
    temps_push(&hold, add_ref(node));
    // the register's own accessor: the compactor follows it
    accessor& a = left_accessor;
    acc_init_target(&a, &Larg.pocket, TARGET_INTEGER);
    fn = marks_target(as_pocket(hold.pocket), MARK_STOP);
    pocket* body = marks_body(fn);
    uint32_t* table = body_line_table(body);
    uint64_t n = a.count < body_line_count(body) ? a.count : body_line_count(body);
    for (uint64_t i = 0; i < n; i++) {
        a.routine(&a);
        table[i] = (table[i] & ~ALL_MARKS) | marks_of_mask(uint8_t(a.value.i64));
    }
    if (is_function_record(fn)) monitor_table_reset(&hold, monitored_lines(body));
    else line_marks_note_dfn(fn);
    temps_pop(&hold);
    release_word(hold.pocket);
}

void monitor_all(pocket* node) { monitor_change(node, 1); }
void monitor_none(pocket* node) { monitor_change(node, 0); }
void monitor_reset(pocket* node) { monitor_change(node, 2); }

void clear_all_line_marks(uint64_t counts[4]) {
    std::vector<word> tables;
    clear_counts c{{0, 0, 0, 0}, &tables};
    heap_for_each_pocket(clear_block, &c);
    for (word t : tables) release_word(t);
    for (int i = 0; i < 4; i++) counts[i] = c.counts[i];
}

double performance_frequency() {
    timespec r{};
    if (clock_getres(CLOCK_MONOTONIC, &r) != 0) return 0;
    double ns = double(r.tv_sec) * 1e9 + double(r.tv_nsec);
    return ns > 0 ? 1e9 / ns : 0;
}

double performance_count() {
    timespec r{}, t{};
    if (clock_getres(CLOCK_MONOTONIC, &r) != 0 || clock_gettime(CLOCK_MONOTONIC, &t) != 0) return 0;
    double tick = double(r.tv_sec) * 1e9 + double(r.tv_nsec);
    if (tick <= 0) return 0;
    return (double(t.tv_sec) * 1e9 + double(t.tv_nsec)) / tick;
}
