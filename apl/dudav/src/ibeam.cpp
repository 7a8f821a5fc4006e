// The I-beam dispatcher: operand checks, the number table with each number's
// arity, the withdrawn and unsupported numbers, and the services the
// dispatcher performs itself.
#include <ctime>
#include "ibeam.h"
#include "accessor.h"
#include "error.h"
#include "linemarks.h"
#include "heap.h"
#include "catenate.h"
#include "ibeam_case.h"
#include "magicdfn.h"
#include "root.h"
#include "silevels.h"

// Runs the I-beam whose number is the operand held in PFUNCTION. The dispatcher checks the
// operand, finds its row by binary search, tests the presence of a left argument against that row,
// and then signals an error, runs a case of the inline switch or calls a service. Services come
// from an array parallel to the table, which subsystems fill through the install function, with a
// small built-in fallback behind it. Arguments travel in the shared registers Larg and Rarg and
// results in Rslt. The dispatcher releases both arguments after a normal return, so inline cases
// leave them in place.
word (*ibeam_operand_hook)(word) = nullptr;
// Starts at the default handler; when it is set to null, the numbers passed through it end in the
// unsupported error.
void (*ibeamx_dispatch_hook)(int32_t) = ibeamx_dispatch;
void (*ibeam_catenate_hook)() = prim_catenate;

uint8_t defined_operator_monadic_call = 0;
uint32_t visual_style_mode = 1;   // the header drawing mode of themed drawing
uint32_t screen_scale[2] = {100, 100};
uint32_t screen_scaled = 0;
uint8_t remote_connected = 0;


// The definitions also say extern, because a const at namespace scope otherwise has internal
// linkage and would not be found from here.
extern const char prime_factors_text[];
extern const char source_form_text[];

