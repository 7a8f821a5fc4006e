// The APL side of threads: ⎕TID, ⎕TNUMS, ⎕TCNUMS, ⎕TSYNC, ⎕TKILL, )TID and
// the thread I-beams.
#include <cstdio>
#include <vector>
#include "display.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "host.h"
#include "ibeam.h"
#include "names.h"
#include "op.h"
#include "root.h"
#include "syscmd.h"
#include "thread.h"
#include "future.h"
#include "thread_internal.h"
#include "threaddebug.h"
#include "arrutil.h"
#include "callin.h"

using namespace thread_core;

// ---- ⎕TID, ⎕TNUMS, ⎕TCNUMS, ⎕TSYNC, ⎕TKILL ----

static pocket* numbers_vector(const std::vector<uint32_t>& v) {
    pocket* r = pocket_alloc(ET_INT32, 1, v.size());
    int32_t* d = static_cast<int32_t*>(pocket_data(r));
    for (size_t i = 0; i < v.size(); i++) d[i] = int32_t(v[i]);
    return r;
}

void quad_tid_value() {
    release_register(Rslt);
    Rslt.pocket = as_word(int_scalar_from_u64(current_thread_number()));
}

void quad_tnums_value() {
    root_thread();
    static std::vector<uint32_t> v;
    v.clear();
    for (apl_thread* t : list) v.push_back(t->number);
    pocket* r = numbers_vector(v);
    release_register(Rslt);
    Rslt.pocket = as_word(r);
}

// Thread numbers of R: a simple numeric array of whole numbers.
// (A nested array of simple numeric scalars, as each makes, is taken too.)
static std::vector<uint32_t>* read_numbers(pocket* r, std::vector<uint32_t>* out) {
    // An empty array of any type passes both checks because they test n first, and out then gains
    // nothing. On bad input the error can come after some numbers are already in out, so callers
    // clear their vector before each use.
    uint64_t n = pocket_element_count(r);
    bool nested = pocket_kind_of(r) == KIND_NESTED_ARRAY;
    if (!nested && pocket_kind_of(r) != KIND_SIMPLE_ARRAY && n) signal_error(ERR_DOMAIN, 0, 0, "thread", __LINE__);
    if (n && !nested && is_char_type(pocket_type(r))) signal_error(ERR_DOMAIN, 0, 0, "thread", __LINE__);
    for (uint64_t i = 0; i < n; i++) {
        double x;
        pocket* from = r;
        uint64_t at = i;
        if (nested) {
            from = as_pocket(static_cast<word*>(pocket_data(r))[i]);
            at = 0;
            // The item must prove to be a pocket before its kind, count and type are read, hence
            // the order of these tests.
            if (!is_pocket_word(as_word(from)) || pocket_kind_of(from) != KIND_SIMPLE_ARRAY ||
                pocket_element_count(from) != 1 || is_char_type(pocket_type(from)))
                signal_error(ERR_DOMAIN, 0, 0, "thread", __LINE__);
        }
        number_at(from, at, &x);
        // The first test refuses fractions: 2.5 turns into 2, which differs. A negative whole
        // number such as -1 passes that test and is stopped by x < 0. The upper bound is the
        // largest uint32_t, so the cast below cannot wrap.
        if (x != double(int64_t(x)) || x < 0 || x > 4294967295.0) signal_error(ERR_DOMAIN, 0, 0, "thread", __LINE__);
        out->push_back(uint32_t(x));
    }
    return out;
}

// Lists direct children only, one group for each number in the argument, so a repeated number
// repeats its group. With threads 0 1 2 3, where 1 and 3 have parent 0 and 2 has parent 1, the
// argument 0 1 gives 3 1 2. Thread 0 needs its own exclusion since its parent field is 0 by
// default, which would make it its own child.
void quad_tcnums() {
    root_thread();
    static std::vector<uint32_t> in, out;
    in.clear(), out.clear();
    read_numbers(as_pocket(Rarg.pocket), &in);
    // each group from the last thread of the list to the first
    for (uint32_t p : in)
        for (size_t i = list.size(); i-- > 0;)
            if (list[i]->parent == p && list[i]->number != 0 && list[i]->state != TS_ENDED) out.push_back(list[i]->number);
    // The result is built before the registers are released; the argument's numbers are already
    // copied into in.
    pocket* r = numbers_vector(out);
    release_register(Rarg);
    release_register(Rslt);
    Rslt.pocket = as_word(r);
}

