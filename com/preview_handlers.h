// The shell's preview handlers: one COM class for script files, one for
// saved workspaces, each a handler record with six interface objects that
// share its reference count.
#pragma once
#include <cstdint>

#include "../platform/com/com_types.h"
#include "../platform/gdi/gdi.h"
#include "../platform/windows/winapi.h"
#include "com_iface.h"
#include "host_process.h"

extern const IID IID_IPreviewHandler, IID_IPreviewHandlerVisuals, IID_IInitializeWithFile,
    IID_IInitializeWithStream, IID_IObjectWithSite, IID_IPreviewHandlerFrame, IID_IPreviewOleWindow;
extern const CLSID CLSID_ScriptPreview, CLSID_WorkspacePreview;

constexpr HRESULT PREVIEW_E_FILE_NOT_OPENED = HRESULT(0x86420003);
constexpr uint32_t PREVIEW_PATH_UNITS = 260;

enum preview_kind : int { PREVIEW_SCRIPT = 0, PREVIEW_WORKSPACE = 1 };

struct preview_handler;
// An interface object of a handler: its owner field points back to it.
struct preview_iface {
    com_iface head;
    preview_handler* owner;
};
struct preview_handler {
    preview_iface self;   // IPreviewHandler; its owner is the handler itself
    preview_iface *visuals, *site_object, *file_init, *stream_init, *window_object, *factory;
    int kind;
    int32_t editor_id;
    IUnknown* site;    // one reference held
    IUnknown* frame;   // IPreviewHandlerFrame of the site, one reference held
    HWND shown, parent;
    RECT rect;
    char16_t path[PREVIEW_PATH_UNITS];
    IUnknown* stream;
    uint32_t mode;
    uint32_t cookie;
    LOGFONTW font;
    int32_t font_given;
    HFONT font_handle;
};

// Method slots of IPreviewHandler after IUnknown.
enum : int { PH_SET_WINDOW = 3, PH_SET_RECT, PH_DO_PREVIEW, PH_UNLOAD, PH_SET_FOCUS, PH_QUERY_FOCUS,
             PH_TRANSLATE_ACCELERATOR, PH_METHODS };

// Ends the process once a handler's last reference goes (leave_interpreter;
// a test may put its own).
extern void (*preview_process_end)(unsigned code);

// A handler of the kind, count 0; null when memory is short.
preview_handler* preview_handler_new(int kind);
// With the preview-mode flag set: one handler of each kind registered as
// the class object of its class (single use); the cookies kept.
void register_preview_class_objects();
extern "C" HRESULT Tavrel_GetPreviewHandler(const CLSID* clsid, const IID* iid, void** out);
// The error window of the workspace preview: a child with the text as its
// title, drawn centred in the font.
HWND preview_error_window(HWND parent, HFONT font, const char16_t* text);
