// The questions asked before a type library is loaded or unloaded from the
// explorer, and opening a member's help file: checked here, then handed to
// the help module (there is no help viewer on this system).
#include <sys/stat.h>

#include <string>

#include "../gui/popup_boxes.h"
#include "../platform/html_help/html_help.h"
#include "tlib_read.h"
#include "tlib_records.h"
#include "tlib_unload.h"
#include "utf8form.h"

namespace {

constexpr const char16_t* TITLE = u"Tavrel APL-64";
constexpr unsigned HH_HELP_CONTEXT = 15;

bool ends_with_type_library(const std::u16string& s) {
    static const std::u16string tail = u"TYPE LIBRARY";
    if (s.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); i++) {
        char16_t c = s[s.size() - tail.size() + i];
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
        if (c != tail[i]) return false;
    }
    return true;
}

// "Do you want to <verb> the <name> Type Library?", answered Yes or not.
bool ask(uintptr_t owner, const char16_t* verb, const char16_t* name) {
    std::u16string q = std::u16string(u"Do you want to ") + verb + u" the " + name;
    if (!ends_with_type_library(name)) q += u" Type Library";
    q += u"?";
    return show_message_box(owner, q.c_str(), TITLE, MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL, IDNO) == IDYES;
}

std::string utf8(const char16_t* s) {
    std::string out;
    for (uint64_t i = 0; s && s[i];) {
        char b[4];
        out.append(b, utf8_encode_scalar(utf16_next(s, UINT64_MAX, &i), b));
    }
    return out;
}

}  // namespace

int tlib_unload_asking(const GUID& libid, uintptr_t owner, bool ask_when_used) {
    pocket* lib = tlib_find_library(libid, -1, 0);
    if (!lib) return 0;
    if (lib->ref_count != 1) {
        if (!ask_when_used) return 0;
        if (show_message_box(owner, u"This Type Library is in use. Do you want to unload it anyway?", TITLE,
                             MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL, IDNO) != IDYES)
            return 0;
        lib = tlib_find_library(libid, -1, 0);
        if (!lib) return 0;
    }
    tlib_unload(lib);
    return 1;
}

int tlib_confirm_unload(uintptr_t owner, const char16_t* name, const GUID& libid) {
    if (!ask(owner, u"unload", name)) return 0;
    return tlib_unload_asking(libid, owner, true);
}

int tlib_confirm_load(uintptr_t owner, const char16_t* name, const char16_t* guid, const char16_t* version,
                      const char16_t* locale) {
    if (!ask(owner, u"load", name)) return 0;
    ITypeLib* tl = nullptr;
    if (FAILED(tlib_load_registered(guid, version, locale, &tl)) || !tl) return 0;
    pocket* lib = tlib_load(nullptr, tl, 0);
    tl->Release();
    return lib ? 1 : 0;
}

uintptr_t ocx_show_help_file(const char16_t* path, uint32_t context) {
    struct stat st;
    if (!path || !*path || stat(utf8(path).c_str(), &st) != 0) {
        std::u16string text = std::u16string(u"The file ") + (path ? path : u"") + u" could not be found.";
        show_message_box(0, text.c_str(), TITLE, MB_OK | MB_ICONEXCLAMATION, IDOK);
        return 0;
    }
    // the compiled and the older help files both go to the help module
    uintptr_t r = html_help(0, path, HH_HELP_CONTEXT, context);
    if (!r) r = html_help(0, path, HH_DISPLAY_TOPIC, 0);
    return r;
}
