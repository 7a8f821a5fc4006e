// The superclasses of predefined controls: each keeps the control's own
// behaviour while the interpreter's procedure sees every message first.
#include "superclasses.h"
#include "window_classes.h"

WNDPROC (*superclass_proc_hook)(superclass_proc_kind kind, const char16_t* own_name) = nullptr;

namespace {

constexpr uint32_t CS_GLOBALCLASS_BIT = 0x4000;

superclass_row rows[] = {
    {u"LISTBOX", 10, u"TavrelList", SP_CONTROL, 0, nullptr},
    {u"SCROLLBAR", 12, u"TavrelScroll", SP_CONTROL, 0, nullptr},
    {u"COMBOBOX", 13, u"TavrelCombo", SP_CONTROL, 0, nullptr},
    {u"ComboBoxEx32", 79, u"TavrelComboEx", SP_CONTROL, 0, nullptr},
    {u"EDIT", 4, u"TavrelEdit", SP_CONTROL, 0, nullptr},
    {u"STATIC", 3, u"TavrelStatic", SP_CONTROL, CS_DBLCLKS, nullptr},
    // a Label uses the Static superclass: this row is never registered
    {u"STATIC", 5, u"TavrelStatic", SP_NONE, CS_DBLCLKS, nullptr},
    {u"BUTTON", 2, u"TavrelButton", SP_CONTROL, 0, nullptr},
    {u"BUTTON", 11, u"TavrelGroup", SP_FORM, 0, nullptr},
    {u"MDICLIENT", 35, u"TavrelClient", SP_FORM, 0, nullptr},
    {u"EDIT", 0, u"TavrelGridEdit", SP_OWN, 0, nullptr},
    {u"EDIT", 57, u"TavrelSpinEdit", SP_OWN, 0, nullptr},
    {u"RichEdit20W", 47, u"TavrelRichEdit", SP_CONTROL, 0, nullptr},
    {u"msctls_trackbar32", 46, u"TavrelTrack", SP_CONTROL, 0, nullptr},
    {u"msctls_progress32", 49, u"TavrelProgress", SP_CONTROL, 0, nullptr},
    {u"msctls_updown32", 52, u"TavrelUpDown", SP_CONTROL, 0, nullptr},
    {u"msctls_updown32", 0, u"TavrelSpinUpDown", SP_OWN, 0, nullptr},
    {u"SysTreeView32", 50, u"TavrelTree", SP_CONTROL, 0, nullptr},
    {u"SysListView32", 51, u"TavrelView", SP_CONTROL, 0, nullptr},
    {u"SysTabControl32", 70, u"TavrelTab", SP_OWN, 0, nullptr},
    {u"ReBarWindow32", 66, u"TavrelCoolBar", SP_OWN, 0, nullptr},
    {u"ToolbarWindow32", 67, u"TavrelCoolTool", SP_OWN, 0, nullptr},
    {u"SysMonthCal32", 77, u"TavrelCalendar", SP_CONTROL, CS_DBLCLKS, nullptr},
    {u"SysDateTimePick32", 78, u"TavrelDateTimePicker", SP_CONTROL, CS_DBLCLKS, nullptr},
    {u"msctls_hotkey32", 81, u"TavrelHotKeyCtl", SP_CONTROL, 0, nullptr},
    {u"SysAnimate32", 82, u"TavrelAnimationCtl", SP_CONTROL, 0, nullptr},
};

char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool same_folded(const char16_t* a, const char16_t* b) {
    for (; *a && fold(*a) == fold(*b); a++, b++) {}
    return fold(*a) == fold(*b);
}

}  // namespace

int gui_register_superclasses() {
    int result = 1;
    for (superclass_row& r : rows) {
        WNDPROC proc = r.proc_kind != SP_NONE && superclass_proc_hook ? superclass_proc_hook(r.proc_kind, r.own_name) : nullptr;
        if (!proc) continue;
        WNDCLASSW wc{};
        if (!GetClassInfoW(0, r.control_class, &wc)) continue;
        r.base_proc = wc.lpfnWndProc;
        wc.lpfnWndProc = proc;
        wc.style = (wc.style & ~CS_GLOBALCLASS_BIT) | r.added_style;
        wc.lpszMenuName = nullptr;
        wc.lpszClassName = r.own_name;
        if (!register_class_from_record(&wc)) result = 0;
    }
    return result;
}

WNDPROC gui_class_find(const char16_t* control_class) {
    if (!control_class) return nullptr;
    for (const superclass_row& r : rows)
        if (same_folded(r.control_class, control_class)) return r.base_proc;
    return nullptr;
}

const superclass_row* superclass_of_class(int class_code) {
    if (!class_code) return nullptr;
    for (const superclass_row& r : rows)
        if (r.class_code == class_code) return &r;
    return nullptr;
}

WNDPROC superclass_base_of_window(HWND w) {
    char16_t name[128];
    int n = GetClassNameW(w, name, 128);
    if (n <= 0 || n >= 127) return nullptr;
    for (const superclass_row& r : rows)
        if (r.base_proc && same_folded(instance_class_name(r.own_name), name)) return r.base_proc;
    return nullptr;
}

const char16_t* superclass_name_for(int class_code) {
    const superclass_row* r = superclass_of_class(class_code);
    if (!r || !superclass_proc_hook) return nullptr;
    // a row without a procedure shares the registered row of its own name
    const superclass_row* registered = nullptr;
    for (const superclass_row& k : rows)
        if (k.proc_kind != SP_NONE && same_folded(k.own_name, r->own_name)) registered = &k;
    if (!registered || !superclass_proc_hook(registered->proc_kind, registered->own_name)) return nullptr;
    WNDCLASSW wc{};
    if (!registered->base_proc || !GetClassInfoW(program_instance(), instance_class_name(r->own_name), &wc)) {
        superclasses_forget();
        gui_register_superclasses();
    }
    if (!registered->base_proc || !GetClassInfoW(program_instance(), instance_class_name(r->own_name), &wc)) return nullptr;
    return instance_class_name(r->own_name);
}

void superclasses_forget() {
    for (superclass_row& r : rows) r.base_proc = nullptr;
}
