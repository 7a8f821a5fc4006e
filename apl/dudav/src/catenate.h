// Catenate, laminate, ravel and table, and the reader of one integral axis
// that the other structural primitives share. All work on the registers.
#pragma once
#include <cstdint>

// ---- catenate and laminate ----
void prim_catenate();         // dyadic ,
void prim_catenate_first();   // dyadic ⍪ (with an axis: exactly dyadic ,)
void catenate_check_args();   // the argument errors of both
// Joins Larg and Rarg along result axis k (0-based); with laminate set, along
// a new axis of length 2 inserted at k. Result in Rslt.
void catenate_core(unsigned k, int laminate);
// The one bracket axis of a primitive, 0-based; without one 0, or with
// default_last the last axis of Rarg. Consumes axis_register.
unsigned single_axis_index(int default_last);

// ---- ravel and table ----
void prim_ravel();            // monadic ,
void prim_table();            // monadic ⍪
void ravel_with_axis();
void ravel_insert_unit_axis(unsigned p);
// Rarg's elements, unchanged and in ravel order, in a new vector or matrix.
void ravel_copy_vector(uint64_t n);
void ravel_copy_matrix(uint64_t rows, uint64_t cols);
