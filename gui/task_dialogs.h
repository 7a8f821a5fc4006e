// The interpreter's questions to its user: plain message-box requests shown
// as task dialogs, message boxes with a check box for silencing them, and the
// answers remembered under "Confirmations\" in the settings store.
#pragma once
#include <cstdarg>
#include <cstdint>
#include "../platform/dialogs/popups.h"
#include "../platform/dialogs/questions.h"

// Borrowed for one call: where the answer is remembered (no key: no check
// box and no memory), the Help topic, the check box's text (null: the usual
// one), the result flags (bit 0: a button was pressed with the box ticked)
// and the dialog's width in dialog units (0: the system's choice).
struct confirmation_record {
    const char16_t* key = nullptr;
    const char16_t* help_topic = nullptr;
    const char16_t* check_text = nullptr;
    uint32_t result_flags = 0;
    int dialog_width = 0;
};
constexpr uint32_t CONFIRM_TICKED = 1;

// A caller's button; an array ends with an entry whose text is null.
struct task_dialog_button {
    int id;
    const char16_t* text;
};
// Called when a button is pressed: non-zero lets the dialog close.
typedef int (*task_button_callback)(HWND dialog, int id, void* data);

// Common buttons and icons of a task dialog.
constexpr unsigned TDCBF_OK = 1, TDCBF_YES = 2, TDCBF_NO = 4, TDCBF_CANCEL = 8, TDCBF_RETRY = 0x10,
                   TDCBF_CLOSE = 0x20;
constexpr int TD_NO_ICON = 0, TD_WARNING_ICON = 0xFFFF, TD_ERROR_ICON = 0xFFFE, TD_INFORMATION_ICON = 0xFFFD;
constexpr unsigned TDF_USE_COMMAND_LINKS = 0x10;
constexpr int TASK_TEXT_UNITS = 1024;   // the formatted content's buffer

// What the task-dialog entry of the resource library is given.
struct task_dialog_config {
    HWND owner;
    unsigned flags, common_buttons;
    const char16_t* title;
    int icon;
    const char16_t* main_instruction;
    const char16_t* content;
    const task_dialog_button* buttons;
    int button_count, default_button;
    const char16_t* verification;   // null: no check box
    int width;
    task_button_callback callback;
    void* callback_data;
};
// The library's entry (TaskDialogIndirect's contract): 0 on success with the
// pressed button and the check box's state. None is installed on this layer.
typedef long (*task_dialog_entry)(const task_dialog_config* config, int* pressed, int* radio, int* verified);
extern task_dialog_entry themed_task_dialog;

int message_box_ex(HWND owner, const char16_t* text, const char16_t* title, unsigned type, int default_id,
                   confirmation_record* record);
int message_box_confirm(HWND owner, const char16_t* text, const char16_t* title, unsigned type, int default_id,
                        const char16_t* key);
// The content is formatted from content_format ("%ls" takes a 16-bit text,
// "%d" and "%u" numbers).
int task_dialog_show(HWND owner, const char16_t* title, unsigned common_buttons, int icon, int default_id,
                     confirmation_record* record, const task_dialog_button* custom, task_button_callback callback,
                     void* callback_data, const char16_t* main_instruction, const char16_t* content_format, ...);
int task_dialog_showv(HWND owner, const char16_t* title, unsigned common_buttons, int icon, int default_id,
                      confirmation_record* record, const task_dialog_button* custom, task_button_callback callback,
                      void* callback_data, const char16_t* main_instruction, const char16_t* content_format,
                      va_list args);
int message_box_hooked(HWND owner, const char16_t* caption, unsigned type, int default_answer,
                       confirmation_record* record, const char16_t* format, ...);
// The text formatted into at most units - 1 units.
void format_text16(char16_t* out, int units, const char16_t* format, va_list args);
