// The preview handlers driven through the COM core: the class objects
// "-PREVIEW" registers, the one query table, CreateInstance handing out the
// same handler, the site and its frame, the path field's limit, DoPreview of
// a workspace file that is missing or holds no workspace, Unload, and the
// last release that revokes the registration and ends the process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../../com/preview_handlers.h"
#include "../../com/preview_show.h"
#include "../../platform/comctl/view_controls.h"
#include "../../platform/windows/controls.h"
#include "../../session/editor.h"
#include "../../session/explorer_frame.h"
#include "../../session/link_editor.h"
#include "gui_script_support.h"
#include "../../session/session_frame.h"
#include "test_support.h"

namespace preview_handlers_test {

namespace {

// Calls slot k of an interface object through the method's own type.
template <class R, class... A> R call(void* object, int k, A... a) {
    auto* p = static_cast<com_iface*>(object);
    return reinterpret_cast<R (*)(com_iface*, A...)>(p->impl_table[k])(p, a...);
}
HRESULT query(void* o, const IID& iid, void** out) { return call<HRESULT, const IID&, void**>(o, 0, iid, out); }
ULONG add_ref(void* o) { return call<ULONG>(o, 1); }
ULONG release(void* o) { return call<ULONG>(o, 2); }
int32_t count_of(void* o) { return reinterpret_cast<preview_iface*>(o)->owner->self.head.ref_count; }

unsigned ended = 99;
void note_end(unsigned code) { ended = code; }

struct fake_frame : IPreviewHandlerFrame {
    int refs = 1, translated = 0;
    HRESULT QueryInterface(const IID&, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
    HRESULT GetWindowContext(void*) override { return S_OK; }
    HRESULT TranslateAccelerator(MSG*) override {
        translated++;
        return S_FALSE;
    }
};

struct fake_site : IUnknown {
    int refs = 1;
    fake_frame frame;
    HRESULT QueryInterface(const IID& iid, void** out) override {
        *out = nullptr;
        if (IsEqualGUID(iid, IID_IPreviewHandlerFrame)) {
            frame.AddRef();
            *out = static_cast<IPreviewHandlerFrame*>(&frame);
            return S_OK;
        }
        if (IsEqualGUID(iid, IID_IUnknown)) {
            AddRef();
            *out = this;
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
};

struct PreviewHandlers : ::testing::Test {
    void SetUp() override {
        preview_process_end = note_end;
        ended = 99;
    }
    void TearDown() override {
        com_layer_reset();
        preview_process_end = leave_interpreter;
        preview_mode = 0;
    }
};

}  // namespace

TEST_F(PreviewHandlers, TheRegisteredClassObjectsAnswerOneTableAndEndWithTheirLastReference) {
    preview_mode = 0;
    register_preview_class_objects();   // not in preview mode: nothing
    void* none = nullptr;
    EXPECT_EQ(CoGetClassObject(CLSID_ScriptPreview, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, &none),
              REGDB_E_CLASSNOTREG);
    preview_mode = 1;
    register_preview_class_objects();
    void* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_ScriptPreview, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, &factory), S_OK);
    EXPECT_EQ(count_of(factory), 2);   // the registration's and ours
    using create_fn = HRESULT(IUnknown*, const IID&, void**);
    void *a = nullptr, *b = nullptr;
    ASSERT_EQ((call<HRESULT, IUnknown*, const IID&, void**>(factory, 3, nullptr, IID_IPreviewHandler, &a)), S_OK);
    ASSERT_EQ((call<HRESULT, IUnknown*, const IID&, void**>(factory, 3, nullptr, IID_IPreviewHandler, &b)), S_OK);
    (void)sizeof(create_fn*);
    EXPECT_EQ(a, b);   // the same handler, no new object
    EXPECT_EQ(count_of(a), 4);
    EXPECT_EQ(call<HRESULT>(factory, 4, 1), S_OK);   // LockServer
    release(b);

