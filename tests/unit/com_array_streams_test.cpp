// An exported object's state through a container's IStream, the item
// container's fixed answers, and the small services beside them: the
// language bar's reset, the user files folder, the advise sink's list of
// connections and allocations that signal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../../com/array_streams.h"
#include "../../com/connection_points.h"
#include "../../com/small_objects.h"
#include "../../gui/gui_model.h"
#include "../../platform/registry/registry.h"
#include "../../session/langbar_reset.h"
#include "test_support.h"

namespace com_array_streams_test {

namespace {

// A stream in memory; writes stop after `room` bytes.
struct memory_stream final : IStream {
    std::vector<uint8_t> bytes;
    // `room` is the total number of bytes the stream will hold; by default it sets no practical
    // limit.
    size_t at = 0, room = SIZE_MAX;
    HRESULT QueryInterface(const IID&, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT Read(void* b, ULONG n, ULONG* got) override {
        // Shortened to what is left and answered with S_FALSE, so a reader has to look at the
        // count or the result to notice the end.
        size_t k = std::min<size_t>(n, bytes.size() - at);
        if (k) memcpy(b, bytes.data() + at, k);
        at += k;
        *got = ULONG(k);
        return k == n ? S_OK : S_FALSE;
    }
    HRESULT Write(const void* b, ULONG n, ULONG* put) override {
        // The inner min keeps the subtraction from wrapping when more bytes are held than `room`
        // allows. With room 10, 8 held and 4 to write, 2 go in, `put` says 2 and the call fails,
        // like a disk that fills up in the middle of a write.
        size_t k = std::min<size_t>(n, room - std::min(room, bytes.size()));
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(b), static_cast<const uint8_t*>(b) + k);
        *put = ULONG(k);
        return k == n ? S_OK : E_FAIL;
    }
    HRESULT Seek(int64_t, uint32_t, uint64_t*) override { return E_NOTIMPL; }
    HRESULT SetSize(uint64_t) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, uint64_t, uint64_t*, uint64_t*) override { return E_NOTIMPL; }
    HRESULT Commit(uint32_t) override { return S_OK; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(uint64_t, uint64_t, uint32_t) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(uint64_t, uint64_t, uint32_t) override { return E_NOTIMPL; }
    HRESULT Stat(void*, uint32_t) override { return E_NOTIMPL; }
    HRESULT Clone(IStream** out) override { return *out = nullptr, E_NOTIMPL; }
};

// Stands for the object's state and owns one reference once set; 0 means there is no state. The
// hook ignores the object number, so the 2 passed in the tests selects nothing.
word state_value = 0;
word state_of(int) { return state_value; }

struct Streams : ::testing::Test {
    void SetUp() override {
        test_support::fresh_workspace();
        // Puts state_of in place of the real lookup, which lets the size be asked for without
        // building a server object.
        server_state_value_hook = state_of;
    }
    void TearDown() override {
        // Unhooked before the release, so nothing can fetch a value that is being dropped. The
        // release also has to accept 0, as some of the tests set no state, and has to leave 0
        // behind for the test that expects none.
        server_state_value_hook = nullptr;
        release_slot(&state_value);
    }
};

TEST_F(Streams, AnArrayGoesOutAndComesBackWhole) {
    test_support::put(REG_RARG, test_support::nest({int_scalar_from_i64(5), gui_text_value(u"state")}));
    memory_stream s;
    ASSERT_EQ(array_to_stream(&Rarg.pocket, &s), 0);
    // the size asked for beforehand is what was written
    state_value = as_word(add_ref(as_pocket(Rarg.pocket)));
    uint64_t size = 0;
    EXPECT_EQ(array_stream_size_max(2, &size), S_OK);
    EXPECT_EQ(size, s.bytes.size());
    word back = 0;
    // The value is read into a node on the temporaries list, which keeps it reachable while it is
    // being built. After the pop the node no longer guards it, and `back` takes over the reference
    // that is released at the end.
    temps_node held;
    temps_push(&held, nullptr);
    ASSERT_EQ(array_from_stream(&held.pocket, &s), 0);
    temps_pop(&held);
    back = held.pocket;
    pocket* b = as_pocket(back);
    ASSERT_EQ(test_support::count(b), 2u);
    EXPECT_EQ(test_support::values(test_support::item(b, 0)), test_support::V({5}));
    // Five values for the five characters of the text; the number in the first item is compared
    // exactly.
    EXPECT_EQ(test_support::values(test_support::item(b, 1)).size(), 5u);
    release_slot(&back);
}

TEST_F(Streams, ShortOrDamagedStreamsFailCleanly) {
    test_support::put(REG_RARG, gui_text_value(u"some state to keep"));
    // Written once as a good sample: the row that is cut short takes its first half, and its
    // length sets the limit for the full stream further down.
    memory_stream whole;
    ASSERT_EQ(array_to_stream(&Rarg.pocket, &whole), 0);
    struct row {
        const char* what;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"empty", {}},
        {"cut short", std::vector<uint8_t>(whole.bytes.begin(), whole.bytes.begin() + whole.bytes.size() / 2)},
        {"not an array", std::vector<uint8_t>(64, 0xEE)},
    };
    for (const row& r : rows) {
        // Reading may put temporaries on the list. A failure has to take them off again, so the
        // head must be the same afterwards.
        temps_node* mark = g_temps_head;
        memory_stream s;
        s.bytes = r.bytes;
        word slot = 0;
        // Starts at the success value, so the -1 has to come from the call. If the error escaped
        // instead, `got` would stay 0 and both checks would tell.
        int got = 0;
        // as in a running session: the error reaches the stream's own trap
        EXPECT_EQ(test_support::dispatched([&] { got = array_from_stream(&slot, &s); }), 0) << r.what;
        EXPECT_EQ(got, -1) << r.what;
        EXPECT_EQ(slot, 0u) << r.what;
        EXPECT_EQ(g_temps_head, mark) << r.what;
    }
    memory_stream full;
    // One byte too little, so everything but the last byte fits. A writer that ignored the result
    // of its final write would report success here.
    full.room = whole.bytes.size() - 1;
    int got = 0;
    EXPECT_EQ(test_support::dispatched([&] { got = array_to_stream(&Rarg.pocket, &full); }), 0);
    EXPECT_EQ(got, -1);
}

TEST_F(Streams, AnObjectWithoutStateHasNoSize) {
    // Starts at 99 to show that a failure still writes the size, as 0, and does not leave the
    // caller with an old number.
    uint64_t size = 99;
    EXPECT_EQ(array_stream_size_max(2, &size), E_FAIL);
    EXPECT_EQ(size, 0u);
}

// The methods are called through the table with casts, so each function type has to match its
// position: 3 to 5 are those of IOleContainer, 6 to 8 those that IOleItemContainer adds.
TEST(ItemContainer, EveryRequestHasItsFixedAnswer) {
    com_iface* c = item_container_new(3);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name, "IOLEITEMCONTAINER");
    using parse_fn = HRESULT (*)(com_iface*, void*, OLECHAR*, ULONG*, void**);
    using enum_fn = HRESULT (*)(com_iface*, uint32_t, void**);
    using lock_fn = HRESULT (*)(com_iface*, int);
    using get_fn = HRESULT (*)(com_iface*, OLECHAR*, uint32_t, void*, const IID&, void**);
    using storage_fn = HRESULT (*)(com_iface*, OLECHAR*, void*, const IID&, void**);
    using running_fn = HRESULT (*)(com_iface*, OLECHAR*);
    // Set to a non-null pointer before the calls that must clear it, so a null afterwards was
    // written by the call. It is set again each time for the same reason.
    void* out = c;
    ULONG eaten = 0;
    EXPECT_EQ(reinterpret_cast<parse_fn>(c->impl_table[3])(c, nullptr, const_cast<OLECHAR*>(u"x"), &eaten, &out),
              E_NOTIMPL);
    EXPECT_EQ(out, nullptr);
    out = c;
    EXPECT_EQ(reinterpret_cast<enum_fn>(c->impl_table[4])(c, 0, &out), E_NOTIMPL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(reinterpret_cast<lock_fn>(c->impl_table[5])(c, 1), S_OK);
    // No name leads to an object, whatever its form, and the result is cleared on each refusal.
    for (const char16_t* name : {u"", u"Item1", u"!anything"}) {
        out = c;
        EXPECT_EQ(reinterpret_cast<get_fn>(c->impl_table[6])(c, const_cast<OLECHAR*>(name), 0, nullptr, IID_IUnknown,
                                                             &out),
                  MK_E_NOOBJECT);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(reinterpret_cast<storage_fn>(c->impl_table[7])(c, const_cast<OLECHAR*>(u"a"), nullptr, IID_IUnknown,
                                                             &out),
              E_FAIL);
    // Answers S_OK for any name, although asking for the object itself finds none; the two answers
    // are independent of each other.
    EXPECT_EQ(reinterpret_cast<running_fn>(c->impl_table[8])(c, const_cast<OLECHAR*>(u"a")), S_OK);
    com_iface_free(c);
}

// ---- the language bar's reset and the user files folder ----

struct Settings : ::testing::Test {
    std::string dir;
    std::u16string bar = std::u16string(SETTINGS_ROOT) + u"\\LanguageBar";
    void SetUp() override {
        dir = test_support::make_temp_folder("langbar_reset");
        registry_set_folder(dir.c_str());
    }
    void TearDown() override {
        // The registry lets go of the folder before the folder is removed; the other way round it
        // could still be using files that are gone.
        registry_set_folder(nullptr);
        (void)test_support::remove_temp_folder(dir);
    }
    void put(HKEY root, const std::u16string& key, const char16_t* name, DWORD type, const char16_t* text) {
        HKEY k = 0;
        // An ASSERT inside a helper returns from the helper alone; the calling test goes on,
        // marked as failed.
        ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
                  ERROR_SUCCESS);
        size_t n = std::char_traits<char16_t>::length(text);
        // The size is in bytes and counts the terminator: "Plus" has 4 characters, so (4 + 1) × 2
        // = 10.
        RegSetValueExW(k, name, 0, type, reinterpret_cast<const uint8_t*>(text), DWORD((n + 1) * 2));
        RegCloseKey(k);
    }
    // type of the value, 0 when absent
    DWORD type_of(HKEY root, const std::u16string& key, const char16_t* name) {
        HKEY k = 0;
        if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return 0;
        DWORD type = 0, size = 0;
        // With no data buffer the query gives type and size alone. A missing key and a missing
        // value both come out as 0, which the table in the reset test uses to mean "gone".
        LONG r = RegQueryValueExW(k, name, nullptr, &type, nullptr, &size);
        RegCloseKey(k);
        return r == ERROR_SUCCESS ? type : 0;
    }
};

TEST_F(Settings, TheResetCopiesTheMachinesKeyOverTheUsers) {
    std::u16string item = bar + u"\\Elements\\0001";
    // the machine's file is written as the installer leaves it: the user's
    // root made first, then taken as the machine's
    put(HKEY_CURRENT_USER, bar, u"Visible", REG_SZ, u"1");
    put(HKEY_CURRENT_USER, item, u"help text", REG_SZ, u"Plus");
    // A name that begins with "help text" but goes on. It shows that the reset compares whole
    // names, not beginnings.
    put(HKEY_CURRENT_USER, item, u"help textual", REG_MULTI_SZ, u"Not help");
    put(HKEY_CURRENT_USER, item, u"char", REG_MULTI_SZ, u"+");
    {
        // The stream is a temporary, so the file is closed, and its text on disk, when the
        // statement ends and before the registry looks for the machine's key.
        std::ofstream(dir + "/HKEY_LOCAL_MACHINE.reg") << registry_canonical_text(HKEY_CURRENT_USER);
    }
    // Clears the source entries, so whatever is found under the user's key after the reset was
    // copied there by it. The two entries added next are the user's own and must disappear.
    ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, bar.c_str()), ERROR_SUCCESS);
    put(HKEY_CURRENT_USER, bar, u"Mine", REG_SZ, u"gone after");
    put(HKEY_CURRENT_USER, bar + u"\\Elements\\0099", u"char", REG_SZ, u"x");
    EXPECT_EQ(language_bar_reset_settings(), 1);
    // The type follows the name and not the source: "help text" goes in as a plain string and
    // comes out as a multi-string, while "help textual" and "char" make the opposite change. A
    // type of 0 means the value must be absent.
    struct row {
        std::u16string key;
        const char16_t* name;
        DWORD type;
    } rows[] = {
        {bar, u"Visible", REG_SZ},           {item, u"help text", REG_MULTI_SZ},
        {item, u"help textual", REG_SZ},     {item, u"char", REG_SZ},
        {bar, u"Mine", 0},                   {bar + u"\\Elements\\0099", u"char", 0},
    };
    // The label takes the first three characters of the name, so a row's name must have at least
    // three.
    for (const row& r : rows)
        EXPECT_EQ(type_of(HKEY_CURRENT_USER, r.key, r.name), r.type) << std::string(r.name, r.name + 3);
    // the machine's own key is left as it was
    EXPECT_EQ(type_of(HKEY_LOCAL_MACHINE, item, u"help text"), REG_SZ);
}