namespace {

// The dispatcher tests only IB_MONADIC and IB_DYADIC; IB_EITHER and IB_ANY both let the call
// through. IB_ANY marks the withdrawn and unsupported rows, so their own message appears with or
// without a left argument.
enum ib_arity : uint8_t { IB_MONADIC, IB_DYADIC, IB_EITHER, IB_ANY };
// Only IB_SERVICE rows accept an installed function; an IB_INLINE row needs a case in run_inline.
enum ib_kind : uint8_t { IB_SERVICE, IB_INLINE, IB_WITHDRAWN, IB_UNSUPPORTED };

struct ibeam_row {
    uint32_t number;
    ib_arity arity;
    ib_kind kind;
};

// Ascending by number.
const ibeam_row ibeam_table[] = {
    {8, IB_DYADIC, IB_SERVICE},
    {10, IB_EITHER, IB_SERVICE},
    {16, IB_EITHER, IB_SERVICE},
    {20, IB_EITHER, IB_SERVICE},
    {60, IB_MONADIC, IB_SERVICE},
    {85, IB_DYADIC, IB_SERVICE},
    {101, IB_ANY, IB_WITHDRAWN},
    {102, IB_MONADIC, IB_INLINE},
    {127, IB_MONADIC, IB_SERVICE},
    {155, IB_ANY, IB_WITHDRAWN},
    {180, IB_MONADIC, IB_SERVICE},
    {181, IB_MONADIC, IB_SERVICE},
    {200, IB_MONADIC, IB_SERVICE},
    {210, IB_MONADIC, IB_INLINE},
    {211, IB_MONADIC, IB_INLINE},
    {219, IB_DYADIC, IB_SERVICE},
    {220, IB_DYADIC, IB_SERVICE},
    {400, IB_EITHER, IB_SERVICE},
    {510, IB_EITHER, IB_SERVICE},
    {511, IB_EITHER, IB_SERVICE},
    {600, IB_MONADIC, IB_SERVICE},
    {666, IB_EITHER, IB_INLINE},
    {667, IB_MONADIC, IB_INLINE},
    {685, IB_ANY, IB_WITHDRAWN},
    {700, IB_EITHER, IB_SERVICE},
    {701, IB_ANY, IB_WITHDRAWN},
    {702, IB_EITHER, IB_SERVICE},
    {703, IB_MONADIC, IB_SERVICE},
    {800, IB_EITHER, IB_SERVICE},
    {819, IB_EITHER, IB_SERVICE},
    {900, IB_EITHER, IB_INLINE},
    {911, IB_EITHER, IB_SERVICE},
    {950, IB_EITHER, IB_SERVICE},
    {1060, IB_ANY, IB_WITHDRAWN},
    {1100, IB_ANY, IB_WITHDRAWN},
    {1111, IB_MONADIC, IB_SERVICE},
    {1112, IB_MONADIC, IB_SERVICE},
    {1113, IB_ANY, IB_WITHDRAWN},
    {1159, IB_DYADIC, IB_SERVICE},
    {1215, IB_MONADIC, IB_SERVICE},
    {1234, IB_MONADIC, IB_SERVICE},
    {1300, IB_MONADIC, IB_INLINE},
    {1400, IB_MONADIC, IB_SERVICE},
    {1500, IB_EITHER, IB_SERVICE},
    {2000, IB_EITHER, IB_SERVICE},
    {2001, IB_EITHER, IB_SERVICE},
    {2002, IB_MONADIC, IB_SERVICE},
    {2005, IB_EITHER, IB_SERVICE},
    {2010, IB_EITHER, IB_SERVICE},
    {2011, IB_EITHER, IB_SERVICE},
    {2012, IB_MONADIC, IB_SERVICE},
    {2014, IB_MONADIC, IB_SERVICE},
    {2015, IB_EITHER, IB_SERVICE},
    {2016, IB_MONADIC, IB_SERVICE},
    {2017, IB_EITHER, IB_SERVICE},
    {2018, IB_EITHER, IB_SERVICE},
    {2019, IB_EITHER, IB_SERVICE},
    {2020, IB_EITHER, IB_SERVICE},
    {2021, IB_EITHER, IB_SERVICE},
    {2022, IB_EITHER, IB_INLINE},
    {2023, IB_EITHER, IB_INLINE},
    {2030, IB_EITHER, IB_SERVICE},
    {2031, IB_EITHER, IB_SERVICE},
    {2032, IB_EITHER, IB_SERVICE},
    {2033, IB_EITHER, IB_INLINE},
    {2034, IB_MONADIC, IB_INLINE},
    {2035, IB_EITHER, IB_SERVICE},
    {2040, IB_ANY, IB_WITHDRAWN},
    {2041, IB_EITHER, IB_SERVICE},
    {2099, IB_MONADIC, IB_SERVICE},
    {2100, IB_MONADIC, IB_SERVICE},
    {2101, IB_MONADIC, IB_SERVICE},
    {2102, IB_MONADIC, IB_SERVICE},
    {2194, IB_DYADIC, IB_SERVICE},
    {2328, IB_EITHER, IB_SERVICE},
    {2329, IB_MONADIC, IB_SERVICE},
    {2350, IB_EITHER, IB_SERVICE},
    {2400, IB_MONADIC, IB_SERVICE},
    {2401, IB_MONADIC, IB_SERVICE},
    {2450, IB_EITHER, IB_SERVICE},
    {2451, IB_EITHER, IB_SERVICE},
    {2452, IB_EITHER, IB_SERVICE},
    {2453, IB_EITHER, IB_SERVICE},
    {2454, IB_EITHER, IB_SERVICE},
    {2455, IB_EITHER, IB_SERVICE},
    {2500, IB_EITHER, IB_SERVICE},
    {2501, IB_EITHER, IB_SERVICE},
    {2502, IB_EITHER, IB_SERVICE},
    {2503, IB_EITHER, IB_SERVICE},
    {2504, IB_EITHER, IB_SERVICE},
    {2505, IB_EITHER, IB_SERVICE},
    {2510, IB_EITHER, IB_SERVICE},
    {2520, IB_EITHER, IB_SERVICE},
    {3000, IB_DYADIC, IB_SERVICE},
    {3001, IB_ANY, IB_WITHDRAWN},
    {3002, IB_MONADIC, IB_SERVICE},
    {3003, IB_MONADIC, IB_SERVICE},
    {3004, IB_MONADIC, IB_SERVICE},
    {3005, IB_MONADIC, IB_SERVICE},
    {3006, IB_MONADIC, IB_SERVICE},
    {3007, IB_ANY, IB_WITHDRAWN},
    {3008, IB_MONADIC, IB_SERVICE},
    {3009, IB_MONADIC, IB_SERVICE},
    {3317, IB_MONADIC, IB_SERVICE},
    {3320, IB_MONADIC, IB_SERVICE},
    {3321, IB_MONADIC, IB_SERVICE},
    {3322, IB_MONADIC, IB_INLINE},
    {3323, IB_DYADIC, IB_SERVICE},
    {3400, IB_ANY, IB_WITHDRAWN},
    {3401, IB_ANY, IB_WITHDRAWN},
    {3402, IB_ANY, IB_WITHDRAWN},
    {3403, IB_ANY, IB_WITHDRAWN},
    {3500, IB_EITHER, IB_SERVICE},
    {3501, IB_EITHER, IB_INLINE},
    {3502, IB_MONADIC, IB_SERVICE},
    {3550, IB_MONADIC, IB_SERVICE},
    {3551, IB_DYADIC, IB_SERVICE},
    {3552, IB_EITHER, IB_SERVICE},
    {3600, IB_MONADIC, IB_SERVICE},
    {3601, IB_MONADIC, IB_SERVICE},
    {3602, IB_MONADIC, IB_SERVICE},
    {4000, IB_ANY, IB_UNSUPPORTED},
    {4001, IB_ANY, IB_UNSUPPORTED},
    {4002, IB_ANY, IB_UNSUPPORTED},
    {4007, IB_ANY, IB_UNSUPPORTED},
    {4010, IB_ANY, IB_UNSUPPORTED},
    {4011, IB_ANY, IB_UNSUPPORTED},
    {4012, IB_ANY, IB_UNSUPPORTED},
    {4013, IB_ANY, IB_UNSUPPORTED},
    {4070, IB_EITHER, IB_SERVICE},
    {4074, IB_MONADIC, IB_SERVICE},
    {4454, IB_EITHER, IB_SERVICE},
    {5046, IB_ANY, IB_WITHDRAWN},
    {5175, IB_MONADIC, IB_SERVICE},
    {5176, IB_MONADIC, IB_SERVICE},
    {5177, IB_MONADIC, IB_SERVICE},
    {5179, IB_MONADIC, IB_SERVICE},
    {5977, IB_MONADIC, IB_SERVICE},
    {7159, IB_EITHER, IB_SERVICE},
    {7160, IB_EITHER, IB_SERVICE},
    {7161, IB_MONADIC, IB_SERVICE},
    {7162, IB_DYADIC, IB_SERVICE},
    {7357, IB_EITHER, IB_INLINE},
    {8410, IB_MONADIC, IB_SERVICE},
    {8411, IB_MONADIC, IB_SERVICE},
    {8412, IB_MONADIC, IB_SERVICE},
    {8413, IB_MONADIC, IB_SERVICE},
    {8414, IB_MONADIC, IB_SERVICE},
    {8415, IB_MONADIC, IB_SERVICE},
    {8416, IB_MONADIC, IB_SERVICE},
    {8417, IB_MONADIC, IB_SERVICE},
    {8418, IB_MONADIC, IB_SERVICE},
    {8419, IB_MONADIC, IB_SERVICE},
    {8659, IB_EITHER, IB_SERVICE},
    {8666, IB_EITHER, IB_SERVICE},
    {8667, IB_EITHER, IB_SERVICE},
    {8674, IB_MONADIC, IB_SERVICE},
    {8792, IB_DYADIC, IB_SERVICE},
    {8835, IB_EITHER, IB_SERVICE},
    {8984, IB_MONADIC, IB_SERVICE},
    {10000, IB_MONADIC, IB_SERVICE},
    {10001, IB_EITHER, IB_SERVICE},
    {16807, IB_MONADIC, IB_SERVICE},
    {25600, IB_MONADIC, IB_SERVICE},
    {39000, IB_ANY, IB_UNSUPPORTED},
    {49374, IB_MONADIC, IB_SERVICE},
    {50100, IB_MONADIC, IB_SERVICE},
    {537413, IB_DYADIC, IB_INLINE},
};
constexpr uint32_t IBEAM_ROWS = sizeof ibeam_table / sizeof ibeam_table[0];
// Parallel to ibeam_table by row index. Static storage starts it all null, and null means nothing
// has been installed for that row.
ibeam_service installed[IBEAM_ROWS];

// Binary search over the half-open range lo to hi, giving the row index or -1. It relies on the
// table staying in ascending order: a row put in the wrong place can become unreachable.
int row_of(uint32_t n) {
    uint32_t lo = 0, hi = IBEAM_ROWS;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (ibeam_table[mid].number == n) return int(mid);
        if (ibeam_table[mid].number < n) lo = mid + 1;
        else hi = mid;
    }
    return -1;
}

