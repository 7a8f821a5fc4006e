// The WSEXT and CFEXT lists and the search over their extensions.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "config.h"
#include "extsearch.h"

namespace extsearch_test {

namespace {

const char16_t* wsext = nullptr;
const char16_t* cfext = nullptr;
const char16_t* parameters(const char16_t* name) {
    std::u16string n(name);
    if (n == u"WSEXT") return wsext;
    if (n == u"CFEXT") return cfext;
    return nullptr;
}

struct tried {
    std::vector<std::u16string> extensions;
    int succeed_at = -1;
};
int attempt(const char16_t* extension, const char32_t*, void* data) {
    auto* t = static_cast<tried*>(data);
    t->extensions.push_back(extension);
    return int(t->extensions.size()) - 1 == t->succeed_at ? 0 : 2;
}

std::vector<std::u16string> search(const char16_t* list, const char32_t* name, int succeed_at = -1) {
    config_value_hook = parameters;
    wsext = list;
    extension_lists_forget();
    tried t;
    t.succeed_at = succeed_at;
    ws_extension_search(attempt, name, &t);
    config_value_hook = nullptr;
    extension_lists_forget();   // the next test reads the lists of its own parameters
    return t.extensions;
}

using L = std::vector<std::u16string>;

}  // namespace

TEST(ExtensionSearch, ListsByParameterAndDefault) {
    struct { const char16_t* list; const char32_t* name; L want; } rows[] = {
        {nullptr, U"ws", {u".tws", u""}},
        {u".abc", U"ws", {u".abc"}},
        {u":.abc:.def", U"ws", {u"", u".abc", u".def"}},
        {u"", U"ws", {u""}},
        {u".x:.y", U"dir/ws.old", {u".x"}},     // has a '.': once, first extension
        {u".x:.y", U"dir/", {u".x"}},           // ends in a separator
        {u".x:.y", U"c:", {u".x"}},
        {u".x:.y", U"a.b/ws", {u".x", u".y"}},  // an earlier component's '.' does not count
        {u".x:.y", U"", {u".x"}},
    };
    for (auto& r : rows) EXPECT_EQ(search(r.list, r.name), r.want) << std::string(r.name, r.name + 0);
    EXPECT_EQ(search(u".a:.b:.c", U"ws", 1), (L{u".a", u".b"}));   // stops at the first success
}

TEST(ExtensionSearch, DefaultExtensionsAndComponentFiles) {
    config_value_hook = parameters;
    wsext = nullptr;
    cfext = nullptr;
    extension_lists_forget();
    EXPECT_EQ(std::u16string(ws_default_extension()), u".tws");
    EXPECT_EQ(std::u16string(cf_default_extension()), u".tcf");
    tried t;
    cf_extension_search(attempt, &t);
    EXPECT_EQ(t.extensions, (L{u".tcf", u""}));
    wsext = u"";
    extension_lists_forget();
    EXPECT_EQ(std::u16string(ws_default_extension()), u"");
    // the lists are kept: a change of the parameter is not seen until forgotten
    wsext = u".new";
    EXPECT_EQ(std::u16string(ws_extension_list()), u"");
    config_value_hook = nullptr;
    extension_lists_forget();
}

TEST(ExtensionSearch, OverlongItemsArePassedOverNotCopiedWhole) {
    std::u16string list = u".a:" + std::u16string(100000, u'x') + u":.b";
    EXPECT_EQ(search(list.c_str(), U"ws"), (L{u".a", u".b"}));
    extension_lists_forget();
}

}  // namespace extsearch_test
