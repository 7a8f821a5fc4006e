// Browsing for a .NET assembly: the open-file dialog, and the load of the
// chosen file through the bridge (its metadata then shows in the Explorer).
#include <string>
#include "net_calls.h"
#include "net_browse.h"
#include "../platform/dialogs/file_dialog.h"
#include "../platform/dialogs/path_answers.h"
#include "../platform/dialogs/questions.h"
#include "../session/explorer_metadata.h"

namespace {

constexpr int NW_LOAD_ASSEMBLY_FILE = 37;
constexpr uint32_t ERROR_UNITS = 1024;   // the bridge's room for its error text
constexpr uint32_t FOLDER_UNITS = 512;
constexpr uint32_t FILE_UNITS = 1024;    // the dialog's name buffer, grown for a longer choice

void copy_text(const char16_t* from, char16_t* to, uint32_t room) {
    if (!room) return;
    uint32_t k = 0;
    for (; from[k] && k + 1 < room; k++) to[k] = from[k];
    to[k] = 0;
}

// A longer choice than the dialog's buffer takes is read again into a
// buffer that holds it.
char16_t* grow_path(size_t units, void* context) {
    auto* path = static_cast<std::u16string*>(context);
    path->assign(units, u'\0');
    return path->data();
}

}  // namespace

int net_load_assembly_file(const char16_t* path, char16_t* error, uint32_t error_units) {
    if (error_units) error[0] = 0;
    load_bridge_library(nullptr);
    void** iface = net_interface();
    if (!iface) {
        copy_text(u"The .NET bridge is not available", error, error_units);
        return 1;
    }
    char16_t text[ERROR_UNITS] = {0};
    if (net_call<uintptr_t>(iface, NW_LOAD_ASSEMBLY_FILE, reinterpret_cast<uintptr_t>(path), uintptr_t(1),
                            reinterpret_cast<uintptr_t>(text), uintptr_t(ERROR_UNITS))) return 0;
    text[ERROR_UNITS - 1] = 0;
    copy_text(text, error, error_units);
    return 1;
}

int net_browse_assembly(HWND owner) {
    // a folder too long for the dialog is given as none: it starts in the
    // working folder all the same, where a cut name would name another
    std::u16string folder = working_folder();
    bool folder_fits = folder.size() < FOLDER_UNITS;
    std::u16string path(FILE_UNITS, u'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = u".NET Assemblies (*.dll)\0*.dll\0";
    ofn.lpstrFile = path.data();
    ofn.nMaxFile = FILE_UNITS;
    ofn.lpstrInitialDir = folder_fits ? folder.c_str() : nullptr;
    ofn.lpstrTitle = u"Browse .NET Assembly";
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    int chosen = file_dialog_whole(&ofn, false, grow_path, &path);
    if (!chosen) return chosen;
    char16_t error[ERROR_UNITS];
    if (metadata_load(owner, path.c_str(), error, ERROR_UNITS) != 0) {
        std::u16string text = u"The assembly could not be loaded. The error reported was: \"";
        text += error;
        text += u"\"";
        MessageBoxW(owner, text.c_str(), u"Browse .NET Assembly", MB_OK | MB_ICONHAND);
    }
    return chosen;
}

void net_browse_install() {
    metadata_load_hook = net_load_assembly_file;
    metadata_browse_hook = net_browse_assembly;
}
