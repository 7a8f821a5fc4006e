// Synchronisation of APL threads: the token pool (⎕TPUT, ⎕TGET, ⎕TPOOL,
// ⎕TREQ) and the tokens of :Hold with their deadlock check and )HOLDS.
#include <cstdio>
#include <cstring>
#include <vector>
#include "arrutil.h"
#include "display.h"
#include "op.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "heap.h"
#include "host.h"
#include "idlewait.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "syscmd.h"
#include "thread.h"
#include "util.h"
#include "elemread.h"

// A waiting ⎕TGET's tokens, in whatever width compaction left the request.
static void request_read(pocket* rp, std::vector<int32_t>* out) {
    out->clear();
    for (uint64_t k = 0, n = pocket_element_count(rp); k < n; k++)
        out->push_back(int32_t(element_as_integer(rp, pocket_type(rp), k)));
}


namespace {

// ---- the pool ----
// Tokens are kept here, oldest first; their values are the counted words of
// a record that thread 0 holds, parallel to them.
std::vector<int32_t> pool_tokens;

word* pool_record_slot() { return thread_word(0, TW_POOL); }

// Null until pool_grow has made the record, which is the case only while nothing has been put. The
// address is good until the next allocation, since that may move the record.
word* pool_values() {
    word* s = pool_record_slot();
    if (!is_pocket_word(*s)) return nullptr;
    return frame_payload(as_pocket(*s));
}

// Room for n more values.
void pool_grow(uint64_t n) {
    // The frame's count is its capacity, not the number of tokens. Capacity starts at 8 and
    // doubles: with 7 tokens in 8 slots, n = 3 needs 10 and gives a frame of 16.
    word* s = pool_record_slot();
    uint64_t have = is_pocket_word(*s) ? frame_count(as_pocket(*s)) : 0;
    uint64_t need = pool_tokens.size() + n;
    if (need <= have) return;
    uint64_t cap = have ? have : 8;
    while (cap < need) cap *= 2;
    pocket* r = new_slots_frame(MK_THREAD, cap, cap);
    s = pool_record_slot();
    if (is_pocket_word(*s)) {
        pocket* old = as_pocket(*s);
        // The values move over without a change in their counts. Each old slot is zeroed so that
        // releasing the old record below doesn't release values the new one now owns.
        for (uint64_t i = 0; i < have; i++) {
            frame_payload(r)[i] = frame_payload(old)[i];
            frame_payload(old)[i] = 0;
        }
    }
    word w = *s;
    *s = as_word(r);
    release_word(w);
}

// Tokens of R: a simple boolean or integer array of rank 0 or 1.
void read_tokens(pocket* r, std::vector<int32_t>* out, int domain_line, int rank_line) {
    uint64_t n = pocket_element_count(r);
    unsigned t = pocket_type(r);
    // An empty array of any type but nested passes, so an empty character vector is an empty token
    // list. Domain is tested before rank.
    bool ok = pocket_kind_of(r) == KIND_SIMPLE_ARRAY &&
              (t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || (n == 0 && t != ET_NESTED));
    if (!ok) signal_error(ERR_DOMAIN, 0, 0, "thread", domain_line);
    if (pocket_rank(r) > 1) signal_error(ERR_RANK, 0, 0, "thread", rank_line);
    const void* d = pocket_data(r);
    out->clear();
    for (uint64_t i = 0; i < n; i++) {
        // 32 bits at most: the check above let no wider type through
        out->push_back(int32_t(element_int(d, t, i)));
    }
}

// d is a token in the pool, c one asked for. A pool token of -3 meets requests for 3 and for -3; a
// pool token of 3 meets only 3. A request for 0 is never met, because put stores no zeros.
bool meets(int32_t d, int32_t c) { return d == c || (d < 0 && c == -d); }

// Checks the whole request without changing the pool, so a request is served in full or not at
// all. An empty request is available at once.
bool tokens_available(const std::vector<int32_t>& req) {
    static std::vector<uint8_t> marked;
    marked.assign(pool_tokens.size(), 0);
    for (size_t i = req.size(); i-- > 0;) {
        int32_t c = req[i];
        bool found = false;
        for (size_t j = pool_tokens.size(); j-- > 0;) {
            int32_t d = pool_tokens[j];
            if (marked[j] || !meets(d, c)) continue;
            // Only a token that would be used up is marked. With -3 in the pool, a request of 3 3
            // succeeds, as a positive request leaves the negative token there; a request of -3 -3
            // fails on its second item. With a single 3 in the pool, 3 3 fails too.
            if ((d > 0) == (c > 0)) marked[j] = 1;
            found = true;
            break;
        }
        if (!found) return false;
    }
    return true;
}

// Takes the tokens of req (available); the values in a nested array of the
// given rank (0 or 1) in *out when wanted.
void tokens_take(const std::vector<int32_t>& req, int rank, word* out) {
    pocket* r = nullptr;
    if (out) {
        release_slot(out);
        r = pocket_alloc(ET_NESTED, unsigned(rank), req.size());
        if (req.empty()) {
            r->w[0] = 0;
            static_cast<word*>(pocket_data(r))[0] = as_word(add_ref(shared_zero()));
        }
        *out = as_word(r);
    }
    // Fetched after the result is allocated, because that allocation may move the record.
    word* values = pool_values();
    for (size_t i = 0; i < req.size(); i++) {
        int32_t c = req[i];
        // The search runs from the front, so the oldest token that meets the request supplies the
        // value.
        for (size_t j = 0; j < pool_tokens.size(); j++) {
            int32_t d = pool_tokens[j];
            if (d == 0 || !meets(d, c)) continue;
            if (out) static_cast<word*>(pocket_data(as_pocket(*out)))[i] = counted_word(values[j]);
            // Zero marks a token as taken, and only an exact match is taken. A -3 that met a
            // request for 3 stays for later requests, which is why the result got its own count on
            // the value.
            if (d == c) pool_tokens[j] = 0;
            break;
        }
    }
    // the pool closes up over the taken tokens
    size_t k = 0;
    // Pool 4 0 6: the value at index 1 is released, then 6 and its value move from index 2 to
    // index 1, and the pool ends with size 2. Tokens and values must shift together to stay
    // parallel.
    for (size_t j = 0; j < pool_tokens.size(); j++) {
        if (pool_tokens[j] == 0) {
            release_slot(&values[j]);
            continue;
        }
        pool_tokens[k] = pool_tokens[j];
        values[k] = values[j];
        // The value's one reference now belongs to slot k; left in slot j as well it would be
        // owned twice.
        if (k != j) values[j] = 0;
        k++;
    }
    pool_tokens.resize(k);
    if (out) {
        if (req.empty()) {
            release_slot(out);
            *out = as_word(add_ref(shared_empty_numeric()));
        } else {
            nested_simplify(out);
        }
    }
}

pocket* int_vector(const std::vector<int32_t>& v) {
    pocket* r = pocket_alloc(ET_INT32, 1, v.size());
    // An empty vector's data pointer may be null, so it isn't handed to memcpy.
    if (!v.empty()) memcpy(pocket_data(r), v.data(), v.size() * sizeof(int32_t));
    return r;
}

void put(bool with_value) {
    static std::vector<int32_t> toks;
    read_tokens(as_pocket(Rarg.pocket), &toks, 3715, 3717);
    release_register(Rarg);
    // Makes room for the whole argument up front, zeros included, so the loop below needs no
    // further check of the capacity.
    pool_grow(toks.size());
    word* values = pool_values();
    for (int32_t t : toks) {
        if (t == 0) continue;
        // Without a left argument a token's value is its magnitude: -3 brings 3. Widening before
        // the negation keeps -2147483648 from overflowing. With a left argument, every token gets
        // its own count on the same array.
        word v = with_value ? counted_word(Larg.pocket) : as_word(int_scalar_from_i64(t < 0 ? -int64_t(t) : t));
        values = pool_values();   // the scalar may have moved the record
        values[pool_tokens.size()] = v;
        pool_tokens.push_back(t);
    }
    release_register(Larg);
    // the waiters, in list order
    static std::vector<int32_t> served, want;
    served.clear();
    // Each waiter is checked against what the earlier ones left, so a thread nearer the front of
    // the list gets a contested token.
    for (int i = 0; i < thread_count(); i++) {
        if (thread_state_at(i) != TS_TGET || thread_served(i) == 1) continue;
        word* req = thread_word(i, TW_TGET);
        if (!is_pocket_word(*req)) continue;
        pocket* rp = as_pocket(*req);
        request_read(rp, &want);
        int rank = thread_served(i) == -1 ? 0 : 1;
        if (!tokens_available(want)) continue;
        temps_node got;
        // The result sits in a temps node while tokens_take builds it, so that it is still found
        // if an allocation moves it.
        temps_push(&got, nullptr);
        tokens_take(want, rank, &got.pocket);
        temps_pop(&got);
        // The slot is looked up again after the allocations. From here it holds the values instead
        // of the request, so code that reads it as a request must first check that thread_served
        // isn't 1.
        req = thread_word(i, TW_TGET);
        release_slot(req);
        *req = got.pocket;
        thread_served(i) = 1;
        served.push_back(int32_t(thread_number_at(i)));
    }
    // Adds threads served by an earlier ⎕TPUT that have not yet resumed from their wait; the
    // search keeps those served just now from appearing twice.
    for (int i = 0; i < thread_count(); i++)
        if (thread_served(i) == 1 && thread_state_at(i) == TS_TGET) {
            bool listed = false;
            for (int32_t n : served) listed = listed || uint32_t(n) == thread_number_at(i);
            if (!listed) served.push_back(int32_t(thread_number_at(i)));
        }
    // When nobody wants the result, Rslt is left as it was.
    if (!(result_wanted || result_expected || execute_wants_shy_result())) return;   // the result is shy
    pocket* r = int_vector(served);
    release_register(Rslt);
    Rslt.pocket = as_word(r);
}

// The tokens a waiting ⎕TGET asks for, from its request.
void request_tokens(int i, std::vector<int32_t>* out) {
    out->clear();
    word req = *thread_word(i, TW_TGET);
    if (!is_pocket_word(req)) return;
    pocket* rp = as_pocket(req);
    request_read(rp, out);
}

// Served by a ⎕TPUT, or its tokens are in the pool: a wait nested in this
// one (a message's procedure waiting while this wait pumped it) showed the
// thread in another state to the ⎕TPUT that brought them.
bool tget_ready(void* user) {
    // The wait carries the thread's number, not its index, and looks the index up at each test,
    // since positions in the list can change while it waits.
    int i = thread_index_of(uint32_t(reinterpret_cast<uintptr_t>(user)));
    if (i < 0) return false;
    if (thread_served(i) == 1) return true;
    static std::vector<int32_t> want;
    request_tokens(i, &want);
    // With no request in the slot, want is empty and would count as available, so the slot itself
    // is tested first.
    return is_pocket_word(*thread_word(i, TW_TGET)) && tokens_available(want);
}

void tget(double timeout, bool timed) {
    static std::vector<int32_t> toks;
    pocket* r = as_pocket(Rarg.pocket);
    read_tokens(r, &toks, 3522, 3524);
    int rank = pocket_rank(r) == 0 ? 0 : 1;
    uint64_t deadline = 0;
    // The deadline is in milliseconds: a timeout of 1.5 gives now + 1500, and zero or less gives
    // now + 1. An untimed call leaves it 0.
    if (timed) deadline = monotonic_ms() + uint64_t(timeout > 0 ? timeout * 1000 : 0) + (timeout <= 0);
    if (tokens_available(toks)) {
        release_register(Rarg);
        tokens_take(toks, rank, &Rslt.pocket);
        return;
    }
    // wait: the request (marked scalar or vector) waits in the record
    uint32_t me = current_thread_number();
    int i = thread_index_of(me);
    // Built before the slot's address is fetched, as the allocation may move the record. Other
    // threads read the request from there: put serves it and ⎕TREQ lists it.
    pocket* req = int_vector(toks);
    word* slot = thread_word(i, TW_TGET);
    release_slot(slot);
    *slot = as_word(req);
    release_register(Rarg);
    // 0 or -1 (a scalar request) while waiting, 1 once served
    thread_served(i) = rank == 0 ? -1 : 0;
    int got = thread_wait(TS_TGET, tget_ready, reinterpret_cast<void*>(uintptr_t(me)), deadline);
    // Other threads ran during the wait, so both the index and the slot's address are fetched
    // afresh.
    i = thread_index_of(me);
    slot = thread_word(i, TW_TGET);
    if (got == 1 && thread_served(i) != 1) {
        // ready by the pool: the tokens are taken here
        rank = thread_served(i) == -1 ? 0 : 1;
        // Read again from the record, because toks is static and another thread's ⎕TGET may have
        // overwritten it during the wait.
        request_tokens(i, &toks);
        release_slot(thread_word(i, TW_TGET));
        thread_served(i) = 0;
        tokens_take(toks, rank, &Rslt.pocket);
        return;
    }
    if (got == 1) {
        // put left the finished result in the slot. Its reference moves to Rslt, and the slot is
        // cleared without a release.
        release_register(Rslt);
        Rslt.pocket = *slot;
        *slot = 0;
        thread_served(i) = 0;
        return;
    }
    // The request is withdrawn before the error or the empty result, so that a later ⎕TPUT doesn't
    // give tokens to a thread that has stopped waiting.
    release_slot(slot);
    if (got < 0) signal_error(1008, 0, 0, "thread", __LINE__);
    release_register(Rslt);
    Rslt.pocket = as_word(add_ref(shared_empty_numeric()));
}

}  // namespace