// ---- ⎕TSYNC ----

namespace thread_core {
// (Vectors live in the thread's record or in statics, never in a frame that
// a switch or an error may leave for good.)
bool tsync_ready(void* u) {
    // The user pointer carries the waiting thread's number, not an address, so a waiter that has
    // gone is found missing instead of being dereferenced. A number in its list that belongs to no
    // thread counts as ended.
    apl_thread* self = find_thread(uint32_t(reinterpret_cast<uintptr_t>(u)));
    if (!self) return true;
    for (uint32_t n : self->tsync_numbers) {
        apl_thread* t = find_thread(n);
        if (t && t->state != TS_ENDED) return false;
    }
    return true;
}
}  // namespace thread_core

void quad_tsync() {
    apl_thread* self = root_thread();
    pocket* r = as_pocket(Rarg.pocket);
    if (pocket_rank(r) > 1) signal_error(ERR_RANK, 0, 0, "thread", __LINE__);
    // The rank is noted now because Rarg is released before the wait, while the shape of the
    // result depends on it at the end.
    bool scalar = pocket_rank(r) == 0;
    std::vector<uint32_t>& mine = self->tsync_numbers;
    mine.clear();
    read_numbers(r, &mine);
    release_register(Rarg);
    // Nothing to wait for: returns at once and leaves Rslt as it was.
    if (mine.empty()) return;
    // a thread waiting, directly or through others, for us would never end
    static std::vector<uint32_t> marked;
    // Follows waiters backwards from this thread and collects all that depend on it. If 2 waits
    // for 1 and 3 waits for 2, the set for thread 1 grows to 1 2 3, so thread 1 asking for 3 is
    // refused with error 1008. Starting with the thread's own number refuses a wait for itself
    // too. The static vector is finished with before thread_wait, so another thread's ⎕TSYNC may
    // reuse it.
    marked.assign(1, self->number);
    // Goes by index because marked grows inside the loop, which may move its storage and would
    // break iterators.
    for (size_t i = 0; i < marked.size(); i++) {
        apl_thread* u = find_thread(marked[i]);
        if (!u) continue;
        for (uint32_t wn : u->waiters) {
            apl_thread* w2 = find_thread(wn);
            bool seen = false;
            for (uint32_t m : marked) seen = seen || m == wn;
            if (w2 && w2->state == TS_TSYNC && !seen) marked.push_back(wn);
        }
    }
    // Checked before registering, so a refused ⎕TSYNC leaves no entries in other threads' waiters.
    for (uint32_t n : mine)
        for (uint32_t m : marked)
            if (n == m) signal_error(1008, 0, 0, "thread", 1407);
    // register as a waiter of each live thread
    for (uint32_t n : mine) {
        // A number given twice registers twice. The clean-up below removes one entry per element
        // of mine, so both sides stay balanced.
        apl_thread* t = find_thread(n);
        if (t && t->state != TS_ENDED) t->waiters.push_back(self->number);
    }
    uint32_t me = self->number;
    // With deadline 0 there is no time-out, so the answer is either 1 or -1. On -1 the
    // registrations are taken back before the error is signalled.
    int got = thread_wait(TS_TSYNC, tsync_ready, reinterpret_cast<void*>(uintptr_t(me)), 0);
    self = find_thread(me);
    if (got < 0) {
        for (uint32_t n : mine)
            if (apl_thread* t = find_thread(n)) {
                auto& v = t->waiters;
                for (size_t i = 0; i < v.size(); i++)
                    if (v[i] == self->number) { v.erase(v.begin() + long(i)); break; }
            }
        signal_error(1008, 0, 0, "thread", __LINE__);
    }
    // the results of the threads that ended for us; a number of no thread,
    // or of a thread that ended without a result, leaves no result at all
    size_t count = mine.size();
    pocket* res = pocket_alloc(ET_NESTED, scalar ? 0 : 1, count);
    release_register(Rslt);
    Rslt.pocket = as_word(res);
    bool whole = true;
    for (size_t i = 0; i < count; i++) {
        apl_thread* t = kept_thread(mine[i]);
        word v = 0;
        if (t && t->slot >= 0) {
            // Takes a count of its own, so the value outlives the thread's record, which may be
            // dropped a few lines below.
            v = counted_word(t->ref(RW_RESULT));
            auto& ws = t->waiters;
            for (size_t j = 0; j < ws.size(); j++)
                if (ws[j] == self->number) { ws.erase(ws.begin() + long(j)); break; }
            // The last waiter to collect frees the ended thread. For ⎕TSYNC 2 2 with no other
            // waiter, the first pass removes one entry and keeps the thread, and the second takes
            // the result again, finds the list empty and deletes it.
            if (ws.empty()) {
                thread_drop_record(t);
                for (size_t j = 0; j < kept.size(); j++)
                    if (kept[j] == t) { kept.erase(kept.begin() + long(j)); break; }
                delete t;
            }
        }
        // The loop carries on after a missing result, because the remaining threads still need
        // their waiter entries removed and their records freed.
        if (!is_pocket_word(v)) whole = false;
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[i] = v;
    }
    if (!whole) {
        release_register(Rslt);
        return;
    }
    if (scalar) {
        word item = static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[0];
        // The item moves out of the enclosing scalar: its slot is zeroed first so that releasing
        // the scalar does not release the item as well.
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[0] = 0;
        release_register(Rslt);
        Rslt.pocket = item;
        return;
    }
    nested_simplify(&Rslt.pocket);
}

