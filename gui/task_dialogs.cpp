// Task dialogs built from message-box requests, the message box with a check
// box for silencing it, and remembered answers under "Confirmations\".
#include "task_dialogs.h"
#include <cstdio>
#include <cstring>
#include "../platform/settings/registry_store.h"
#include "config.h"

task_dialog_entry themed_task_dialog = nullptr;

namespace {

constexpr const char16_t* PRODUCT_TITLE = u"Tavrel APL-64";
constexpr const char16_t* VERIFICATION_TEXT = u"Do not ask this question again";
constexpr int CONFIRM_WIDTH = 200;   // tuned: dialog units of a confirming task dialog

bool remembered(const confirmation_record* record, int* answer) {
    return record && record->key && confirmation_load(record->key, answer);
}

void put(char16_t* out, int units, int* at, char16_t c) {
    if (*at < units - 1) out[(*at)++] = c;
}

unsigned common_buttons_of(unsigned type) {
    switch (type & MB_TYPEMASK) {
        case MB_OK: return TDCBF_OK;
        case MB_OKCANCEL: return TDCBF_OK | TDCBF_CANCEL;
        case MB_ABORTRETRYIGNORE: case MB_CANCELTRYCONTINUE: return TDCBF_RETRY | TDCBF_CANCEL | TDCBF_CLOSE;
        case MB_YESNOCANCEL: return TDCBF_YES | TDCBF_NO | TDCBF_CANCEL;
        case MB_YESNO: return TDCBF_YES | TDCBF_NO;
        case MB_RETRYCANCEL: return TDCBF_RETRY | TDCBF_CANCEL;
        default: return 0;
    }
}

int icon_of(unsigned type) {
    switch (type & 0x70) {
        case MB_ICONEXCLAMATION: return TD_WARNING_ICON;
        case MB_ICONASTERISK: return TD_INFORMATION_ICON;
        case MB_ICONHAND: return TD_ERROR_ICON;
        default: return TD_NO_ICON;
    }
}

// A message box shown unless pop-ups are suppressed.
int show_message_box(HWND owner, const char16_t* text, const char16_t* caption, unsigned type, int default_answer) {
    if (popups_suppressed()) return default_answer;
    return MessageBoxW(owner, text, caption, type);
}

int format_and_ask(HWND owner, const char16_t* caption, unsigned type, int default_answer,
                   confirmation_record* record, const char16_t* format, va_list args) {
    int answer;
    if (popups_suppressed()) return default_answer;
    if (remembered(record, &answer)) return answer;
    char16_t text[TASK_TEXT_UNITS];
    format_text16(text, TASK_TEXT_UNITS, format, args);
    if (!record) return show_message_box(owner, text, caption, type, default_answer);
    record->result_flags = 0;
    if (!record->key) return show_message_box(owner, text, caption, type, default_answer);
    bool ticked = false;
    answer = MessageBoxCheckW(owner, text, caption, type, &ticked);
    if (ticked) record->result_flags |= CONFIRM_TICKED;
    if (record->result_flags & CONFIRM_TICKED) confirmation_save(record->key, answer);
    return answer;
}

}  // namespace

void format_text16(char16_t* out, int units, const char16_t* format, va_list args) {
    int at = 0;
    for (const char16_t* f = format; f && *f; f++) {
        if (*f != u'%') {
            put(out, units, &at, *f);
            continue;
        }
        if (f[1] == u'%') {
            put(out, units, &at, u'%');
            f++;
        } else if (f[1] == u'l' && f[2] == u's') {
            const char16_t* s = va_arg(args, const char16_t*);
            for (; s && *s; s++) put(out, units, &at, *s);
            f += 2;
        } else if (f[1] == u'd' || f[1] == u'i' || f[1] == u'u') {
            char digits[24];
            if (f[1] == u'u') snprintf(digits, sizeof digits, "%u", va_arg(args, unsigned));
            else snprintf(digits, sizeof digits, "%d", va_arg(args, int));
            for (const char* d = digits; *d; d++) put(out, units, &at, char16_t(*d));
            f++;
        } else {
            put(out, units, &at, u'%');
        }
    }
    out[at] = 0;
}

