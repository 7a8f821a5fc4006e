// ⎕PROFILE: the command and its argument checks, the timer choice, START,
// STOP, CLEAR, CALIBRATE and the state result; the tables are profquery's.
#include <cstring>
#include "display.h"
#include "error.h"
#include "heap.h"
#include "profile.h"
#include "root.h"
#include "text.h"

namespace {

// Splits the right argument into a command word and an optional timer word, acts on the profiling
// state shared through S, and answers with a table for DATA and TREE or a four-element state
// vector for the other commands. The clock is read on entry, before any checking, and STOP and the
// tables work from that reading. START settles the timer fields of S before it opens the
// intervals. Timer index 11 stands for no timer chosen.
constexpr const char* SRC = "profile";
constexpr int CALIBRATION_MS = 1000;
constexpr int32_t MSG_TIMER_IN_USE = 394, MSG_NO_TIMER = 395;

profile_module& S = profile_state;

enum command : int { C_START, C_STOP, C_CLEAR, C_DATA, C_TREE, C_STATE, C_CALIBRATE, C_COUNT };
const char* const command_names[C_COUNT] = {"START", "STOP", "CLEAR", "DATA", "TREE", "STATE", "CALIBRATE"};
// Parallel to timer_kinds: the index matched here picks the kind there, so both lists keep one
// order.
const char* const timer_kind_names[] = {"CPU", "ELAPSED", "NONE", "COVERAGE"};
const int timer_kinds[] = {PT_CPU, PT_ELAPSED, PT_NONE, PT_COVERAGE};

// The index of the simple character scalar or vector `a` among `names`,
// compared without regard to case; -1 when it is none of them.
int match_word(pocket* a, const char* const* names, int count, int domain_line, int rank_line) {
    if (!pocket_is_array(a) || pocket_kind_of(a) != KIND_SIMPLE_ARRAY || !is_char_type(pocket_type(a)))
        signal_error(ERR_DOMAIN, 0, 0, SRC, domain_line);
    if (pocket_rank(a) > 1) signal_error(ERR_RANK, 0, 0, SRC, rank_line);
    uint64_t n = array_element_count(a);
    // Only the argument is folded to upper case, so the names must be upper case already. For
    // 'stop', START is passed over on length and STOP gives 1; an empty vector matches nothing.
    for (int k = 0; k < count; k++) {
        const char* w = names[k];
        if (strlen(w) != n) continue;
        uint64_t i = 0;
        for (; i < n; i++) {
            uint32_t c = char_array_item_code(a, i);
            if (c >= 'a' && c <= 'z') c -= 32;
            if (c != uint32_t(w[i])) break;
        }
        if (i == n) return k;
    }
    return -1;
}

void calibrate_into(int index, bool keep_smaller) {
    double r, s;
    if (!timer_calibrate(index, CALIBRATION_MS, &r, &s)) return;
    double* kept = S.resolution[index];
    // With keep_smaller the two figures are judged separately, a negative one counting as unset,
    // so the kept pair may come from different runs.
    if (!keep_smaller || kept[0] < 0 || r < kept[0]) kept[0] = r;
    if (!keep_smaller || kept[1] < 0 || s < kept[1]) kept[1] = s;
}

void start(pocket* timer_item) {
    int kind = PT_CPU;
    if (timer_item) {
        int k = match_word(timer_item, timer_kind_names, 4, 1877, 1879);
        if (k < 0) signal_error(ERR_DOMAIN, 0, 0, SRC, 1890);
        kind = timer_kinds[k];
    }
    // START without a timer word asks for CPU, so it too is refused while another kind is in use.
    if (S.kind != PT_UNSET && kind != S.kind) signal_error(ERR_DOMAIN, MSG_TIMER_IN_USE, 0, SRC, 1893);
    int index = timer_select(kind);
    if (index < 0) signal_error(ERR_DOMAIN, 0, 0, SRC, 1900);
    S.kind = kind;
    S.index = index;
    S.coverage = kind == PT_COVERAGE;
    S.timer = timer_routine(index);
    // -1 marks a timer not yet measured; a failed calibration leaves it, and the next START tries
    // again. This comes before profile_begin reads the timer, which keeps the measuring out of the
    // first interval.
    if (S.resolution[index][0] == -1) calibrate_into(index, false);
    // intervals open on the timer just chosen
    profile_begin(S.coverage ? 0.0 : S.timer());
}

// The state: active or not, the timer in use, its resolution and coarse step (ms).
void state_result() {
    release_register(Rslt);
    Rslt.pocket = as_word(pocket_alloc(ET_NESTED, 1, 4));
    // Zeroed before the elements are made, so that the vector holds no stray words while they are
    // allocated.
    memset(pocket_data(as_pocket(Rslt.pocket)), 0, 4 * sizeof(word));
    bool chosen = S.index != 11;
    // Kept in seconds, reported in milliseconds: 0.000001 becomes 0.001, and an unset figure
    // becomes 0.
    double res = chosen && S.resolution[S.index][0] > 0 ? S.resolution[S.index][0] * 1000 : 0;
    double step = chosen && S.resolution[S.index][1] > 0 ? S.resolution[S.index][1] * 1000 : 0;
    for (int i = 0; i < 4; i++) {
        pocket* v;
        if (i == 0) v = wide_string_array(profile_active ? u"active" : u"inactive");
        else if (i == 1) v = !chosen ? add_ref(shared_empty_char())
                                     : wide_string_array(S.coverage ? u"coverage" : timer_name(S.index));
        else v = float_scalar(i == 2 ? res : step);
        // The data address is taken afresh, since making v may have moved the vector.
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[i] = as_word(v);
    }
}

}  // namespace

