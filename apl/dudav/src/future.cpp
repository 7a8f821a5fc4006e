// Futures: the record, the list of futures whose threads have not delivered
// (root slot 59), the wait for a value, a failure handed to the user of the
// value, the forcing of deferred values before a primitive reads them, and
// I-beams 702 (report) and 703 (a future for a thread that has not started).
#include "future.h"
#include "utf8form.h"
#include <cstring>
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "heap.h"
#include "ibeam.h"
#include "idlewait.h"
#include "dmx.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "thread.h"
#include "tokens.h"
#include "op.h"
#include "arrutil.h"
#include "display.h"
#include "elemread.h"
#include "deferred_data.h"

namespace {

// Words of a future (a placeholder pocket of sub-kind 24). The heap visits
// 3, 6, 7, 9 and 10 as references.
enum future_word : int {
    FW_VALUE = 3,        // the value, once arrived
    FW_LIST_INDEX = 4,   // its entry in the list (plain)
    FW_FLAGS = 5,        // bit 0 value arrived, bit 1 ended without one
    FW_EARLY = 7,        // a value delivered before the future was complete
    FW_ERROR = 8,        // the failing thread's error number (plain)
    FW_ERROR_RECORD = 9, // (message) or (message further-text)
    FW_THREAD = 10,      // the thread's number, as a scalar
    FW_WAITERS = 11,     // threads waiting in future_await (plain)
    FUTURE_WORDS = 12,
};
constexpr word FF_VALUE = 1, FF_ENDED = 2;
constexpr int RS_FUTURES = 59;
constexpr uint64_t LIST_FIRST = 64;   // tuned: first capacity of the list
// The message of a failure is cut at this many characters.
constexpr uint64_t FAILURE_TEXT_MAX = 512;

uint64_t alive = 0;
uint64_t list_hint = 0;
int semaphore = -1;

pocket* future_list() {
    word l = root_slot(RS_FUTURES);
    return is_pocket_word(l) ? as_pocket(l) : nullptr;
}
word& list_entry(pocket* l, uint64_t i) { return pword(l, MISC_HEADER_WORDS + i); }

void switch_follows() { future_switch_follows(); }

// Leaves the list: the future stays while anything else refers to it.
void list_remove(pocket* f) {
    pocket* l = future_list();
    uint64_t i = pword(f, FW_LIST_INDEX);
    if (!l || i >= frame_count(l) || list_entry(l, i) != as_word(f)) return;
    if (i < list_hint) list_hint = i;
    release_slot(&list_entry(l, i));
}

// The list's count is its capacity; free entries are 0.
void list_add(temps_node* held) {
    pocket* l = future_list();
    uint64_t n = l ? frame_count(l) : 0;
    uint64_t i = list_hint;
    while (i < n && list_entry(l, i)) i++;
    if (i >= n) {
        uint64_t cap = n ? 2 * n : LIST_FIRST;
        pocket* bigger = new_slots_frame(MK_THREAD, cap, cap);
        l = future_list();
        for (uint64_t k = 0; k < n; k++) {
            list_entry(bigger, k) = list_entry(l, k);
            list_entry(l, k) = 0;
        }
        word old = root_slot(RS_FUTURES);
        root_slot(RS_FUTURES) = as_word(bigger);
        release_word(old);
        l = bigger;
        i = n;
    }
    pocket* f = as_pocket(held->pocket);
    list_entry(l, i) = as_word(add_ref(f));
    pword(f, FW_LIST_INDEX) = i;
    list_hint = i + 1;
}

// A future leaves when its count drops to nothing, or to the list's own
// reference: then nothing refers to it any more. Runs inside a release:
// allocates nothing.
int future_finaliser(pocket* f) {
    if (f->ref_count == 1) {
        pocket* l = future_list();
        uint64_t i = pword(f, FW_LIST_INDEX);
        if (!l || i >= frame_count(l) || list_entry(l, i) != as_word(f)) return 1;
        list_entry(l, i) = 0;
        if (i < list_hint) list_hint = i;
    }
    if (alive) alive--;
    switch_follows();
    return 0;
}

const int finaliser_installed = (placeholder_release_rule[PH_FUTURE] = {1, future_finaliser}, 0);

void post_arrival(pocket* f) {
    if (semaphore >= 0) wait_semaphore_post(semaphore);
    // a thread waiting in future_await takes the value before it leaves
    if (!pword(f, FW_WAITERS)) list_remove(f);
}

// UTF-16 text of a character array's first n code points, into out (room
// for 2n + 1 units); returns the units written.
size_t text_units(pocket* p, uint64_t n, char16_t* out) {
    size_t o = 0;
    const void* d = pocket_data(p);
    unsigned t = pocket_type(p);
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = t == ET_WCHAR32 ? static_cast<const uint32_t*>(d)[i]
                   : t == ET_WCHAR16 ? static_cast<const uint16_t*>(d)[i]
                                     : static_cast<const uint8_t*>(d)[i];
        o += utf16_encode_char(c, out + o);
    }
    return o;
}

