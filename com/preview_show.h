// What the preview handlers show: the workspace preview's Workspace
// Explorer or error window, the script preview's editor, and the keys and
// focus of both.
#pragma once
#include "preview_handlers.h"

// The frame a handler's site offers (one reference held by the handler).
struct IPreviewHandlerFrame : IUnknown {
    virtual HRESULT GetWindowContext(void* info) = 0;
    virtual HRESULT TranslateAccelerator(MSG* msg) = 0;
};

HRESULT preview_do(preview_handler* h);
HRESULT preview_unload(preview_handler* h);
HRESULT preview_set_focus(preview_handler* h);
HRESULT preview_translate_accelerator(preview_handler* h, MSG* msg);
// Moves the shown window, when there is one, to the handler's rectangle.
void preview_move_shown(preview_handler* h);