// ---- ⎕TKILL ----

static void kill_marked(std::vector<uint32_t>& marked) {
    apl_thread* self = running_thread;
    bool self_too = false;
    for (uint32_t n : marked) {
        if (n == 0) continue;
        // Looked up afresh for each number, so a duplicate of a thread deleted earlier in this
        // loop finds nothing and is skipped.
        apl_thread* t = find_thread(n);
        if (!t || t->state == TS_ENDED) continue;
        // The running thread is left to the end, since die() does not return and the others would
        // stay unhandled.
        if (t == self) { self_too = true; continue; }
        t->killed = true;
        if (!t->started) {
            // never ran: its record simply goes
            for (int k : {RW_START_FN, RW_START_L, RW_START_R}) release_slot(&t->ref(k));
            remove_from_list(t);
            thread_drop_record(t);
            delete t;
        }
    }
    // the killed threads unwind themselves when next they run
    for (;;) {
        // The list is searched again from its start on each round, because it can change while a
        // victim runs. Threads marked as killed by an earlier call that could not switch are
        // picked up here too.
        apl_thread* victim = nullptr;
        for (apl_thread* t : list)
            if (t->killed && t != self) victim = t;
        // while a thread is lent nothing switches: they unwind when next they run
        if (!victim || lent_from) break;
        // switch_between expects the thread it leaves to be saved already, and returns once that
        // thread runs again, when its context has to be put back.
        context_save(self);
        switch_between(self, victim);
        context_restore(self);
    }
    if (self_too) {
        release_register(Rslt);
        self->killed = true;
        die();
    }
}

static void tkill(bool descendants) {
    root_thread();
    static std::vector<uint32_t> marked;
    marked.clear();
    read_numbers(as_pocket(Rarg.pocket), &marked);
    release_register(Rarg);
    // Adds children of marked threads until a pass finds no more. With 2 spawned by 1 and 3 by 2,
    // marking 1 ends with 1 2 3. Marking 0 draws in its descendants, although thread 0 itself is
    // spared.
    for (bool grew = descendants; grew;) {
        grew = false;
        for (apl_thread* t : list) {
            bool in = false, parent_in = false;
            for (uint32_t m : marked) in = in || m == t->number, parent_in = parent_in || m == t->parent;
            if (!in && parent_in && t->number != 0) marked.push_back(t->number), grew = true;
        }
    }
    static std::vector<uint32_t> out;
    // The result has to be worked out before the killing, while the threads are still in the list.
    // It follows list order, names a thread once however often it was given, and leaves out 0 and
    // numbers of no listed thread.
    out.clear();
    for (apl_thread* t : list)
        for (uint32_t m : marked)
            if (m == t->number && m != 0) { out.push_back(m); break; }
    pocket* r = numbers_vector(out);
    release_register(Rslt);
    Rslt.pocket = as_word(r);
    // kill_marked has finished reading the static marked before its first switch, so a ⎕TKILL in
    // another thread may overwrite it.
    kill_marked(marked);
}

