// Member names of GUI objects beyond their properties: the events named
// with "on" before them and the methods, for every class.
#pragma once
#include "pocket.h"

// The event a member name spells as "on" and the event's name for object
// n's class, or -1.
int gui_member_event(int n, pocket* node);
// Method or event e of the object whose namespace is ns, as a function value.
pocket* gui_method_value(pocket* ns, int e);
// The value of a member name of object n that is no property: the event's
// action for "on" names, a method for the names of the class's events and
// methods; nullptr when the name is neither (counted).
pocket* gui_member_name_value(pocket* ns, int n, pocket* node);
// Whether gui_member_name_value would answer, without running anything.
bool gui_member_name_known(int n, pocket* node);
// How ⎕WG 'Event' shows the action of one event of object n (counted); 0
// when it has none.
pocket* gui_event_action(int n, int event);
