// The test plug-in library, loaded as the native-call loader loads it: its
// handshake takes the service directory, and its exports then reach the
// interpreter through the tables alone.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <cstring>
#include <vector>
#include "../../interop/plugin_services.h"
#include "test_support.h"

using namespace test_support;

namespace {

using handshake_fn = int32_t (*)(const uint64_t*, void*);

struct loaded_library {
    void* handle;
    explicit loaded_library(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~loaded_library() {
        if (handle) dlclose(handle);
    }
    template <class F> F get(const char* name) { return reinterpret_cast<F>(dlsym(handle, name)); }
};

TEST(PluginLibrary, TheHandshakeAnswersAndRefusesAsBuilt) {
    struct case_ { const char* path; int32_t answer; };
    for (const case_& c : {case_{TAVREL_TEST_PLUGIN, 0}, {TAVREL_TEST_PLUGIN_REFUSES, int32_t(ERR_DOMAIN)}}) {
        SCOPED_TRACE(c.path);
        loaded_library lib(c.path);
        ASSERT_NE(lib.handle, nullptr) << dlerror();
        auto handshake = lib.get<handshake_fn>("TavrelGetInterpreterFunctions");
        ASSERT_NE(handshake, nullptr);
        uint64_t library_handle[4] = {};
        EXPECT_EQ(handshake(interpreter_service_table, library_handle), c.answer);
    }
}

TEST(PluginLibrary, ItsExportsWorkThroughTheServiceTables) {
    fresh_workspace();
    loaded_library lib(TAVREL_TEST_PLUGIN);
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    uint64_t library_handle[4] = {};
    ASSERT_EQ(lib.get<handshake_fn>("TavrelGetInterpreterFunctions")(interpreter_service_table, library_handle), 0);

    int32_t sizes[6] = {};
    EXPECT_EQ(lib.get<int32_t (*)(int32_t*)>("plugin_table_sizes")(sizes), 6);
    EXPECT_EQ(std::vector<int32_t>(sizes, sizes + 6), (std::vector<int32_t>{48, 184, 56, 72, 32, 24}));
    int32_t version[6] = {};
    EXPECT_EQ(lib.get<int32_t (*)(int32_t*)>("plugin_version")(version), 6);
    EXPECT_EQ(std::vector<int32_t>(version, version + 6), (std::vector<int32_t>{15, 0, 32236, 0, 64, 1}));

    char text[48];
    auto decimal = lib.get<int32_t (*)(const char*, char*, int32_t)>("plugin_decimal_text");
    EXPECT_EQ(decimal("-0.5", text, sizeof text), 39);
    EXPECT_STREQ(text, "-5.000000000000000000000000000000000E-1");

    auto apply = lib.get<int32_t (*)(int32_t, int32_t, int32_t*)>("plugin_apply");
    int32_t first = -99;
    temps_node* head = g_temps_head;
    startup_finished = 1;
    EXPECT_EQ(apply(TK_IOTA, 4, &first), 0);
    EXPECT_EQ(first, index_origin());
    first = -99;
    EXPECT_EQ(apply(TK_COMMA_BAR, 4, &first), int32_t(ERR_NONCE));
    EXPECT_EQ(first, -99);
    EXPECT_EQ(apply(TK_IOTA, -4, &first), int32_t(ERR_DOMAIN));
    startup_finished = 0;
    EXPECT_EQ(g_temps_head, head);
    EXPECT_EQ(heap_check_guarded(), 0);

    auto signal = lib.get<void (*)(int32_t, int32_t, const char16_t*)>("plugin_signal");
    EXPECT_EQ(signalled([&] { signal(500, 3, u"from the library"); }), 500u);
    registers_reset();
}

}  // namespace