void quad_tkill() { tkill(true); }

void quad_tkill_dyadic() {
    pocket* a = as_pocket(Larg.pocket);
    if (pocket_element_count(a) != 1) signal_error(ERR_LENGTH, 0, 0, "thread", 1621);
    double x = 0;
    number_at(a, 0, &x);
    // Released before tkill, which does not return when the running thread is among the killed. A
    // left argument of 0 kills just the threads named; any other number takes their descendants
    // too.
    release_register(Larg);
    tkill(x != 0);
}

// ---- )TID ----

namespace thread_core {
// The session goes to a thread that waits at it (suspended, or thread 0
// between lines); the thread that ran the command hands it over when it is
// back at the session.
bool thread_tid_switch(uint32_t number) {
    apl_thread* t = find_thread(number);
    // The running thread is accepted before the state test, as it need not be in TS_SESSION while
    // it runs the command.
    if (t && t == running_thread) return true;
    if (!t || t->state != TS_SESSION || t->killed) return false;
    // Only moves the selected mark; no machine stack is switched here.
    thread_select(t->number);
    return true;
}
}  // namespace thread_core

void tid_command(char32_t* text) {
    while (*text == U' ') text++;
    char line[64];
    uint32_t me = current_thread_number();
    if (!*text || *text == SYSCMD_SENTINEL) {
        snprintf(line, sizeof line, "is %u\n", me);
        host_output_narrow(line);
        return;
    }
    // Stays -1 when the text does not start with a digit, which leads to the "Can't switch"
    // message.
    int64_t n = -1;
    if (*text >= U'0' && *text <= U'9') {
        // The limit in the loop stops long digit strings well before int64_t could overflow.
        n = 0;
        while (*text >= U'0' && *text <= U'9' && n < 1LL << 40) n = n * 10 + (*text++ - U'0');
    }
    if (n == int64_t(me)) {
        snprintf(line, sizeof line, "was %u\n", me);
        host_output_narrow(line);
        return;
    }
    // The range test comes before the cast: 4294967297 would otherwise wrap to 1 and select the
    // wrong thread.
    if (n >= 0 && n <= 0xFFFFFFFFLL && thread_tid_switch(uint32_t(n))) {
        snprintf(line, sizeof line, "was %u\n", me);
        host_output_narrow(line);
        return;
    }
    snprintf(line, sizeof line, "Can't switch, this thread is %u\n", me);
    host_output_narrow(line);
}

// ---- I-beams 2500-2505 ----

static int64_t singleton_int() {
    pocket* r = as_pocket(Rarg.pocket);
    int64_t v = 0;
    if (!is_pocket_word(Rarg.pocket) || pocket_element_count(r) != 1 || !array_first_int(r, &v))
        signal_error(ERR_DOMAIN, 0, 0, "thread", __LINE__);
    double x;
    // The element is read again as a double and compared with v, so a value that is not whole is
    // refused instead of being used in a changed form.
    number_at(r, 0, &x);
    if (x != double(v)) signal_error(ERR_DOMAIN, 0, 0, "thread", __LINE__);
    return v;
}

static void set_int_result(int64_t v) {
    release_register(Rslt);
    Rslt.pocket = as_word(int_scalar_from_i64(v));
}

static void ibeam_thread_list() {   // 2500
    root_thread();
    uint64_t n = list.size();
    // One row per thread in list order: number, state code, flags. The matrix is filled row by
    // row, hence the index 3 * i.
    pocket* m = pocket_alloc_matrix(ET_INT32, n, 3);
    int32_t* d = static_cast<int32_t*>(pocket_data(m));
    for (uint64_t i = 0; i < n; i++) {
        d[3 * i] = int32_t(list[i]->number);
        d[3 * i + 1] = list[i]->state;
        d[3 * i + 2] = int32_t(list[i]->flags);
    }
    release_register(Rslt);
    Rslt.pocket = as_word(m);
}

