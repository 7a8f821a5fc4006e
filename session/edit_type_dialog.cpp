// CH: the edit-type dialog renames the window's object and changes the kind
// it is fixed as; on the terminal its two fields are asked on the question row.
#include "edit_type_dialog.h"
#include <string>
#include <vector>
#include "../platform/dialogs/questions.h"

namespace {

// The dialog's kind buttons, each with the kind named on it.
struct kind_button {
    int id;
    const char16_t* text;
    uint32_t kind;
};
const kind_button kind_buttons[] = {
    {101, u"&Function", EK_FUNCTION},        {109, u"Class or &Namespace", EK_NAMESPACE},
    {102, u"Character &Matrix", EK_CHAR_ARRAY}, {108, u"Character &Vector", EK_CHAR_VECTOR},
    {105, u"N&ested Vector", EK_NESTED},
};

constexpr uint32_t SCRIPT_KINDS = EK_NAMESPACE | EK_CLASS | EK_INTERFACE;

int button_of_kind(uint32_t kind) {
    if (kind & SCRIPT_KINDS) return 109;
    for (const kind_button& b : kind_buttons)
        if (b.kind == kind) return b.id;
    return 0;
}

}  // namespace

bool editor_change_type(edit_window* w, const std::u32string& name, uint32_t kind) {
    bool renamed = false;
    if (!name.empty() && name != w->name && name.find(U' ') == std::u32string::npos) {
        bool taken = false;  // another window edits that name: the object stays
        for (int i = 0; edit_window* o = editor_window_at(i); i++)
            taken = taken || (o != w && o->name == name);
        // every part of the path but the last must lead into a namespace
        if (!taken && editor_objects.resolve && !editor_objects.resolve(name.data(), name.size())) taken = true;
        if (!taken) {
            w->name = name;
            renamed = true;
        }
    }
    if (kind && kind != w->info.kind) {
        w->info.kind = kind;
        w->text.kind = kind;
        w->text.modified |= 1;
        // a class shows its outline tree
        if (kind & EK_CLASS) w->tree = true;
    }
    return renamed;
}

int editor_edit_type_dialog(edit_window* w) {
    if (!w || w->text.window_kind != WK_EDIT || w->file) return 0;
    // the buttons in turn, each named in the text after its digit
    std::vector<task_button> buttons;
    std::u16string listed;
    for (const kind_button& b : kind_buttons) {
        std::u16string t;
        for (const char16_t* c = b.text; *c; c++)
            if (*c != u'&') t += *c;
        listed += (listed.empty() ? u"" : u"  ") + std::u16string(1, char16_t(u'1' + buttons.size())) + u" " + t;
        buttons.push_back({b.id, t});
    }
    int chosen = task_dialog(0, u"Tavrel APL-64", u"New type of object:", listed.c_str(), buttons,
                             button_of_kind(w->info.kind));
    uint32_t kind = 0;
    for (const kind_button& b : kind_buttons)
        if (b.id == chosen) kind = b.kind;
    if (!kind) return 0;  // cancelled
    // a scripted kind keeps its own kind word when it is one already
    if (kind == EK_NAMESPACE && (w->info.kind & SCRIPT_KINDS)) kind = w->info.kind;
    std::u32string name = w->name;
    // the name field is closed while the object is a function
    if (w->info.kind != EK_FUNCTION && kind != EK_FUNCTION) {
        std::u16string typed(name.begin(), name.end());
        if (ask_text(0, u"Tavrel APL-64", u"New name for object:", &typed) != IDOK) return 0;
        name.assign(typed.begin(), typed.end());
    }
    editor_change_type(w, name, kind);
    return 1;
}
