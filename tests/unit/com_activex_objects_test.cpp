// The view, data, persistence and ambient objects of exported controls and
// control sites, driven as a container drives them: advise sinks kept and
// let go, the picture, a storage round trip, ambient answers on and off
// the interpreter's thread.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "../../com/axc_ambient.h"
#include "../../com/axc_control.h"
#include "../../com/axc_objects.h"
#include "../../com/comexport.h"
#include "../../com/ocx_site.h"
#include "../../com/ole_server.h"
#include "../../com/server_events.h"
#include "../../com/server_objects.h"
#include "../../com/stream_iface.h"
#include "../../platform/gdi/gdi_metafile.h"
#include "com_activex_fakes.h"
#include "test_support.h"
#include "window_test_support.h"

namespace com_activex_objects_test {

using namespace activex_fakes;

namespace {

// Positions in each interface's method table, counted from 0. QueryInterface, AddRef and Release
// take 0 to 2, so an interface's first own method is 3. Invoke is 6 because three other IDispatch
// methods stand before it. The numbers must follow the published method order, since the tests
// reach a method by its position and not by its name.
enum {
    VO_DRAW = 3, VO_GET_COLOR_SET = 4, VO_FREEZE = 5, VO_SET_ADVISE = 7, VO_GET_ADVISE = 8, VO_GET_EXTENT = 9,
    DO_GET_DATA = 3, DO_QUERY_GET_DATA = 5, DO_DADVISE = 9, DO_DUNADVISE = 10, DO_ENUM_DADVISE = 11,
    PS_GET_CLASS_ID = 3, PS_LOAD = 6, PS_SAVE = 7,
    DISP_INVOKE = 6, CONT_ENUM_OBJECTS = 4, CONT_PARSE = 3,
};
constexpr uint16_t CF_TEXT_ = 1, CF_ENHMETAFILE_ = 14;
constexpr uint32_t TYMED_HGLOBAL_ = 1, TYMED_ENHMF_ = 64;

// Reads move `at`, while writes append at the end whatever `at` is. The count of references is
// kept for show and deletes nothing, because the streams live by value inside fake_storage's map.
struct memory_stream final : IStream {
    std::vector<uint8_t> bytes;
    size_t at = 0;
    int refs = 1, commits = 0;
    HRESULT QueryInterface(const IID&, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
    HRESULT Read(void* b, ULONG n, ULONG* got) override {
        // A read past the end is shortened, not refused: with 10 bytes held, `at` 8 and 4 asked
        // for, 2 are copied, `got` becomes 2 and the answer is S_FALSE. An exact fit, even one
        // that ends at the last byte, is S_OK.
        size_t k = std::min<size_t>(n, bytes.size() - at);
        // An empty vector may give a null data pointer, which memcpy must not be handed even for
        // zero bytes.
        if (k) memcpy(b, bytes.data() + at, k);
        at += k;
        *got = ULONG(k);
        return k == n ? S_OK : S_FALSE;
    }
    HRESULT Write(const void* b, ULONG n, ULONG* put) override {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(b), static_cast<const uint8_t*>(b) + n);
        *put = n;
        return S_OK;
    }
    HRESULT Seek(int64_t, uint32_t, uint64_t*) override { return E_NOTIMPL; }
    HRESULT SetSize(uint64_t) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, uint64_t, uint64_t*, uint64_t*) override { return E_NOTIMPL; }
    HRESULT Commit(uint32_t) override { return commits++, S_OK; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(uint64_t, uint64_t, uint32_t) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(uint64_t, uint64_t, uint32_t) override { return E_NOTIMPL; }
    HRESULT Stat(void*, uint32_t) override { return E_NOTIMPL; }
    HRESULT Clone(IStream** out) override { return *out = nullptr, E_NOTIMPL; }
};

// A storage holding streams by name; an opened stream reads from its start.
struct fake_storage {
    // Must stay the first member: the struct's address is passed as the interface pointer, and a
    // COM caller takes the first word there for the method table. The brace initialisers in the
    // tests rely on the order of the members too.
    const void* const* vtable;
    // A map keeps its elements in place as others are added, so the stream pointers handed out and
    // the reference the storage test holds stay good.
    std::map<std::u16string, memory_stream> streams;
    // One entry per create or open, in call order, written before the outcome is known; a failed
    // open is listed as well.
    std::vector<uint32_t> modes;
};
HRESULT storage_other(void*) { return E_NOTIMPL; }
HRESULT storage_qi(void*, const IID&, void** out) { return *out = nullptr, E_NOINTERFACE; }
ULONG storage_ref(void*) { return 1; }
HRESULT create_stream(void* p, const char16_t* name, uint32_t mode, uint32_t, uint32_t, IUnknown** out) {
    auto* s = static_cast<fake_storage*>(p);
    s->modes.push_back(mode);
    // Creating a name that exists gives the same object emptied, not a second one. Its `commits`
    // and `refs` run on from the earlier use, and whoever wants the old bytes must copy them
    // first.
    memory_stream& m = s->streams[name];
    m.bytes.clear();
    m.at = 0;
    m.AddRef();
    *out = &m;
    return S_OK;
}
HRESULT open_stream(void* p, const char16_t* name, void*, uint32_t mode, uint32_t, IUnknown** out) {
    auto* s = static_cast<fake_storage*>(p);
    s->modes.push_back(mode);
    auto it = s->streams.find(name);
    *out = nullptr;
    // The mode is already noted and `out` already null by now, so a failed open leaves the caller
    // with no stale pointer.
    if (it == s->streams.end()) return HRESULT(0x80030002);   // file not found
    // Rewinding matters because the object is shared between opens: without it a second load would
    // begin where the first one stopped reading.
    it->second.at = 0;
    it->second.AddRef();
    *out = &it->second;
    return S_OK;
}
// The order is that of IStorage: create is at 3, open at 4, and position 5 answers E_NOTIMPL. The
// table ends there, so code driven through it may not call a later method; one that needs to must
// have its entry added here first.
const void* const storage_table[] = {
    reinterpret_cast<const void*>(&storage_qi),    reinterpret_cast<const void*>(&storage_ref),
    reinterpret_cast<const void*>(&storage_ref),   reinterpret_cast<const void*>(&create_stream),
    reinterpret_cast<const void*>(&open_stream),   reinterpret_cast<const void*>(&storage_other)};

// `c` is a member, so the sinks it lends outlive TearDown, where the control's interfaces are let
// go. A container declared inside a test dies earlier and must be released by the control before
// the test returns.
struct ActiveXObjects : window_test_support::gui_test {
    int form = 0, n = 0;
    fake_container c;
    void SetUp() override {
        gui_test::SetUp();
        ole_server_install();
        server_events_install();
        activex_install();
        form = window_test_support::pixel_object(GC_FORM, 1, 0, 0, 200, 300);
        // The last two numbers are height, then width: the extent test expects 50 as the width in
        // pixels.
        n = window_test_support::pixel_object(GC_ACTIVEXCONTROL, form, 10, 10, 40, 50);
        // The name comes back as the beginning of the stream name, GaugeStreamStorage, in the
        // storage test. Changing it here breaks the lookups there.
        gui_other_store(n, 9, wide_string_array(u"Gauge"));
        ASSERT_EQ(activex_create_server_part(n), 1);
        activex_add_interfaces(n);
    }
    void TearDown() override {
        // Reset here as well as in the ambient test, since a failed ASSERT there returns while the
        // count is still 1 and later tests would then run as if at design time.
        ambient_design_count = 0;
        // Taken down from the inside out: first what the interfaces hold, then the control, then
        // its server part, and the form that contains it last.
        activex_interfaces_let_go(n);
        activex_destroy(n);
        server_destroy(n);
        gui_drop_record(form);
        gui_windows_reset();
    }
    // Looks the slot up anew on each call, so a test that swaps an entry of `own` reaches the new
    // one straight away.
    void* entry(int e) { return server_of_object(n)->own[e]; }
};

}  // namespace

TEST_F(ActiveXObjects, TheViewKeepsOneSinkAndHandsItOut) {
    fake_container other;
    ASSERT_EQ(call(entry(SV_VIEW_OBJECT), VO_SET_ADVISE, 1u, 2u, c.advise_sink()), S_OK);
    EXPECT_EQ(c.refs, 1);
    // One sink at a time: setting a second replaces the first and the aspects and flags with it.
    ASSERT_EQ(call(entry(SV_VIEW_OBJECT), VO_SET_ADVISE, 4u, 6u, other.advise_sink()), S_OK);
    EXPECT_EQ(c.refs, 0);   // the old one released exactly once
    uint32_t aspects = 0, flags = 0;
    IUnknown* got = nullptr;
    EXPECT_EQ(call(entry(SV_VIEW_OBJECT), VO_GET_ADVISE, &aspects, &flags, &got), S_OK);
    EXPECT_EQ(aspects, 4u);
    EXPECT_EQ(flags, 6u);
    EXPECT_EQ(got, other.advise_sink());
    // The view holds one reference and the caller gets one of its own, hence 2. The Release below
    // gives back the caller's and leaves the view's.
    EXPECT_EQ(other.refs, 2);
    got->Release();
    // no places for aspects and flags: the sink still comes
    got = nullptr;
    EXPECT_EQ(call(entry(SV_VIEW_OBJECT), VO_GET_ADVISE, (uint32_t*)nullptr, (uint32_t*)nullptr, &got), S_OK);
    EXPECT_EQ(got, other.advise_sink());
    got->Release();
    // only a sink for the content hears of changes
    activex_view_changed(n);
    // The sink was set for aspect 4, and a change of the view concerns aspect 1, the content, so
    // nothing is recorded.
    EXPECT_EQ(other.joined(), "");
    // A null sink ends the advising. It has to be done before the test returns, because `other` is
    // a local and is gone by the time TearDown lets the interfaces go.
    ASSERT_EQ(call(entry(SV_VIEW_OBJECT), VO_SET_ADVISE, 1u, 0u, (IUnknown*)nullptr), S_OK);
    EXPECT_EQ(other.refs, 0);
    EXPECT_EQ(call(entry(SV_VIEW_OBJECT), VO_GET_ADVISE, &aspects, &flags, &got), S_OK);
    EXPECT_EQ(got, nullptr);
    // The aspect of the clearing call is remembered even though there is no sink: 1 was given with
    // the null, replacing the 4 from before.
    EXPECT_EQ(aspects, 1u);
    EXPECT_EQ(call(entry(SV_VIEW_OBJECT), VO_GET_COLOR_SET, 1u, -1, (void*)nullptr, (void*)nullptr, (void**)nullptr),
              E_NOTIMPL);
    EXPECT_EQ(call(entry(SV_VIEW_OBJECT), VO_FREEZE, 1u, -1, (void*)nullptr, (uint32_t*)nullptr), E_NOTIMPL);
}

TEST_F(ActiveXObjects, TheViewsExtentsAreTheControlsAndOtherAspectsAreRefused) {
    // Started at 3 and 4 so that a write by the call can be told from none; the refused request
    // below must leave the same two values standing.
    SIZEL_ got{3, 4};
    EXPECT_EQ(call(entry(SV_VIEW_OBJECT), VO_GET_EXTENT, 1u, -1, (void*)nullptr, &got), S_OK);
    // The extent is in hundredths of a millimetre, so the 50 pixel width goes through the
    // control's own conversion instead of a fixed number that would depend on the screen's
    // resolution.
    EXPECT_EQ(got.cx, activex_pixels_to_himetric(50, false));
    SIZEL_ untouched{3, 4};
    EXPECT_EQ(call(entry(SV_VIEW_OBJECT), VO_GET_EXTENT, 32u, -1, (void*)nullptr, &untouched), DV_E_DVASPECT);
    EXPECT_EQ(untouched.cx, 3);
    EXPECT_EQ(untouched.cy, 4);
}

TEST_F(ActiveXObjects, AVisibleControlPaintsItselfAndTheViewDrawsNothing) {
    ASSERT_TRUE(IsWindowVisible(window_test_support::window(n)));
    RECT bounds{0, 0, 10, 10};
    // a drawing context that is no context: touching it would fail the call
    EXPECT_EQ(call(entry(SV_VIEW_OBJECT), VO_DRAW, 1u, -1, (void*)nullptr, (void*)nullptr, HDC(0), HDC(0), &bounds,
                   (const RECT*)nullptr, (void*)nullptr, uintptr_t(0)),
              S_OK);
    // The same call with the window hidden reaches the drawing and fails on the null context. That
    // shows the S_OK above came from the window being visible and not from a leniency towards the
    // context.
    ShowWindow(window_test_support::window(n), SW_HIDE);
    EXPECT_EQ(call(entry(SV_VIEW_OBJECT), VO_DRAW, 1u, -1, (void*)nullptr, (void*)nullptr, HDC(0), HDC(0), &bounds,
                   (const RECT*)nullptr, (void*)nullptr, uintptr_t(0)),
              E_INVALIDARG);
}

TEST_F(ActiveXObjects, TheDataObjectGivesAPictureOnlyAndKeepsItsAdviseHolder) {
    // nothing advised yet: no connection to end
    EXPECT_EQ(call(entry(SV_DATA_OBJECT), DO_DUNADVISE, 1u), OLE_E_NOCONNECTION);
    FORMATETC_ text{CF_TEXT_, nullptr, 1, -1, TYMED_HGLOBAL_};
    STGMEDIUM_ m{};
    // Refused for its format. The next request names the same medium, a global memory block, and
    // succeeds.
    EXPECT_EQ(call(entry(SV_DATA_OBJECT), DO_GET_DATA, &text, &m), DV_E_TYMED);
    // The format decides, not the medium asked for: the request says HGLOBAL, yet the answer comes
    // as an enhanced metafile and says so in `tymed`.
    FORMATETC_ picture{CF_ENHMETAFILE_, nullptr, 1, -1, TYMED_HGLOBAL_};
    ASSERT_EQ(call(entry(SV_DATA_OBJECT), DO_GET_DATA, &picture, &m), S_OK);
    EXPECT_EQ(m.tymed, TYMED_ENHMF_);
    EXPECT_NE(m.handle, nullptr);
    // With no release object the receiver owns the medium and frees it, which is why the test
    // deletes the metafile itself further down.
    EXPECT_EQ(m.pUnkForRelease, nullptr);
    // framed by the content extent, described as the product's picture
    HENHMETAFILE emf = HENHMETAFILE(reinterpret_cast<uintptr_t>(m.handle));
    ENHMETAHEADER head{};
    ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof head, &head), sizeof head);
    SIZEL_ content{};
    ASSERT_EQ(activex_get_extent(n, 1, &content), S_OK);
    // A metafile's frame is measured in hundredths of a millimetre, the unit of the extent, so the
    // two compare without conversion.
    EXPECT_EQ(head.rclFrame.right, content.cx);
    EXPECT_EQ(head.rclFrame.bottom, content.cy);
    char16_t description[32] = {};
    // The count includes the terminator: ten characters and a null make 11.
    EXPECT_EQ(GetEnhMetaFileDescriptionW(emf, 32, description), 11u);
    EXPECT_EQ(std::u16string(description), u"Tavrel APL");
    EXPECT_EQ(DeleteEnhMetaFile(emf), 1);
    EXPECT_EQ(call(entry(SV_DATA_OBJECT), DO_QUERY_GET_DATA, &picture), E_NOTIMPL);
    // an enumerator of the new, empty holder
    IUnknown* e = nullptr;
    ASSERT_EQ(call(entry(SV_DATA_OBJECT), DO_ENUM_DADVISE, &e), S_OK);
    ASSERT_NE(e, nullptr);
    // Laid out like OLE's STATDATA, as the enumerator writes a whole row through an untyped
    // pointer. A smaller or reordered struct would be overrun or misread if a row ever came back.
    struct statdata {
        FORMATETC_ f;
        uint32_t flags;
        IUnknown* sink;
        uint32_t cookie;
    } row{};
    // Starts at 9 so that the 0 checked below must have been written by the call. Position 3 is
    // the enumerator's Next; asked for one row and having none, it answers S_FALSE.
    ULONG fetched = 9;
    EXPECT_EQ(call(e, 3, 1ul, static_cast<void*>(&row), &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    e->Release();
    uint32_t first = 0, second = 0;
    ASSERT_EQ(call(entry(SV_DATA_OBJECT), DO_DADVISE, &picture, 0u, c.advise_sink(), &first), S_OK);
    // The same sink may be advised twice. Each connection gets its own cookie and its own notice,
    // so one change of the view is heard two times.
    ASSERT_EQ(call(entry(SV_DATA_OBJECT), DO_DADVISE, &picture, 0u, c.advise_sink(), &second), S_OK);
    EXPECT_NE(first, second);
    // Drops whatever advising itself recorded, leaving just what the change causes to be compared.
    c.calls.clear();
    activex_view_changed(n);
    EXPECT_EQ(c.joined(), "sink.OnDataChange sink.OnDataChange");
    EXPECT_EQ(call(entry(SV_DATA_OBJECT), DO_DUNADVISE, first), S_OK);
    // A cookie is spent once used: ending the same connection again finds nothing, although the
    // second one is still open.
    EXPECT_EQ(call(entry(SV_DATA_OBJECT), DO_DUNADVISE, first), OLE_E_NOCONNECTION);
    // The second connection was left open on purpose of this check: letting the interfaces go must
    // drop the holder and with it the last references to the sink. TearDown makes the same call
    // again, so it has to bear being repeated.
    activex_interfaces_let_go(n);
    EXPECT_EQ(c.refs, 0);
}

TEST_F(ActiveXObjects, StorageSaveThenLoadRestoresTheStateThroughTheClassNamedStream) {
    test_support::put(REG_RARG, test_support::nest({int_scalar_from_i64(5), gui_text_value(u"state")}));
    // Puts the state in directly, with no stream involved, so the first save below is tested apart
    // from loading.
    server_load_state(n, &Rarg.pocket);
    fake_storage storage{storage_table, {}, {}};
    ASSERT_EQ(call(entry(SV_PERSIST_STORAGE), PS_SAVE, static_cast<void*>(&storage), 1), S_OK);
    ASSERT_EQ(storage.streams.count(u"GaugeStreamStorage"), 1u);
    memory_stream& saved = storage.streams[u"GaugeStreamStorage"];
    // A copy, because `saved` refers to the stream itself and the next save empties and refills
    // it.
    std::vector<uint8_t> first = saved.bytes;
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(saved.commits, 1);
    uint64_t size = 0;
    constexpr int PSI_GET_SIZE_MAX = 7;
    // The size reported through the other persistence interface has to match the bytes just
    // written, as a container may set aside exactly that much.
    EXPECT_EQ(call(entry(SV_PERSIST_STREAM), PSI_GET_SIZE_MAX, &size), S_OK);
    EXPECT_EQ(size, first.size());
    // another state, then the saved one loaded back
    test_support::put(REG_RARG, int_scalar_from_i64(9));
    server_load_state(n, &Rarg.pocket);
    ASSERT_EQ(call(entry(SV_PERSIST_STORAGE), PS_LOAD, static_cast<void*>(&storage)), S_OK);
    // The restored state is compared by saving it again: equal bytes mean an equal state. Had the
    // load done nothing, the 9 put in between would be written and the comparison would fail.
    ASSERT_EQ(call(entry(SV_PERSIST_STORAGE), PS_SAVE, static_cast<void*>(&storage), 1), S_OK);
    EXPECT_EQ(storage.streams[u"GaugeStreamStorage"].bytes, first);
    // One entry for each step: the save creates the stream, the load opens it, the second save
    // creates it again. Loading must not use the creating mode, or it would empty what it is about
    // to read.
    EXPECT_EQ(storage.modes, (std::vector<uint32_t>{0x1011, 0x10, 0x1011}));
    // a storage without the stream fails the load
    fake_storage empty{storage_table, {}, {}};
    // The storage's own error, file not found, does not come through; the load turns it into
    // E_FAIL.
    EXPECT_EQ(call(entry(SV_PERSIST_STORAGE), PS_LOAD, static_cast<void*>(&empty)), E_FAIL);
    CLSID id{};
    EXPECT_EQ(call(entry(SV_PERSIST_STORAGE), PS_GET_CLASS_ID, &id), S_OK);
    EXPECT_TRUE(IsEqualGUID(id, ole_server_part(n)->server->clsid));
}

TEST_F(ActiveXObjects, AmbientAnswersOfTheSiteDispatch) {
    site_interface_set* set = site_interface_set_new(n);
    ASSERT_NE(set, nullptr);
    void* d = set->slots[SI_DISPATCH];
    // Asks the way a control does: a property get without arguments, the reserved interface id set
    // to GUID_NULL and the locale 2048.
    auto get = [&](DISPID id, VARIANT* v) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        return call(d, DISP_INVOKE, id, &GUID_NULL, LCID(2048), uint16_t(DISPATCH_PROPERTYGET), &none, v,
                    (EXCEPINFO*)nullptr, (uint32_t*)nullptr);
    };
    struct row {
        DISPID id;
        VARTYPE vt;
        int32_t value;
    } rows[] = {{-715, VT_BOOL, -1}, {-714, VT_BOOL, -1}, {-712, VT_BOOL, 0}, {-710, VT_BOOL, 0},
                {-706, VT_BOOL, 0},  {-709, VT_BOOL, -1}, {-705, VT_I4, 2048}};
    for (const row& r : rows) {
        VARIANT v;
        VariantInit(&v);
        ASSERT_EQ(get(r.id, &v), S_OK) << r.id;
        EXPECT_EQ(v.vt, r.vt) << r.id;
        // A boolean fills just 16 bits of the union, so it is read through boolVal and widened
        // with its sign, giving -1. Read as lVal it would take in 16 bits nobody set.
        EXPECT_EQ(r.vt == VT_BOOL ? int32_t(v.boolVal) : v.lVal, r.value) << r.id;
    }
    VARIANT v;
    VariantInit(&v);
    // at design time controls are not in user mode
    ambient_design_count = 1;
    ASSERT_EQ(get(-709, &v), S_OK);
    EXPECT_EQ(v.boolVal, 0);
    ambient_design_count = 0;
    EXPECT_EQ(get(-999, &v), DISP_E_MEMBERNOTFOUND);
    // refusals: an interface id, no place for the value, a property put
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // The arguments are good apart from one in each of these three calls, so the error names the
    // check that refused: the interface id, then the missing result, then the kind of access.
    EXPECT_EQ(call(d, DISP_INVOKE, DISPID(-709), &IID_IDispatch, LCID(2048), uint16_t(DISPATCH_PROPERTYGET), &none, &v,
                   (EXCEPINFO*)nullptr, (uint32_t*)nullptr),
              E_INVALIDARG);
    EXPECT_EQ(call(d, DISP_INVOKE, DISPID(-709), &GUID_NULL, LCID(2048), uint16_t(DISPATCH_PROPERTYGET), &none,
                   (VARIANT*)nullptr, (EXCEPINFO*)nullptr, (uint32_t*)nullptr),
              E_FAIL);
    EXPECT_EQ(call(d, DISP_INVOKE, DISPID(-709), &GUID_NULL, LCID(2048), uint16_t(DISPATCH_PROPERTYPUT), &none, &v,
                   (EXCEPINFO*)nullptr, (uint32_t*)nullptr),
              DISP_E_MEMBERNOTFOUND);
    // the site's container enumerates and refuses the rest
    IUnknown* e = nullptr;
    EXPECT_EQ(call(set->slots[SI_CONTAINER], CONT_ENUM_OBJECTS, 1u, &e), S_OK);
    ASSERT_NE(e, nullptr);
    // The enumerator arrives with a reference that belongs to the caller.
    e->Release();
    EXPECT_EQ(call(set->slots[SI_CONTAINER], CONT_PARSE, (void*)nullptr, (const char16_t*)nullptr, (uint32_t*)nullptr,
                   (void**)nullptr),
              E_NOTIMPL);
    site_interface_set_free(set);
}