TEST_F(Settings, WithoutInstalledSettingsNothingChanges) {
    put(HKEY_CURRENT_USER, bar, u"Mine", REG_SZ, u"kept");
    // 0 means nothing was done. The user's key must not be deleted before the machine's key is
    // known to exist, or the settings would be lost with nothing to replace them.
    EXPECT_EQ(language_bar_reset_settings(), 0);
    EXPECT_EQ(type_of(HKEY_CURRENT_USER, bar, u"Mine"), REG_SZ);
}

TEST_F(Settings, TheUserFilesFolderIsComputedOnce) {
    const char* old_home = getenv("HOME");
    std::string saved = old_home ? old_home : "";
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (dir + "/Docs").c_str(), 1);
    (void)!system(("mkdir -p '" + dir + "/Docs'").c_str());
    std::u16string first = user_files_folder();
    // Changed between the two calls: a folder worked out afresh would now begin with /elsewhere
    // and differ from the first.
    setenv("XDG_DOCUMENTS_DIR", "/elsewhere", 1);
    std::u16string second = user_files_folder();
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("HOME", saved.c_str(), 1);
    EXPECT_EQ(first, second);
    const std::u16string tail = u"/Tavrel APL-64 15.0 Unicode Files";
    // Guards the subtraction below, which would wrap if the path were shorter than the tail.
    ASSERT_GT(first.size(), tail.size());
    EXPECT_EQ(first.substr(first.size() - tail.size()), tail);
}

