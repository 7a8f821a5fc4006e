// The registered drop targets of windows, and the release of a medium.
#include "ole_drop.h"
#include <map>
#include "../globalmem/globalmem.h"

const IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

std::map<HWND, IDropTarget*>& targets() {
    static std::map<HWND, IDropTarget*> t;
    return t;
}

}  // namespace

HRESULT RegisterDragDrop(HWND w, IDropTarget* target) {
    if (!w || !target || !IsWindow(w)) return E_INVALIDARG;
    auto& t = targets();
    if (t.count(w)) return DRAGDROP_E_ALREADYREGISTERED;
    target->AddRef();
    t[w] = target;
    return S_OK;
}

HRESULT RevokeDragDrop(HWND w) {
    auto& t = targets();
    auto it = t.find(w);
    if (it == t.end()) return DRAGDROP_E_NOTREGISTERED;
    IDropTarget* target = it->second;
    t.erase(it);
    target->Release();
    return S_OK;
}

void ReleaseStgMedium(STGMEDIUM_* m) {
    if (!m) return;
    if (m->pUnkForRelease) m->pUnkForRelease->Release();
    else if (m->tymed == TYMED_HGLOBAL && m->handle) GlobalFree(HGLOBAL(m->handle));
    *m = STGMEDIUM_{0, nullptr, nullptr};
}

IDropTarget* platform_drop_target(HWND w) {
    auto it = targets().find(w);
    return it == targets().end() ? nullptr : it->second;
}
