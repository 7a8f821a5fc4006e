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
// information held their field list) get their own first level.
void upgrade_class_levels();