bool simple_text(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY &&
           is_char_type(pocket_type(as_pocket(v)));
}

// Signals the failure a future holds: FUTURE ERROR with its message (cut
// at whole characters), or VALUE ERROR when it ended without a value.
[[noreturn]] void signal_failure(pocket* f) {
    static char16_t text[2 * FAILURE_TEXT_MAX + 1];
    word r = pword(f, FW_ERROR_RECORD);
    if (!pword(f, FW_ERROR) && !is_pocket_word(r)) signal_error(ERR_VALUE, 407, 0, "futures", __LINE__);
    size_t o = 0;
    if (is_pocket_word(r) && pocket_kind_of(as_pocket(r)) == KIND_NESTED_ARRAY && pocket_element_count(as_pocket(r))) {
        pocket* rec = as_pocket(r);
        word first = static_cast<word*>(pocket_data(rec))[0];
        word second = pocket_element_count(rec) > 1 ? static_cast<word*>(pocket_data(rec))[1] : 0;
        if (simple_text(first)) {
            uint64_t a = pocket_element_count(as_pocket(first));
            uint64_t b = simple_text(second) ? pocket_element_count(as_pocket(second)) : 0;
            if (a > FAILURE_TEXT_MAX) a = FAILURE_TEXT_MAX;
            o = text_units(as_pocket(first), a, text);
            // the further text joins only when both fit
            if (b && a + 2 + b <= FAILURE_TEXT_MAX) {
                text[o++] = u':';
                text[o++] = u' ';
                o += text_units(as_pocket(second), b, text + o);
            }
        }
    }
    text[o] = 0;
    if (!o) signal_error(86, 407, 0, "futures", __LINE__);
    signal_error(86, 408, 0, "futures", __LINE__, text);
}

// The value of a done future, counted; signals its failure.
word done_value(pocket* f) {
    if (!(pword(f, FW_FLAGS) & FF_VALUE) || pword(f, FW_ERROR) || !is_pocket_word(pword(f, FW_VALUE)))
        signal_failure(f);
    return counted_word(pword(f, FW_VALUE));
}

// ---- deferred values inside nested arrays ----

// A future, or received data that stands in for its value.
bool deferred_kind(pocket* p) { return placeholder_subtype(p) == PH_FUTURE || is_deferred_data(as_word(p)); }

bool holds_future(word v, int depth) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) == KIND_PLACEHOLDER) return deferred_kind(p);
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY || depth > 64) return false;
    uint64_t n = pocket_element_count(p);
    const word* it = static_cast<const word*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++)
        if (holds_future(it[i], depth + 1)) return true;
    return false;
}

// The first future in v that is not yet done, or 0.
word first_pending(word v, int depth) {
    if (!is_pocket_word(v)) return 0;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) == KIND_PLACEHOLDER)
        return placeholder_subtype(p) == PH_FUTURE && !future_is_done(p) ? v : 0;
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY || depth > 64) return 0;
    uint64_t n = pocket_element_count(p);
    const word* it = static_cast<const word*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++)
        if (word w = first_pending(it[i], depth + 1)) return w;
    return 0;
}

// A copy of v with every future replaced by its value (counted); all of
// them are done.
word replaced(word v, int depth) {
    if (!holds_future(v, depth)) return counted_word(v);
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) == KIND_PLACEHOLDER) {
        if (placeholder_subtype(p) == PH_FUTURE) return done_value(p);
        temps_node h;
        temps_push(&h, add_ref(p));
        deferred_data_resolve(&h.pocket);
        temps_pop(&h);
        return h.pocket;
    }
    temps_node old, out;
    temps_push(&old, add_ref(p));
    unsigned rank = pocket_rank(p);
    uint64_t shape[16];
    for (unsigned k = 0; k < rank && k < 16; k++) shape[k] = pocket_shape(p)[k];
    uint64_t n = pocket_element_count(p);
    pocket* q = pocket_alloc_shaped(ET_NESTED, rank, shape);
    memset(pocket_data(q), 0, n * sizeof(word));
    temps_push(&out, q);
    for (uint64_t i = 0; i < n; i++) {
        word w = replaced(static_cast<word*>(pocket_data(as_pocket(old.pocket)))[i], depth + 1);
        static_cast<word*>(pocket_data(as_pocket(out.pocket)))[i] = w;
    }
    temps_pop(&out);
    temps_pop(&old);
    release_slot(&old.pocket);
    return out.pocket;
}

}  // namespace

