// Saving a linked window's text as a text variable of the workspace, under
// the name asked for (the window's own for a variable window).
#include "link_save_text.h"
#include "editor.h"
#include "utf16_text.h"
#include "../apl/dudav/src/error.h"
#include "../apl/dudav/src/pocket.h"
#include "../apl/dudav/src/tokens.h"
#include "../platform/dialogs/questions.h"

namespace {

// The whole text is one name, by the interpreter's own rule, so that the
// variable made can be used and erased at the session.
bool simple_name(const std::u32string& s) {
    return !s.empty() && name_length(s.data(), ET_WCHAR32, s.size()) == s.size();
}

const char32_t* line_of(void* ctx, size_t i, size_t* n) {
    const auto* l = static_cast<const std::vector<std::u32string>*>(ctx);
    *n = (*l)[i].size();
    return (*l)[i].data();
}

}  // namespace

bool editor_save_as_text(edit_window* w, const std::vector<std::u32string>& lines) {
    bool variable = w->info.kind != 0 && (w->info.kind & 0x9A) && !w->file;
    std::u16string typed = variable && simple_name(w->name) ? utf16_of(w->name) : std::u16string();
    std::u32string name;
    // a name is of the basic plane: a surrogate is no name character
    if (ask_text(0, u"Save in Workspace", u"Name of variable to save as", &typed) == IDOK) name.assign(typed.begin(), typed.end());
    if (!simple_name(name)) {
        w->text.message = name.empty() ? U"Not saved in the workspace: no variable name was given"
                                       : U"Not saved in the workspace: " + name + U" is not a valid variable name";
        return false;
    }
    edit_object_info info{};
    info.kind = 128;  // a character vector
    info.separator = w->info.kind == 128 ? w->info.separator : 1;
    edit_object_lines in{nullptr, line_of, lines.size(), const_cast<std::vector<std::u32string>*>(&lines)};
    edit_fix_result r{};
    editor_objects.fix(name.data(), name.size(), &info, &in, &r);
    if (r.error || r.class_changed) {
        w->text.message = r.error == ERR_WS_FULL ? U"WS FULL"
                          : r.class_changed      ? U"Not saved in the workspace: " + name + U" is not a variable"
                                                 : U"Not saved in the workspace";
        return false;
    }
    w->text.message.clear();
    w->saved_as = name;
    return true;
}