// A call is monadic when Larg holds no pocket word; the arity checks and 7357 both rest on this
// test.
bool has_left() { return is_pocket_word(Larg.pocket); }

// Takes over the caller's reference to p and drops the previous result. A shared or borrowed
// pocket must therefore be passed through add_ref first.
void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

// The kind is tested first, so a nested array or a non-array is turned away before its type
// indexes the table.
bool simple_numeric(pocket* p) {
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return false;
    return element_type_table[pocket_type(p)].class_bits & ETC_NUMERIC;
}

// Product of the axis lengths: shape 2 3 gives 6, a scalar has no axes and gives 1, and any zero
// axis gives 0.
uint64_t element_count(pocket* p) {
    uint64_t n = 1;
    for (unsigned i = 0; i < pocket_rank(p); i++) n *= p->w[i];
    return n;
}

// The value of a simple numeric singleton as a 32-bit integer; a value that is
// not whole or does not fit is a DOMAIN ERROR with the given message.
int32_t singleton_int(word v, uint32_t message_id) {
    // The order matters: the word must be known to be a pocket, and the pocket an array, before
    // its shape is read. Any rank passes if there is one element, so a 1 by 1 matrix is accepted.
    if (!is_pocket_word(v) || !pocket_is_array(as_pocket(v)) || element_count(as_pocket(v)) != 1 ||
        !simple_numeric(as_pocket(v)))
        signal_error(ERR_DOMAIN, int32_t(message_id), 0, "ibeam", __LINE__);
    // The array is held by a counted reference of its own while the accessor reads it. The node
    // lives in this stack frame, so it has to be popped before the function returns.
    temps_node hold;
    temps_push(&hold, add_ref(as_pocket(v)));
    accessor a;
    acc_init_target_msg(&a, &hold.pocket, TARGET_INTEGER, message_id);
    int64_t x = a.value.i64;
    temps_pop(&hold);
    release_slot(&hold.pocket);
    // Tested in 64 bits before narrowing, so 2147483648 is an error instead of wrapping to
    // -2147483648.
    if (x < INT32_MIN || x > INT32_MAX) signal_error(ERR_DOMAIN, int32_t(message_id), 0, "ibeam", __LINE__);
    return int32_t(x);
}