static void ibeam_persistent() {    // 2501
    apl_thread* self = root_thread();
    int64_t v = singleton_int();
    if (self->is_root) signal_error(ERR_DOMAIN, 0, 0, "thread", 3374);
    // Any non-zero argument sets the bit and the former setting is the result. Thread 0 is refused
    // above, after the argument has been checked.
    int64_t old = (self->flags & 0x20) ? 1 : 0;
    self->flags = v ? self->flags | 0x20 : self->flags & ~0x20u;
    set_int_result(old);
}

static void ibeam_end_idle() {      // 2502: no thread waits for call-ins here
    set_int_result(0);
}

static void ibeam_interrupt_mode() {   // 2503
    apl_thread* self = root_thread();
    int64_t v = singleton_int();
    // Handles two flag bits as one number from 0 to 3: 1 is FLAG_UNINTERRUPTIBLE (0x40) and 2 is
    // the bit that children inherit it by (0x80). With flags 0x50 and argument 2, the result is 1
    // and the flags become 0x90. Higher bits of the argument are dropped, so 4 acts as 0.
    int64_t old = (self->flags >> 6) & 3;
    self->flags = (self->flags & ~0xC0u) | uint32_t((v & 3) << 6);
    set_int_result(old);
}

static void ibeam_next_number() {   // 2504
    root_thread();
    pocket* r = as_pocket(Rarg.pocket);
    if (!is_pocket_word(Rarg.pocket) || pocket_element_count(r) == 0 || pocket_kind_of(r) != KIND_SIMPLE_ARRAY ||
        is_char_type(pocket_type(r)))
        signal_error(ERR_DOMAIN, 0, 0, "thread", 1017);
    double x;
    // Only the first element counts; further ones are ignored. The number is where the search for
    // a free one starts, so the next thread may get a later number.
    number_at(r, 0, &x);
    if (x != double(int64_t(x)) || x < 0 || x > 4294967295.0) signal_error(ERR_DOMAIN, 0, 0, "thread", 1017);
    uint32_t old = next_number;
    next_number = uint32_t(x);
    release_register(Rslt);
    Rslt.pocket = as_word(unsigned_to_scalar(old));
}

static void ibeam_describe() {      // 2505
    root_thread();
    char32_t text[300];
    char head[32];
    int k = snprintf(head, sizeof head, "Tid:%u", current_thread_number());
    size_t n = 0;
    for (int i = 0; i < k; i++) text[n++] = char32_t(head[i]);
    word* c = tname_cell();
    if (c && is_pocket_word(*c) && pocket_element_count(as_pocket(*c))) {
        pocket* nm = as_pocket(*c);
        uint64_t m = pocket_element_count(nm);
        // The 3 stands for the space and two parentheses, and the strict comparison leaves room
        // for the final 0. After "Tid:5" a name of 291 characters still fits (299 in all); a
        // longer one is left out whole, not cut.
        if (m + n + 3 < 300 && is_char_type(pocket_type(nm))) {
            text[n++] = U' ', text[n++] = U'(';
            for (uint64_t i = 0; i < m; i++) {
                const void* d = pocket_data(nm);
                unsigned t = pocket_type(nm);
                text[n++] = t == ET_WCHAR32 ? static_cast<const char32_t*>(d)[i]
                          : t == ET_WCHAR16 ? static_cast<const char16_t*>(d)[i]
                                            : static_cast<const uint8_t*>(d)[i];
            }
            text[n++] = U')';
        }
    }
    text[n] = 0;
    release_register(Rslt);
    Rslt.pocket = as_word(ucs4_string_array(text));
}

void thread_ibeams_install() {
    future_ibeams_install();
    ibeam_install(2500, ibeam_thread_list);
    ibeam_install(2501, ibeam_persistent);
    ibeam_install(2502, ibeam_end_idle);
    ibeam_install(2503, ibeam_interrupt_mode);
    ibeam_install(2504, ibeam_next_number);
    ibeam_install(2505, ibeam_describe);
}