TEST_F(ActiveXObjects, ACallFromAnotherThreadIsAnsweredWhileServedAndRefusedWhenLate) {
    gui_root_window();
    // Makes the test's thread the one that answers. Calls from the threads started below then have
    // to be carried over to it and wait there for its message loop.
    ambient_interpreter_thread_is_this();
    site_interface_set* set = site_interface_set_new(n);
    ASSERT_NE(set, nullptr);
    void* d = set->slots[SI_DISPATCH];
    auto ask = [d](HRESULT* h, VARIANT* v) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        *h = call(d, DISP_INVOKE, DISPID(-705), &GUID_NULL, LCID(2048), uint16_t(DISPATCH_PROPERTYGET), &none, v,
                  (EXCEPINFO*)nullptr, (uint32_t*)nullptr);
    };
    // served: the interpreter's thread runs its messages until the answer is in
    std::atomic<bool> done{false};
    // Starts as a value that neither half expects, so an `ask` that stored nothing would show. It
    // is read after a join, which makes a plain variable enough.
    HRESULT h = E_UNEXPECTED;
    VARIANT v;
    VariantInit(&v);
    std::thread served([&] {
        ask(&h, &v);
        done = true;
    });
    while (!done) window_test_support::pump();
    served.join();
    EXPECT_EQ(h, S_OK);
    EXPECT_EQ(v.lVal, 2048);
    // busy: the caller gives up, and the late answer goes nowhere
    VARIANT* late = new VARIANT;
    VariantInit(late);
    std::thread busy([&] { ask(&h, late); });
    // Joining without pumping keeps this thread from serving, so the caller has to stop waiting by
    // itself. A caller that waited without end would hang the test here.
    busy.join();
    EXPECT_EQ(h, E_FAIL);
    late->vt = VT_EMPTY;
    delete late;   // the caller's block is gone before the call is served
    // Now the abandoned call is served, with its result block gone but the site still alive.
    // Pumping after the set is freed would test something else.
    window_test_support::pump();
    site_interface_set_free(set);
}

}  // namespace com_activex_objects_test

