// Button sets and result codes of the small development dialogs.
#include "builtin_dialogs.h"

#include <string>
#include <vector>

#include "../apl/dudav/src/error.h"
#include "../apl/dudav/src/utf8form.h"
#include "../platform/dialogs/questions.h"

namespace {

// Translates between the callers' small codes and those of the Windows dialogs. options_box and
// task_box show a dialog and pass its answer through dialog_result_code, while
// save_in_workspace_prompt returns the same 5 and 1 directly. Nothing is kept between calls.
constexpr int SAVE_NAME_UNITS = 256;

}  // namespace

unsigned button_set_flags(int code) {
    // The code is the index, so the order of the entries is what callers rely on: 4 gives
    // MB_OKCANCEL. The range test must come before the lookup.
    static const unsigned flags[8] = {MB_ABORTRETRYIGNORE, MB_CANCELTRYCONTINUE, MB_HELP, MB_OK,
                                      MB_OKCANCEL,         MB_RETRYCANCEL,       MB_YESNO, MB_YESNOCANCEL};
    if (code < 0 || code > 7) signal_error(99, 0, 0, "dialogs", 0);
    return flags[code];
}

int dialog_result_code(int result) {
    switch (result) {
        case IDABORT: return 0;
        case IDCANCEL: return 1;
        case IDCONTINUE: return 2;
        case IDIGNORE: return 3;
        case IDNO: return 4;
        case IDOK: return 5;
        case IDRETRY: return 6;
        case IDTRYAGAIN: return 7;
        case IDYES: return 8;
        default: return result;
    }
}

int task_dialog_icon(int code) {
    switch (code) {
        case 1: return 0xFFFE;
        case 2: return 0xFFFF;
        case 3: return 0xFFFD;
        case 4: return 0xFFFC;
        default: return code;
    }
}

int button_list_count(const task_dialog_button* buttons) {
    int n = 0;
    while (buttons && buttons[n].text) n++;
    return n;
}

int options_box(HWND owner, const char16_t* text, const char16_t* caption, int button_set, unsigned more) {
    unsigned flags = button_set_flags(button_set) | more;
    return dialog_result_code(MessageBoxW(HWND(uintptr_t(owner)), text, caption, flags));
}

int task_box(HWND owner, const char16_t* title, const char16_t* main_instruction, const char16_t* content, int,
             const task_dialog_button* buttons) {
    std::vector<task_button> list;
    for (int i = 0, n = button_list_count(buttons); i < n; i++) list.push_back({buttons[i].id, buttons[i].text});
    int answer = task_dialog(HWND(uintptr_t(owner)), title, main_instruction, content, list,
                             list.empty() ? IDOK : list[0].id);
    // Custom ids have their low four bits clear and the standard ones do not: 32 comes back as 32,
    // while IDOK, which is 1, becomes 5.
    return (answer & 15) == 0 ? answer : dialog_result_code(answer);
}

int save_in_workspace_prompt(HWND owner, char16_t* buffer) {
    // What the buffer holds on entry is handed to the prompt, so it must be zero-terminated. On
    // Cancel it is left untouched.
    std::u16string name(buffer);
    if (ask_text(HWND(uintptr_t(owner)), u"Save in Workspace", u"Name of variable to save as", &name) != IDOK)
        return 1;
    // Leaves room for the terminator: a name of 300 units is cut to 255.
    size_t n = name.size() < size_t(SAVE_NAME_UNITS - 1) ? name.size() : size_t(SAVE_NAME_UNITS - 1);
    name.copy(buffer, n);
    buffer[n] = 0;
    return 5;
}

void utf32_to_utf16_call(const char32_t* text, size_t count) {
    // two units a character and the terminator
    std::u16string out;
    out.reserve(2 * count + 1);
    // Stops at count or at a zero character, whichever comes first; a null text shows an empty
    // message.
    for (size_t i = 0; text && i < count && text[i]; i++) utf16_append(out, uint32_t(text[i]));
    MessageBoxW(0, out.c_str(), u"Tavrel APL", MB_OK | MB_ICONASTERISK);
}