int task_dialog_showv(HWND owner, const char16_t* title, unsigned common_buttons, int icon, int default_id,
                      confirmation_record* record, const task_dialog_button* custom, task_button_callback callback,
                      void* callback_data, const char16_t* main_instruction, const char16_t* content_format,
                      va_list args) {
    int answer;
    if (popups_suppressed()) return default_id;
    if (remembered(record, &answer)) return answer;
    char16_t content[TASK_TEXT_UNITS];
    content[0] = 0;
    if (content_format) format_text16(content, TASK_TEXT_UNITS, content_format, args);
    task_dialog_config c{};
    c.owner = owner;
    c.flags = custom ? TDF_USE_COMMAND_LINKS : 0;
    c.common_buttons = common_buttons;
    c.title = title && *title ? title : PRODUCT_TITLE;
    c.icon = icon;
    c.main_instruction = main_instruction;
    c.content = content;
    c.buttons = custom;
    for (const task_dialog_button* b = custom; b && b->text; b++) c.button_count++;
    c.default_button = default_id;
    if (record && record->key) c.verification = record->check_text ? record->check_text : VERIFICATION_TEXT;
    c.width = record ? record->dialog_width : 0;
    c.callback = callback;
    c.callback_data = callback_data;
    // without the library's entry nothing is shown and the default stands
    if (!themed_task_dialog) return default_id;
    int pressed = 0, verified = 0;
    if (themed_task_dialog(&c, &pressed, nullptr, &verified) != 0) return default_id;
    if (verified && record && record->key) confirmation_save(record->key, pressed);
    return pressed;
}

int task_dialog_show(HWND owner, const char16_t* title, unsigned common_buttons, int icon, int default_id,
                     confirmation_record* record, const task_dialog_button* custom, task_button_callback callback,
                     void* callback_data, const char16_t* main_instruction, const char16_t* content_format, ...) {
    va_list args;
    va_start(args, content_format);
    int r = task_dialog_showv(owner, title, common_buttons, icon, default_id, record, custom, callback,
                              callback_data, main_instruction, content_format, args);
    va_end(args);
    return r;
}

// The first sentence (to a full stop outside double quotes) is the main
// instruction; the rest, less leading blanks and line ends, the content.
int message_box_ex(HWND owner, const char16_t* text, const char16_t* title, unsigned type, int default_id,
                   confirmation_record* record) {
    char16_t main[TASK_TEXT_UNITS];
    int n = 0;
    for (const char16_t* t = text; t && *t && n < TASK_TEXT_UNITS - 1; t++) main[n++] = *t;
    main[n] = 0;
    const char16_t* content = u"";
    bool quoted = false;
    for (int i = 0; i < n; i++) {
        if (main[i] == u'"') quoted = !quoted;
        if (main[i] != u'.' || quoted) continue;
        main[i] = 0;
        content = main + i + 1;
        while (*content == u' ' || *content == u'\r' || *content == u'\n') content++;
        break;
    }
    return task_dialog_show(owner, title, common_buttons_of(type), icon_of(type), default_id, record, nullptr,
                            nullptr, nullptr, main, u"%ls", content);
}

int message_box_confirm(HWND owner, const char16_t* text, const char16_t* title, unsigned type, int default_id,
                        const char16_t* key) {
    confirmation_record record;
    record.key = key;
    record.dialog_width = CONFIRM_WIDTH;
    return message_box_ex(owner, text, title, type, default_id, &record);
}

int message_box_hooked(HWND owner, const char16_t* caption, unsigned type, int default_answer,
                       confirmation_record* record, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    int r = format_and_ask(owner, caption, type, default_answer, record, format, args);
    va_end(args);
    return r;
}
