// The editor's class selector: a small window at the mouse pointer, owned
// by the editor, in which the workspace tree shows the namespaces and
// classes; any key in the tree, or losing the activation, closes it.
#pragma once
#include "../platform/windows/winapi.h"

constexpr int CLASS_SELECTOR_SIDE = 200;     // width and height of the window
constexpr int CLASS_SELECTOR_TREE_ID = 1;    // the tree host's control identifier

// Shows the selector and dispatches messages until it is gone. On a
// terminal it shows as a form view of its tree, and the key read closes it;
// with nobody to answer it closes at once.
void class_selector_show(HWND owner);
// The class's name ("TavrelClassSelector"), registered on first use.
const char16_t* class_selector_class();
// Called once the selector is up, with its window (tests).
extern void (*class_selector_shown_hook)(HWND w);
