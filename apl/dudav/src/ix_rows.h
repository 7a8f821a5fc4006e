// Row index-of between nested matrices of records (each column one field of
// simple scalars or vectors), and the inspection I-beams 9180-9186 over it.
#pragma once
#include <cstdint>

// The hash steps shared with the major-cell and inverted-table searches
// (itix.cpp): the seed, whether the processor has the CRC instruction, and
// n bytes hashed on from h (CRC words with a zero-extended tail, or the byte
// hash with positions from 0).
uint32_t ix_hash_seed();
bool ix_crc_available();
uint32_t ix_hash_bytes(uint32_t h, const uint8_t* p, uint64_t n, bool crc);

// Larg ⍳ Rarg by rows, method 0 (dyadic ⍳, 9180), 1 (9182) or 2 (9184, the
// byte hash): 1 with the int32 indices in Rslt, 0 when the arguments are not
// for this search (nothing done).
int ix_rows_index_of(int method);
// The slot table of the rows of Larg (filled only when Rarg is Larg): 9181,
// 9183, 9185. 1 with the table in Rslt, 0 declined.
int ix_rows_hash_table(int method);
// 9186: the column plan of Larg and Rarg (or Rarg alone) as an int8 matrix
// of one row of 4 per column.
void ix_rows_columns_ibeam();
