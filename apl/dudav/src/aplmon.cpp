// The performance monitor's counts (a small tree per token code in process
// memory), its timer, the switch between monitor files and the CSV report.
#include "aplmon.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "error.h"
#include "evaluator.h"
#include "indexassign.h"
#include "names.h"
#include "nfile.h"
#include "profile.h"
#include "selassign.h"
#include "startup.h"
#include "sysvars.h"
#include "tokens.h"

// Charges the interpreter's running time to the steps that spend it. Entering a step finds or
// creates its counter, reads the timer and hands out a ticket; leaving with that ticket reads the
// timer again and adds the hit and the time to the counter. All of it works on the one state M, so
// a newer step displaces the one that was open. Switching files writes the counters of the old
// file as CSV, empties them and restarts the clocks. A file must be set before a step is entered,
// because the first switch supplies the timer.
bool aplmon_active = false;
bool aplmon_suspended = false;

namespace {

// One root for each code from 0 to 512: larger tokens are capped at AM_NON_PRIMITIVE before they
// index the array.
constexpr int ROOTS = 513;
constexpr int ACTIVITIES = 16;
constexpr int TIMER_INDEX = 6;        // clock_gettime(CLOCK_MONOTONIC)
constexpr int CALIBRATION_MS = 1000;
constexpr double LONGEST_STEP = 1e7;  // seconds: a longer step is a broken clock
// Markers just past the real values: type_names ends at index 15 and the size classes at 12. The
// report leaves the field empty for them.
constexpr unsigned NO_TYPE = 16, NO_RANK = 16, NO_SIZE = 13;

// A path through the tree fixes the operands, then the element types, the ranks and the size
// classes. Only this last level carries a count and a time.
struct level4 { uint8_t lsize, rsize; int32_t hits; double time; level4* next; };
struct level3 { uint8_t lrank, rrank; level4* list; level3* next; };
struct level2 { uint8_t ltype, rtype; level3* list; level2* next; };
struct level1 { uint32_t lop, rop; level2* list; level1* next; };

struct side_class { unsigned type, rank, size; };

struct monitor_state {
    level1* roots[ROOTS];
    int32_t activity_hits[ACTIVITIES];
    double activity_time[ACTIVITIES];
    // Both point at the counter of the open step, in a level4 record or in the activity arrays,
    // and go back to null once the step is counted.
    int32_t* current_hits;
    double* current_time;
    double (*timer)();
    double resolution;
    // Times in seconds. The checkpoint is where the last accounted stretch ended, step_start is
    // where the open step began.
    double measurement, unmeasured, start, checkpoint, step_start;
    uint32_t ticket;
    bool started;        // a step began since the file was last switched
    bool switched_once;
    int64_t records;     // allocated, not yet freed
    char* file;
    char* previous;
} M;

const char* const type_names[16] = {"char8", "boolean", "int8", "int16", "int32", "float64", "nested", "wchar8",
                                    "wchar16", "wchar32", "cmpx", "rats", "decf_dpd", "int64", "reference", "quad-OR"};

const char16_t* const own_names[10] = {u"aplmon total", u"aplmon measurement time", u"aplmon unmeasured time",
                                       u"simple indexing", u"reach indexing", u"indexed assignment",
                                       u"selective assignment", u"AP call", u"quadNA call", u"stranding"};

const char* const activity_names[ACTIVITIES] = {
    "name lookup", "memory1:getspace()", "memory2:compact()", "memory3:_relpref()", "selassi pre-scan",
    "tradfn init", "qwind1:SetSingleProp()", "qwind1:GetSingleProp()", "qwind1:quadwc()", "qwind1:_quadwc()",
    "scan:scan()", "dscan:dscan()", "fix:fixfn()", "iofun:Quadfx()", "iofun:sub_nr()", "control structures"};

void* new_record(size_t size) {
    void* r = calloc(1, size);
    if (!r) signal_error(ERR_LIMIT, 0, uint64_t(errno), "aplmon", 156);
    M.records++;
    return r;
}

// Counts 0 and 1 are their own classes, 2 to 4 is class 2, 5 to 9 is class 3, and from there each
// further decimal digit is one class. 250 passes 99, stops at 999 and gets 5; everything from
// 1000000000 up gets 12.
unsigned size_class(uint64_t n) {
    if (n <= 1) return unsigned(n);
    if (n <= 4) return 2;
    if (n <= 9) return 3;
    unsigned c = 4;
    for (uint64_t top = 99; n > top && c < 12; top = top * 10 + 9) c++;
    return c;
}

side_class classify(word v) {
    if (!is_pocket_word(v)) return {NO_TYPE, NO_RANK, NO_SIZE};
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) == KIND_TREE_NODE) {
        // a name stands for its value
        v = sn_value(p);
        if (!is_pocket_word(v)) return {NO_TYPE, NO_RANK, NO_SIZE};
        p = as_pocket(v);
        // Just one name is followed: a value that is itself a tree node is classed as no value.
        if (pocket_kind_of(p) == KIND_TREE_NODE) return {NO_TYPE, NO_RANK, NO_SIZE};
    }
    if (pocket_is_array(p)) return {pocket_type(p), pocket_rank(p), size_class(pocket_element_count(p))};
    if (is_namespace_ref(p) || is_namespace_pocket(p)) return {15, 0, NO_SIZE};
    // functions, operators, derived functions and dfns; whatever else cannot
    // be classed counts as no value rather than stopping the process
    if (pocket_kind_of(p) == KIND_PLACEHOLDER || pocket_kind_of(p) == KIND_ASSIGN_REF) return {NO_TYPE, NO_RANK, NO_SIZE};
    return {14, 0, NO_SIZE};
}

