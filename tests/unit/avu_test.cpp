// ⎕AVU inside: the translation-table stack and its lookups, the plain form
// older workspaces store, and the loader's services ("FORCE_AVU3" and one
// mapping installed everywhere).
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "quadavu.h"
#include "sysvars.h"
#include "test_support.h"

namespace avu_test {

namespace {

using test_support::dispatched;
using test_support::signalled_dropping_temps;

void capture(uint32_t) {}

void fresh_workspace() {
    test_support::fresh_workspace();
    output_callback = capture;
    session_is_interactive = 0;
}

std::u16string dmx_message() {
    pocket* d = as_pocket(*dmx_record_slot());
    return static_cast<const char16_t*>(pocket_data(as_pocket(pword(d, DMX_MESSAGE))));
}

const int32_t* codes_of(word v) { return static_cast<const int32_t*>(pocket_data(as_pocket(v))); }

// Assigns the current namespace's ⎕AVU from v; the error number, 0 when taken.
uint32_t assign_avu(pocket* v) {
    release_register(Rarg);
    Rarg.pocket = as_word(v);
    uint32_t e = signalled_dropping_temps([] { sysvar_assign(SV_AVU); });
    release_register(Rarg);
    return e;
}

pocket* default_with(unsigned position, int32_t code) {
    pocket* v = avu_default_vector(1);
    static_cast<int32_t*>(pocket_data(v))[position] = code;
    return v;
}

TEST(AvuStack, PushPopOldestAndEmpty) {
    fresh_workspace();
    EXPECT_EQ(avu_table_stack(AVU_POP), nullptr) << "a pop of an empty stack";
    EXPECT_EQ(avu_table_stack(AVU_OLDEST), nullptr) << "no oldest record in an empty stack";
    avu_table_record* first = avu_table_stack(AVU_PUSH);
    EXPECT_EQ(avu_table_stack(AVU_OLDEST), first) << "one record is the oldest and the newest";
    EXPECT_EQ(first->codes[3], 13u);
    // a record keeps the mapping it copied while the namespace's changes
    ASSERT_EQ(assign_avu(default_with(3, 9786)), 0u);
    avu_table_record* second = avu_table_stack(AVU_PUSH);
    EXPECT_EQ(second->link, first);
    EXPECT_EQ(avu_table_stack(2), second) << "any other code reads the newest";
    EXPECT_EQ(avu_table_stack(AVU_OLDEST), first);
    EXPECT_EQ(first->codes[3], 13u);
    EXPECT_EQ(second->codes[3], 9786u);
    EXPECT_EQ(avu_table_stack(AVU_POP), first);
    // refreshing the newest takes the mapping now in force
    avu_table_record* fresh = avu_stack_refresh_top();
    EXPECT_EQ(fresh->codes[3], 9786u);
    EXPECT_EQ(fresh->link, nullptr);
    avu_table_stack(AVU_PUSH);
    EXPECT_EQ(avu_table_stack(AVU_EMPTY), nullptr);
    EXPECT_EQ(avu_stack_top(), nullptr);
}

TEST(AvuStack, LookupsBothWays) {
    fresh_workspace();
    // every default code point finds its own position through the sorted index
    for (unsigned i = 0; i < AVU_SIZE; i++) {
        EXPECT_EQ(avu_index_of_code(avu_default_table[i]), i);
        EXPECT_EQ(avu_code_of_index(i), avu_default_table[i]);
    }
    const uint8_t bytes[4] = {17, 65, 3, 255};
    uint16_t wide[4];
    avu_bytes_to_utf16(wide, bytes, 4);
    EXPECT_EQ(wide[0], u'a');
    EXPECT_EQ(wide[1], u'A');
    EXPECT_EQ(wide[2], 13);
    EXPECT_EQ(wide[3], 0x2363);
    EXPECT_EQ(avu_stack_top(), nullptr) << "each lookup pops what it pushed";
    // code points above every entry and between entries are absent alike
    ASSERT_EQ(assign_avu(default_with(3, 65535)), 0u);
    EXPECT_EQ(avu_index_of_code(65535), 3u);
    EXPECT_EQ(signalled_dropping_temps([] { avu_index_of_code(13); }), 92u);
    avu_table_stack(AVU_EMPTY);
}

TEST(AvuStack, TranslationErrorNamesTheCodeAndEmptiesTheStack) {
    fresh_workspace();
    avu_stack_push();   // a conversion under way when the error comes
    dispatched([] { avu_index_of_code(65536); });
    EXPECT_EQ(error_number_word, 92u);
    EXPECT_EQ(dmx_message(), u"Unicode character \u2395UCS 65536 has no equivalent in Morvane (not in \u2395AVU)");
    EXPECT_EQ(avu_stack_top(), nullptr);
}

TEST(AvuStore, PlainVectorOfAnOlderWorkspaceBecomesThePair) {
    fresh_workspace();
    release_slot(sysvar_slot_quiet(SV_AVU));
    pocket* v = default_with(3, 9786);
    *sysvar_slot_quiet(SV_AVU) = as_word(v);
    // the reader sees the code points; the slot now holds the pair
    EXPECT_EQ(codes_of(sysvar_value_by_id(SV_AVU))[3], 9786);
    pocket* pair = as_pocket(*sysvar_slot_quiet(SV_AVU));
    ASSERT_EQ(pocket_kind_of(pair), unsigned(KIND_NESTED_ARRAY));
    EXPECT_EQ(pocket_shape(pair)[0], 2u);
    EXPECT_TRUE(as_pocket(static_cast<word*>(pocket_data(pair))[0])->flags & FLAG_NO_SQUEEZE);
    EXPECT_EQ(avu_index_of_code(9786), 3u);
}

TEST(AvuStore, NoValidMappingIsAValueError) {
    struct bad_form {
        const char* what;
        pocket* (*make)();
    };
    const bad_form forms[] = {
        {"empty", [] { return static_cast<pocket*>(nullptr); }},
        {"short vector", [] { return pocket_alloc(ET_INT32, 1, 255); }},
        {"wrong type", [] { return pocket_alloc(ET_FLOAT64, 1, 256); }},
        {"pair of three", [] { return pocket_alloc(ET_NESTED, 1, 3); }},
    };
    for (const bad_form& f : forms) {
        fresh_workspace();
        release_slot(sysvar_slot_quiet(SV_AVU));
        pocket* p = f.make();
        if (p && pocket_type(p) != ET_NESTED)
            memset(pocket_data(p), 0, pocket_element_count(p) * element_type_table[pocket_type(p)].bytes);
        // the slot is found again: the allocation may have moved the block that holds it
        *sysvar_slot_quiet(SV_AVU) = p ? as_word(p) : 0;
        EXPECT_EQ(signalled_dropping_temps([] { sysvar_value_by_id(SV_AVU); }), uint32_t(ERR_VALUE)) << f.what;
    }
}

// Three namespaces beside the root: one sharing its mapping, one with a
// mapping of its own, one that already has the forced code elsewhere.
struct spaces {
    temps_node shared, own, has_code;
};

void make_spaces(spaces* s) {
    temps_push(&s->shared, new_namespace(nullptr));
    temps_push(&s->own, new_namespace(nullptr));
    temps_push(&s->has_code, new_namespace(nullptr));
    word root = as_word(current_space());
    set_current_space(s->own.pocket);
    pocket* v = avu_default_vector(1);
    static_cast<int32_t*>(pocket_data(v))[4] = 9731;
    ASSERT_EQ(assign_avu(v), 0u);
    set_current_space(s->has_code.pocket);
    ASSERT_EQ(assign_avu(default_with(10, 9786)), 0u);
    set_current_space(root);
}

// Every allocation moves every pocket: a pointer kept across one shows.
void relocating(bool on) {
    if (on) g_debug_flags |= DBG_RELOCATE_COUNTDOWN, g_alloc_countdown = 0;
    else g_debug_flags &= ~DBG_RELOCATE_COUNTDOWN;
}

const int32_t* space_codes(const temps_node& n) { return codes_of(avu_space_codes(as_pocket(n.pocket))); }

TEST(AvuForce, ParameterPutsTheCodeAtPositionThreeWhereItIsMissing) {
    static const char16_t* value;
    struct row {
        const char16_t* parameter;
        int32_t expect_at_3;   // in the namespaces that lack the code
    };
    // values that no ⎕AV position can hold change nothing, like negative ones
    const row rows[] = {
        {nullptr, 13},  {u"", 13},       {u"-5", 13},     {u"70000", 13},
        {u"65536", 13}, {u"4294977082", 13}, {u"9786", 9786}, {u"65535", 65535},
    };
    for (const row& r : rows) {
        fresh_workspace();
        value = r.parameter;
        config_value_hook = [](const char16_t* name) -> const char16_t* {
            return std::u16string(name) == u"FORCE_AVU3" ? value : nullptr;
        };
        spaces s;
        make_spaces(&s);
        relocating(true);
        avu_force_code();
        relocating(false);
        std::string what = r.parameter ? std::string(r.parameter, r.parameter + std::char_traits<char16_t>::length(r.parameter)) : "absent";
        EXPECT_EQ(codes_of(sysvar_value_by_id(SV_AVU))[3], r.expect_at_3) << what;
        EXPECT_EQ(space_codes(s.shared)[3], r.expect_at_3) << what;
        EXPECT_EQ(space_codes(s.own)[3], r.expect_at_3) << what;
        EXPECT_EQ(space_codes(s.own)[4], 9731) << what << ": the other positions stay";
        if (r.expect_at_3 == 9786) {
            EXPECT_EQ(space_codes(s.has_code)[3], 13) << "a namespace that has the code is untouched";
            EXPECT_EQ(space_codes(s.has_code)[10], 9786);
            // the lookups of each namespace find the new position
            for (temps_node* n : {&s.shared, &s.own}) {
                push_space_frame();
                set_current_space(n->pocket);
                EXPECT_EQ(avu_index_of_code(9786), 3u);
                pop_space_frame();
            }
        }
        config_value_hook = nullptr;
        g_temps_head = nullptr;
    }
}

TEST(AvuForce, OneMappingInstalledEverywhere) {
    fresh_workspace();
    spaces s;
    make_spaces(&s);
    release_register(Rarg);
    Rarg.pocket = as_word(default_with(3, 9787));
    relocating(true);
    avu_set_everywhere();
    relocating(false);
    release_register(Rarg);
    EXPECT_EQ(codes_of(sysvar_value_by_id(SV_AVU))[3], 9787);
    for (temps_node* n : {&s.shared, &s.own, &s.has_code}) {
        EXPECT_EQ(space_codes(*n)[3], 9787);
        EXPECT_EQ(space_codes(*n)[4], 32) << "the old mapping is gone";
    }
    // without a value: the default table
    avu_set_everywhere();
    EXPECT_EQ(space_codes(s.own)[3], 13);
    EXPECT_EQ(new_value_register, 0u);
    g_temps_head = nullptr;
}

}  // namespace

}  // namespace avu_test
