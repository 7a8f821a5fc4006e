// Niladic names that read the atomic-vector mapping, and ⎕NULL. Each sets Rslt.
#pragma once

void quad_av();                // ⎕AV: the 256 characters of the current ⎕AVU
void quad_accented_letters();  // ⎕Á: ⎕AV positions 97-122
void quad_null();              // ⎕NULL