// The first element of Rarg as an integer, or the default when it has none.
int32_t first_int_of_rarg(int32_t dflt) {
    word v = Rarg.pocket;
    // The default also answers for a character or nested array, not only for an empty one; no
    // error is raised here for those.
    if (!is_pocket_word(v) || !pocket_is_array(as_pocket(v)) || !simple_numeric(as_pocket(v)) ||
        element_count(as_pocket(v)) == 0)
        return dflt;
    temps_node hold;
    temps_push(&hold, add_ref(as_pocket(v)));
    accessor a;
    acc_init_target_msg(&a, &hold.pocket, TARGET_INTEGER, 42);
    int64_t x = a.value.i64;
    temps_pop(&hold);
    release_slot(&hold.pocket);
    return int32_t(x);
}

// Message 61 carries the number. It serves the unsupported rows and also service rows for which no
// function is found.
[[noreturn]] void unsupported(uint32_t n) { signal_error(ERR_DOMAIN, 61, 0, "ibeam", __LINE__, int(n)); }

void run_inline(uint32_t n) {
    switch (n) {
    case 102: {
        // The count includes the reference held by Rarg itself; a word that is not a pocket
        // answers 0.
        uint64_t count = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket)->ref_count : 0;
        set_result(unsigned_to_scalar(count));
        return;
    }
    case 210: set_result(float_scalar(performance_count())); return;
    case 211: set_result(float_scalar(performance_frequency())); return;
    case 900: set_result(add_ref(defined_operator_monadic_call ? shared_one() : shared_zero())); return;
    case 1300: system_error(first_int_of_rarg(0));
    // the session on a terminal has no caption, keyboard-state pane or other
    // session windows to refresh or update
    case 2022:
    // Rslt is not touched, so these calls produce no result of their own.
    case 2023: return;
    case 2033: {
        // The argument is read first, so a bad one signals before the result or the mode changes.
        int32_t v = singleton_int(Rarg.pocket, 42);
        set_result(scalar_int_array(int32_t(visual_style_mode)));
        // The unsigned comparison rejects negatives too, since -1 becomes 4294967295. A value
        // outside 0 to 2 leaves the mode as it was, and the call still answers the current mode.
        if (uint32_t(v) <= 2) visual_style_mode = uint32_t(v);
        return;
    }
    case 2034: {
        // Text or an empty argument yields the default 0, which the range check below turns into a
        // DOMAIN ERROR.
        int32_t v = first_int_of_rarg(0);
        // lengths are scaled back by dividing by the percentage
        if (v < 1) signal_error(ERR_DOMAIN, 0, 0, "ibeam", __LINE__);
        // The old percentage is answered before it is overwritten. From the initial state, an
        // argument of 150 answers 100, sets both words to 150 and sets screen_scaled to 1; a later
        // 100 clears it again.
        set_result(scalar_int_array(int32_t(screen_scale[0])));
        screen_scale[0] = screen_scale[1] = uint32_t(v);
        screen_scaled = v != 100;
        return;
    }
    case 3322: set_result(add_ref(shared_one())); return;
    case 3501: set_result(scalar_int_array(remote_connected)); return;
    case 7357:
        if (has_left()) {
            if (!ibeam_catenate_hook) unsupported(n);
            ibeam_catenate_hook();
            return;
        }
        // The result is the right argument itself, not a copy. It needs a count of its own because
        // the dispatcher releases Rarg afterwards.
        set_result(add_ref(as_pocket(Rarg.pocket)));
        return;
    case 537413:
        // Compares the register words, not the contents: two equal arrays held in different
        // pockets answer 0.
        set_result(add_ref(Larg.pocket == Rarg.pocket ? shared_one() : shared_zero()));
        return;
    case 666: magic_run_dfn(0, source_form_text);
    case 667: magic_run_dfn(0, prime_factors_text);
    default: unsupported(n);
    }
}