void future_switch_follows() { deferred_values_enabled = alive || deferred_data_alive() ? 1 : 0; }

bool is_future(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER &&
           placeholder_subtype(as_pocket(v)) == PH_FUTURE;
}

bool future_is_done(pocket* f) { return pword(f, FW_FLAGS) & (FF_VALUE | FF_ENDED); }

int futures_semaphore() {
    if (semaphore < 0) semaphore = wait_semaphore_new();
    return semaphore;
}

pocket* future_create(uint32_t thread_number) {
    temps_node hn, hf;
    temps_push(&hn, int_scalar_from_u64(thread_number));
    word* b = getspace(FUTURE_WORDS);
    b[1] = 1;
    b[2] = KIND_PLACEHOLDER | (word(PH_FUTURE) << 4);
    memset(b + 3, 0, (FUTURE_WORDS - 3) * sizeof(word));
    temps_push(&hf, as_pocket(word(b)));
    pword(as_pocket(hf.pocket), FW_THREAD) = hn.pocket;   // the count moves in
    hn.pocket = 0;
    alive++;
    switch_follows();
    list_add(&hf);
    temps_pop(&hf);
    temps_pop(&hn);
    return as_pocket(hf.pocket);
}

void future_set_value(pocket* f, word value) {
    if (future_is_done(f)) return;
    word early = pword(f, FW_EARLY);
    pword(f, FW_EARLY) = 0;
    release_slot(&pword(f, FW_VALUE));
    pword(f, FW_VALUE) = is_pocket_word(early) ? early : counted_word(value);
    pword(f, FW_FLAGS) |= FF_VALUE;
    post_arrival(f);
}

void future_mark_done(pocket* f) {
    if (future_is_done(f)) return;
    release_slot(&pword(f, FW_ERROR_RECORD));
    pword(f, FW_FLAGS) |= FF_VALUE | FF_ENDED;
    post_arrival(f);
}

void future_fail(pocket* f, uint32_t error_number) {
    if (future_is_done(f)) return;
    temps_node hf, hm, he;
    temps_push(&hf, add_ref(f));
    temps_push(&he, dmx_current_property(10));   // EM
    temps_push(&hm, dmx_current_property(1));    // Message
    bool more = pocket_element_count(as_pocket(hm.pocket)) != 0;
    pocket* rec = pocket_alloc(ET_NESTED, 1, more ? 2 : 1);
    word* it = static_cast<word*>(pocket_data(rec));
    it[0] = he.pocket;
    if (more) it[1] = hm.pocket;
    else release_slot(&hm.pocket);
    temps_pop(&hm);
    temps_pop(&he);
    f = as_pocket(hf.pocket);
    release_slot(&pword(f, FW_ERROR_RECORD));
    pword(f, FW_ERROR_RECORD) = as_word(rec);
    pword(f, FW_ERROR) = error_number ? error_number : 86;
    pword(f, FW_FLAGS) |= FF_VALUE | FF_ENDED;
    post_arrival(f);
    temps_pop(&hf);
    release_slot(&hf.pocket);
}

void future_await(word* slot) {
    if (!is_future(*slot)) return;
    pocket* f = as_pocket(*slot);
    if (!future_is_done(f)) {
        pword(f, FW_WAITERS)++;
        thread_await_future(as_word(add_ref(f)));
        f = as_pocket(*slot);
        if (pword(f, FW_WAITERS)) pword(f, FW_WAITERS)--;
        if (!pword(f, FW_WAITERS)) list_remove(f);
    }
    word v = done_value(as_pocket(*slot));
    release_slot(slot);
    *slot = v;
}