void quad_tput_monadic() { put(false); }
void quad_tput_dyadic() { put(true); }
void quad_tget_monadic() { tget(0, false); }

void quad_tget_dyadic() {
    pocket* a = as_pocket(Larg.pocket);
    // One element of any rank will do as the timeout, which is in seconds.
    if (pocket_element_count(a) != 1) signal_error(ERR_RANK, 0, 0, "thread", 3508);
    unsigned t = pocket_type(a);
    if (pocket_kind_of(a) != KIND_SIMPLE_ARRAY || is_char_type(t)) signal_error(ERR_DOMAIN, 0, 0, "thread", 3508);
    const void* d = pocket_data(a);
    // Booleans are packed with the first element in the top bit of the byte, hence the shift by 7.
    double x = t == ET_FLOAT64 ? *static_cast<const double*>(d)
             : t == ET_BOOLEAN ? (*static_cast<const uint8_t*>(d) >> 7) & 1
             : t == ET_INT8 ? *static_cast<const int8_t*>(d)
             : t == ET_INT16 ? *static_cast<const int16_t*>(d)
             : t == ET_INT32 ? *static_cast<const int32_t*>(d)
             : t == ET_INT64 ? double(*static_cast<const int64_t*>(d)) : 0;
    release_register(Larg);
    tget(x, true);
}

