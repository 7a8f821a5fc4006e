// The program's resources module: handles of the standard and the program's
// named cursors and icons, made once and shared.
#include "resources.h"

#include "../gdi/gdi_icons.h"
#include "system_bitmaps.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The program's module: any value that is no handle of the table.
constexpr HMODULE PROGRAM_MODULE = 0x400000;

struct resource_rec {
    std::u16string name;
};

const unsigned STANDARD_CURSORS[] = {IDC_ARROW,  IDC_IBEAM,   IDC_WAIT,  IDC_CROSS, IDC_UPARROW,
                                     IDC_SIZE,   IDC_ICON,    IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE,
                                     IDC_SIZENS, IDC_SIZEALL, IDC_NO,    IDC_HAND,  IDC_APPSTARTING, IDC_HELP};
const unsigned STANDARD_ICONS[] = {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_EXCLAMATION, IDI_ASTERISK, IDI_WINLOGO};
// The named cursors and icons the program's window classes load.
const char16_t* const PROGRAM_CURSORS[] = {u"GRIDSIZENS", u"GRIDSIZEEW", u"GRIDMOVE", u"GRIDDRAG",
                                           u"TSMCUR",     u"TSM_T_CUR",  u"TSM_S_CUR", u"TSM_M_CUR",
                                           u"SelMove",    u"SelCopy",    u"SelNMove",  u"SelNCopy",  u"SelClip"};
const char16_t* const PROGRAM_ICONS[] = {
    u"AplIcon", u"NavigIcon", u"sNavigIcon", u"EditOnlyIcon", u"sEditOnlyIcon",
    // the name classes' icons of the development tools, large and small
    u"NoClassIcon", u"sNoClassIcon", u"VarIcon", u"sVarIcon", u"FunIcon", u"sFunIcon", u"OpIcon", u"NSIcon",
    u"sNSIcon", u"NSGUIIcon", u"sNSGUIIcon", u"NSOpenIcon", u"GUIOpenIcon", u"TlibIcon", u"aplIcon",
    u"metaDataIcon", u"MethodIcon", u"PropIcon", u"ClassIcon", u"PublicFunIcon", u"sPublicFunIcon",
    u"PrivateFunIcon", u"sPrivateFunIcon", u"OutlineIcon", u"sOutlineIcon",
    // the GUI's own, held by its root window
    u"GuiIcon"};

thread_local int last_error = 0;
std::map<std::u16string, HANDLE> made;  // key: kind letter and name

std::u16string number_name(unsigned n) {
    std::u16string s = u"#";
    for (char c : std::to_string(n)) s += char16_t(c);
    return s;
}

HANDLE find_or_make(handle_kind kind, HMODULE module, const char16_t* name, const unsigned* numbers, size_t n_numbers,
                    const char16_t* const* names, size_t n_names) {
    if (!name) return last_error = ERROR_RESOURCE_NAME_NOT_FOUND, 0;
    std::u16string key;
    if (uintptr_t(name) < 0x10000) {
        unsigned id = unsigned(uintptr_t(name));
        bool known = false;
        for (size_t i = 0; i < n_numbers && module == 0; i++) known |= numbers[i] == id;
        if (!known) return last_error = ERROR_RESOURCE_NAME_NOT_FOUND, 0;
        key = number_name(id);
    } else {
        bool known = false;
        for (size_t i = 0; i < n_names && module == PROGRAM_MODULE; i++) known |= std::u16string(names[i]) == name;
        if (!known) return last_error = ERROR_RESOURCE_NAME_NOT_FOUND, 0;
        key = name;
    }
    std::u16string full = (kind == HK_CURSOR ? u"C" : u"I") + key;
    auto it = made.find(full);
    if (it != made.end()) return it->second;
    HANDLE h = handle_new(kind, new resource_rec{key});
    made[full] = h;
    return h;
}

// The program's data resources, by type and name ("#n" for a number).
struct data_resource {
    std::vector<uint8_t> bytes;
};
std::map<std::pair<uintptr_t, std::u16string>, std::unique_ptr<data_resource>> data;

// Names are found without regard to case.
std::u16string resource_key(const char16_t* name) {
    if (uintptr_t(name) < 0x10000) return number_name(unsigned(uintptr_t(name)));
    std::u16string k = name;
    for (char16_t& c : k)
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
    return k;
}

}  // namespace

HRSRC FindResourceW(HMODULE module, const char16_t* name, const char16_t* type) {
    if (module != PROGRAM_MODULE || !name || uintptr_t(type) >= 0x10000) return last_error = ERROR_RESOURCE_NAME_NOT_FOUND, 0;
    auto it = data.find({uintptr_t(type), resource_key(name)});
    if (it == data.end()) return last_error = ERROR_RESOURCE_NAME_NOT_FOUND, 0;
    return HRSRC(it->second.get());
}

uint32_t SizeofResource(HMODULE, HRSRC r) { return r ? uint32_t(reinterpret_cast<data_resource*>(r)->bytes.size()) : 0; }

const void* LockResource(HRSRC r) { return r ? reinterpret_cast<data_resource*>(r)->bytes.data() : nullptr; }

void resource_add(uintptr_t type, const char16_t* name, const void* bytes, size_t size) {
    auto r = std::make_unique<data_resource>();
    r->bytes.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
    data[{type, resource_key(name)}] = std::move(r);
}

void resources_reset() { data.clear(); }

HMODULE GetModuleHandleW(const char16_t* name) { return name ? 0 : PROGRAM_MODULE; }

HCURSOR LoadCursorW(HMODULE module, const char16_t* name) {
    return find_or_make(HK_CURSOR, module, name, STANDARD_CURSORS, std::size(STANDARD_CURSORS), PROGRAM_CURSORS,
                        std::size(PROGRAM_CURSORS));
}

HICON LoadIconW(HMODULE module, const char16_t* name) {
    return find_or_make(HK_ICON, module, name, STANDARD_ICONS, std::size(STANDARD_ICONS), PROGRAM_ICONS,
                        std::size(PROGRAM_ICONS));
}

// Icons and cursors made from bitmaps go with their records; shared ones stay.
int DestroyCursor(HCURSOR c) { return gdi_icon_destroy(c) || handle_kind_of(c) == HK_CURSOR ? 1 : 0; }
int DestroyIcon(HICON i) { return gdi_icon_destroy(i) || handle_kind_of(i) == HK_ICON ? 1 : 0; }

HBITMAP LoadBitmapW(HMODULE module, const char16_t* name) {
    HBITMAP b = module == 0 && uintptr_t(name) < 0x10000 ? system_bitmap_make(unsigned(uintptr_t(name))) : 0;
    if (!b) last_error = ERROR_RESOURCE_NAME_NOT_FOUND;
    return b;
}

HMODULE resource_library_load(const char16_t*) {
    last_error = ERROR_MOD_NOT_FOUND;
    return 0;
}

int resource_last_error() { return last_error; }

std::u16string platform_resource_name(HANDLE h) {
    handle_kind k = handle_kind_of(h);
    // icons made from bitmaps carry no record of ours
    auto* r = k == HK_CURSOR || k == HK_ICON ? static_cast<resource_rec*>(handle_record(h, k)) : nullptr;
    return r ? r->name : u"";
}