// Futures are awaited where a primitive, a system function or the display
// reads the value; ← and the joining of a strand (code -1) keep them, and
// so do functions that take arguments as they are.
void force_deferred_value(word* slot, int use, int code, int context) {
    (void)context;
    if (!deferred_values_enabled || !is_pocket_word(*slot)) return;
    if (code == -1 || code == TK_LEFT_ARROW) return;
    // received data standing alone is read by every primitive but the tacks
    // and enclose, which pass it on: the others cannot take the placeholder
    // for an array. Functions (code 0) take it as it is.
    if (is_deferred_data(*slot)) {
        bool passes = code == 0 || code == TK_LEFT_TACK || code == TK_RIGHT_TACK || (code == TK_LEFT_SHOE && use == 1);
        if (!passes) deferred_data_resolve(slot);
        return;
    }
    // other negative codes: the value is read whole (display)
    if (code >= 0 && !(deferred_use_mask(unsigned(code)) & use)) return;
    unsigned k = pocket_kind_of(as_pocket(*slot));
    if (k == KIND_PLACEHOLDER) {
        future_await(slot);
        return;
    }
    if (k != KIND_NESTED_ARRAY || !holds_future(*slot, 0)) return;
    // wait for each first, with nothing rebuilt while other threads run
    while (word w = first_pending(*slot, 0)) {
        word held = counted_word(w);
        thread_await_future(held);
    }
    word v = replaced(*slot, 0);
    release_slot(slot);
    *slot = v;
}

// ---- I-beams ----