// Ends the gap since the last checkpoint: the resolution's share is the
// monitor's own, the rest nobody's.
void split_gap(double t0) {
    // With a resolution of 50 ns, a gap of 2000 ns gives 50 to measurement and 1950 to unmeasured;
    // a gap of 30 ns goes wholly to measurement.
    double g = t0 - M.checkpoint;
    double c = g < M.resolution ? g : M.resolution;
    M.unmeasured += g - c;
    M.measurement += c;
}

uint32_t checkpoint(double t0) {
    // A suspended hook returns 0, so the ticket skips 0 when it wraps; otherwise the leave of such
    // a hook could match an open step.
    if (++M.ticket == 0) M.ticket = 1;
    double t = M.timer();
    // The gap has to be split before the checkpoint is overwritten. The hook's own work between t0
    // and t, such as the search for the record, is charged to measurement and not to the step.
    split_gap(t0);
    M.measurement += t - t0;
    M.checkpoint = M.step_start = t;
    M.started = true;
    return M.ticket;
}

level4* find_record(unsigned token, unsigned lop, unsigned rop, side_class l, side_class r) {
    // Walking the links rather than the nodes ends each search at the very place where a missing
    // node is hung, so an empty list needs no case of its own. The same pattern repeats on all
    // four levels.
    level1** a = &M.roots[token];
    while (*a && ((*a)->lop != lop || (*a)->rop != rop)) a = &(*a)->next;
    if (!*a) {
        *a = static_cast<level1*>(new_record(sizeof(level1)));
        (*a)->lop = lop, (*a)->rop = rop;
    }
    level2** b = &(*a)->list;
    while (*b && ((*b)->ltype != l.type || (*b)->rtype != r.type)) b = &(*b)->next;
    if (!*b) {
        *b = static_cast<level2*>(new_record(sizeof(level2)));
        (*b)->ltype = uint8_t(l.type), (*b)->rtype = uint8_t(r.type);
    }
    level3** c = &(*b)->list;
    while (*c && ((*c)->lrank != l.rank || (*c)->rrank != r.rank)) c = &(*c)->next;
    if (!*c) {
        *c = static_cast<level3*>(new_record(sizeof(level3)));
        (*c)->lrank = uint8_t(l.rank), (*c)->rrank = uint8_t(r.rank);
    }
    level4** d = &(*c)->list;
    while (*d && ((*d)->lsize != l.size || (*d)->rsize != r.size)) d = &(*d)->next;
    if (!*d) {
        *d = static_cast<level4*>(new_record(sizeof(level4)));
        (*d)->lsize = uint8_t(l.size), (*d)->rsize = uint8_t(r.size);
    }
    return *d;
}

// The value a selective-assignment reference stands for: its target's.
word reference_target(word v) {
    if (!is_reference_word(v)) return v;
    word n = pword(as_pocket(v), REF_NAME);
    // A reference with no name behind it yields 0, the word that stands for a side with no value.
    if (!is_pocket_word(n) || pocket_kind_of(as_pocket(n)) != KIND_TREE_NODE) return 0;
    pocket* node = as_pocket(n);
    if (sn_class(node) == NC_SYSTEM) {
        word* slot = sysvar_slot_quiet(int(sn_sysvar_id(node)));
        return slot ? *slot : 0;
    }
    return sn_value(node);
}

void put_text(FILE* f, const char16_t* s) {
    char buf[512];
    // Text that is null or too long for the buffer leaves its field empty instead of cut short.
    if (s && utf16_to_utf8_lossless(s, buf, sizeof buf) >= 0) fputs(buf, f);
}