    // every interface object answers the same table; the stream initialiser is not handed out
    struct row {
        const IID* iid;
        const char* name;
    } rows[] = {{&IID_IUnknown, "PREVIEWHANDLER"},         {&IID_IPreviewHandler, "PREVIEWHANDLER"},
                {&IID_IPreviewHandlerVisuals, "PREVIEWHANDLERVISUALS"}, {&IID_IPreviewOleWindow, "OLEWINDOW"},
                {&IID_IInitializeWithFile, "INITIALIZEWITHFILE"}, {&IID_IClassFactory, "PH_CLASSFACTORY"},
                {&IID_IObjectWithSite, "OBJECTWITHSITE"}};
    for (const row& r : rows) {
        void* got = nullptr;
        ASSERT_EQ(query(factory, *r.iid, &got), S_OK) << r.name;
        EXPECT_STREQ(static_cast<com_iface*>(got)->name, r.name);
        void* back = nullptr;
        EXPECT_EQ(query(got, IID_IPreviewHandler, &back), S_OK);
        EXPECT_EQ(back, a);
        release(back), release(got);
    }
    void* stream = reinterpret_cast<void*>(1);
    EXPECT_EQ(query(a, IID_IInitializeWithStream, &stream), E_NOINTERFACE);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(count_of(a), 3);

