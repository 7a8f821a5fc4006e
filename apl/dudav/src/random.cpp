// The random-number service: the Lehmer, twister and operating-system
// generators, the live generator state, and the ⎕RL record that carries the
// generator choice and its state inside each namespace's system variables.
#include "random.h"
#include <cerrno>
#include <cstring>
#include <sys/random.h>
#include "accessor.h"
#include "arrutil.h"
#include "error.h"
#include "heap.h"
#include "ibeam.h"
#include "names.h"
#include "root.h"
#include "structural.h"
#include "sysvars.h"
#include "text.h"
#include "util.h"

static const char SRC[] = "rand";
static const char MT_SRC[] = "mt19937-64";

int32_t rng_generator = 0;
int32_t lehmer_state = 16807;
uint64_t mt_words[MT_WORDS];
// MT_WORDS + 1 marks words that were never seeded; mt_next then seeds them itself. MT_WORDS alone
// means that all words are used up.
int32_t mt_index = MT_WORDS + 1;
int64_t roll_origin = 1;

// Indexed by rng_generator: 0 Lehmer, 1 twister, 2 operating system.
static constexpr int64_t RANGE_LIMIT[3] = {LEHMER_MODULUS, INT64_MAX, INT64_MAX};
// The record's items are 0 the generator, 1 the Lehmer state, 2 the twister's index and words, and
// 3 and 4 the flags saying that the Lehmer or twister state was drawn for an empty value.
constexpr int RL_ITEMS = 5;

// Falls back on the multiplier when the clear-workspace value lies outside 1 to LEHMER_MODULUS -
// 1, so the result can always serve as a Lehmer state.
static int32_t default_rl() {
    int64_t v = sysvar_clear_value(SV_RL);
    return v >= 1 && v < LEHMER_MODULUS ? int32_t(v) : LEHMER_MULTIPLIER;
}

// ---- Lehmer ----
static inline int32_t lehmer_advance() {
    // The product is formed in 64 bits before the remainder is taken. A state of 0 would stay 0
    // for ever, which is why the seeding code keeps it out.
    lehmer_state = int32_t(int64_t(lehmer_state) * LEHMER_MULTIPLIER % LEHMER_MODULUS);
    return lehmer_state;
}
// Scaling rather than rejection: one draw per number.
static int64_t lehmer_below(int64_t n) { return n * lehmer_advance() / LEHMER_MODULUS; }
static double lehmer_fraction() { return lehmer_advance() / double(LEHMER_MODULUS); }

// ---- twister ----
static void mt_seed_into(uint64_t* w, uint64_t seed) {
    // Writes to the caller's words, so twister_check can prepare a seed in parsed without
    // disturbing the live generator.
    w[0] = seed;
    for (int i = 1; i < MT_WORDS; i++) w[i] = 6364136223846793005ull * (w[i - 1] ^ (w[i - 1] >> 62)) + uint64_t(i);
}
// The index is left at 0: the words just initialised are tempered before the first twist.
void mt_seed(uint64_t seed) {
    mt_seed_into(mt_words, seed);
    mt_index = 0;
}

// Works in place and in ascending order: the later words are mixed with earlier ones already
// renewed in this pass, so the order is part of the sequence.
static void mt_twist() {
    for (int i = 0; i < MT_WORDS; i++) {
        // Joins the top 33 bits of one word to the low 31 bits of the next, wrapping round at the
        // end.
        uint64_t y = (mt_words[i] & 0xFFFFFFFF80000000ull) | (mt_words[(i + 1) % MT_WORDS] & 0x7FFFFFFFull);
        mt_words[i] = mt_words[(i + 156) % MT_WORDS] ^ (y >> 1) ^ ((y & 1) ? 0xB5026F5AA96619E9ull : 0);
    }
    mt_index = 0;
}

uint64_t mt_next() {
    if (mt_index >= MT_WORDS || mt_index < 0) {
        // Unlike a plain mt_seed, this path twists at once, so the freshly seeded words are never
        // returned themselves.
        if (mt_index == MT_WORDS + 1) mt_seed(5489);
        mt_twist();
    }
    uint64_t x = mt_words[mt_index++];
    // Tempering changes only the copy in x; the stored word must stay as it is for the next twist.
    x ^= (x >> 29) & 0x5555555555555555ull;
    x ^= (x << 17) & 0x71D67FFFEDA60000ull;
    x ^= (x << 37) & 0xFFF7EEE000000000ull;
    x ^= x >> 43;
    return x;
}