void put_code(FILE* f, unsigned code) {
    if (code == 0) return;
    // The names follow the order of the codes from 432: code 438 takes index 6, selective
    // assignment. A code added to this range needs its name at the matching place.
    if (code >= AM_TOTAL && code <= AM_STRANDING) put_text(f, own_names[code - AM_TOTAL]);
    else if (code >= AM_NON_PRIMITIVE) fputs("non-primitive", f);
    else put_text(f, token_name(code));
}

void put_size(FILE* f, unsigned c) {
    if (c == NO_SIZE) return;
    if (c == 0) fputs("0<0", f);
    else if (c == 1) fputs("1<1", f);
    else if (c == 2) fputs("2<4", f);
    else if (c == 3) fputs("5<9", f);
    else if (c == 12) fputs("1000000000+", f);
    else {
        // Class 4 multiplies once and prints 10<99, class 6 three times and prints 1000<9999. The
        // bounds must stay in step with size_class.
        unsigned long long low = 1;
        for (unsigned k = 3; k < c; k++) low *= 10;
        fprintf(f, "%llu<%llu", low, low * 10 - 1);
    }
}

void free_record(void* r) {
    free(r);
    M.records--;
}

// Frees every record, written or not.
void drop_statistics() {
    for (int k = 0; k < ROOTS; k++) {
        for (level1* a = M.roots[k]; a;) {
            for (level2* b = a->list; b;) {
                for (level3* c = b->list; c;) {
                    for (level4* d = c->list; d;) {
                        // The link is read before its node is freed; lower lists go before the
                        // node that holds them.
                        level4* n = d->next;
                        free_record(d);
                        d = n;
                    }
                    level3* n = c->next;
                    free_record(c);
                    c = n;
                }
                level2* n = b->next;
                free_record(b);
                b = n;
            }
            level1* n = a->next;
            free_record(a);
            a = n;
        }
        M.roots[k] = nullptr;
    }
}

// The report of the file being left; false when it cannot be written.
bool write_report(const char* path, double total) {
    FILE* f = fopen(path, "w");
    if (!f) return false;
    fputs("token,lfn,rfn,ltype,rtype,lrank,rrank,lbound,rbound,hitcount,time\n", f);
    for (unsigned k = 0; k < ROOTS; k++)
        for (level1* a = M.roots[k]; a; a = a->next)
            for (level2* b = a->list; b; b = b->next)
                for (level3* c = b->list; c; c = c->next)
                    for (level4* d = c->list; d; d = d->next) {
                        // A record exists as soon as its step is entered, so a step that was never
                        // counted leaves one without hits, and it gets no row.
                        if (!d->hits) continue;
                        put_code(f, k), fputc(',', f);
                        put_code(f, a->lop), fputc(',', f);
                        put_code(f, a->rop), fputc(',', f);
                        if (b->ltype < 16) fputs(type_names[b->ltype], f);
                        fputc(',', f);
                        if (b->rtype < 16) fputs(type_names[b->rtype], f);
                        fputc(',', f);
                        if (c->lrank < 16) fprintf(f, "%u", unsigned(c->lrank));
                        fputc(',', f);
                        if (c->rrank < 16) fprintf(f, "%u", unsigned(c->rrank));
                        fputc(',', f);
                        put_size(f, d->lsize), fputc(',', f);
                        put_size(f, d->rsize), fputc(',', f);
                        fprintf(f, "%u,%f\n", unsigned(d->hits), d->time);
                    }
    // Nine commas carry an activity row from its name in the first column to hitcount, the tenth
    // of eleven.
    for (int k = 0; k < ACTIVITIES; k++)
        if (M.activity_hits[k])
            fprintf(f, "%s,,,,,,,,,%u,%f\n", activity_names[k], unsigned(M.activity_hits[k]), M.activity_time[k]);
    // These rows have no hit count, so ten commas lead straight to the time column. The codes must
    // stand in the same order as the sums.
    double summary[3] = {M.measurement, M.unmeasured, total};
    unsigned codes[3] = {AM_MEASUREMENT, AM_UNMEASURED, AM_TOTAL};
    for (int k = 0; k < 3; k++) {
        put_code(f, codes[k]);
        fprintf(f, ",,,,,,,,,,%f\n", summary[k]);
    }
    // Buffered output may fail only when it is flushed, so fclose has a say beside ferror. It is
    // called first in the condition so that the file is closed even after an earlier error.
    bool ok = !ferror(f);
    return fclose(f) == 0 && ok;
}

