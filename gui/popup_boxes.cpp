// Message boxes, the exit dialog and the rebuild-error dialog: logged, then
// answered at once when pop-ups are suppressed, else shown.
#include "popup_boxes.h"

#include <string>

#include "captions.h"
#include "rebuild_errors.h"
#include "eventlog.h"
#include "ibeam.h"
#include "startup.h"
#include "status.h"

namespace {

constexpr size_t CAPTION_UNITS = 1024;

int log_kind_of(unsigned style) {
    switch (style & 0x70) {
        case MB_ICONHAND: return EV_ERROR;
        case MB_ICONEXCLAMATION: return EV_WARNING;
        default: return EV_INFORMATION;
    }
}

}  // namespace

int show_message_box(HWND owner, const char16_t* text, const char16_t* title, unsigned style, int default_answer) {
    event_log_write(log_kind_of(style), question_text_utf8(text).c_str());
    // an attached remote client answers for the session: nobody sits at this screen
    if (popups_suppressed() || remote_connected) return default_answer;
    char16_t caption[CAPTION_UNITS];
    caption_text(u"MESSAGEBOX", u"{TITLE}", title ? title : u"", caption, CAPTION_UNITS);
    return MessageBoxW(owner, text, caption, style);
}

int exit_dialog(int, HWND owner) {
    if (event_log_level() > 0) event_log_write(EV_INFORMATION, "EXIT");
    if (popups_suppressed()) return EXIT_DIALOG_SUPPRESSED;
    return dialog_from_template(owner, u"EXIT", EXIT_DIALOG_SUPPRESSED, true);
}

int rebuild_error_dialog(int, intptr_t parameter) {
    if (event_log_level() > 0) event_log_write(EV_INFORMATION, "Load failed to rebuild objects");
    if (popups_suppressed()) return REBUILD_DIALOG_SUPPRESSED;
    return int(DialogBoxIndirectParamW(0, &rebuild_errors_template, 0, load_error_dialog_proc, parameter));
}