void quad_tpool_value() {
    pocket* r = int_vector(pool_tokens);
    release_register(Rslt);
    Rslt.pocket = as_word(r);
}

void quad_treq() {
    static std::vector<int32_t> nums;
    read_tokens(as_pocket(Rarg.pocket), &nums, 3847, 3849);
    release_register(Rarg);
    static std::vector<int32_t> out;
    out.clear();
    for (int32_t n : nums) {
        int i = thread_index_of(uint32_t(n));
        // Numbers of unknown threads and of threads not waiting add nothing. A served thread is
        // passed over because its slot already holds values.
        if (i < 0 || thread_state_at(i) != TS_TGET || thread_served(i) == 1) continue;
        word* req = thread_word(i, TW_TGET);
        if (!is_pocket_word(*req)) continue;
        pocket* rp = as_pocket(*req);
        for (uint64_t k = 0, n = pocket_element_count(rp); k < n; k++)
            out.push_back(int32_t(element_as_integer(rp, pocket_type(rp), k)));
    }
    pocket* r = int_vector(out);
    release_register(Rslt);
    Rslt.pocket = as_word(r);
}

void token_pool_reset() { pool_tokens.clear(); }

// ---- :Hold ----
namespace {

// The held list of a thread: a class-5 record of counted token arrays.
// An entry whose array only the list refers to has been let go.
uint64_t held_count(int i) {
    word* s = thread_word(i, TW_HELD);
    return is_pocket_word(*s) ? frame_count(as_pocket(*s)) : 0;
}
// Valid only when held_count(i) isn't 0, as the slot is taken to hold a record. Single entries may
// still be 0.
word* held_entries(int i) { return frame_payload(as_pocket(*thread_word(i, TW_HELD))); }

// Nothing tells the list that a :Hold block has ended; its tokens' counts just fall to 1. Code
// that asks who holds what must therefore run this first, or finished blocks would still seem to
// hold their tokens.
void holds_drop_stale() {
    for (int i = 0; i < thread_count(); i++) {
        uint64_t n = held_count(i);
        word* e = n ? held_entries(i) : nullptr;
        for (uint64_t k = 0; k < n; k++)
            if (is_pocket_word(e[k]) && as_pocket(e[k])->ref_count == 1) release_slot(&e[k]);
    }
}

uint32_t char_of(pocket* p, uint64_t i) {
    const void* d = pocket_data(p);
    switch (pocket_type(p)) {
    case ET_WCHAR16: return static_cast<const uint16_t*>(d)[i];
    case ET_WCHAR32: return static_cast<const uint32_t*>(d)[i];
    default: return static_cast<const uint8_t*>(d)[i];
    }
}

// Compares characters, not storage, so the same text matches whether it is held in 8, 16 or 32 bit
// elements.
bool same_token(pocket* a, pocket* b) {
    uint64_t n = pocket_element_count(a);
    if (n != pocket_element_count(b)) return false;
    for (uint64_t i = 0; i < n; i++)
        if (char_of(a, i) != char_of(b, i)) return false;
    return true;
}

// The request's tokens: the items of a nested request, or the request.
uint64_t request_count(pocket* r) { return pocket_kind_of(r) == KIND_NESTED_ARRAY ? pocket_element_count(r) : 1; }
pocket* request_item(pocket* r, uint64_t k) {
    return pocket_kind_of(r) == KIND_NESTED_ARRAY ? as_pocket(static_cast<word*>(pocket_data(r))[k]) : r;
}

// The index of the thread holding a token of the request, -1 when none.
int holder_of(pocket* request, int from) {
    for (int i = from; i < thread_count(); i++) {
        uint64_t n = held_count(i);
        for (uint64_t k = 0; k < n; k++) {
            word e = held_entries(i)[k];
            if (!is_pocket_word(e)) continue;
            for (uint64_t q = request_count(request); q-- > 0;)
                if (same_token(as_pocket(e), request_item(request, q))) return i;
        }
    }
    return -1;
}

bool hold_free(void* user) {
    int i = thread_index_of(uint32_t(reinterpret_cast<uintptr_t>(user)));
    if (i < 0) return true;
    holds_drop_stale();
    word* req = thread_word(i, TW_REQUEST);
    return !is_pocket_word(*req) || holder_of(as_pocket(*req), 0) < 0;
}

// Whether waiting for the request of thread i leads back to thread `self`.
bool waits_for(int i, int self, int depth) {
    // The depth limit ends the search when it enters a ring of waiting threads that doesn't
    // include self.
    if (depth > thread_count()) return false;
    word* req = thread_word(i, TW_REQUEST);
    if (!is_pocket_word(*req)) return false;
    // Follows every holder of a requested token, not just the first. Say self is 1 and wants B,
    // held by 2, which waits for A, held by 1: h = 2 is in TS_HOLD, so the inner call looks up the
    // holder of A, finds 1 and returns true.
    for (int h = holder_of(as_pocket(*req), 0); h >= 0; h = holder_of(as_pocket(*thread_word(i, TW_REQUEST)), h + 1)) {
        if (h == self) return true;
        // A holder that isn't itself waiting in :Hold can still run on and finish its block, so
        // the search doesn't go past it.
        if (thread_state_at(h) == TS_HOLD && waits_for(h, self, depth + 1)) return true;
    }
    return false;
}

// A private copy of the request, so that only the block and the held list
// refer to the token arrays and their counts tell when the block has ended.
// The text of the array in *slot (a slot the compactor follows) copied.
pocket* copy_text(word* slot) {
    pocket* t = as_pocket(*slot);
    uint64_t n = pocket_element_count(t);
    unsigned type = pocket_type(t);
    // t may be out of date after this allocation, which is why the count and type were read before
    // it and the source is read again through the slot.
    pocket* c = pocket_alloc(type, 1, n);
    memcpy(pocket_data(c), pocket_data(as_pocket(*slot)), n * element_type_table[type].bytes);
    return c;
}

pocket* request_copy(word* slot) {
    pocket* v = as_pocket(*slot);
    if (pocket_kind_of(v) != KIND_NESTED_ARRAY) return copy_text(slot);
    uint64_t n = pocket_element_count(v);
    // Source, result and current item all live in temps nodes, since copy_text allocates on each
    // pass. The loop reads them only through the nodes, and the nodes are popped in reverse order.
    temps_node keep;
    temps_push(&keep, add_ref(v));
    pocket* r = pocket_alloc(ET_NESTED, 1, n);
    temps_node out;
    temps_push(&out, r);
    temps_node item;
    temps_push(&item, nullptr);
    for (uint64_t k = 0; k < n; k++) {
        item.pocket = counted_word(static_cast<word*>(pocket_data(as_pocket(keep.pocket)))[k]);
        pocket* c = copy_text(&item.pocket);
        release_slot(&item.pocket);
        static_cast<word*>(pocket_data(as_pocket(out.pocket)))[k] = as_word(c);
    }
    temps_pop(&item);
    temps_pop(&out);
    temps_pop(&keep);
    release_word(keep.pocket);
    if (n == 0) {
        pocket* e = as_pocket(out.pocket);
        e->w[0] = 0;
        static_cast<word*>(pocket_data(e))[0] = as_word(add_ref(shared_empty_char()));
    }
    return as_pocket(out.pocket);
}

}  // namespace