namespace {

// 702⌶R: for the futures in R (a future, or an array holding futures), a
// 3-item vector of arrays of R's shape: the values (the left argument, by
// default ⍬, while a future has none; other items as they are), the states
// (the flags, plus 4 once a value is held; 5 for an item that is no future)
// and the futures' thread numbers (the left argument for other items).
void future_report() {
    word r = Rarg.pocket;
    if (!is_pocket_word(r)) signal_error(ERR_DOMAIN, 0, 0, "futures", __LINE__);
    pocket* rp = as_pocket(r);
    bool single = pocket_kind_of(rp) == KIND_PLACEHOLDER;
    if (!single) {
        if (pocket_kind_of(rp) != KIND_NESTED_ARRAY && pocket_kind_of(rp) != KIND_SIMPLE_ARRAY)
            signal_error(ERR_DOMAIN, 0, 0, "futures", __LINE__);
        bool any = pocket_element_count(rp) == 0;
        if (pocket_kind_of(rp) == KIND_NESTED_ARRAY)
            for (uint64_t i = 0; i < pocket_element_count(rp) && !any; i++)
                any = is_future(static_cast<word*>(pocket_data(rp))[i]);
        if (!any) signal_error(ERR_DOMAIN, 0, 0, "futures", __LINE__);
    }
    if (single && !is_future(r)) signal_error(ERR_DOMAIN, 0, 0, "futures", __LINE__);
    word fill = is_pocket_word(Larg.pocket) ? Larg.pocket : as_word(shared_empty_numeric());
    temps_node hr, hf, hv, hs, ht;
    temps_push(&hr, add_ref(rp));
    temps_push(&hf, add_ref(as_pocket(fill)));
    unsigned rank = single ? 0 : pocket_rank(rp);
    uint64_t shape[16];
    for (unsigned k = 0; k < rank && k < 16; k++) shape[k] = pocket_shape(rp)[k];
    uint64_t n = single ? 1 : pocket_element_count(rp);
    pocket* v = pocket_alloc_shaped(ET_NESTED, rank, shape);
    memset(pocket_data(v), 0, (n ? n : 1) * sizeof(word));
    temps_push(&hv, v);
    temps_push(&hs, pocket_alloc_shaped(ET_INT32, rank, shape));
    pocket* t = pocket_alloc_shaped(ET_NESTED, rank, shape);
    memset(pocket_data(t), 0, (n ? n : 1) * sizeof(word));
    temps_push(&ht, t);
    // a simple argument is empty here: it holds no items
    rp = as_pocket(hr.pocket);
    bool simple = !single && pocket_kind_of(rp) == KIND_SIMPLE_ARRAY;
    for (uint64_t i = 0; i < n; i++) {
        word item = 0;
        if (single) item = hr.pocket;
        else if (!simple) item = static_cast<word*>(pocket_data(as_pocket(hr.pocket)))[i];
        word* vd = static_cast<word*>(pocket_data(as_pocket(hv.pocket)));
        word* td = static_cast<word*>(pocket_data(as_pocket(ht.pocket)));
        int32_t* sd = static_cast<int32_t*>(pocket_data(as_pocket(hs.pocket)));
        if (is_future(item)) {
            pocket* f = as_pocket(item);
            word val = pword(f, FW_VALUE);
            vd[i] = counted_word(is_pocket_word(val) ? val : hf.pocket);
            sd[i] = int32_t(pword(f, FW_FLAGS) & 3) + (is_pocket_word(val) ? 4 : 0);
            word tn = pword(f, FW_THREAD);
            td[i] = counted_word(is_pocket_word(tn) ? tn : hf.pocket);
        } else {
            vd[i] = counted_word(item);
            sd = static_cast<int32_t*>(pocket_data(as_pocket(hs.pocket)));
            sd[i] = 5;
            static_cast<word*>(pocket_data(as_pocket(ht.pocket)))[i] = counted_word(hf.pocket);
        }
    }
    if (n == 0) {
        // the prototype of each: the left argument's
        static_cast<word*>(pocket_data(as_pocket(hv.pocket)))[0] = counted_word(hf.pocket);
        static_cast<word*>(pocket_data(as_pocket(ht.pocket)))[0] = counted_word(hf.pocket);
    }
    pocket* res = pocket_alloc(ET_NESTED, 1, 3);
    word* it = static_cast<word*>(pocket_data(res));
    it[0] = hv.pocket;
    it[1] = hs.pocket;
    it[2] = ht.pocket;
    temps_pop(&ht);
    temps_pop(&hs);
    temps_pop(&hv);
    temps_pop(&hf);
    release_slot(&hf.pocket);
    temps_pop(&hr);
    release_slot(&hr.pocket);
    release_register(Rslt);
    Rslt.pocket = as_word(res);
}

// 703⌶N: futures for the threads numbered N, which have not started yet
// (f&X made them at once): each thread's result, or its failure, goes to
// its future instead of the session or ⎕TSYNC.
void future_for_threads() {
    word r = Rarg.pocket;
    if (!is_pocket_word(r) || pocket_kind_of(as_pocket(r)) != KIND_SIMPLE_ARRAY || is_char_type(pocket_type(as_pocket(r))))
        signal_error(ERR_DOMAIN, 0, 0, "futures", __LINE__);
    pocket* rp = as_pocket(r);
    unsigned rank = pocket_rank(rp);
    uint64_t shape[16];
    for (unsigned k = 0; k < rank && k < 16; k++) shape[k] = pocket_shape(rp)[k];
    uint64_t n = pocket_element_count(rp);
    // every number is checked before any thread is given its future
    for (uint64_t i = 0; i < n; i++) {
        double x = element_double(pocket_data(rp), pocket_type(rp), i, 0);
        if (x < 0 || x > 4294967295.0 || x != double(uint64_t(x)) || !thread_can_take_future(uint32_t(x)))
            signal_error(ERR_DOMAIN, 0, 0, "futures", __LINE__);
    }
    temps_node hr, ho;
    temps_push(&hr, add_ref(rp));
    pocket* out = pocket_alloc_shaped(ET_NESTED, rank, shape);
    memset(pocket_data(out), 0, (n ? n : 1) * sizeof(word));
    temps_push(&ho, out);
    if (n == 0) static_cast<word*>(pocket_data(out))[0] = as_word(add_ref(shared_zero()));
    for (uint64_t i = 0; i < n; i++) {
        rp = as_pocket(hr.pocket);
        uint32_t num = uint32_t(element_double(pocket_data(rp), pocket_type(rp), i, 0));
        pocket* f = future_create(num);
        static_cast<word*>(pocket_data(as_pocket(ho.pocket)))[i] = as_word(f);
        thread_give_future(num, as_word(add_ref(f)));
    }
    temps_pop(&ho);
    temps_pop(&hr);
    release_slot(&hr.pocket);
    release_register(Rslt);
    if (rank == 0) {
        // a scalar number gives the future itself
        pocket* o = as_pocket(ho.pocket);
        Rslt.pocket = counted_word(static_cast<word*>(pocket_data(o))[0]);
        release_slot(&ho.pocket);
    } else {
        Rslt.pocket = ho.pocket;
    }
}

}  // namespace

// The value a line shows, or a strand takes (63: kept as it is).
static void force_deferred_result(int context) {
    if (context != 63) force_deferred_value(&Rslt.pocket, 15, -2, context);
}

void futures_reset() {
    alive = 0;
    list_hint = 0;
    switch_follows();
}

void future_ibeams_install() {
    exec_services.force_deferred_result = force_deferred_result;
    ibeam_install(702, future_report);
    ibeam_install(703, future_for_threads);
}