// Smears the highest set bit of n - 1 downwards to give the smallest all-ones mask covering it: n
// = 6 gives 5, binary 101, and so the mask 7. n must be at least 1.
static inline uint64_t mask_for(int64_t n) {
    uint64_t m = uint64_t(n - 1);
    m |= m >> 1; m |= m >> 2; m |= m >> 4; m |= m >> 8; m |= m >> 16; m |= m >> 32;
    return m;
}
static int64_t mt_below(int64_t n) {
    uint64_t m = mask_for(n);
    int64_t x;
    // Values of n or more are drawn again, which keeps the result even. For n = 6 the mask leaves
    // 0 to 7, and 6 and 7 are rejected. One roll may thus use several words of the sequence.
    do x = int64_t(mt_next() & m); while (x >= n);
    return x;
}
// The top 52 bits plus a half, scaled down, lie strictly between 0 and 1: the smallest result is 2
// to the power -53.
static double mt_fraction() { return (double(mt_next() >> 12) + 0.5) * 0x1p-52; }

// ---- the operating system's generator ----
static uint64_t os_draw() {
    uint64_t v = 0;
    uint8_t* b = reinterpret_cast<uint8_t*>(&v);
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // goes on until all eight are filled. Other failures are signalled with errno.
    while (got < sizeof v) {
        ssize_t r = getrandom(b + got, sizeof v - got, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            signal_error(ERR_DOMAIN, 21, extra_from_errno(), SRC, 478);
        }
        got += size_t(r);
    }
    return v;
}
static int64_t os_below(int64_t n) {
    uint64_t m = mask_for(n);
    int64_t x;
    do x = int64_t(os_draw() & m); while (x >= n);
    return x;
}
static double os_fraction() { return (double(os_draw() >> 12) + 0.5) * 0x1p-52; }

// ---- draws ----
int64_t rand_range_limit() { return RANGE_LIMIT[rng_generator]; }

// Does not check n: the caller must have held it to 1 up to rand_range_limit, as rand_below does.
// The result starts at roll_origin, not at 0.
int64_t rand_roll_io(int64_t n) {
    switch (rng_generator) {
    case 0: return lehmer_below(n) + roll_origin;
    case 1: return mt_below(n) + roll_origin;
    default: return os_below(n) + roll_origin;
    }
}

int64_t rand_below(int64_t n) {
    if (n < 1) signal_error(ERR_DOMAIN, 17, 0, SRC, 298);
    if (n > RANGE_LIMIT[rng_generator]) signal_error(ERR_DOMAIN, 20, 0, SRC, 299);
    return rand_roll_io(n);
}

double rand_fraction() {
    switch (rng_generator) {
    case 0: return lehmer_fraction();
    case 1: return mt_fraction();
    default: return os_fraction();
    }
}

