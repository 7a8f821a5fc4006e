// Deferred GUI actions, the protected depth, the binder's object census and
// the rows that stand for OCXClass and Class objects.
#pragma once
#include <cstdint>
#include "pocket.h"

using gui_action_fn = void (*)(int number, int arg);

// Queues fn(number, arg) for a live object; a later run skips it when the
// object has gone by then, even if its number was handed out again.
void defer_gui_action(int number, gui_action_fn fn, int arg);
// Runs what is queued under an error trap. Non-zero when actions ran and
// none failed; an error ends the run at that action and is absorbed.
int run_deferred_gui_actions();
void deferred_actions_reset();
int deferred_actions_capacity();   // records the queue holds now, 0 when freed
int deferred_actions_pending();
// Whether actions wait that a run could take now (none is in progress).
bool deferred_actions_ready();
void defer_in_namespace(pocket* ns, gui_action_fn fn, int arg);
void gui_object_delete(int number, int arg);

// ≡ of *value under an error trap: 1 and *depth, or 0 after an error.
int protected_depth(word* value, int64_t* depth);
// fn(context) under an error trap: 1, or 0 after an error (its number in *error), which goes no further.
int gui_protected_call(void (*fn)(void*), void* context, uint32_t* error);
// What the binder needs: 0 ActiveXControl, 2 NetType, 4 OLEServer, 3 none.
int workspace_object_census();

// The row list: a number from 1 to 255 that stands for an OCXClass or Class
// object where a class code would stand.
int gui_row_assign(int number);
int gui_class_object_row(word value, int* control_class);
void gui_row_release(int row);
void gui_rows_forget(int number);   // the object's row, if any, is emptied
int gui_row_count();   // rows the list has, 0 without a list
// gui_class_object_row for an object number.
int gui_class_object_row_of(int n, int* control_class);
// The OCXClass object ⎕WC named as the Type of the control being made (0: none).
extern int gui_wc_class_object;
// Filled by the COM code: the OCXClass object control n was made from, 0 when none.
extern int (*gui_made_from_class_object_hook)(int n);