// ---- the advise sink's connections, allocations ----

struct counting_point final : IConnectionPoint {
    // The 1 is the test's own reference. Release just counts down and frees nothing, as the points
    // are locals.
    ULONG refs = 1;
    std::vector<uint32_t> unadvised;
    HRESULT QueryInterface(const IID&, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetConnectionInterface(IID*) override { return E_NOTIMPL; }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
    HRESULT Advise(IUnknown*, uint32_t*) override { return E_NOTIMPL; }
    HRESULT Unadvise(uint32_t cookie) override {
        unadvised.push_back(cookie);
        return S_OK;
    }
    HRESULT EnumConnections(void**) override { return E_NOTIMPL; }
};

TEST(SinkConnections, ReleasingUnadvisesEachAndLetsItsPointGo) {
    advise_sink_object* sink = com_iface_new_iadvisesink(4);
    ASSERT_NE(sink, nullptr);
    EXPECT_STREQ(sink->head.name, "IADVISESINK");
    counting_point p, q;
    EXPECT_EQ(sink_connection_add(sink, &p, 7), 1);
    EXPECT_EQ(sink_connection_add(sink, &q, 9), 1);
    // Adding a connection takes a reference on the point, so it goes from 1 to 2 and stays alive
    // until the sink has unadvised it.
    EXPECT_EQ(p.refs, 2u);
    sink_connections_release(sink);
    // The list is emptied as well as released, so the sink can be freed afterwards without letting
    // the same points go twice.
    EXPECT_EQ(sink->connections, nullptr);
    EXPECT_EQ(p.refs, 1u);
    EXPECT_EQ(q.refs, 1u);
    // Each point gets its own cookie back, once: 9 for `q` and 7 for `p`. Mixed up cookies would
    // end someone else's connection.
    EXPECT_EQ(q.unadvised, std::vector<uint32_t>{9});
    EXPECT_EQ(p.unadvised, std::vector<uint32_t>{7});
    sink_connections_release(nullptr);
    com_iface_free(&sink->head);
}

TEST(SignallingAlloc, AFailedResizeLeavesTheBlockToItsOwner) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer aborts on a request this large instead of failing it";
#endif
#endif
    void* block = malloc(16);
    // Volatile so that the checks read the variable from memory, after a lambda that may have been
    // left by a signal before storing into it.
    void* volatile got = block;
    // Half the address range cannot be allocated, so the resize fails for certain. As with
    // realloc, the old block must survive; since the call does not return a value, `got` still
    // holds it.
    uint32_t e = test_support::signalled([&] { got = realloc_or_signal(block, SIZE_MAX / 2, "methods", 12); });
    EXPECT_EQ(e, ERR_LIMIT);
    EXPECT_EQ(got, block);
    free(block);   // still the owner's: freed once, here
    e = test_support::signalled([&] { got = alloc_or_signal(SIZE_MAX / 2, "methods", 13); });
    EXPECT_EQ(e, ERR_LIMIT);
    void* z = zeroed_alloc(32);
    ASSERT_NE(z, nullptr);
    // The last byte stands for the rest: clearing that stopped short of the full 32 would be
    // likeliest to miss it.
    EXPECT_EQ(static_cast<uint8_t*>(z)[31], 0);
    free(z);
}

}  // namespace

}  // namespace com_array_streams_test
