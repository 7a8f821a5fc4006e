// Completion's sources outside the workspace's names: the tracer's text,
// whose name tokens are offered only when completing in the tracer, and the
// .NET bridge's type and namespace names.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "completion.h"
#include "test_support.h"

namespace completion_sources_test {

namespace {

std::vector<std::u32string> got;
void sink(const char32_t* t, size_t n, void*) { got.emplace_back(t, n); }

long tracer_text(char32_t* out, size_t cap) {
    std::u32string line = U"r←foo bar;baz ⍝ bam 'bat'";
    size_t n = line.size() < cap ? line.size() : cap;
    line.copy(out, n);
    return long(n);
}
long no_trace_window(char32_t*, size_t) { return -1; }

size_t replaced = 0;
std::vector<std::u32string> offered(const char32_t* prefix, uint32_t flags) {
    got.clear();
    replaced = 0;
    std::u32string p(prefix);
    completion_candidates(p.data(), p.size(), flags, sink, nullptr, &replaced);
    return got;
}

TEST(CompletionSources, TheTracersNamesAreOfferedOnlyInTheTracer) {
    test_support::fresh_workspace();
    auto saved = completion_tracer_text_hook;
    completion_tracer_text_hook = tracer_text;
    // names only: not the comment's words, not the string's
    EXPECT_EQ(offered(U"ba", CF_NAMES | CF_TRACER), (std::vector<std::u32string>{U"bar", U"baz"}));
    EXPECT_EQ(offered(U"fo", CF_NAMES | CF_TRACER), (std::vector<std::u32string>{U"foo"}));
    EXPECT_TRUE(offered(U"foo", CF_NAMES | CF_TRACER).empty());   // a candidate is longer than the prefix
    EXPECT_TRUE(offered(U"ba", CF_NAMES | CF_SESSION).empty());
    completion_tracer_text_hook = no_trace_window;
    EXPECT_TRUE(offered(U"ba", CF_NAMES | CF_TRACER).empty());
    completion_tracer_text_hook = saved;
}

}  // namespace

}  // namespace completion_sources_test
