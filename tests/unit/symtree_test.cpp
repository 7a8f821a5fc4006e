// Symbol trees: insertion and search over every character width, ordering,
// rebalancing of long chains, removal, release of names and whole trees,
// links, trimmed lookups and the line name table.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "names.h"
#include "heap.h"
#include "root.h"
#include "exec.h"
#include "si.h"
#include "error.h"
#include "test_support.h"

namespace symtree_test {

namespace {

using test_support::fresh_workspace;

using test_support::empty_current_space;

using test_support::len16;
using test_support::enter;
using test_support::find;

pocket* define(const char16_t* name, int v) {
    // held while the value is made, as the tokeniser's line holds its names
    temps_node hold;
    temps_push(&hold, add_ref(enter(name)));
    pocket* val = scalar_int_array(v);
    pocket* n = as_pocket(hold.pocket);
    temps_pop(&hold);
    release_slot(&sn_value(n));
    sn_value(n) = as_word(val);
    sn_set_class(n, NC_VARIABLE);
    n->ref_count--;   // the hold ends; the defined name stays
    return n;
}

std::u16string name_of(pocket* n) { return std::u16string(sn_name(n)); }

std::vector<std::u16string> names_in_order() {
    std::vector<std::u16string> v;
    for (pocket* p = symtree_next(nullptr); p; p = symtree_next(p)) v.push_back(name_of(p));
    return v;
}

int depth_of(pocket* n) {
    if (!n) return 0;
    int l = pword(n, SN_LEFT) ? depth_of(sn_left(n)) : 0;
    int r = sn_is_thread(n) ? 0 : depth_of(sn_right(n));
    return 1 + std::max(l, r);
}
int tree_depth() {
    pocket* h = as_pocket(root_slot(RS_CURRENT_TREE));
    return pword(h, SN_LEFT) ? depth_of(sn_left(h)) : 0;
}

// Every node's count is its own links plus what the test holds; threads lead
// to the successor.
void check_tree(uint64_t expected_nodes) {
    uint64_t n = 0;
    for (pocket* p = symtree_next(nullptr); p; p = symtree_next(p)) {
        ASSERT_GE(p->ref_count, sn_own_links(p)) << "count below links for " << n;
        if (sn_is_thread(p)) {
            pocket* s = symtree_next(p);
            if (s) EXPECT_EQ(sn_right(p), s);
            else EXPECT_TRUE(sn_is_header(sn_right(p)));
        }
        n++;
    }
    EXPECT_EQ(n, expected_nodes);
}

using test_support::is_free;

TEST(SymbolTree, EveryWidthFindsTheSameNodeAndNamesSortAsText) {
    fresh_workspace();
    empty_current_space();
    EXPECT_EQ(symtree_next(nullptr), nullptr);
    EXPECT_EQ(symtree_node_count(nullptr), 0u);
    EXPECT_EQ(symtree_to_vine(as_pocket(root_slot(RS_CURRENT_TREE))), 0u);
    EXPECT_EQ(find(u"A"), nullptr);

    for (const char16_t* s : {u"B", u"AB", u"A", u"Δx", u"b", u"ABC"}) define(s, 1);
    EXPECT_EQ(names_in_order(), (std::vector<std::u16string>{u"A", u"AB", u"ABC", u"B", u"b", u"Δx"}));
    check_tree(6);

    pocket* ab = find(u"AB");
    ASSERT_NE(ab, nullptr);
    const char c8[] = "AB";
    const uint32_t c32[] = {'A', 'B'};
    EXPECT_EQ(symbol_lookup(c8, 2, ET_CHAR8, lookup_no_insert, 0), ab);
    EXPECT_EQ(symbol_lookup(c8, 2, ET_WCHAR8, lookup_no_insert, 0), ab);
    EXPECT_EQ(symbol_lookup(c32, 2, ET_WCHAR32, lookup_no_insert, 0), ab);
    EXPECT_EQ(last_found_node, ab);
    // a new name entered from 32-bit text is stored in 16 bits
    const uint32_t d32[] = {0x394, 'y'};
    pocket* dy = symbol_lookup(d32, 2, ET_WCHAR32, new_symbol_node, 0);
    EXPECT_EQ(name_of(dy), u"Δy");
    EXPECT_EQ(find(u"Δy"), dy);
    // prefixes and extensions of a name are other names
    EXPECT_EQ(find(u"ABCD"), nullptr);
    EXPECT_EQ(find(u""), nullptr);
    EXPECT_EQ(symtree_node_count(nullptr), 7u);
    // a new node is undefined, owned by the current namespace
    EXPECT_EQ(sn_class(dy), NC_UNDEFINED);
    EXPECT_EQ(node_owner_space(dy), current_space());
}

TEST(SymbolTree, SortedInsertionRebalancesAtDepth64) {
    for (bool increasing : {true, false}) {
        fresh_workspace();
        empty_current_space();
        const int n = 2000;
        int deepest = 0;
        for (int i = 0; i < n; i++) {
            int k = increasing ? i : n - 1 - i;
            char16_t name[8];
            name[0] = u'N';   // then four decimal digits
            name[1] = char16_t(u'0' + k / 1000);
            name[2] = char16_t(u'0' + k / 100 % 10);
            name[3] = char16_t(u'0' + k / 10 % 10);
            name[4] = char16_t(u'0' + k % 10);
            name[5] = 0;
            define(name, k % 100);
            deepest = std::max(deepest, tree_depth());
        }
        // a search never walks further than 64 levels before rebalancing, so
        // the chain never grows far beyond that
        EXPECT_LE(deepest, SYMTREE_MAX_DESCENT + 1);
        check_tree(n);
        std::vector<std::u16string> v = names_in_order();
        ASSERT_EQ(v.size(), size_t(n));
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
        EXPECT_NE(find(u"N0000"), nullptr);
        EXPECT_NE(find(u"N1999"), nullptr);
        EXPECT_NE(find(u"N1000"), nullptr);
        symtree_rebalance(as_pocket(root_slot(RS_CURRENT_TREE)));
        EXPECT_LE(tree_depth(), 12);   // log2(2000) is about 11
        check_tree(n);
        EXPECT_EQ(names_in_order(), v);
        pocket* h = as_pocket(root_slot(RS_CURRENT_TREE));
        EXPECT_EQ(h->ref_count, 1u + 2u);   // last thread, namespace, root slot 3
    }
}

TEST(SymbolTree, RemovalKeepsOrderCountsAndThreads) {
    fresh_workspace();
    empty_current_space();
    // a scrambled order gives nodes with two children, one child and none
    std::vector<std::u16string> all;
    for (int i = 0; i < 300; i++) {
        int k = (i * 7919) % 300;
        std::u16string s = u"v";
        s += char16_t(u'A' + k / 26 / 26 % 26);
        s += char16_t(u'A' + k / 26 % 26);
        s += char16_t(u'A' + k % 26);
        all.push_back(s);
        enter(s.c_str());
    }
    std::sort(all.begin(), all.end());
    std::vector<std::u16string> kept;
    for (size_t i = 0; i < all.size(); i++) {
        if (i % 3 == 1) {
            pocket* n = find(all[i].c_str());
            ASSERT_NE(n, nullptr);
            symtree_remove_node(n);
        } else {
            kept.push_back(all[i]);
        }
    }
    EXPECT_EQ(names_in_order(), kept);
    check_tree(kept.size());
    for (size_t i = 0; i < all.size(); i++) EXPECT_EQ(find(all[i].c_str()) != nullptr, i % 3 != 1);
    // the remaining names are unused: a flattening purges them all
    EXPECT_EQ(symtree_to_vine(as_pocket(root_slot(RS_CURRENT_TREE))), 0u);
    EXPECT_EQ(symtree_next(nullptr), nullptr);
}

TEST(SymbolTree, ReleaseDropsUnassignedNamesAndKeepsDefinedOnes) {
    fresh_workspace();
    empty_current_space();
    define(u"m", 1);
    define(u"z", 2);
    pocket* a = add_ref(enter(u"looked"));   // as a token vector would hold it
    pocket* d = add_ref(define(u"kept", 3));
    word w = as_word(a);
    release_slot(&w);
    EXPECT_EQ(find(u"looked"), nullptr);
    w = as_word(d);
    release_slot(&w);
    EXPECT_EQ(find(u"kept"), d);
    EXPECT_EQ(names_in_order(), (std::vector<std::u16string>{u"kept", u"m", u"z"}));
    check_tree(3);
}

TEST(SymbolTree, DroppedTreeFreesNodesExceptThoseHeldOutside) {
    fresh_workspace();
    empty_current_space();
    word saved = root_slot(RS_CURRENT_TREE);
    pocket* h = new_tree_header();
    root_slot(RS_CURRENT_TREE) = as_word(h);
    std::vector<pocket*> nodes;
    for (const char16_t* s : {u"d", u"b", u"f", u"a", u"c", u"e", u"g"}) nodes.push_back(define(s, 5000));
    pocket* held = add_ref(find(u"c"));
    pocket* value = add_ref(as_pocket(sn_value(held)));
    root_slot(RS_CURRENT_TREE) = saved;
    word w = as_word(h);
    release_slot(&w);
    EXPECT_TRUE(is_free(h));
    for (pocket* n : nodes) EXPECT_EQ(is_free(n), n != held);
    EXPECT_EQ(sn_class(held), NC_UNDEFINED);
    EXPECT_EQ(sn_value(held), 0u);
    EXPECT_EQ(pword(held, SN_LEFT), 0u);
    EXPECT_EQ(pword(held, SN_RIGHT), 0u);
    EXPECT_EQ(pword(held, SN_OWNER), 0u);
    EXPECT_EQ(held->ref_count, 1u);
    EXPECT_EQ(value->ref_count, 1u);   // the node let its value go
    w = as_word(held);
    release_slot(&w);
    EXPECT_TRUE(is_free(held));
    w = as_word(value);
    release_slot(&w);
}

[[noreturn]] void heap_check_failed(int code) {
    fprintf(stderr, "system error %d while the heap moved\n", code);
    abort();
}

// Every allocation moves every pocket and checks every count, so a pointer
// kept across one, or a count gone wrong, shows at once.
TEST(SymbolTree, NamesEnterSafelyWhileEveryAllocationMovesTheHeap) {
    fresh_workspace();
    empty_current_space();
    auto saved_hook = system_error_hook;
    system_error_hook = heap_check_failed;
    push_marker_frame();
    g_alloc_countdown = 0;
    g_debug_flags |= DBG_RELOCATE_COUNTDOWN;

    root_slot(65) = as_word(wide_string_array(u"fromarray"));
    pocket* n = lookup_name_array(new_symbol_node, as_pocket(root_slot(65)));
    EXPECT_EQ(name_of(n), u"fromarray");
    root_slot(66) = as_word(add_ref(n));
    // texts outside the context pocket stay where they are
    char plain[] = "plain";
    EXPECT_EQ(name_of(intern_name_text(false, plain, as_pocket(root_slot(66)), 0, 0, false, nullptr)), u"plain");
    EXPECT_EQ(name_of(intern_name_text(true, u"wide", as_pocket(root_slot(66)), 0, 0, false, nullptr)), u"wide");
    // a named namespace, and a node's own name entered into it from outside
    pocket* kid = new_namespace(enter(u"kid"));
    word w = as_word(kid);
    release_slot(&w);
    set_current_space(sn_value(find(u"kid")));
    EXPECT_EQ(name_of(intern_node_name(as_pocket(root_slot(66)))), u"fromarray");
    for (int i = 0; i < 80; i++) {   // sorted names: rebalances on the way
        char16_t name[4] = {u'k', char16_t(u'0' + i / 10), char16_t(u'0' + i % 10), 0};
        enter(name);
    }
    EXPECT_NE(find(u"fromarray"), as_pocket(root_slot(66)));
    EXPECT_NE(find(u"k79"), nullptr);

    g_debug_flags &= ~DBG_RELOCATE_COUNTDOWN;
    pop_frame();
    system_error_hook = saved_hook;
    set_current_space(as_word(space_parent(current_space())));
    EXPECT_EQ(names_in_order(), (std::vector<std::u16string>{u"fromarray", u"kid", u"plain", u"wide"}));
    check_tree(4);
    release_slot(&root_slot(65));
    release_slot(&root_slot(66));
}

TEST(SymbolTree, LinksAreFollowedToTheirEnd) {
    fresh_workspace();
    empty_current_space();
    pocket* target = define(u"target", 7);
    pocket* mid = enter(u"mid");
    sn_set_class(mid, NC_LINK);
    sn_value(mid) = as_word(add_ref(target));
    pocket* first = enter(u"first");
    sn_set_class(first, NC_LINK);
    sn_value(first) = as_word(add_ref(mid));
    EXPECT_EQ(find(u"first"), target);
    EXPECT_EQ(last_found_node, first);
    EXPECT_EQ(follow_links(first), target);
    // a link whose value is no node stops at the link
    pocket* odd = enter(u"odd");
    sn_set_class(odd, NC_LINK);
    sn_value(odd) = as_word(scalar_int_array(3));
    EXPECT_EQ(find(u"odd"), odd);
}

int test_sysvar_id(const void* text, unsigned type, uint64_t length) {
    pocket* list = as_pocket(root_slot(RS_SYSVAR_NAMES));
    const char16_t* t = static_cast<const char16_t*>(text);
    for (uint64_t i = 0; i < ((list->flags >> 4) & 0xFFF); i++) {
        const char16_t* n = sn_name(as_pocket(list->w[i])) + 1;
        if (len16(n) == length && std::memcmp(n, t, length * 2) == 0) return int(i);
    }
    return -1;
}

TEST(SymbolTree, TrimmedLookupOfNamesAndSystemNames) {
    fresh_workspace();
    empty_current_space();
    pocket* abc = define(u"abc", 1);
    EXPECT_EQ(lookup_trimmed_name(u"  abc ", 6), abc);
    EXPECT_EQ(lookup_trimmed_name(u"   ", 3), nullptr);
    EXPECT_EQ(lookup_trimmed_name(u"ab", 2), nullptr);
    auto saved = system_variable_id_hook;
    system_variable_id_hook = test_sysvar_id;
    pocket* io = lookup_trimmed_name(u" ⎕IO ", 5);
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(name_of(io), u"⎕IO");
    EXPECT_EQ(sn_class(io), NC_SYSTEM);
    EXPECT_EQ(lookup_trimmed_name(u"⎕NOSUCH", 7), nullptr);
    system_variable_id_hook = saved;
}

TEST(SymbolTree, LineNameMarkersStackAndRestoreValues) {
    fresh_workspace();
    empty_current_space();
    pocket* x = define(u"x", 4);
    pocket* y = enter(u"y");
    word xv = sn_value(x);
    // a table with room for 8 names, as the tokeniser makes it
    word* t = getspace(3 + 8);
    t[1] = 1;
    t[2] = KIND_POCKET_LIST;
    name_table_register = word(t);
    auto append = [](pocket* n) {
        pocket* tab = as_pocket(name_table_register);
        uint64_t k = (tab->flags >> 4) & 0xFFF;
        tab->w[k] = as_word(add_ref(n));
        tab->flags += 1 << 4;
        push_line_name_marker();
    };
    EXPECT_EQ(line_name_index(x), 0u);   // not listed: the table's length
    append(x);
    append(y);
    EXPECT_EQ(line_name_index(x), 0u);
    EXPECT_EQ(line_name_index(y), 1u);
    append(x);   // the same name again: a second marker on the first
    EXPECT_EQ(line_name_index(x), 2u);
    EXPECT_TRUE(is_line_name_marker(sn_value(x)));
    trim_line_name_table();
    EXPECT_EQ(pocket_block_words(as_pocket(name_table_register)), 3u + 3u);
    EXPECT_EQ(sn_value(x), xv);
    EXPECT_EQ(sn_value(y), 0u);
    discard_line_name_table();
    EXPECT_EQ(name_table_register, 0u);
    EXPECT_EQ(sn_value(x), xv);
    EXPECT_EQ(x->ref_count, sn_own_links(x));
}

}  // namespace

}  // namespace symtree_test
