// The tests' plug-in library, loaded as the native-call loader loads it: a
// primitive it applies through the execution table, trapped, leaves the
// temporaries and the heap as they were, whatever the primitive's answer
// (what the library reads back is checked in the native-call transcript).
#include <gtest/gtest.h>
#include <dlfcn.h>
#include "../../interop/plugin_services.h"
#include "test_support.h"

namespace plugin_library_test {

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

TEST(PluginLibrary, ATrappedPrimitiveLeavesTheTemporariesAndTheHeapAsTheyWere) {
    fresh_workspace();
    loaded_library lib(TAVREL_TEST_PLUGIN);
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    uint64_t library_handle[4] = {};
    ASSERT_EQ(lib.get<handshake_fn>("TavrelGetInterpreterFunctions")(interpreter_service_table, library_handle), 0);

    auto apply = lib.get<int32_t (*)(int32_t, int32_t, int32_t*)>("plugin_apply");
    struct case_ { int32_t code, n, answer; };
    temps_node* head = g_temps_head;
    startup_finished = 1;
    for (const case_& c : {case_{TK_IOTA, 4, 0}, {TK_COMMA_BAR, 4, int32_t(ERR_NONCE)}, {TK_IOTA, -4, int32_t(ERR_DOMAIN)}}) {
        SCOPED_TRACE(c.code);
        int32_t first = -99;
        EXPECT_EQ(apply(c.code, c.n, &first), c.answer);
        EXPECT_EQ(first, c.answer ? -99 : index_origin());
        EXPECT_EQ(g_temps_head, head);
    }
    startup_finished = 0;
    EXPECT_EQ(heap_check_guarded(), 0);
    registers_reset();
}

}  // namespace

}  // namespace plugin_library_test
