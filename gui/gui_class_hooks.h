// Classes whose objects carry native state kept by another module: the module
// fills its class's row at start-up and the object model calls it as such
// objects are made, set, read, sent methods and destroyed.
#pragma once
#include "pocket.h"

struct gui_class_hook {
    // One given property that the class keeps (by id) into its staging values; refusals signal.
    void (*stage)(int id, word value);
    // The staged values checked against object n (0: the object being made) and, for n, applied.
    void (*commit)(int n);
    void (*created)(int n);                    // the record exists: the object starts
    pocket* (*get)(int n, int id);             // counted; nullptr when the class does not keep it
    // Default processing of an event or method: its value (counted) or nullptr; *handled 1 when it acted.
    pocket* (*method)(int n, int event, word message, int* handled);
    void (*destroyed)(int n);
    bool (*keeps_waiting)();                   // ⎕DQ of the root goes on while it says so
    // A name of object n's namespace that is no property of its class, used
    // as a member: its value or a function (counted), nullptr when the
    // object has no such member; and assigned from Rarg, false when none.
    pocket* (*member)(pocket* ns, int n, pocket* node);
    bool (*member_set)(pocket* ns, int n, pocket* node);
    // The member under brackets (items: origin mask items): the selection
    // (counted), nullptr when the object has no such member.
    pocket* (*member_index)(pocket* ns, int n, pocket* node, word items);
    // A store through brackets (items as above, the value in Rarg); items 0
    // asks only whether the member takes one. false when it does not.
    bool (*member_index_set)(pocket* ns, int n, pocket* node, word items);
    // ⎕NQ of a name that is no event of the class: the member called with
    // the message's items after the second; its result (counted) or nullptr.
    // false when the class calls no members so.
    bool (*call_by_name)(int n, word message, pocket** result);
    // Whether the name is a member of object n, asked without reading it
    // (nothing on the workspace heap is made); nullptr: member decides.
    bool (*member_known)(pocket* ns, int n, pocket* node);
    // One given value's own checks, run as the argument list meets it, so that the first item
    // refused in the list's order decides the error (nothing is kept); nullptr: its stage checks it.
    void (*check)(int id, word value);
};

const gui_class_hook* gui_class_hook_of(int cls);
void gui_class_hook_set(int cls, const gui_class_hook* hook);
// A method of the root object that another module answers; nullptr when it does not.
extern pocket* (*gui_root_method_hook)(int event, word message, int* handled);

// Queues event for object n when it has a handler: the message is its name,
// the event name and the items of extra (a nested vector, or 0 for none).
// The handler's action code, 0 when it has none. The interpreter's wait ends
// (woken when the event is the first in the queue).
int gui_post_event(int n, int event, word extra);
// Runs a GetTipText callback at once with p1 and p2 (0-origin) and the
// buffer's text; true when its result put a tip in the buffer (cut to size).
bool gui_tip_text_now(int n, int64_t p1, int64_t p2, char16_t* buffer, int size);
// The object and its name go, as the default processing of Close does (a deferrable action).
void gui_destroy_object(int n, int arg);
// While a class's stage and commit run: the parent of the object being made
// (0 for a change), and the Coord given with the values as its mode number
// (-1 when none is given).
extern int gui_class_pending_parent;
int gui_class_pending_coord();
// The class whose values are being checked (-1 outside a check): one hook may serve several classes.
int gui_class_pending_class();
// A class's refusal of a value: while its stage checks one that an argument list gave, the
// error says the value's place there, as the other properties' errors do.
[[noreturn]] void gui_class_refuse(uint32_t code, int line);
// A kept property given in the set being checked, while its class's commit runs (0 when not given).
word gui_class_pending_other(int id);
// ⎕WC's settings of names that are no property of the class: true when the
// class keeps the setting for its object (cls -1: a new ⎕WC begins).
extern bool (*gui_member_setting_hook)(int cls, word name, word value);
// A property of object n was set: hosted controls follow their geometry.
extern void (*gui_hosted_sync_hook)(int n, int prop);
// The font of object n changed: hosted controls in its subtree are told.
extern void (*gui_ambient_font_hook)(int n);
// The colours of object n changed (fore: the foreground, else the
// background): hosted controls in its subtree are told.
extern void (*gui_ambient_colour_hook)(int n, bool fore);
// A click lands on hosted control n: it is activated in place.
extern void (*gui_inplace_activate_hook)(int n);
// Filled by the COM code: a window inside an exported control was activated
// (focus false) or took the focus (true): the control and its container hear of it.
extern void (*gui_exported_activate_hook)(int n, bool focus);