void quad_profile() {
    double now = S.timer && !S.coverage ? S.timer() : 0.0;
    word r = Rarg.pocket;
    if (!is_pocket_word(r) || !pocket_is_array(as_pocket(r))) signal_error(ERR_DOMAIN, 0, 0, SRC, 2006);
    pocket* a = as_pocket(r);
    pocket* cmd = a;
    pocket* extra = nullptr;
    uint64_t items = 1;
    // A simple array is the command itself; a nested one holds the command and perhaps a timer, as
    // in 'START' 'ELAPSED', where items is 2.
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY) {
        if (pocket_rank(a) > 1) signal_error(ERR_RANK, 0, 0, SRC, 2016);
        items = array_element_count(a);
        if (items == 0) signal_error(ERR_DOMAIN, 0, 0, SRC, 2024);
        const word* w = static_cast<const word*>(pocket_data(a));
        if (!is_pocket_word(w[0])) signal_error(ERR_DOMAIN, 0, 0, SRC, 2031);
        cmd = as_pocket(w[0]);
        if (items > 1) {
            if (!is_pocket_word(w[1])) signal_error(ERR_DOMAIN, 0, 0, SRC, 1877);
            extra = as_pocket(w[1]);
        }
    }
    int c = match_word(cmd, command_names, C_COUNT, 2031, 2032);
    word left = Larg.pocket;
    if (is_pocket_word(left)) {
        if (!pocket_is_array(as_pocket(left)) || pocket_rank(as_pocket(left)) != 1)
            signal_error(ERR_RANK, 0, 0, SRC, 2045);
        // An unknown command still has c at -1 here, so with a left vector it ends in a SYNTAX
        // ERROR and without one in the DOMAIN ERROR below.
        if (c != C_DATA && c != C_TREE) signal_error(ERR_SYNTAX, 0, 0, SRC, 2048);
    }
    if (c < 0) signal_error(ERR_DOMAIN, 0, 0, SRC, 2088);
    if (c == C_START ? items > 2 : items > 1) signal_error(ERR_DOMAIN, 0, 0, SRC, c == C_START ? 1991 : 1981);
    switch (c) {
    case C_START: start(extra); break;
    case C_STOP: profile_end(now); break;
    case C_CLEAR: profile_clear(); break;
    case C_CALIBRATE:
        if (S.index == 11) signal_error(ERR_DOMAIN, MSG_NO_TIMER, 0, SRC, 1920);
        calibrate_into(S.index, true);
        break;
    case C_DATA:
    case C_TREE:
        profile_table(c == C_TREE, is_pocket_word(left) ? as_pocket(left) : nullptr, now);
        return;
    default: break;
    }
    state_result();
}