    // the last references: at 1 the registration is revoked, whose release ends the process
    release(factory);
    EXPECT_EQ(ended, 99u);
    add_ref(a);
    EXPECT_EQ(release(a), 2u);
    EXPECT_EQ(release(a), 0u);
    EXPECT_EQ(ended, 0u);
    EXPECT_EQ(CoGetClassObject(CLSID_ScriptPreview, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, &none),
              REGDB_E_CLASSNOTREG);
    // the workspace class is still registered
    ASSERT_EQ(CoGetClassObject(CLSID_WorkspacePreview, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory, &factory), S_OK);
    release(factory);
}

TEST_F(PreviewHandlers, SiteFramePathAndTheMethodsThatAnswerAlone) {
    void* h = nullptr;
    EXPECT_EQ(Tavrel_GetPreviewHandler(&CLSID_WorkspacePreview, &IID_IPreviewHandler, &h), S_OK);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(preview_mode, 1);
    // another class is refused and hands out nothing, whatever the pointer held
    for (void* before : {static_cast<void*>(nullptr), reinterpret_cast<void*>(2)}) {
        void* other = before;
        EXPECT_EQ(Tavrel_GetPreviewHandler(&IID_IDispatch, &IID_IPreviewHandler, &other), CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(other, nullptr);
    }

    void *site_object = nullptr, *file = nullptr, *window = nullptr, *visuals = nullptr;
    ASSERT_EQ(query(h, IID_IObjectWithSite, &site_object), S_OK);
    ASSERT_EQ(query(h, IID_IInitializeWithFile, &file), S_OK);
    ASSERT_EQ(query(h, IID_IPreviewOleWindow, &window), S_OK);
    ASSERT_EQ(query(h, IID_IPreviewHandlerVisuals, &visuals), S_OK);

    void* got = reinterpret_cast<void*>(1);
    EXPECT_EQ((call<HRESULT, const IID&, void**>(site_object, 4, IID_IUnknown, &got)), E_FAIL);   // no site yet
    EXPECT_EQ(got, nullptr);
    fake_site site;
    EXPECT_EQ(call<HRESULT>(site_object, 3, static_cast<IUnknown*>(&site)), S_OK);
    EXPECT_EQ(site.refs, 2);
    EXPECT_EQ(site.frame.refs, 2);
    EXPECT_EQ((call<HRESULT, const IID&, void**>(site_object, 4, IID_IUnknown, &got)), S_OK);
    EXPECT_EQ(got, &site);
    site.Release();
    MSG msg = {};
    EXPECT_EQ(call<HRESULT>(h, PH_TRANSLATE_ACCELERATOR, &msg), S_FALSE);   // the frame answers
    EXPECT_EQ(site.frame.translated, 1);

    // the path and its terminator fit 260 units; longer is refused before the copy
    std::u16string fits(259, u'a'), too_long(260, u'b'), far_too_long(5000, u'c');
    EXPECT_EQ(call<HRESULT>(file, 3, fits.c_str(), 0u), S_OK);
    EXPECT_EQ(call<HRESULT>(file, 3, too_long.c_str(), 0u), E_INVALIDARG);
    EXPECT_EQ(call<HRESULT>(file, 3, far_too_long.c_str(), 0u), E_INVALIDARG);
    preview_handler* ph = reinterpret_cast<preview_iface*>(h)->owner;
    EXPECT_EQ(std::u16string(ph->path), fits);

    HWND shown = 7;
    EXPECT_EQ(call<HRESULT>(window, 3, &shown), E_FAIL);   // nothing shown
    EXPECT_EQ(call<HRESULT>(window, 4, 1), E_NOTIMPL);
    EXPECT_EQ(call<HRESULT>(visuals, 3, 0xFFu), E_NOTIMPL);
    EXPECT_EQ(call<HRESULT>(visuals, 5, 0xFFu), E_NOTIMPL);
    EXPECT_EQ(ph->font_given, 0);
    LOGFONTW font = {};
    font.lfHeight = 20;
    EXPECT_EQ(call<HRESULT>(visuals, 4, static_cast<const LOGFONTW*>(&font)), S_OK);
    EXPECT_EQ(ph->font_given, 1);
    EXPECT_EQ(ph->font.lfHeight, 20);
    RECT r = {1, 2, 30, 40};
    EXPECT_EQ(call<HRESULT>(h, PH_SET_WINDOW, HWND(0), static_cast<const RECT*>(&r)), S_OK);
    EXPECT_EQ(ph->rect.right, 30);
    EXPECT_EQ(call<HRESULT>(h, PH_UNLOAD), E_FAIL);

    // the site and frame go with the handler
    for (void* o : {site_object, file, window, visuals}) release(o);
    EXPECT_EQ(count_of(h), 2);   // Tavrel_GetPreviewHandler's own reference and ours
    release(h);
    EXPECT_EQ(ended, 99u);
    release(h);
    EXPECT_EQ(ended, 0u);
    EXPECT_EQ(site.refs, 1);
    EXPECT_EQ(site.frame.refs, 1);
}

namespace {

std::string folder;

std::string preview_of(const std::string& path, bool with_font = false) {
    void* h = nullptr;
    if (Tavrel_GetPreviewHandler(&CLSID_WorkspacePreview, &IID_IPreviewHandler, &h) != S_OK) return "no handler";
    void *file = nullptr, *window = nullptr;
    query(h, IID_IInitializeWithFile, &file);
    query(h, IID_IPreviewOleWindow, &window);
    std::u16string wide(path.begin(), path.end());
    call<HRESULT>(file, 3, wide.c_str(), 0u);
    RECT r = {0, 0, 200, 50};
    HWND parent = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED, 0, 0, 300, 100, 0, 0, 0, nullptr);
    call<HRESULT>(h, PH_SET_WINDOW, parent, static_cast<const RECT*>(&r));
    if (with_font) {
        void* visuals = nullptr;
        query(h, IID_IPreviewHandlerVisuals, &visuals);
        LOGFONTW font = {};
        font.lfHeight = 18;
        call<HRESULT>(visuals, 4, static_cast<const LOGFONTW*>(&font));
        release(visuals);
    }
    char t[32];
    HRESULT d = call<HRESULT>(h, PH_DO_PREVIEW);
    snprintf(t, sizeof t, "%08X", uint32_t(d));
    std::string out = std::string("DoPreview ") + t + "\n";
    HWND shown = 0;
    if (call<HRESULT>(window, 3, &shown) == S_OK) {
        char16_t text[256] = {};
        GetWindowTextW(shown, text, 256);
        std::string narrow;
        for (char16_t* c = text; *c; c++) narrow += *c < 0x80 ? char(*c) : '?';
        char16_t cls[64] = {};
        GetClassNameW(shown, cls, 64);
        out += "shown " + std::string(cls[0] == u'T' ? "error window" : "other") + ": " + narrow + "\n";
        RECT wr = {};
        GetClientRect(shown, &wr);
        out += "size " + std::to_string(wr.right) + " " + std::to_string(wr.bottom) + "\n";
        out += "font " + std::to_string(SendMessageW(shown, WM_GETFONT, 0, 0) != 0) + "\n";
    }
    bool unloaded = call<HRESULT>(h, PH_UNLOAD) == E_FAIL;
    bool gone = call<HRESULT>(window, 3, &shown) == E_FAIL;
    out += "unload " + std::to_string(unloaded) + " window " + std::to_string(gone) + "\n";
    return out;
}

}  // namespace

TEST_F(PreviewHandlers, AWorkspacePreviewOfAMissingOrDamagedFile) {
    folder = test_support::make_temp_folder("preview_handlers_test");
    FILE* f = fopen((folder + "/junk.tws").c_str(), "wb");
    fputs("no workspace in here", f);
    fclose(f);
    static const char32_t* const script[] = {U"1", nullptr};
    std::string got = gui_script_support::run(script, [] {
        preview_process_end = note_end;
        return preview_of(folder + "/missing.tws") + preview_of(folder + "/junk.tws") +
               preview_of(folder + "/junk.tws", true);
    });
    (void)test_support::remove_temp_folder(folder);
    EXPECT_NE(got.find("DoPreview 86420003\nunload 1 window 1\n"), std::string::npos) << got;
    EXPECT_NE(got.find("DoPreview 00000000\nshown error window: Could not load file: \" is not a ws.\"\n"), std::string::npos) << got;
    // without SetFont the window gets no font; with it, one made from the given
    EXPECT_NE(got.find("size 200 50\nfont 0\nunload 1 window 1\n"), std::string::npos) << got;
    EXPECT_NE(got.find("size 200 50\nfont 1\nunload 1 window 1\n"), std::string::npos) << got;
}

TEST_F(PreviewHandlers, AScriptPreviewShownTwiceKeepsOneEditorAndUnloadClosesIt) {
    folder = test_support::make_temp_folder("preview_handlers_test");
    FILE* f = fopen((folder + "/s.apln").c_str(), "wb");
    fputs(":Namespace s\n:EndNamespace\n", f);
    fclose(f);
    static const char32_t* const script[] = {U"1", nullptr};
    std::string got = gui_script_support::run(script, [] {
        preview_process_end = note_end;
        link_editor_install();
        void *h = nullptr, *file = nullptr;
        Tavrel_GetPreviewHandler(&CLSID_ScriptPreview, &IID_IPreviewHandler, &h);
        query(h, IID_IInitializeWithFile, &file);
        std::string path = folder + "/s.apln";
        std::u16string wide(path.begin(), path.end());
        call<HRESULT>(file, 3, wide.c_str(), 0u);
        preview_handler* ph = reinterpret_cast<preview_iface*>(h)->owner;
        std::string out;
        for (int i = 0; i < 2; i++) {
            HRESULT d = call<HRESULT>(h, PH_DO_PREVIEW);
            edit_window* w = editor_window_by_key(ph->editor_id);
            out += "DoPreview " + std::to_string(d) + " windows " + std::to_string(editor_window_count()) + " on " +
                   std::string(w && w->file ? "the file" : "nothing") + "\n";
        }
        // the editor's own keys are the editor's; others go to the frame
        fake_site site;
        void* site_object = nullptr;
        query(h, IID_IObjectWithSite, &site_object);
        call<HRESULT>(site_object, 3, static_cast<IUnknown*>(&site));
        MSG down = {}, other = {};
        down.message = WM_KEYDOWN, down.wParam = VK_DOWN;
        other.message = WM_KEYDOWN, other.wParam = 'Q';
        HRESULT a = call<HRESULT>(h, PH_TRANSLATE_ACCELERATOR, &down);
        HRESULT b = call<HRESULT>(h, PH_TRANSLATE_ACCELERATOR, &other);
        out += "keys " + std::to_string(a) + " " + std::to_string(b) + " frame " + std::to_string(site.frame.translated) + "\n";
        bool unloaded = call<HRESULT>(h, PH_UNLOAD) == E_FAIL;
        out += "unload " + std::to_string(unloaded) + " windows " + std::to_string(editor_window_count()) + "\n";
        return out;
    });
    (void)test_support::remove_temp_folder(folder);
    EXPECT_EQ(got, "DoPreview 0 windows 1 on the file\nDoPreview 0 windows 1 on the file\nkeys 0 1 frame 1\n"
                   "unload 1 windows 0\n");
}

TEST_F(PreviewHandlers, AWorkspaceShowsTheExplorerOnceInAProcess) {
    folder = test_support::make_temp_folder("preview_handlers_test");
    std::string make = folder + "/make.apl";
    FILE* f = fopen(make.c_str(), "wb");
    fprintf(f, "shown\u21901 2 3\n)SAVE %s/saved\n)OFF\n", folder.c_str());
    fclose(f);
    std::string cmd = std::string(TAVREL_PROGRAM) + " < " + make + " > /dev/null 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0);
    static const char32_t* const script[] = {U"1", nullptr};
    std::string got = gui_script_support::run(script, [] {
        preview_process_end = note_end;
        std::string out, path = folder + "/saved.tws";
        std::u16string wide(path.begin(), path.end());
        HWND parent = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED, 0, 0, 300, 100, 0, 0, 0, nullptr);
        RECT r = {0, 0, 200, 50};
        for (int i = 0; i < 2; i++) {
            // a second handler while the first one's explorer is shown
            void *h = nullptr, *file = nullptr, *window = nullptr;
            Tavrel_GetPreviewHandler(&CLSID_WorkspacePreview, &IID_IPreviewHandler, &h);
            query(h, IID_IInitializeWithFile, &file);
            query(h, IID_IPreviewOleWindow, &window);
            call<HRESULT>(file, 3, wide.c_str(), 0u);
            call<HRESULT>(h, PH_SET_WINDOW, parent, static_cast<const RECT*>(&r));
            char c[32];
            snprintf(c, sizeof c, "%08X", uint32_t(call<HRESULT>(h, PH_DO_PREVIEW)));
            HWND shown = 0;
            call<HRESULT>(window, 3, &shown);
            out += std::string("DoPreview ") + c + (shown && shown == explorer_window ? " explorer\n" : "\n");
        }
        // the previewed workspace is the one loaded
        out += "loaded " + std::to_string(test_support::find(u"shown") != nullptr) + "\n";
        // its keys: Tab between tree and content, the rest to the host or ours
        auto key = [](WPARAM vk) {
            MSG m{};
            m.message = WM_KEYDOWN;
            m.wParam = vk;
            return " " + std::to_string(explorer_preview_key(&m));
        };
        auto shift = [](bool down) {
            platform_inject_key(VK_SHIFT, down, 0);
            MSG m;
            while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        };
        auto where = [] {
            HWND f = GetFocus();
            auto within = [f](HWND w) { return f == w || IsChild(w, f); };
            return std::string(within(explorer_ctx.tree) ? " tree" : within(explorer_ctx.container) ? " content"
                                                                                                     : " elsewhere");
        };
        // "#" chosen: its list fills the content
        HWND tc = wstree_of(explorer_ctx.tree)->tree;
        SendMessageW(tc, TVM_SELECTITEM, TVGN_CARET, SendMessageW(tc, TVM_GETNEXTITEM, TVGN_ROOT, 0));
        ShowWindow(parent, SW_SHOW);
        SetFocus(explorer_ctx.tree);
        out += "keys";
        for (int i = 0; i < 4; i++) {
            if (i == 2) shift(true);
            out += key(VK_TAB);
            out += where();
        }
        // in the pump: Tab is taken, a key for the host goes to its frame, a
        // shortcut goes on to the session's commands
        static int host_keys;
        host_keys = 0;
        auto* kept = explorer_preview_host_key;
        explorer_preview_host_key = [](const MSG*) { return ++host_keys > 0; };
        MSG m{};
        m.message = WM_KEYDOWN;
        m.wParam = VK_TAB;
        out += explorer_preview_pretranslate(&m) ? " host" : " not";
        out += host_keys == 1 ? " framed" : " unframed";
        shift(false);
        out += explorer_preview_pretranslate(&m) ? " took" : " left";
        m.wParam = VK_UP;
        out += explorer_preview_pretranslate(&m) ? " took" : " on";
        explorer_preview_host_key = kept;
        out += key(VK_UP);
        out += key('Q');
        SetFocus(parent);
        out += key(VK_TAB) + "\n";
        return out;
    });
    (void)test_support::remove_temp_folder(folder);
    EXPECT_EQ(got, "DoPreview 00000000 explorer\nDoPreview 80004005\nloaded 1\n"
                   "keys 0 content 1 content 0 tree 1 tree host framed took on 2 0 0\n");
}

TEST_F(PreviewHandlers, AWorkspacePreviewRunsTheKeysOfTheSessionManagersWindowThatHasTheFocus) {
    folder = test_support::make_temp_folder("preview_handlers_test");
    std::string make = folder + "/make.apl";
    FILE* f = fopen(make.c_str(), "wb");
    fprintf(f, ")SAVE %s/saved\n)OFF\n", folder.c_str());
    fclose(f);
    std::string cmd = std::string(TAVREL_PROGRAM) + " < " + make + " > /dev/null 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0);
    static const char32_t* const script[] = {U"1", nullptr};
    std::string got = gui_script_support::run(script, [] {
        preview_process_end = note_end;
        std::string path = folder + "/saved.tws";
        std::u16string wide(path.begin(), path.end());
        HWND parent = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED, 0, 0, 300, 100, 0, 0, 0, nullptr);
        RECT r = {0, 0, 200, 50};
        void *h = nullptr, *file = nullptr, *site_object = nullptr;
        Tavrel_GetPreviewHandler(&CLSID_WorkspacePreview, &IID_IPreviewHandler, &h);
        query(h, IID_IInitializeWithFile, &file);
        call<HRESULT>(file, 3, wide.c_str(), 0u);
        call<HRESULT>(h, PH_SET_WINDOW, parent, static_cast<const RECT*>(&r));
        call<HRESULT>(h, PH_DO_PREVIEW);
        fake_site site;
        query(h, IID_IObjectWithSite, &site_object);
        call<HRESULT>(site_object, 3, static_cast<IUnknown*>(&site));
        MSG down = {};
        down.message = WM_KEYDOWN, down.wParam = VK_DOWN;
        std::string out;
        // the explorer's tree has the focus: the frame hears of the key
        call<HRESULT>(h, PH_SET_FOCUS);
        HRESULT a = call<HRESULT>(h, PH_TRANSLATE_ACCELERATOR, &down);
        out += "tree " + std::to_string(a) + " frame " + std::to_string(site.frame.translated) + "\n";
        // a window of the session has it: the session takes the key
        HWND kept = session_frame;
        if (!session_frame) session_frame = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED, 0, 0, 50, 50, 0, 0, 0, nullptr);
        SetFocus(session_frame);
        HRESULT b = call<HRESULT>(h, PH_TRANSLATE_ACCELERATOR, &down);
        out += "session " + std::to_string(b) + " frame " + std::to_string(site.frame.translated) + "\n";
        // a key that is no command there still goes to the frame
        down.wParam = 'Q';
        HRESULT c = call<HRESULT>(h, PH_TRANSLATE_ACCELERATOR, &down);
        out += "other " + std::to_string(c) + " frame " + std::to_string(site.frame.translated) + "\n";
        if (!kept) DestroyWindow(session_frame), session_frame = 0;
        return out;
    });
    (void)test_support::remove_temp_folder(folder);
    EXPECT_EQ(got, "tree 1 frame 1\nsession 0 frame 1\nother 1 frame 2\n");
}

}  // namespace preview_handlers_test
