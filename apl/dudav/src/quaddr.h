// Data representation codes (⎕DR) of element types.
#pragma once

void quad_dr_monadic();  // ⎕DR Rarg into Rslt: the code of its element type
void quad_dr_dyadic();   // X ⎕DR Y into Rslt: reinterpreted, or converted with a mask
