// Source references: the slot each item keeps, the record operations and
// their edge cases, link vectors, function records of the older layout
// brought up to date, and the references a script fix and the pass after a
// load give the functions of a script.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include "exec.h"
#include "file_links.h"
#include "fnbody.h"
#include "heap.h"
#include "host.h"
#include "names.h"
#include "source_ref.h"
#include "test_support.h"

namespace source_ref_test {

namespace {

using test_support::chars;
using test_support::fresh_workspace;
using test_support::pockets_tagged;

uint64_t function_records_of_version(unsigned v) {
    std::pair<unsigned, uint64_t> s{v, 0};
    // The callback captures nothing, so the wanted version and the running count travel together
    // through the untyped argument, as one pair.
    heap_for_each_pocket([](pocket* p, void* a) {
        auto* t = static_cast<std::pair<unsigned, uint64_t>*>(a);
        if (is_function_record(p) && record_layout_version(p) == t->first) t->second++;
    }, &s);
    return s.second;
}

// A defined function, held by the node (counted).
void fixed_twice(temps_node* h) {
    temps_push(h, test_support::fix({U"r←twice a", U"r←a×2"}, U"twice"));
    // A failed assertion here returns from this helper alone; the calling test would still run on.
    ASSERT_TRUE(is_pocket_word(h->pocket));
}

word* items(pocket* v) { return static_cast<word*>(pocket_data(v)); }

// None of the three items has a reference, but for two reasons: the namespace and the variable
// have no slot at all, while the function has one that holds 0. Both must read the same through
// source_slot_value and source_ref_get.
TEST(SourceRef, NoAuxAttributeWithoutASlotOrWithAnEmptyOne) {
    fresh_workspace();
    temps_node ns, var, fn;
    temps_push(&ns, new_namespace(nullptr));
    temps_push(&var, test_support::int_scalar(3));
    fixed_twice(&fn);
    struct { const char* what; pocket* item; bool slot; } cases[] = {
        {"namespace without class information", as_pocket(ns.pocket), false},
        {"variable", as_pocket(var.pocket), false},
        {"function with an empty slot", as_pocket(fn.pocket), true},
    };
    for (auto& c : cases) {
        EXPECT_FALSE(has_aux_attribute(c.item)) << c.what;
        EXPECT_EQ(source_slot(c.item) != nullptr, c.slot) << c.what;
        EXPECT_EQ(source_slot_value(c.item), 0u) << c.what;
        // Starting at 9 shows that source_ref_get writes zeros itself when there is no reference,
        // rather than leaving the outputs alone.
        uint32_t first = 9, count = 9;
        EXPECT_EQ(source_ref_get(c.item, &first, &count), 0u) << c.what;
        EXPECT_EQ(first, 0u);
        EXPECT_EQ(count, 0u);
    }
    // Nodes are popped in the reverse order of their pushes. Popping does not give up the count,
    // so each word is released separately afterwards.
    for (temps_node* h : {&fn, &var, &ns}) {
        temps_pop(h);
        release_word(h->pocket);
    }
    EXPECT_EQ(heap_check_guarded(), 0);
}

// An integer scalar has nowhere to keep a reference, so the call must neither leave a record
// allocated nor keep a count on the source. Both baselines are taken after the pushes, just before
// the call.
TEST(SourceRef, SetOnAnItemWithoutASlotLeavesNothingBehind) {
    fresh_workspace();
    temps_node var, src;
    temps_push(&var, test_support::int_scalar(3));
    temps_push(&src, test_support::lines({U"a", U"b"}));
    uint64_t records = pockets_tagged(SOURCE_REF_TAG), counted = as_pocket(src.pocket)->ref_count;
    source_ref_set(&var.pocket, &src.pocket, 1, 1);
    EXPECT_EQ(pockets_tagged(SOURCE_REF_TAG), records);
    EXPECT_EQ(as_pocket(src.pocket)->ref_count, counted);
    temps_pop(&src);
    release_word(src.pocket);
    temps_pop(&var);
    release_word(var.pocket);
}

// Follows one source's count through the life of its references: a record adds one count to the
// source however many functions share that record, and the last function to drop the record gives
// that count back.
TEST(SourceRef, SetGetCopyAndDropKeepTheCounts) {
    fresh_workspace();
    temps_node fn, other, src;
    fixed_twice(&fn);
    temps_push(&other, test_support::fix({U"r←thrice a", U"r←a×3"}, U"thrice"));
    temps_push(&src, test_support::lines({U"∇r←twice a", U"r←a×2", U"∇"}));
    uint64_t counted = as_pocket(src.pocket)->ref_count;
    source_ref_set(&fn.pocket, &src.pocket, 0, 3);
    ASSERT_TRUE(has_aux_attribute(as_pocket(fn.pocket)));
    word r = source_slot_value(as_pocket(fn.pocket));
    ASSERT_TRUE(is_source_ref(r));
    EXPECT_EQ(pocket_block_words(as_pocket(r)), uint64_t(SOURCE_REF_WORDS));
    EXPECT_EQ(pword(as_pocket(r), 3), 0u);
    EXPECT_EQ(pword(as_pocket(r), 4), 1u);
    EXPECT_EQ(as_pocket(r)->ref_count, 1u);
    EXPECT_EQ(as_pocket(src.pocket)->ref_count, counted + 1);
    uint32_t first = 9, count = 9;
    EXPECT_EQ(source_ref_get(as_pocket(fn.pocket), &first, &count), src.pocket);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(count, 3u);
    // a second set replaces the record and lets the first go
    source_ref_set(&fn.pocket, &src.pocket, 1, 1);
    // Still one above the baseline: the new record took a count and the replaced one returned its
    // own. A leaked first record would show here as two above.
    EXPECT_EQ(as_pocket(src.pocket)->ref_count, counted + 1);
    // Copying shares the record instead of duplicating it, so both slots hold the same word and
    // the record's count goes from 1 to 2.
    source_ref_copy(as_pocket(fn.pocket), as_pocket(other.pocket));
    r = source_slot_value(as_pocket(fn.pocket));
    EXPECT_EQ(source_slot_value(as_pocket(other.pocket)), r);
    EXPECT_EQ(as_pocket(r)->ref_count, 2u);
    drop_aux_attribute(as_pocket(fn.pocket));
    EXPECT_FALSE(has_aux_attribute(as_pocket(fn.pocket)));
    // The record can still be read after the first drop because the other function holds it.
    EXPECT_EQ(as_pocket(r)->ref_count, 1u);
    drop_aux_attribute(as_pocket(other.pocket));
    EXPECT_EQ(as_pocket(src.pocket)->ref_count, counted);
    EXPECT_EQ(pockets_tagged(SOURCE_REF_TAG), 0u);
    temps_pop(&src);
    release_word(src.pocket);
    temps_pop(&other);
    release_word(other.pocket);
    temps_pop(&fn);
    release_word(fn.pocket);
    EXPECT_EQ(heap_check_guarded(), 0);
}

// Link vectors of n items, item k (from 1) the integer 10k.
pocket* link_vector(unsigned n) {
    pocket* v = pocket_alloc(ET_NESTED, 1, n);
    // The slots are cleared before the loop, so while int_scalar allocates, the part of the vector
    // not yet filled holds zero words and no leftover bits.
    memset(pocket_data(v), 0, n * sizeof(word));
    for (unsigned k = 0; k < n; k++) items(v)[k] = as_word(test_support::int_scalar(int(10 * (k + 1))));
    return v;
}

// Four items are too few, so the call returns false and both outputs keep their -1. Five items
// give 50 as the first line and leave the last at -1; six give 50 and 60.
TEST(SourceRef, LinkLinesReadItemFiveAndSixWhenPresent) {
    fresh_workspace();
    struct { unsigned items; bool read; int64_t first, last; } cases[] = {
        {4, false, -1, -1}, {5, true, 50, -1}, {6, true, 50, 60},
    };
    for (auto& c : cases) {
        temps_node h;
        temps_push(&h, link_vector(c.items));
        int64_t first = -1, last = -1;
        EXPECT_EQ(link_lines(h.pocket, &first, &last), c.read) << c.items;
        EXPECT_EQ(first, c.first) << c.items;
        EXPECT_EQ(last, c.last) << c.items;
        temps_pop(&h);
        release_word(h.pocket);
    }
}

// Setting item 4 does nothing to a vector of three items, and reading it there gives 0. On the
// vector of four the value is stored and counted, so its count becomes 2: one for the node and one
// for the vector.
TEST(SourceRef, LinkItemFourAndWrapping) {
    fresh_workspace();
    temps_node shortv, longv, value;
    temps_push(&shortv, link_vector(3));
    temps_push(&longv, link_vector(4));
    temps_push(&value, chars(U"kept"));
    link_set_item4(&shortv.pocket, value.pocket);
    link_set_item4(&longv.pocket, value.pocket);
    EXPECT_EQ(link_item4(shortv.pocket), 0u);
    EXPECT_EQ(link_item4(longv.pocket), value.pocket);
    EXPECT_EQ(as_pocket(value.pocket)->ref_count, 2u);
    // wrapping: the value becomes item 1 of six, its count moving in
    word before = value.pocket;
    // The call replaces the word in the node with the new vector, which is why the old word is
    // saved first. The count of 2 stays the same, now made up of longv's item 4 and the wrapper's
    // item 1.
    link_wrap(&value.pocket);
    ASSERT_EQ(pocket_kind_of(as_pocket(value.pocket)), unsigned(KIND_NESTED_ARRAY));
    EXPECT_EQ(pocket_element_count(as_pocket(value.pocket)), 6u);
    EXPECT_EQ(items(as_pocket(value.pocket))[0], before);
    EXPECT_EQ(as_pocket(before)->ref_count, 2u);
    for (temps_node* h : {&value, &longv, &shortv}) {
        temps_pop(h);
        release_word(h->pocket);
    }
    EXPECT_EQ(heap_check_guarded(), 0);
}

// A source whose first item is not a link gives null, and so does the zero word that stands for no
// source.
TEST(SourceRef, FileLinkOfASourceIsItsFirstItemWhenALink) {
    fresh_workspace();
    temps_node linked, plain;
    temps_push(&linked, link_holder_of(file_link_new()));
    temps_push(&plain, test_support::lines({U"a"}));
    EXPECT_EQ(as_word(file_link_of(linked.pocket)), items(as_pocket(linked.pocket))[0]);
    EXPECT_EQ(file_link_of(plain.pocket), nullptr);
    EXPECT_EQ(file_link_of(0), nullptr);
    temps_pop(&plain);
    release_word(plain.pocket);
    temps_pop(&linked);
    release_word(linked.pocket);
}

// A record of the layout before the source word, made by hand from a current
// one: 12 words, version 4, the same counted words.
pocket* older_copy(pocket* fn) {
    word* b = getspace(FR_OLD_WORDS);
    b[1] = 1;
    // The padding bits stay those of the new block, since they belong to its own allocation. The
    // other flags come from the function, except the four bits from 28 up, which take the older
    // version number.
    b[2] = (b[2] & FLAG_PAD_MASK) | (fn->flags & ~(FLAG_PAD_MASK | (uint64_t(0xF) << 28))) |
           (uint64_t(FR_OLD_VERSION) << 28);
    for (int k = 3; k < FR_OLD_WORDS; k++) {
        word v = pword(fn, k);
        // The copy shares the function's pockets, so each one gains a count. The word at
        // FR_FIX_TIME is copied without one, even if its bits happen to look like a pocket word.
        if (k != FR_FIX_TIME && is_pocket_word(v)) add_ref(as_pocket(v));
        b[k] = v;
    }
    return reinterpret_cast<pocket*>(b);
}

// The upgrade puts a longer record in place of the old one, so every word that pointed to the old
// record has to be redirected. The test gives the record two holders of different kinds and
// expects both to end on the same new record.
TEST(SourceRef, OlderFunctionRecordsAreUpgradedAndEveryHolderFollows) {
    fresh_workspace();
    temps_node fn;
    fixed_twice(&fn);
    temps_node old;
    temps_push(&old, older_copy(as_pocket(fn.pocket)));
    word body = pword(as_pocket(fn.pocket), FR_BODY);
    // two holders: a name and an array
    pocket* node = test_support::node("old");
    store_counted(&sn_value(node), old.pocket);
    sn_set_class(node, NC_FUNCTION);
    // This count is for the array. Once the node's own count is released below, two remain, the
    // name's and the array's, and the upgraded record must show the same 2.
    add_ref(as_pocket(old.pocket));
    pocket* array = test_support::nest({as_pocket(old.pocket)});
    temps_pop(&old);
    release_word(old.pocket);
    temps_node harray;
    temps_push(&harray, array);
    EXPECT_EQ(function_records_of_version(FR_OLD_VERSION), 1u);
    function_records_upgrade();
    EXPECT_EQ(function_records_of_version(FR_OLD_VERSION), 0u);
    // The name is looked up afresh, so that the checks do not rest on a pointer taken before the
    // upgrade allocated new records.
    node = test_support::node("old");
    pocket* now = as_pocket(sn_value(node));
    ASSERT_TRUE(is_function_record(now));
    EXPECT_EQ(record_layout_version(now), FR_VERSION);
    EXPECT_GE(pocket_block_words(now), uint64_t(FR_WORDS));
    EXPECT_EQ(pword(now, FR_BODY), body);
    EXPECT_EQ(pword(now, FR_SOURCE), 0u);
    // The upgraded record has an empty source word and carries this flag, the same state that
    // lines() sets up by hand before calling source_refs_convert.
    EXPECT_TRUE(now->flags & FR_SOURCE_IN_SCRIPT);
    EXPECT_EQ(items(as_pocket(harray.pocket))[0], as_word(now));
    EXPECT_EQ(now->ref_count, 2u);
    temps_pop(&harray);
    release_word(harray.pocket);
    temps_pop(&fn);
    release_word(fn.pocket);
    EXPECT_EQ(heap_check_guarded(), 0);
}

// ---- a script fixed in a child interpreter ----
int report_fd = -1;

const char32_t* const script[] = {
    U":Namespace N", U":Class C", U"∇r←Get", U"r←1", U"∇", U":EndClass", U"∇r←Top", U"r←3", U"∇", U":EndNamespace",
};
// Kept outside the functions because input_line_text points into its buffer after lines() has
// returned.
std::u32string fix_text;

// Leaves the current space set to the one searched, so a caller that needs the root must fetch it
// beforehand. The lookup does not create a missing name.
pocket* member(pocket* ns, const char* name) {
    set_current_space(as_word(ns));
    return symbol_lookup(name, strlen(name), ET_CHAR8, lookup_no_insert, 0);
}

// Each function's reference: first+count, "lines" when its source is the
// namespace's script, or "-" when it has none.
std::string references(pocket* root) {
    pocket* n = space_of_ref(sn_value(member(root, "N")));
    pocket* c = space_of_ref(sn_value(member(n, "C")));
    uint32_t f, k;
    // The namespace's own source is the yardstick: a function's reference counts as "lines" when
    // it holds the very same word, not merely equal text.
    word script_lines = source_ref_get(n, &f, &k);
    std::string out;
    for (auto [ns, name] : {std::pair{c, "Get"}, std::pair{n, "Top"}}) {
        pocket* fn = as_pocket(sn_value(member(ns, name)));
        uint32_t first = 0, count = 0;
        word s = source_ref_get(fn, &first, &count);
        out += s ? std::to_string(first) + "+" + std::to_string(count) + (s == script_lines ? " lines;" : ";") : "-;";
    }
    return out;
}

// Stands in for the interpreter's line input. The first call hands over the ⎕FIX statement; the
// second comes once that has run, inspects the result in three stages and ends the child.
long lines(int) {
    static int n = 0;
    switch (n++) {
        case 0:
            input_line_text = fix_text.c_str();
            return long(fix_text.size());
        default: {
            // Taken before references(), which moves the current space through member().
            pocket* root = current_space();
            std::string r = references(root) + " ";
            // as an older image's functions: no reference, marked for the pass
            for (auto [ns, name] : {std::pair{"C", "Get"}, std::pair{"", "Top"}}) {
                pocket* sp = space_of_ref(sn_value(member(root, "N")));
                if (*ns) sp = space_of_ref(sn_value(member(sp, ns)));
                pocket* fn = as_pocket(sn_value(member(sp, name)));
                // Both steps are needed to imitate an older function: the slot is emptied, and the
                // flag tells the pass that the source is to be found in the script.
                drop_aux_attribute(fn);
                fn->flags |= FR_SOURCE_IN_SCRIPT;
            }
            r += references(root) + " ";
            source_refs_convert();
            r += references(root) + " ";
            r += heap_check_guarded() == 0 ? " heap" : " broken";
            test_support::end_child_session(report_fd, r);
        }
    }
}

TEST(SourceRef, ScriptFunctionsGetTheirLinesFromTheFixAndFromThePassAfterALoad) {
    fix_text = U"⎕FIX";
    // Each script line becomes a quoted item of the statement. None of them contains a quote, so
    // no doubling is needed.
    for (const char32_t* l : script) fix_text += U" '" + std::u32string(l) + U"'";
    std::string got = test_support::run_child_session(&report_fd, lines);
    // The three groups are the references after the fix, after they were removed, and after the
    // pass, which must restore exactly what the fix gave. The double space before "heap" comes
    // from the last group's trailing blank and the word's own leading one.
    EXPECT_EQ(got, "2+3 lines;6+3 lines; -;-; 2+3 lines;6+3 lines;  heap");
}

}  // namespace

}  // namespace source_ref_test
