// ⎕MONITOR: the monitor marks, and the counters of monitored lines (hits,
// processor and elapsed milliseconds) that the line loop adds to.
//
// A function's counters are an int32 matrix in its record, one row of four
// per monitored line in line order. The frame keeps the start times of the
// call (words 13 and 15) and of the running line (14 and 16) as absolute
// milliseconds, the form the save and load shifts expect.
#include <cstring>
#include <ctime>
#include "linemarks.h"
#include "error.h"
#include "evaluator.h"
#include "fnbody.h"
#include "heap.h"
#include "names.h"
#include "si.h"

namespace {

constexpr unsigned MONITOR_COLUMNS = 4;

int64_t now_ms(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1000 + (t.tv_nsec + 500000) / 1000000;
}
// The clocks the counters read.
int64_t cpu_ms() { return now_ms(CLOCK_PROCESS_CPUTIME_ID); }
int64_t wall_ms() { return now_ms(CLOCK_MONOTONIC); }

// A set base never reads as unset.
word as_base(int64_t ms) { return ms ? word(ms) : 1; }

pocket* held_record(temps_node* node) {
    word v = sn_value(as_pocket(node->pocket));
    return is_pocket_word(v) && is_function_record(as_pocket(v)) ? as_pocket(v) : nullptr;
}

// Rslt: a rows-by-5 matrix of the monitored lines (the marked-lines vector
// in Rslt) and their counters.
void monitor_report(temps_node* node) {
    temps_node lines;
    temps_push(&lines, as_pocket(Rslt.pocket));
    Rslt.pocket = 0;
    uint64_t rows = array_element_count(as_pocket(lines.pocket));
    pocket* r = pocket_alloc_matrix(ET_INT32, rows, MONITOR_COLUMNS + 1);
    int32_t* out = static_cast<int32_t*>(pocket_data(r));
    const int32_t* marked = static_cast<const int32_t*>(pocket_data(as_pocket(lines.pocket)));
    pocket* fn = held_record(node);
    word table = fn ? pword(fn, FR_MONITOR) : 0;
    uint64_t have = is_pocket_word(table) ? pocket_shape(as_pocket(table))[0] : 0;
    for (uint64_t i = 0; i < rows; i++) {
        out[i * 5] = marked[i];
        for (unsigned k = 0; k < MONITOR_COLUMNS; k++)
            out[i * 5 + 1 + k] =
                i < have ? static_cast<const int32_t*>(pocket_data(as_pocket(table)))[i * MONITOR_COLUMNS + k] : 0;
    }
    release_register(Rslt);
    Rslt.pocket = as_word(r);
    temps_pop(&lines);
    release_word(lines.pocket);
}

void quad_monitor(bool given) {
    temps_node node;
    temps_push(&node, add_ref(marks_name_node()));
    line_marks_apply(MARK_MONITOR, as_pocket(node.pocket));
    bool traditional = marks_target(as_pocket(node.pocket), MARK_MONITOR) != nullptr;
    if (given) {
        if (traditional) {
            // one row for each line now marked
            pocket* fn = held_record(&node);
            pocket* body = record_body(fn);
            uint64_t rows = 0;
            for (unsigned i = 0, n = body_line_count(body); i < n; i++) rows += (body_line_marks(body, i) & BL_MONITOR) != 0;
            monitor_table_reset(&node, rows);
        }
    } else if (traditional) {
        monitor_report(&node);
    } else {
        release_register(Rslt);
        Rslt.pocket = as_word(pocket_alloc_matrix(ET_BOOLEAN, 0, MONITOR_COLUMNS + 1));
    }
    temps_pop(&node);
    release_word(node.pocket);
}

}  // namespace

void monitor_table_reset(temps_node* node, uint64_t n) {
    pocket* table = nullptr;
    if (n) {
        table = pocket_alloc_matrix(ET_INT32, n, MONITOR_COLUMNS);
        table->flags |= FLAG_NO_SQUEEZE;
        memset(pocket_data(table), 0, n * MONITOR_COLUMNS * sizeof(int32_t));
    }
    pocket* fn = held_record(node);
    if (!fn) {
        if (table) release_word(as_word(table));
        return;
    }
    word old = pword(fn, FR_MONITOR);
    pword(fn, FR_MONITOR) = as_word(table);
    if (is_pocket_word(old)) release_word(old);
}

void monitor_line_start(pocket* frame, bool whole_call) {
    int at = whole_call ? 0 : 1;
    pword(frame, CF_MONITOR + at) = as_base(cpu_ms());
    pword(frame, CF_MONITOR + 2 + at) = as_base(wall_ms());
}

void monitor_line_end(pocket* frame, unsigned line) {
    int at = line ? 1 : 0;
    word cpu_base = pword(frame, CF_MONITOR + at), wall_base = pword(frame, CF_MONITOR + 2 + at);
    pword(frame, CF_MONITOR + at) = pword(frame, CF_MONITOR + 2 + at) = 0;
    if (!cpu_base) return;
    pocket* fn = as_pocket(pword(frame, CF_FUNCTION));
    word table = pword(fn, FR_MONITOR);
    pocket* body = record_body(fn);
    if (!is_pocket_word(table) || line >= body_line_count(body) || !(body_line_marks(body, line) & BL_MONITOR)) return;
    uint64_t row = 0;
    for (unsigned i = 0; i < line; i++) row += (body_line_marks(body, i) & BL_MONITOR) != 0;
    if (row >= pocket_shape(as_pocket(table))[0]) return;
    int32_t* c = static_cast<int32_t*>(pocket_data(as_pocket(table))) + row * MONITOR_COLUMNS;
    c[0] += 1;
    c[1] += int32_t(cpu_ms() - int64_t(cpu_base));
    c[2] += int32_t(wall_ms() - int64_t(wall_base));
}

void monitor_level_close(pocket* frame) {
    if (pword(frame, CF_MONITOR + 1)) monitor_line_end(frame, unsigned(pword(frame, CF_LINE)));
    if (pword(frame, CF_MONITOR)) monitor_line_end(frame, 0);
}

void quad_monitor_monadic() { quad_monitor(false); }
void quad_monitor_dyadic() { quad_monitor(true); }
