// The session pane's OLE text drop target, driven with a stand-in data
// object: text shows a two-pixel caret on the character grid, Ctrl asks for
// a copy, the drop pastes at the cell and never answers a move; a file or a
// running interpreter takes nothing.
#include <gtest/gtest.h>
#include <string>
#include "../../apl/dudav/src/exec.h"
#include "../../appmain/app_main.h"
#include "../../com/text_drop_target.h"
#include "../../gui/window_classes.h"
#include "../../platform/clipboard/clipboard.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/globalmem/globalmem.h"
#include "../../platform/windows/window_extras.h"
#include "../../session/history.h"
#include "../../session/key_queue.h"
#include "../../session/session_fonts.h"
#include "../../session/session_frame.h"
#include "../../session/session_input.h"
#include "../../session/session_log.h"
#include "../../session/session_paste.h"
#include "../../session/session_view.h"

namespace com_text_drop_test {

namespace {

// Offers Unicode text (or, with text off, a file list only).
struct data_object : IDataObject {
    // With this off, QueryGetData answers S_FALSE and GetData fails for whatever format is asked.
    bool text = true;
    std::u16string value = u"drop";
    // refs starts at 1 for the test's own hold, so a target that balances its calls brings it back
    // to 1. gets counts the requests for data, refused ones too.
    int refs = 1, gets = 0;
    HRESULT QueryInterface(const IID&, void** out) override { return *out = nullptr, E_NOINTERFACE; }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
    HRESULT GetData(const FORMATETC_* f, STGMEDIUM_* m) override {
        gets++;
        // A refused request returns before the medium is written, but it has already been counted
        // in gets.
        if (!text || f->cfFormat != CF_UNICODETEXT || !(f->tymed & TYMED_HGLOBAL)) return HRESULT(0x80040064);
        // The size is in bytes and includes the terminator: "drop" needs (4 + 1) * 2 = 10.
        HGLOBAL h = GlobalAlloc(0x2, (value.size() + 1) * 2);
        auto* d = static_cast<char16_t*>(GlobalLock(h));
        for (size_t i = 0; i < value.size(); i++) d[i] = value[i];
        d[value.size()] = 0;
        // The medium built next has a null third member, so by OLE's rule the receiver frees the
        // handle; this object keeps no copy of it.
        GlobalUnlock(h);
        *m = STGMEDIUM_{TYMED_HGLOBAL, reinterpret_cast<void*>(h), nullptr};
        return S_OK;
    }
    HRESULT GetDataHere(const FORMATETC_*, STGMEDIUM_*) override { return E_NOTIMPL; }
    // S_FALSE is a success code, so a caller must compare with S_OK; a SUCCEEDED test would read
    // the refusal as a yes.
    HRESULT QueryGetData(const FORMATETC_* f) override {
        return text && f->cfFormat == CF_UNICODETEXT && f->lindex == -1 ? S_OK : S_FALSE;
    }
    HRESULT GetCanonicalFormatEtc(const FORMATETC_*, FORMATETC_*) override { return E_NOTIMPL; }
    HRESULT SetData(const FORMATETC_*, STGMEDIUM_*, int) override { return E_NOTIMPL; }
    HRESULT EnumFormatEtc(uint32_t, IUnknown**) override { return E_NOTIMPL; }
    HRESULT DAdvise(const FORMATETC_*, uint32_t, IUnknown*, uint32_t*) override { return E_NOTIMPL; }
    HRESULT DUnadvise(uint32_t) override { return E_NOTIMPL; }
    HRESULT EnumDAdvise(IUnknown**) override { return E_NOTIMPL; }
};

struct TextDrop : ::testing::Test {
    HWND pane = 0;
    IDropTarget* target = nullptr;
    POINT origin{};
    int cw = 1, lh = 1;
    // Puts the window layer, the classes and the session into one known state, so no test depends
    // on what an earlier one left. The window must exist before its pane, drop target and metrics
    // can be read.
    void SetUp() override {
        platform_windows_reset();
        unregister_all_classes();
        questions_reset();
        ASSERT_EQ(register_session_classes(), 1);
        create_session_window(10, 40);
        pane = session_pane();
        ASSERT_NE(pane, 0u);
        ShowWindow(session_frame, SW_SHOW);
        target = platform_drop_target(pane);
        ASSERT_NE(target, nullptr) << "the pane registers its target when made";
        session_input_finish(0);
        session_log_init(81920);
        history_init(10240);
        session.rows = 10;
        session.cols = 40;
        session.bottom_line = -8;
        session.left_column = 0;
        stream_shown[1] = stream_shown[2] = 1;
        session_insert_line(-1, false);
        for (char32_t c : std::u32string(U"old")) session_output_char(uint32_t(c));
        session_output_char(13);
        session.current_line = 0;
        session.caret_column = 0;
        // Anything left in the queue would be taken by the drop test in place of its own paste,
        // and would spoil the -1 expected of key_waiting.
        session_discard_typeahead();
        // The pane's client corner in screen coordinates, because IDropTarget is given screen
        // points.
        origin = POINT{0, 0};
        ClientToScreen(pane, &origin);
        cw = session_metrics.tmMaxCharWidth;
        lh = session_metrics.tmHeight + session_metrics.tmExternalLeading;
    }
    // Clears the running flag first, then destroys the frame before its classes go, as Win32 does
    // not unregister a class that still has windows.
    void TearDown() override {
        running_flag = 0;
        session_discard_typeahead();
        session_frame_destroy();
        unregister_all_classes();
        platform_windows_reset();
    }
    // A screen point inside a pane cell, off its corner.
    POINTL at(int row, int column) const {
        // With cells of 8 by 16 pixels, at(2, 3) is the origin plus (28, 40). The middle of a cell
        // is used so that a caret found at 3 * cw shows the target snapping to the grid.
        return POINTL{origin.x + column * cw + cw / 2, origin.y + row * lh + lh / 2};
    }
    long input_row() const { return session.rows + session.bottom_line - 1; }
};

}  // namespace

TEST_F(TextDrop, TextShowsACaretOnTheGridAndDropsAtTheCellAsACopyNeverAMove) {
    data_object d;
    // Starts at a value that no check expects, so an effect the target fails to write is noticed.
    uint32_t effect = 99;
    ASSERT_EQ(target->DragEnter(&d, MK_CONTROL_KEY, at(2, 3), &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY) << "Ctrl held";
    EXPECT_EQ(d.refs, 2) << "held through the drag";
    RECT caret;
    bool shown = false;
    EXPECT_EQ(platform_caret(&caret, &shown), pane);
    EXPECT_TRUE(shown);
    EXPECT_EQ(caret.right - caret.left, 2);
    EXPECT_EQ(caret.bottom - caret.top, lh);
    EXPECT_EQ(caret.left, 3 * cw) << "on the cell's boundary";
    EXPECT_EQ(caret.top, 2 * lh);
    // The key state is passed anew with each call, so letting go of Ctrl during the drag must
    // change the effect.
    ASSERT_EQ(target->DragOver(0, at(int(input_row()), 1), &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_MOVE) << "without Ctrl";
    platform_caret(&caret, &shown);
    EXPECT_EQ(caret.left, cw);
    ASSERT_EQ(target->Drop(&d, 0, at(int(input_row()), 1), &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE) << "the source never deletes its text";
    EXPECT_EQ(d.refs, 1) << "let go after the drop";
    EXPECT_EQ(platform_caret(&caret, &shown), 0u);
    EXPECT_EQ(session.current_line, 0) << "the input line";
    EXPECT_EQ(session.caret_column, 1);
    int32_t code = 0, aux = 0;
    // The drop queues two entries and not the text itself. The test takes both off and calls
    // session_paste directly, in place of the input loop.
    ASSERT_TRUE(key_queue_take(&code, &aux));   // the marker of a command
    ASSERT_TRUE(key_queue_take(&code, &aux));
    EXPECT_EQ(code, -99) << "the paste waits in the queue";
    session_paste(2);
    size_t n;
    const char32_t* t = session_line_text(0, &n);
    // The input line was empty and the drop was at column 1, so a blank fills column 0 before the
    // text.
    EXPECT_EQ(std::u32string(t, n), U" drop") << "typed in at the cell";
}

TEST_F(TextDrop, AFileOrARunningInterpreterTakesNothing) {
    struct row_case {
        const char* what;
        bool text, running;
    } cases[] = {{"a file, no text", false, false}, {"text while APL runs", true, true}};
    for (const row_case& c : cases) {
        data_object d;
        d.text = c.text;
        running_flag = c.running ? 1 : 0;
        uint32_t effect = 99;
        // Only the effect is checked here, as a refusal is told through it and not through the
        // returned code.
        target->DragEnter(&d, 0, at(1, 1), &effect);
        EXPECT_EQ(effect, DROPEFFECT_NONE) << c.what;
        RECT caret;
        bool shown = false;
        EXPECT_EQ(platform_caret(&caret, &shown), 0u) << c.what << ": no caret";
        target->DragOver(MK_CONTROL_KEY, at(1, 2), &effect);
        EXPECT_EQ(effect, DROPEFFECT_NONE) << c.what;
        target->Drop(&d, 0, at(1, 2), &effect);
        EXPECT_EQ(effect, DROPEFFECT_NONE) << c.what;
        // A refused drag must also give back whatever reference it took.
        EXPECT_EQ(d.refs, 1) << c.what;
        EXPECT_EQ(key_waiting(), -1) << c.what << ": nothing pasted";
        // While APL runs the target must refuse without even asking for the data. In the file case
        // a request is allowed, so it is not counted.
        EXPECT_EQ(c.running ? d.gets : 0, 0) << c.what;
        running_flag = 0;
    }
}

TEST_F(TextDrop, TheTargetAnswersItsTwoInterfacesAndGoesWithThePane) {
    void* out = nullptr;
    // A successful QueryInterface adds a reference, so each one here is paired with a Release to
    // leave the count as it was.
    EXPECT_EQ(target->QueryInterface(IID_IDropTarget, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(target));
    target->Release();
    EXPECT_EQ(target->QueryInterface(IID_IUnknown, &out), S_OK);
    target->Release();
    EXPECT_EQ(target->QueryInterface(IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    session_frame_destroy();
    // The old pane handle serves only as a key for the lookup; the target pointer is not used once
    // the window is gone.
    EXPECT_EQ(platform_drop_target(pane), nullptr) << "revoked with the window";
}

TEST_F(TextDrop, TheProgramsStartUpGivesANewPaneItsTarget) {
    session_frame_destroy();
    // SetUp may have left a hook in place. Emptying it shows that install_process_services sets
    // it, which must happen before the new window is made.
    session_pane_drop_target_hook = nullptr;
    install_process_services();
    create_session_window(10, 40);
    EXPECT_NE(platform_drop_target(session_pane()), nullptr);
}

}  // namespace com_text_drop_test
