// Superclasses of the predefined control classes: the table that maps a GUI
// class to the control class its window builds on and to this
// interpreter's own class name, registration, and the base procedures.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

// Which of the system's window procedures a superclass sends messages to first.
enum superclass_proc_kind : uint8_t { SP_NONE, SP_CONTROL, SP_FORM, SP_OWN };

struct superclass_row {
    const char16_t* control_class;   // the predefined class built on
    int class_code;                  // the GUI class choosing this row, 0 for none
    const char16_t* own_name;        // registered with the instance suffix
    superclass_proc_kind proc_kind;
    uint32_t added_style;
    WNDPROC base_proc;               // the control's own, filled by registration
};

// The window procedures of the GUI classes: the window-procedure module
// fills this in; a row whose procedure is missing is not registered.
extern WNDPROC (*superclass_proc_hook)(superclass_proc_kind kind, const char16_t* own_name);

// Registers every row with a procedure whose control class exists; 1 when
// every attempted registration succeeded.
int gui_register_superclasses();
// The base procedure stored for the first row of that control class (any case).
WNDPROC gui_class_find(const char16_t* control_class);
// The first row chosen by a GUI class, null when none.
const superclass_row* superclass_of_class(int class_code);
// The base procedure of the superclass a window was made from (by its
// class name), null for a window of any other class.
WNDPROC superclass_base_of_window(HWND w);
// The registered name of the class a GUI class's windows are made from,
// the superclasses registered on first use; null when it has none.
const char16_t* superclass_name_for(int class_code);
// Tests: the base procedures forgotten.
void superclasses_forget();
