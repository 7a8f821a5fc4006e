// The text drop target: an interface object of the interpreter's own whose
// methods follow IDropTarget's slots.
#include "text_drop_target.h"
#include "utf8form.h"
#include <cstdlib>
#include "com_iface.h"
#include "../apl/dudav/src/error.h"
#include "../platform/clipboard/clipboard.h"
#include "../platform/globalmem/globalmem.h"
#include "../platform/windows/window_extras.h"
#include "../session/key_queue.h"
#include "../session/mouse_select.h"
#include "../session/session_fonts.h"
#include "../session/session_frame.h"
#include "../session/session_input.h"
#include "../session/session_log.h"
#include "../session/session_paste.h"

namespace {

// Lets a window take dropped Unicode text for the session. DragEnter holds the data object, asks
// whether it offers text and shows a caret, which DragOver then moves by whole cells; DragLeave
// clears all of this, and Drop ends by calling it. Drop does not insert the text itself: it sets
// it pending, queues a command and moves the session's position to the cell under the pointer.
// While the interpreter runs, nothing is accepted.
struct text_drop_target {
    com_iface head;
    HWND window;
    IDataObject* data;   // held through a drag
    int accepting;
};

const FORMATETC_ text_format = {CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};

text_drop_target* self(com_iface* p) { return reinterpret_cast<text_drop_target*>(p); }

void grid(HWND w, int* cw, int* lh) {
    if (w == session_pane()) {
        *cw = session_metrics.tmMaxCharWidth;
        *lh = session_metrics.tmHeight + session_metrics.tmExternalLeading;
    } else {
        *cw = session_cell_width;
        *lh = session_row_height;
    }
    // place_caret divides by both sizes, so neither may be 0.
    if (*cw <= 0) *cw = 1;
    if (*lh <= 0) *lh = 1;
}

// The caret on the cell boundary at or before a screen point.
void place_caret(HWND w, POINTL at) {
    POINT p{at.x, at.y};
    ScreenToClient(w, &p);
    int cw, lh;
    grid(w, &cw, &lh);
    // Integer division rounds towards zero, so negative positions are rounded by hand to the
    // boundary before them. With cw = 8, 19 gives 16 and -3 gives -8.
    int x = p.x >= 0 ? p.x / cw * cw : -((-p.x + cw - 1) / cw * cw);
    int y = p.y >= 0 ? p.y / lh * lh : -((-p.y + lh - 1) / lh * lh);
    SetCaretPos(x, y);
}

uint32_t effect_of(uint32_t keys) { return (keys & MK_CONTROL_KEY) ? DROPEFFECT_COPY : DROPEFFECT_MOVE; }

HRESULT dt_query_interface(com_iface* p, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDropTarget)) {
        p->ref_count++;
        *out = p;
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG dt_add_ref(com_iface* p) { return ULONG(++p->ref_count); }

ULONG dt_release(com_iface* p) {
    if (p->ref_count > 0) p->ref_count--;
    if (p->ref_count) return ULONG(p->ref_count);
    // A drag still under way when the last reference goes has left its data object held.
    if (IDataObject* d = self(p)->data) d->Release();
    com_iface_free(p);
    return 0;
}

HRESULT dt_drag_enter(com_iface* p, IDataObject* data, uint32_t keys, POINTL at, uint32_t* effect) {
    text_drop_target* t = self(p);
    if (effect) *effect = DROPEFFECT_NONE;
    // Refusal is told through the effect, already set to none, and not through the return code.
    if (!data || interpreter_is_running()) return S_OK;
    t->accepting = data->QueryGetData(&text_format) == S_OK;
    if (t->accepting) {
        int cw, lh;
        grid(t->window, &cw, &lh);
        CreateCaret(t->window, 0, 2, lh);
        ShowCaret(t->window);
        place_caret(t->window, at);
    }
    // Counted before the old one is released, so the same object coming in twice is not lost in
    // between.
    data->AddRef();
    if (t->data) t->data->Release();
    t->data = data;
    // data without text is refused from the start, not only from DragOver on
    if (effect && t->accepting) *effect = effect_of(keys);
    return S_OK;
}

HRESULT dt_drag_over(com_iface* p, uint32_t keys, POINTL at, uint32_t* effect) {
    text_drop_target* t = self(p);
    if (effect) *effect = DROPEFFECT_NONE;
    // Asked again here because the interpreter may have started since DragEnter.
    if (t->accepting && !interpreter_is_running()) {
        place_caret(t->window, at);
        if (effect) *effect = effect_of(keys);
    }
    return S_OK;
}

HRESULT dt_drag_leave(com_iface* p) {
    text_drop_target* t = self(p);
    DestroyCaret();
    if (t->data) t->data->Release();
    t->data = nullptr;
    t->accepting = 0;
    return S_OK;
}

// The zero-terminated UTF-16 text of a block, bounded by its size, as UTF-32.
char32_t* block_text(HGLOBAL h, size_t* n) {
    *n = 0;
    // The block may be larger than its text, so the zero ends the text and the size only bounds
    // the search for it.
    size_t units = GlobalSize(h) / 2;
    const char16_t* s = static_cast<const char16_t*>(GlobalLock(h));
    if (!s) return nullptr;
    size_t len = 0;
    while (len < units && s[len]) len++;
    // UTF-32 never needs more characters than there are units, and the extra one keeps an empty
    // text from asking for 0 bytes.
    char32_t* out = static_cast<char32_t*>(malloc((len + 1) * sizeof(char32_t)));
    if (out) {
        for (size_t i = 0; i < len; i++) {
            char32_t c = s[i];
            // A surrogate pair becomes one character: D83D DE00 gives 1F600, so *n can end below
            // len. A lone surrogate is kept as it is.
            if (utf16_high(c) && i + 1 < len && utf16_low(s[i + 1]))
                c = utf16_join(c, s[++i]);
            out[(*n)++] = c;
        }
    }
    GlobalUnlock(h);
    return out;
}

HRESULT dt_drop(com_iface* p, IDataObject* data, uint32_t, POINTL at, uint32_t* effect) {
    text_drop_target* t = self(p);
    // never a move: the source keeps what was dragged
    if (effect) *effect = DROPEFFECT_NONE;
    if (data && !interpreter_is_running()) {
        STGMEDIUM_ m{0, nullptr, nullptr};
        // GetData itself decides whether there is text; the accepting flag is not consulted.
        if (data->GetData(&text_format, &m) == S_OK) {
            if (m.tymed == TYMED_HGLOBAL && m.handle) {
                size_t n;
                if (char32_t* text = block_text(HGLOBAL(m.handle), &n)) {
                    // pasted at the input position once the queue reaches it
                    if (session_paste_pending_set(text, n)) session_queue_command(-99);
                    free(text);
                }
            }
            // After a successful GetData the medium is ours to release, whatever its kind, and
            // only once block_text has read the block.
            ReleaseStgMedium(&m);
        }
        place_caret(t->window, at);
        POINT client{at.x, at.y};
        ScreenToClient(t->window, &client);
        text_cell cell{};
        point_to_text_cell(t->window, &client, &cell, true);
        session_end_line_edit();
        // Lines count back from the end here: with 100 lines, row 0 gives 99 and row 99 gives 0.
        session.current_line = session.line_count - cell.row - 1;
        session.caret_column = cell.column;
        session.redraw = 1;
        SetActiveWindow(t->window);
    }
    // OLE sends no DragLeave after a Drop, so the caret and the held data object are cleared here.
    dt_drag_leave(p);
    return S_OK;
}

const com_method drop_target_methods[7] = {
    reinterpret_cast<com_method>(&dt_query_interface), reinterpret_cast<com_method>(&dt_add_ref),
    reinterpret_cast<com_method>(&dt_release),         reinterpret_cast<com_method>(&dt_drag_enter),
    reinterpret_cast<com_method>(&dt_drag_over),       reinterpret_cast<com_method>(&dt_drag_leave),
    reinterpret_cast<com_method>(&dt_drop),
};

}  // namespace

void register_text_drop_target(HWND w) {
    com_iface* p = com_iface_new(drop_target_methods, "IDROPTARGET", 0, sizeof(text_drop_target));
    if (!p) return;
    // Our own reference keeps the object alive through RegisterDragDrop. If registering fails, the
    // release below brings the count to 0 and frees it.
    p->ref_count = 1;
    self(p)->window = w;
    RegisterDragDrop(w, reinterpret_cast<IDropTarget*>(p));
    // the registration holds its own reference
    dt_release(p);
}