// Fallback for service rows with nothing installed; an installed function for the same number
// takes precedence.
ibeam_service heap_service(uint32_t n) {
    switch (n) {
    case 2000: return workspace_statistics;
    case 2002: return workspace_compact_to;
    case 819: return case_convert_ibeam;
    case 5977: return ibeam_5977;
    case 50100: return lc_of_levels;
    default: return nullptr;
    }
}

}  // namespace

int32_t ibeam_scalar_int(word v, uint32_t message_id) { return singleton_int(v, message_id); }
int32_t ibeam_first_int(int32_t dflt) { return first_int_of_rarg(dflt); }
// Answers null for an unknown, inline, withdrawn or unsupported number, as well as for a service
// row with no function.
ibeam_service ibeam_installed(uint32_t number) {
    int r = row_of(number);
    return r < 0 ? nullptr : installed[r] ? installed[r] : heap_service(number);
}

pocket* unsigned_to_scalar(uint64_t n) {
    // 2147483647 still becomes an integer scalar, while 2147483648 becomes a float. Above 2 to the
    // power 53 the double may round, so 9007199254740993 comes back as 9007199254740992.
    if (n <= 2147483647u) return scalar_int_array(int32_t(n));
    pocket* p = float_scalar(double(n));
    p->flags |= FLAG_SQUEEZED;
    return p;
}