void reset_counts() {
    drop_statistics();
    memset(M.activity_hits, 0, sizeof M.activity_hits);
    memset(M.activity_time, 0, sizeof M.activity_time);
    M.ticket = 0;
    M.measurement = M.unmeasured = 0;
    // Both may point into the records just freed.
    M.current_hits = nullptr;
    M.current_time = nullptr;
    M.started = false;
}

}  // namespace

// The activity indexes both arrays unchecked and must be 0 to 15.
uint32_t aplmon_enter(int activity) {
    if (aplmon_suspended) return 0;
    double t0 = M.timer();
    M.current_hits = &M.activity_hits[activity];
    M.current_time = &M.activity_time[activity];
    return checkpoint(t0);
}

uint32_t aplmon_enter_primitive(word left, unsigned left_operand, unsigned token, unsigned right_operand, word right) {
    if (aplmon_suspended) return 0;
    double t0 = M.timer();
    // A left arrow with a reference on its left is counted as selective or indexed assignment, as
    // SEL_GROUP tells. Any other left arrow keeps its token and is recorded without a left value.
    if (token == TK_LEFT_ARROW) {
        if (is_reference_word(left)) token = (pword(as_pocket(left), REF_FLAGS) & SEL_GROUP) ? AM_SELECTIVE_ASSIGN : AM_INDEXED_ASSIGN;
        else left = 0;
    }
    if (token > AM_NON_PRIMITIVE) token = AM_NON_PRIMITIVE;
    if (left_operand > AM_NON_PRIMITIVE) left_operand = AM_NON_PRIMITIVE;
    if (right_operand > AM_NON_PRIMITIVE) right_operand = AM_NON_PRIMITIVE;
    level4* r = find_record(token, left_operand, right_operand, classify(reference_target(left)),
                            classify(reference_target(right)));
    M.current_hits = &r->hits;
    M.current_time = &r->time;
    return checkpoint(t0);
}

void aplmon_leave(uint32_t ticket) {
    // After a switch of files a leave does nothing until a step has begun for the new file.
    if (!M.started || aplmon_suspended) return;
    double t = M.timer();
    M.checkpoint = t;
    // Only the latest ticket is counted. If step 7 encloses step 8, leaving 8 counts it, while
    // leaving 7 finds ticket 8 and merely moves the checkpoint.
    if (ticket != M.ticket || !M.current_hits) return;
    double d = t - M.step_start;
    // The resolution is taken off as the cost of measuring. At 50 ns, a step of 200 ns adds 150 to
    // its own time and 50 to measurement; one of 30 ns gets its hit but no time.
    double e = d < M.resolution ? d : M.resolution;
    d -= e;
    M.measurement += e;
    // a clock that runs back or leaps is not the step's: the step goes uncounted
    if (d < 0 || d > LONGEST_STEP) return;
    ++*M.current_hits;
    *M.current_time += d;
    M.current_hits = nullptr;
}

const char* aplmon_set_file(const char* name) {
    if (!name && !M.file) {
        free(M.previous);
        M.previous = nullptr;
        return nullptr;
    }
    // Chosen and calibrated once, at the first switch, and kept for the whole process. If
    // calibration fails the resolution is 0, and gaps then count entirely as unmeasured.
    if (!M.timer) {
        double r = 0, step = 0;
        M.timer = timer_routine(TIMER_INDEX);
        if (!M.timer) signal_error(ERR_INTERNAL, 0, 0, "aplmon", __LINE__);
        if (!timer_calibrate(TIMER_INDEX, CALIBRATION_MS, &r, &step)) r = 0;
        M.resolution = r;
    }
    double t = M.timer();
    // The new file is created before anything of the old one is touched, so a bad name raises its
    // error while the old counts and monitoring go on.
    if (name && *name) {
        FILE* f = fopen(name, "w");
        if (!f) signal_error(ERR_FILE_NAME, 0, 0, "aplmon", 1963);
        fclose(f);
    }
    // Before the first switch the checkpoint is still 0, and the gap would be the whole reading of
    // the clock.
    if (M.switched_once) split_gap(t);
    M.switched_once = true;
    // The total ends at t, before the report is written, and the clocks restart only below, so
    // writing the report is charged to neither file.
    bool written = !M.file || write_report(M.file, t - M.start);
    reset_counts();
    free(M.previous);
    // The name left stays the monitor's own: the pointer answered below holds only until a later
    // call frees it.
    M.previous = M.file;
    M.file = name && *name ? strdup(name) : nullptr;
    aplmon_active = M.file != nullptr;
    M.start = M.checkpoint = M.timer();
    // the switch itself is done: the report that failed is the caller's error
    if (!written && name) signal_error(ERR_FILE_NAME, 0, 0, "aplmon", __LINE__);
    return M.previous;
}