// Returns true once the tokens are held. With wait false, a taken token gives false at once and
// leaves no request behind.
bool hold_acquire(bool wait) {
    uint32_t me = current_thread_number();
    {
        pocket* copy = request_copy(&Rarg.pocket);
        release_register(Rarg);
        Rarg.pocket = as_word(copy);
    }
    int i = thread_index_of(me);
    // The request must be in the record before the check below: waits_for starts from it, and
    // other threads' deadlock checks and )HOLDS read it there.
    word* req = thread_word(i, TW_REQUEST);
    release_slot(req);
    *req = as_word(add_ref(as_pocket(Rarg.pocket)));
    for (;;) {
        // Everything is tested again after each wait, because another waiter may have taken the
        // tokens before this thread resumed.
        holds_drop_stale();
        i = thread_index_of(me);
        int h = holder_of(as_pocket(Rarg.pocket), 0);
        if (h < 0) break;
        if (!wait) {
            release_slot(thread_word(i, TW_REQUEST));
            return false;
        }
        // A thread asking for a token it already holds would wait for itself, so that counts as a
        // deadlock too.
        if (h == i || waits_for(i, i, 0)) {
            release_slot(thread_word(i, TW_REQUEST));
            signal_error(1008, 0, 0, "thread", 1782);
        }
        int got = thread_wait(TS_HOLD, hold_free, reinterpret_cast<void*>(uintptr_t(me)), 0);
        if (got < 0) {
            release_slot(thread_word(thread_index_of(me), TW_REQUEST));
            signal_error(1008, 0, 0, "thread", 1782);
        }
    }
    // held: each token goes on the list, counted
    i = thread_index_of(me);
    // This reference has to go: with it, a simple request's array would still have a count above 1
    // after the block ended, and its token would never be dropped.
    release_slot(thread_word(i, TW_REQUEST));
    pocket* r = as_pocket(Rarg.pocket);
    uint64_t add = request_count(r);
    uint64_t have = held_count(i);
    // Entries already let go are left out of the new list: three slots with one of them empty plus
    // one new token make a list of 3.
    uint64_t used = 0;
    for (uint64_t k = 0; k < have; k++)
        if (is_pocket_word(held_entries(i)[k])) used++;
    pocket* list = new_slots_frame(MK_THREAD, used + add, used + add);
    i = thread_index_of(me);
    uint64_t at = 0;
    for (uint64_t k = 0; k < have; k++) {
        // Moved, not copied: the old entry is zeroed so that releasing the old list leaves the
        // token's count alone.
        word& e = held_entries(i)[k];
        if (is_pocket_word(e)) frame_payload(list)[at++] = e, e = 0;
    }
    r = as_pocket(Rarg.pocket);
    // The list's own count comes on top of the one held through the request, so it drops to 1 when
    // the request is let go.
    for (uint64_t q = 0; q < add; q++) frame_payload(list)[at++] = as_word(add_ref(request_item(r, q)));
    word* slot = thread_word(i, TW_HELD);
    word old = *slot;
    *slot = as_word(list);
    release_word(old);
    return true;
}