int ibeam_install(uint32_t number, ibeam_service service) {
    int r = row_of(number);
    // Refusing other kinds keeps their entries in installed null. For a service row the latest
    // call wins, and installing null restores the fallback.
    if (r < 0 || ibeam_table[r].kind != IB_SERVICE) return 0;
    installed[r] = service;
    return 1;
}

void ibeam_dispatch() {
    // A function-local static is initialised once, on the first dispatch, so this subsystem's
    // services are in place before any row is looked up.
    static const bool own_installed = (ibeam_own_services_install(), true);
    (void)own_installed;
    word x = ibeam_operand_hook ? ibeam_operand_hook(PFUNCTION) : PFUNCTION;
    // These three checks separate SYNTAX, LENGTH and DOMAIN errors; singleton_int alone would
    // report each of them as DOMAIN.
    if (!is_pocket_word(x) || !pocket_is_array(as_pocket(x))) signal_error(ERR_SYNTAX, 5, 0, "ibeam", __LINE__);
    if (element_count(as_pocket(x)) != 1) signal_error(ERR_LENGTH, 5, 0, "ibeam", __LINE__);
    if (!simple_numeric(as_pocket(x))) signal_error(ERR_DOMAIN, 5, 0, "ibeam", __LINE__);
    // A negative operand wraps to a large unsigned number, -1 to 4294967295, which matches no row
    // and is rejected below as a DOMAIN ERROR.
    uint32_t n = uint32_t(singleton_int(x, 5));
    // Released only after the number has been read, because x may be PFUNCTION itself.
    release_slot(&PFUNCTION);

    int r = row_of(n);
    if (r < 0) {
        // The table has no rows from 9000 to 9999; that range goes to the hook without an arity
        // check here, so 9500 is passed on while 3999 is a DOMAIN ERROR.
        if (n < 9000 || n > 9999) signal_error(ERR_DOMAIN, 5, 0, "ibeam", __LINE__);
        if (!ibeamx_dispatch_hook) unsupported(n);
        ibeamx_dispatch_hook(int32_t(n));
    } else {
        const ibeam_row& row = ibeam_table[r];
        // Arity is settled before the kind is looked at, so neither inline cases nor services need
        // to repeat this test.
        if (row.arity == IB_MONADIC && has_left()) signal_error(ERR_SYNTAX, 24, 0, "ibeam", __LINE__);
        if (row.arity == IB_DYADIC && !has_left()) signal_error(ERR_SYNTAX, 23, 0, "ibeam", __LINE__);
        switch (row.kind) {
        case IB_WITHDRAWN: signal_error(ERR_DOMAIN, 60, 0, "ibeam", __LINE__, int(n));
        case IB_UNSUPPORTED: unsupported(n);
        case IB_INLINE: run_inline(n); break;
        case IB_SERVICE: {
            // The installed function is preferred, then the built-in one: 819 runs
            // case_convert_ibeam unless something else was installed for it.
            ibeam_service s = installed[r] ? installed[r] : heap_service(n);
            if (!s) unsupported(n);
            s();
            break;
        }
        }
    }
    // Reached only on a normal return, since signal_error does not come back. The arguments stay
    // alive until here, so a service can read them throughout its run.
    release_register(Rarg);
    release_register(Larg);
}
