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
// upgrade_class_entries runs.
void upgrade_class_levels();
// Classes that kept their :Implements Method entries in item 5 and their
// properties in item 9 get them the other way round, and each Override
// function without an entry gets one for every base class down the chain
// whose function of that name is Overridable.
void upgrade_class_entries();