// )HOLDS: each held token with its holder and the threads waiting for it.
void holds_command(char32_t*) {
    holds_drop_stale();
    for (int i = 0; i < thread_count(); i++) {
        uint64_t n = held_count(i);
        for (uint64_t k = n; k-- > 0;) {
            word e = held_entries(i)[k];
            if (!is_pocket_word(e)) continue;
            pocket* t = as_pocket(e);
            uint64_t m = pocket_element_count(t);
            // Long tokens are cut at 256 characters. The holder's number adds at most 13, so the
            // text stays within the 320 places of line.
            if (m > 256) m = 256;
            char32_t line[256 + 64];
            size_t o = 0;
            for (uint64_t c = 0; c < m; c++) line[o++] = char_of(t, c);
            char num[24];
            int w = snprintf(num, sizeof num, ":  %u", thread_number_at(i));
            for (int c = 0; c < w; c++) line[o++] = char32_t(num[c]);
            // A token DB held by thread 2, with 4 and then 5 in the thread list waiting for it,
            // prints as "DB:  2  5  4", since the list is walked from its end.
            for (int j = thread_count(); j-- > 0;) {
                if (thread_state_at(j) != TS_HOLD) continue;
                word* req = thread_word(j, TW_REQUEST);
                if (!is_pocket_word(*req)) continue;
                pocket* rq = as_pocket(*req);
                bool wants = false;
                for (uint64_t q = 0; q < request_count(rq) && !wants; q++) wants = same_token(request_item(rq, q), t);
                if (!wants) continue;
                w = snprintf(num, sizeof num, "  %u", thread_number_at(j));
                // Stops one place short of the end so that the newline still fits, however many
                // threads are waiting.
                for (int c = 0; c < w && o < sizeof line / sizeof line[0] - 1; c++) line[o++] = char32_t(num[c]);
            }
            line[o++] = U'\n';
            host_output_counted(line, ET_WCHAR32, o);
        }
    }
}

// Lends out the pool's own storage, oldest token first. The pointer is good only until the pool
// next changes.
size_t token_pool_tokens(const int32_t** tokens) {
    *tokens = pool_tokens.data();
    return pool_tokens.size();
}