namespace com_activex_objects_test {

namespace {

// The object's own dispatch as a container sees it through the bag steps.
struct fake_dispatch final : IDispatch {
    std::vector<std::string> calls;
    HRESULT QueryInterface(const IID&, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(uint32_t*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, OLECHAR**, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, const IID&, LCID lcid, uint16_t flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   uint32_t*) override {
        std::string s = (flags == DISPATCH_PROPERTYPUT ? "put " : "get ") + std::to_string(id);
        if (flags == DISPATCH_PROPERTYPUT) s += "=" + std::to_string(params->rgvarg[0].lVal);
        if (lcid != 2048) s += "?";
        calls.push_back(s);
        if (result) {
            result->vt = VT_I4;
            // Derives the value from the id, so a saved value tells which member it was read from:
            // id 7 gives 70 and id 8 gives 80.
            result->lVal = id * 10;
        }
        return S_OK;
    }
};

// A property bag holding I4 values by name.
struct fake_bag {
    // First for the same reason as in fake_storage: the bag's address doubles as its interface
    // pointer.
    const void* const* vtable;
    std::map<std::u16string, int32_t> values;
    std::vector<std::string> asked;
};
HRESULT bag_qi(void*, const IID&, void** out) { return *out = nullptr, E_NOINTERFACE; }
ULONG bag_ref(void*) { return 1; }
HRESULT bag_read(void* p, const char16_t* name, VARIANT* v, IUnknown*) {
    auto* b = static_cast<fake_bag*>(p);
    // Logged before the lookup, so names that the bag lacks are counted too. Each character is
    // narrowed on its own, which suits the plain ASCII names used here.
    b->asked.push_back(std::string(name, name + std::char_traits<char16_t>::length(name)));
    auto it = b->values.find(name);
    // The variant is left untouched on a miss, and the loader must take this error as "no value",
    // not as a failed load.
    if (it == b->values.end()) return E_INVALIDARG;
    v->vt = VT_I4;
    v->lVal = it->second;
    return S_OK;
}
HRESULT bag_write(void* p, const char16_t* name, VARIANT* v) {
    static_cast<fake_bag*>(p)->values[name] = v->lVal;
    return S_OK;
}
// Read is at 3 and Write at 4, as in IPropertyBag.
const void* const bag_table[] = {reinterpret_cast<const void*>(&bag_qi), reinterpret_cast<const void*>(&bag_ref),
                                 reinterpret_cast<const void*>(&bag_ref), reinterpret_cast<const void*>(&bag_read),
                                 reinterpret_cast<const void*>(&bag_write)};

}  // namespace

TEST_F(ActiveXObjects, ThePropertyBagCarriesExportedVariablesAndLeavesMissingOnesAlone) {
    constexpr int PB_LOAD = 5, PB_SAVE = 6;
    for (const char16_t* name : {u"Total", u"Count"}) {
        export_member* m = comexport_add_member(n, name, uint32_t(std::char_traits<char16_t>::length(name)),
                                                EXPORT_VARIABLES);
        ASSERT_NE(m, nullptr);
        m->dispatch_id = name[0] == u'T' ? 7 : 8;
    }
    // An exported event sits in the same list of members but is no variable. Id 9 must therefore
    // show up neither in what the bag is asked for nor in the calls to the dispatch.
    export_member* event = comexport_add_member(n, u"Ping", 4, EXPORT_EVENTS);
    ASSERT_NE(event, nullptr);
    event->dispatch_id = 9;
    fake_dispatch d;
    // A reference to the slot itself, so assigning to it redirects the object's dispatch and the
    // bag steps talk to the fake.
    com_iface*& slot = server_of_object(n)->own[SV_DISPATCH];
    com_iface* own = slot;
    slot = reinterpret_cast<com_iface*>(static_cast<IDispatch*>(&d));
    fake_bag bag{bag_table, {{u"Total", 42}}, {}};
    // The bag has Total but not Count: both are asked for, one put follows, and the load still
    // succeeds.
    EXPECT_EQ(call(entry(SV_PROPERTY_BAG), PB_LOAD, static_cast<void*>(&bag), (void*)nullptr), S_OK);
    EXPECT_EQ(bag.asked.size(), 2u);   // both asked for, in the list's order
    EXPECT_EQ(d.calls, (std::vector<std::string>{"put 7=42"}));   // Count keeps its value
    d.calls.clear();
    fake_bag out{bag_table, {}, {}};
    EXPECT_EQ(call(entry(SV_PROPERTY_BAG), PB_SAVE, static_cast<void*>(&out), 0, 0), S_OK);
    EXPECT_EQ(d.calls.size(), 2u);
    // Each value comes from a get on the dispatch, 7 × 10 for Total and 8 × 10 for Count, and
    // lands in the bag under the member's name.
    EXPECT_EQ(out.values, (std::map<std::u16string, int32_t>{{u"Total", 70}, {u"Count", 80}}));
    // Must be reached before the test ends, or TearDown would work on a fake that no longer
    // exists. The checks after the swap are EXPECTs for that reason: an ASSERT would return early
    // and skip the restore.
    slot = own;
}

}  // namespace com_activex_objects_test
