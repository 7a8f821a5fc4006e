// Stages that bring the class records of an older workspace image to the
// current layout; the loader runs each for the images older than its stage.
#pragma once

// Field placeholders of the oldest layout (sub-kind 11) become field
// definitions (sub-kind 17) that name their symbol node.
void upgrade_field_placeholders();
// A remaining sub-kind-11 placeholder takes word 3 into word 5.
void upgrade_field_links();
// Property records of the old layout (set, get and shape functions in words
// 4-6) become property definitions that name their symbol node.
void upgrade_property_records();
// Classes saved before class levels existed (item 6 of their class
// information held their field list) get their own first level; then
// upgrade_class_entries runs, and the classes' service functions saved
// without their mark get it.
void upgrade_class_levels();
// Classes that kept their :Implements Method entries in item 5 and their
// properties in item 9 get them the other way round, and each Override
// function without an entry gets one for every base class down the chain
// whose function of that name is Overridable.
void upgrade_class_entries();
// Namespace records of the older layouts (a payload count other than 8,
// the flag word right after the payloads) are widened to 14 words; every
// holder comes to the new record.
void upgrade_namespace_records();
// The .NET event data of the GUI objects of an older image becomes event
// members of their namespaces. The window layer hands the data over.
void upgrade_net_signatures();
struct temps_node;
// Filled by the window layer: the first object numbered `from` or above that
// still carries old event data gives it up (its record no longer holds it):
// the data goes counted into data->pocket, the object's namespace into
// space->pocket; the answer is the object's number, 0 when none is left.
extern int (*gui_take_net_event_data_hook)(int from, temps_node* space, temps_node* data);
