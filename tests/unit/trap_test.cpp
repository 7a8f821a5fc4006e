// The localised ⎕TRAP/⎕DMX pair: what a localisation saves, that the saved
// ⎕DMX record is never overwritten by a later error, and what the pop brings
// back; the reader's view of a :Trap item.
#include <gtest/gtest.h>
#include <cstdarg>
#include "fncall.h"
#include "names.h"
#include "sysvars.h"
#include "test_support.h"
#include "trap.h"

namespace trap_test {

namespace {

using test_support::dispatched;

using test_support::dmx;
uint32_t dmx_en(pocket* r) { return uint32_t(pword(r, DMX_OSKIND_EN) >> 32); }

// Records an error in ⎕DMX as the dispatcher does, without its unwinding.
void record(uint32_t en, ...) {
    va_list args;
    va_start(args, en);
    dmx_record_error(en, 0, 0, "t", 2, 0, args);
    va_end(args);
}

void fresh() {
    test_support::fresh_workspace();
    running_flag = 0;
    error_services = {};
    session_is_interactive = 0;
}

// ⎕TRAP←(11 'S') through the store, as an assignment would.
void assign_trap_11_s() {
    pocket* spec = pocket_alloc(ET_NESTED, 1, 2);
    word* it = static_cast<word*>(pocket_data(spec));
    it[0] = as_word(scalar_int_array(11));
    pocket* s = pocket_alloc(ET_CHAR8, 0, 1);
    *static_cast<uint8_t*>(pocket_data(s)) = 'S';
    static_cast<word*>(pocket_data(spec))[1] = as_word(s);
    test_support::put(REG_RARG, spec);
    sysvar_assign(SV_TRAP);
    release_register(Rarg);
}

TEST(LocalisedTrap, PopBringsBackTheOuterTrapAndTheOuterDmxRecord) {
    fresh();
    dispatched([] { signal_error(ERR_DOMAIN, 0, 0, "t", 1); });
    pocket* outer_record = dmx();
    ASSERT_EQ(dmx_en(outer_record), 11u);
    assign_trap_11_s();
    word outer_trap = *trap_slot();
    ASSERT_EQ(pocket_shape(as_pocket(outer_trap))[0], 1u);

    pocket* f = push_frame_by_class(5 + 3, FC_LOCALS, 0);
    memset(pw(f) + 5, 0, 3 * sizeof(word));
    pword(f, 4) = 1;
    trap_clear();
    rebind_local_name(0, trap_name_node(), trap_init(), NC_SYSTEM);
    EXPECT_EQ(pocket_shape(as_pocket(*trap_slot()))[0], 0u) << "the new level starts empty";
    EXPECT_EQ(pword(outer_record, DMX_SAVED_COUNT), 1u);

    // An error inside the level gets a record of its own.
    record(ERR_LENGTH);
    EXPECT_NE(dmx(), outer_record);
    EXPECT_EQ(dmx_en(dmx()), 5u);
    EXPECT_EQ(dmx_en(outer_record), 11u) << "a saved record is never overwritten";

    si_release_frame_locals();
    EXPECT_EQ(*trap_slot(), outer_trap);
    EXPECT_EQ(dmx(), outer_record);
    EXPECT_EQ(pword(outer_record, DMX_SAVED_COUNT), 0u);
    heap_check_all(0);
}

TEST(LocalisedTrap, ATrapItemShowsOnlyItsCodesAndColon) {
    fresh();
    // What trap_localise stores: (codes ':' marked-position-vector).
    pocket* f = push_frame_by_class(TRAP_FRAME_WORDS, FC_LOCALS, 0);
    memset(pw(f) + 5, 0, 4 * sizeof(word));
    pword(f, 4) = 1;
    f->flags |= LOCALS_TRAP_FRAME;
    trap_clear();
    rebind_local_name(0, trap_name_node(), trap_init(), NC_SYSTEM);
    pocket* item = pocket_alloc(ET_NESTED, 1, 3);
    word* it = static_cast<word*>(pocket_data(item));
    it[0] = as_word(scalar_int_array(11));
    pocket* c = pocket_alloc(ET_CHAR8, 0, 1);
    *static_cast<uint8_t*>(pocket_data(c)) = ':';
    static_cast<word*>(pocket_data(item))[1] = as_word(c);
    pocket* where = pocket_alloc(ET_INT32, 1, 2);
    where->flags |= TRAP_INTERNAL_MARK;
    static_cast<word*>(pocket_data(item))[2] = as_word(where);
    test_support::put(REG_RARG, item);
    sysvar_assign(SV_TRAP);
    release_register(Rarg);

    pocket* stored = as_pocket(static_cast<word*>(pocket_data(as_pocket(*trap_slot())))[0]);
    EXPECT_EQ(trap_item_check(stored), unsigned(ET_INT32));
    pocket* shown = as_pocket(sysvar_value_shown(SV_TRAP));
    pocket* one = as_pocket(static_cast<word*>(pocket_data(shown))[0]);
    EXPECT_EQ(pocket_shape(one)[0], 2u) << "position and depth are never visible";
    add_ref(shown);
    test_support::release(shown);

    si_release_frame_locals();
}

}  // namespace

}  // namespace trap_test