// One random bit per element, most significant bit first.
void rand_fill_bits(uint64_t n) {
    // Rslt must already hold the Boolean array with room for n elements.
    uint8_t* d = static_cast<uint8_t*>(pocket_data(as_pocket(Rslt.pocket)));
    uint64_t bytes = (n + 7) / 8;
    switch (rng_generator) {
    case 0:
    case 1:
        for (uint64_t k = 0; k < bytes; k++) {
            // The last byte draws only for the elements it has: n = 10 makes two bytes, the second
            // with 2 draws and six low bits of 0. The state so advances by exactly n steps.
            unsigned bits = n - k * 8 < 8 ? unsigned(n - k * 8) : 8, b = 0;
            for (unsigned j = 0; j < bits; j++) {
                // The twister's low bit is what mt_below(2) would give, so filling bits uses the
                // sequence just as single rolls would.
                unsigned bit = rng_generator == 0 ? unsigned(lehmer_advance() >> 30) & 1 : unsigned(mt_next() & 1);
                b |= bit << (7 - j);
            }
            d[k] = uint8_t(b);
        }
        return;
    case 2:
        for (uint64_t k = 0; k < bytes; k += 4) {
            // One draw serves four bytes, and the last copy is cut to what remains: 11 bytes take
            // three draws, the last giving 3 bytes.
            uint32_t v = uint32_t(os_below(int64_t(1) << 32));
            uint8_t le[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
            memcpy(d + k, le, bytes - k < 4 ? bytes - k : 4);
        }
        return;
    default: system_error(99);
    }
}

// ---- the ⎕RL record ----
static word* rl_slot() {
    // The address points into a block that can move, so callers fetch it again after anything that
    // may allocate.
    word* s = sysvar_slot_quiet(SV_RL);
    if (!s) signal_error(ERR_NONCE, 0, 0, SRC, 864);
    return s;
}
// Tells the nested record from the plain form, in which ⎕RL is just the Lehmer state and the
// generator is taken as 0.
static bool is_full(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY && pocket_rank(as_pocket(v)) == 1;
}
static uint64_t full_length(word v) { return pocket_shape(as_pocket(v))[0]; }
static word* full_items(word v) { return static_cast<word*>(pocket_data(as_pocket(v))); }

// A record of three items is from a workspace whose ⎕RL this system cannot read.
static void refuse_old_record(int line) {
    word v = *rl_slot();
    if (is_full(v) && full_length(v) == 3)
        signal_error(ERR_NONCE, 95, 0, SRC, line, u"16.0 workspace - reset \u2395RL");
}

static pocket* new_int32(int32_t v) {
    pocket* p = pocket_alloc_unsqueezable(ET_INT32, 0, 1);
    p->w[0] = 0;
    memcpy(pocket_data(p), &v, sizeof v);
    return p;
}
// True only when the scalar may be overwritten where it stands: with a second count, another
// holder would see the number change.
static bool own_int32_scalar(word w) {
    if (!is_pocket_word(w)) return false;
    pocket* p = as_pocket(w);
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_rank(p) == 0 && pocket_type(p) == ET_INT32 &&
           p->ref_count == 1;
}

// Item 0 is the index; word i follows as its high half at 1 + 2i and its low half at 2 + 2i.
// mt_state_load reads the same layout back.
static void twister_item_from_live(pocket* p) {
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    d[0] = mt_index;
    for (int i = 0; i < MT_WORDS; i++) {
        d[1 + 2 * i] = int32_t(uint32_t(mt_words[i] >> 32));
        d[2 + 2 * i] = int32_t(uint32_t(mt_words[i]));
    }
}

// Brings a plain ⎕RL or a shorter record to RL_ITEMS items, keeping what is there and filling the
// rest with defaults.
void rl_expand() {
    refuse_old_record(903);
    word v = *rl_slot();
    if (is_full(v) && full_length(v) >= RL_ITEMS) return;
    temps_node vec;
    // The node keeps the new vector reachable while its items are allocated, and every access goes
    // through vec.pocket because the heap may move.
    temps_push(&vec, pocket_alloc(ET_NESTED, 1, RL_ITEMS));
    int32_t lehmer = default_rl();
    uint64_t have = 0;
    // Read again, since the allocation above may have moved the array.
    v = *rl_slot();
    if (is_full(v)) {
        have = full_length(v);
        for (uint64_t i = 0; i < have; i++) {
            word it = full_items(v)[i];
            // The item now belongs to both vectors; without its own count it would go when the old
            // record is released below.
            if (is_pocket_word(it)) add_ref(as_pocket(it));
            full_items(vec.pocket)[i] = it;
        }
    } else if (is_pocket_word(v)) {
        // A plain value carries over as the Lehmer state, so expanding does not alter the
        // sequence.
        lehmer = int32_t(first_int(v));
    }
    for (uint64_t i = have; i < RL_ITEMS; i++) {
        pocket* item;
        if (i == 2) {
            // the twister starts from the default seed; the live state is left alone
            static uint64_t saved[MT_WORDS];
            int32_t saved_index = mt_index;
            memcpy(saved, mt_words, sizeof saved);
            // mt_seed works on the live words, hence the copy saved before it and put back after
            // it.
            mt_seed(uint64_t(default_rl()));
            item = vector_alloc_unsqueezable(ET_INT32, MT_RECORD_ITEMS);
            twister_item_from_live(item);
            memcpy(mt_words, saved, sizeof saved);
            mt_index = saved_index;
        } else {
            // Item 1 takes the Lehmer state; items 0, 3 and 4 start at 0, meaning the Lehmer
            // generator and no flag set.
            item = new_int32(i == 1 ? lehmer : 0);
        }
        full_items(vec.pocket)[i] = as_word(item);
    }
    // Fetched only now, after the last allocation.
    word* slot = rl_slot();
    release_slot(slot);
    *slot = vec.pocket;
    temps_pop(&vec);
}

// Guarantees that item i exists, and reads the slot again at the end because expanding replaces
// the vector.
static word full_record(int i, int line) {
    refuse_old_record(line);
    word v = *rl_slot();
    if (!is_full(v) || full_length(v) <= uint64_t(i)) rl_expand();
    return *rl_slot();
}

// The record vector lies inside the moving system-variable block: it is
// copied from a temporaries node, never through an address into the block.
static void unshare_record_vector() {
    word* slot = rl_slot();
    if (as_pocket(*slot)->ref_count < 2) return;
    temps_node t;
    temps_push(&t, as_pocket(*slot));
    *slot = 0;
    array_unshare(&t.pocket);
    *rl_slot() = t.pocket;
    temps_pop(&t);
}

// The item is returned without a count of its own: a caller that keeps it must add one, as
// rl_value does.
word rl_item(int i) { return full_items(full_record(i, 790))[i]; }

// Takes over the caller's count on p. The node holds p because expanding or unsharing the record
// may allocate.
void rl_put_item(int i, pocket* p) {
    temps_node hold;
    temps_push(&hold, p);
    full_record(i, 790);
    unshare_record_vector();
    word* item = &full_items(*rl_slot())[i];
    release_slot(item);
    *item = hold.pocket;
    temps_pop(&hold);
}

// Items 0 and 1 are answered from a plain ⎕RL without expanding it, so reading the state for a
// Lehmer roll leaves the small form alone. Any other item expands the record.
int32_t rl_get_state(int i) {
    refuse_old_record(952);
    word v = *rl_slot();
    if (!is_full(v)) {
        if (i == 0) return 0;
        if (i == 1) return is_pocket_word(v) ? int32_t(first_int(v)) : default_rl();
    }
    return int32_t(first_int(rl_item(i)));
}

void rl_set_state(int i, int32_t v) {
    refuse_old_record(967);
    word* slot = rl_slot();
    if (!is_full(*slot)) {
        if (i == 1) {
            // The usual end of a Lehmer roll: the number is replaced in place with no allocation.
            if (own_int32_scalar(*slot)) { memcpy(pocket_data(as_pocket(*slot)), &v, sizeof v); return; }
            pocket* p = new_int32(v);
            // new_int32 may have moved the block, so the earlier address is no longer used.
            slot = rl_slot();
            release_slot(slot);
            *slot = as_word(p);
            return;
        }
        // A plain ⎕RL already means generator 0, so there is nothing to record.
        if (i == 0 && v == 0) return;
    }
    full_record(i, 967);
    // Must come before the in-place write: an item with a count of 1 may still sit in a vector
    // that is itself shared, and the other holders would see the change.
    unshare_record_vector();
    word item = full_items(*rl_slot())[i];
    if (own_int32_scalar(item)) { memcpy(pocket_data(as_pocket(item)), &v, sizeof v); return; }
    rl_put_item(i, new_int32(v));
}

// Saves the live twister into the record. The existing item is overwritten when it has the right
// form and no other holder; otherwise a new one takes its place.
void mt_state_get() {
    full_record(2, 790);
    unshare_record_vector();
    word item = full_items(*rl_slot())[2];
    if (is_pocket_word(item)) {
        pocket* p = as_pocket(item);
        if (pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_type(p) == ET_INT32 && pocket_rank(p) == 1 &&
            pocket_shape(p)[0] == MT_RECORD_ITEMS && p->ref_count == 1) {
            twister_item_from_live(p);
            return;
        }
    }
    pocket* p = vector_alloc_unsqueezable(ET_INT32, MT_RECORD_ITEMS);
    twister_item_from_live(p);
    rl_put_item(2, p);
}

// The reverse of mt_state_get: replaces the live words and index by those of the record.
void mt_state_load() {
    word item = rl_item(2);
    pocket* p = is_pocket_word(item) ? as_pocket(item) : nullptr;
    if (!p || pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_rank(p) != 1 ||
        pocket_shape(p)[0] != MT_RECORD_ITEMS || pocket_type(p) != ET_INT32) {
        // An item of the wrong type, rank or length is not read; the twister starts from the
        // default seed instead.
        mt_seed(uint64_t(default_rl()));
        return;
    }
    const int32_t* d = static_cast<const int32_t*>(pocket_data(p));
    // an index below 0 would read outside the words: twist first instead
    mt_index = d[0] < 0 ? MT_WORDS : d[0];
    for (int i = 0; i < MT_WORDS; i++)
        mt_words[i] = (uint64_t(uint32_t(d[1 + 2 * i])) << 32) | uint32_t(d[2 + 2 * i]);
}

// Must run before a batch of draws and rl_store_state after it: the live variables are shared by
// all namespaces, while the lasting state is in the current one's record.
void rl_load_state() {
    roll_origin = index_origin();
    int32_t g = rl_get_state(0);
    if (g < 0 || g > 2) signal_error(ERR_DOMAIN, 21, 0, SRC, 577);
    rng_generator = g;
    if (g == 0) {
        int32_t s = rl_get_state(1);
        // A stored number outside 1 to LEHMER_MODULUS - 1 is replaced by the default, which also
        // keeps out the state 0 that never advances.
        lehmer_state = s >= 1 && s < LEHMER_MODULUS ? s : default_rl();
    } else if (g == 1) {
        mt_state_load();
    }
    sysvar_block_own();
}

void rl_store_state() {
    // The operating system's generator has no state here, so nothing is written back for it.
    if (rng_generator == 0) rl_set_state(1, lehmer_state);
    else if (rng_generator == 1) mt_state_get();
}

// ---- ⎕RL as the user sees it ----
word rl_value() {
    int32_t g = rl_get_state(0);
    temps_node pair;
    temps_push(&pair, pocket_alloc(ET_NESTED, 1, 2));
    word state;
    // A set flag shows the state as empty instead of the number drawn for it, so assigning the
    // value back asks for a fresh random seed.
    if (g == 0) state = rl_get_state(3) ? 0 : rl_item(1);
    else if (g == 1) state = rl_get_state(4) ? 0 : rl_item(2);
    else state = 0;
    if (!is_pocket_word(state)) state = as_word(shared_empty_numeric());
    // The state is shared with the record, not copied. Its higher count makes the next store
    // allocate a new item, so the value already handed out does not change.
    full_items(pair.pocket)[0] = as_word(add_ref(as_pocket(state)));
    pocket* gen = scalar_int_array(g);
    full_items(pair.pocket)[1] = as_word(gen);
    nested_content_kind(&pair.pocket);
    temps_pop(&pair);
    as_pocket(pair.pocket)->ref_count--;  // the reader takes its own count
    return pair.pocket;
}

// ---- ⎕RL assignment ----
// Every check and every random draw runs before the record changes, so a
// refused value leaves ⎕RL as it was.
namespace {
// Where the checks leave their results until rl_assign commits them. flag is 1 when the value was
// empty and the state was drawn at random.
struct parsed_state {
    int32_t lehmer;
    int32_t flag;
    int32_t index;
    uint64_t words[MT_WORDS];
};
parsed_state parsed;

bool numeric_type(pocket* p) {
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && (element_type_table[pocket_type(p)].class_bits & ETC_NUMERIC);
}

// Element k of the array in the slot as an integer, with the message of a failed conversion.
int64_t read_int(word* slot, uint64_t k, uint32_t message) {
    // Reads through a node with its own count, so the accessor has a slot that stays valid for the
    // whole conversion.
    temps_node hold;
    temps_push(&hold, add_ref(as_pocket(*slot)));
    accessor a;
    acc_init_target_msg(&a, &hold.pocket, TARGET_INTEGER, message);
    // The routine steps one element at a time: k = 1 calls it twice and leaves the second element.
    // For a single element the value is taken straight after the initialisation.
    if (a.count > 1)
        for (uint64_t i = 0; i <= k; i++) a.routine(&a);
    int64_t x = a.value.i64;
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return x;
}

void random_twister_words() {
    // The index 0 set below lets these words be tempered and used before the first twist, as after
    // mt_seed.
    for (int i = MT_WORDS - 1; i >= 0; i--) parsed.words[i] = os_draw();
    parsed.index = 0;
}

void lehmer_check(word* slot) {
    pocket* p = as_pocket(*slot);
    unsigned rank = pocket_rank(p);
    uint64_t n = array_element_count(p);
    if (rank > 1) signal_error(ERR_RANK, 8, 0, SRC, 669);
    if (n == 0) {
        if (!numeric_type(p)) signal_error(ERR_DOMAIN, 8, 0, SRC, 639);
        // os_below gives 0 to LEHMER_MODULUS - 3, so adding 1 can never produce the unusable state
        // 0.
        parsed.lehmer = int32_t(1 + os_below(LEHMER_MODULUS - 2));
        parsed.flag = 1;
        return;
    }
    if (n > 1) signal_error(ERR_LENGTH, 8, 0, SRC, 645);
    int64_t v = read_int(slot, 0, 8);
    // 0 also asks for a random seed, but the flag stays 0, so ⎕RL then shows the number drawn.
    if (v == 0) v = 1 + os_below(LEHMER_MODULUS - 2);
    else if (v < 1 || v >= LEHMER_MODULUS) signal_error(ERR_DOMAIN, 8, 0, SRC, 664);
    parsed.lehmer = int32_t(v);
    parsed.flag = 0;
}

// Accepts an empty numeric value, a single seed or a whole saved state of MT_RECORD_ITEMS numbers,
// and leaves the words in parsed.
void twister_check(word* slot) {
    pocket* p = as_pocket(*slot);
    unsigned rank = pocket_rank(p);
    uint64_t n = array_element_count(p);
    if (rank > 1) signal_error(ERR_RANK, 8, 0, MT_SRC, 248);
    parsed.flag = 0;
    if (n == 0) {
        if (!numeric_type(p)) signal_error(ERR_DOMAIN, 8, 0, MT_SRC, 204);
        random_twister_words();
        parsed.flag = 1;
        return;
    }
    if (n == 1) {
        int64_t c = read_int(slot, 0, 8);
        if (c < 0) signal_error(ERR_DOMAIN, 8, 0, MT_SRC, 244);
        if (c == 0) random_twister_words();
        else { mt_seed_into(parsed.words, uint64_t(c)); parsed.index = 0; }
        return;
    }
    if (n != MT_RECORD_ITEMS) signal_error(ERR_LENGTH, 8, 0, MT_SRC, 228);
    temps_node hold;
    temps_push(&hold, add_ref(p));
    accessor a;
    acc_init_target_msg(&a, &hold.pocket, TARGET_INTEGER, 8);
    int64_t v[MT_RECORD_ITEMS];
    for (int i = 0; i < MT_RECORD_ITEMS; i++) {
        a.routine(&a);
        v[i] = a.value.i64;
        // Each number is half of a 64-bit word or the index, and the record keeps them as 32-bit
        // integers.
        if (v[i] < INT32_MIN || v[i] > INT32_MAX) signal_error(ERR_DOMAIN, 8, 0, MT_SRC, 244);
    }
    temps_pop(&hold);
    release_slot(&hold.pocket);
    // a negative index would lead the next draw outside the words
    if (v[0] < 0) signal_error(ERR_DOMAIN, 8, 0, MT_SRC, 244);
    parsed.index = int32_t(v[0]);
    for (int i = 0; i < MT_WORDS; i++)
        parsed.words[i] = (uint64_t(uint32_t(int32_t(v[1 + 2 * i]))) << 32) | uint32_t(int32_t(v[2 + 2 * i]));
}

// This generator takes no seed, so only an empty numeric vector is accepted.
void os_check(word* slot) {
    pocket* p = as_pocket(*slot);
    if (!(pocket_rank(p) == 1 && array_element_count(p) == 0 && numeric_type(p)))
        signal_error(ERR_DOMAIN, 8, 0, SRC, 624);
}
}  // namespace

void rl_assign() {
    int32_t g = rl_get_state(0), chosen = g;
    word value = Rarg.pocket;
    if (!is_pocket_word(value) || !pocket_is_array(as_pocket(value))) signal_error(ERR_DOMAIN, 8, 0, SRC, 639);
    temps_node state;
    pocket* v = as_pocket(value);
    // A vector of two items is always read as state and generator: 42 1 chooses the twister with
    // seed 42. Anything else is a state for the current generator.
    if (pocket_rank(v) == 1 && pocket_shape(v)[0] == 2) {
        bool nested = pocket_kind_of(v) == KIND_NESTED_ARRAY;
        int64_t gen;
        if (nested) {
            temps_node item;
            temps_push(&item, add_ref(as_pocket(full_items(value)[1])));
            pocket* ip = as_pocket(item.pocket);
            if (!pocket_is_array(ip) || array_element_count(ip) != 1) signal_error(ERR_DOMAIN, 21, 0, SRC, 577);
            gen = read_int(&item.pocket, 0, 21);
            temps_pop(&item);
            release_slot(&item.pocket);
        } else {
            gen = read_int(&Rarg.pocket, 1, 21);
        }
        if (gen < 0 || gen > 2) signal_error(ERR_DOMAIN, 21, 0, SRC, 577);
        chosen = int32_t(gen);
        if (nested) {
            // Goes through Rarg again rather than value, since reading the generator may have
            // moved the array.
            temps_push(&state, add_ref(as_pocket(full_items(Rarg.pocket)[0])));
        } else {
            // A simple pair has no separate array for its state, so the number is made into a
            // scalar that the same checks can take.
            int64_t s = read_int(&Rarg.pocket, 0, 8);
            if (s < INT32_MIN || s > INT32_MAX) signal_error(ERR_DOMAIN, 8, 0, SRC, 664);
            temps_push(&state, scalar_int_array(int32_t(s)));
        }
    } else {
        temps_push(&state, add_ref(v));
    }
    if (chosen == 0) lehmer_check(&state.pocket);
    else if (chosen == 1) twister_check(&state.pocket);
    else os_check(&state.pocket);
    temps_pop(&state);
    release_slot(&state.pocket);
    // checked: now the record changes
    if (chosen != g) {
        sysvar_block_own();
        rl_set_state(0, chosen);
    }
    if (chosen == 0) {
        rl_set_state(1, parsed.lehmer);
        // Item 3 does not exist in a plain ⎕RL, so this store expands the record; the state stored
        // just before is carried into item 1.
        rl_set_state(3, parsed.flag);
    } else if (chosen == 1) {
        // The twister goes into the live words first, because mt_state_get fills the record from
        // them.
        memcpy(mt_words, parsed.words, sizeof mt_words);
        mt_index = parsed.index;
        rl_set_state(4, parsed.flag);
        mt_state_get();
    }
}

// Changes only the generator number and leaves the stored states as they are; the result is the
// previous generator, read before the change.
void rng_select() {
    word w = Rarg.pocket;
    if (!is_pocket_word(w) || !pocket_is_array(as_pocket(w)) || array_element_count(as_pocket(w)) != 1)
        signal_error(ERR_LENGTH, 0, 0, SRC, 538);
    if (!numeric_type(as_pocket(w))) signal_error(ERR_DOMAIN, 21, 0, SRC, 542);
    int64_t v = read_int(&Rarg.pocket, 0, 21);
    if (v < 0 || v > 2) signal_error(ERR_DOMAIN, 21, 0, SRC, 542);
    int32_t previous = rl_get_state(0);
    pocket* r = scalar_int_array(previous);
    release_register(Rslt);
    Rslt.pocket = as_word(r);
    sysvar_block_own();
    rl_set_state(0, int32_t(v));
}

// ---- installation ----
static void set_state_hook(int i, int v) { rl_set_state(i, int32_t(v)); }

// Other code reaches this service through these hooks, and rng_select through I-beam 16807.
void random_install() {
    rl_assign_hook = rl_assign;
    rl_set_state_hook = set_state_hook;
    rl_value_hook = rl_value;
    ibeam_install(16807, rng_select);
}

// The store consults the hooks from the first ⎕RL of CLEAR WS on, so they
// are in place before the interpreter starts.
static const int random_installed = (random_install(), display_tables_install(), 1);
