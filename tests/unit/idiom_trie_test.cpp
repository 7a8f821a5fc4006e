// The idiom index as built at start-up: its root, the first level marked as
// candidates, each pattern's phrase ending in the idiom that owns it (the
// later record where two share a pattern), and one node per distinct prefix.
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include "idiom.h"
#include "tokens.h"

namespace idiom_trie_test {

namespace {

// The pattern as the index holds it (Á is the byte 0xC1 there).
std::u16string indexed_pattern(unsigned i) {
    std::u16string s;
    for (const char16_t* p = idiom_record_get(i).pattern; *p; p++) s += *p == u'Á' ? char16_t(0xC1) : *p;
    return s;
}

const idiom_node* find_in_chain(const idiom_node* n, char16_t c) {
    for (; n; n = n->next_sibling)
        if (n->ch == c) return n;
    return nullptr;
}

uint64_t count_nodes(const idiom_node* n) {
    uint64_t k = 0;
    for (; n; n = n->next_sibling) k += 1 + count_nodes(n->first_child);
    return k;
}

TEST(IdiomIndex, RootAndFirstLevel) {
    ASSERT_NE(idiom_trie, nullptr);
    EXPECT_EQ(idiom_trie->ch, 0xFFFFu);
    EXPECT_EQ(idiom_trie->result, -2);
    EXPECT_EQ(idiom_trie->next_sibling, nullptr);
    // the first level: one node per distinct first character, in the order
    // the table first uses them, each a candidate
    std::u16string firsts;
    for (unsigned i = 0; i < IDIOM_COUNT; i++) {
        std::u16string p = indexed_pattern(i);
        if (!p.empty() && firsts.find(p[0]) == std::u16string::npos) firsts += p[0];
    }
    std::u16string seen;
    for (const idiom_node* n = idiom_trie->first_child; n; n = n->next_sibling) {
        seen += char16_t(n->ch);
        EXPECT_EQ(n->result, -3) << "first-level node " << n->ch;
    }
    EXPECT_EQ(seen, firsts);
}

TEST(IdiomIndex, EveryPhraseEndsInItsIdiom) {
    // the owner of each pattern is the last record that has it; empty rows own none
    std::map<std::u16string, int> owner;
    std::set<std::u16string> prefixes;
    for (unsigned i = 0; i < IDIOM_COUNT; i++) {
        std::u16string p = indexed_pattern(i);
        if (p.empty()) continue;
        owner[p] = int(i);
        for (size_t k = 1; k <= p.size(); k++) prefixes.insert(p.substr(0, k));
    }
    for (const auto& [p, i] : owner) {
        const idiom_node* n = find_in_chain(idiom_trie->first_child, p[0]);
        for (size_t k = 1; n && k < p.size(); k++) n = find_in_chain(n->first_child, p[k]);
        ASSERT_NE(n, nullptr) << "pattern of idiom " << i;
        // a one-character phrase ends on the first level, which stays a candidate
        EXPECT_EQ(n->result, p.size() == 1 ? -3 : i) << "pattern of idiom " << i;
    }
    // no node beyond the prefixes of the patterns, and within the pool
    EXPECT_EQ(count_nodes(idiom_trie->first_child), prefixes.size());
    EXPECT_LE(prefixes.size(), 254u);
}

TEST(IdiomIndex, ALaterEqualPatternWinsAndChainsKeepFirstUse) {
    const idiom_node* chain = nullptr;
    idiom_trie_insert(&chain, u"ab", 5);
    idiom_trie_insert(&chain, u"ac", 7);
    idiom_trie_insert(&chain, u"ab", 9);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->ch, u'a');
    EXPECT_EQ(chain->result, -1);  // no phrase ends at a
    EXPECT_EQ(chain->next_sibling, nullptr);
    const idiom_node* b = chain->first_child;
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->next_sibling, nullptr);
    EXPECT_EQ(b->ch, u'b');
    EXPECT_EQ(b->result, 9);
    EXPECT_EQ(b->next_sibling->ch, u'c');
    EXPECT_EQ(b->next_sibling->result, 7);
    EXPECT_EQ(count_nodes(chain), 3u);
}

}  // namespace

}  // namespace idiom_trie_test
