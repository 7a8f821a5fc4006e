// Data representation codes (⎕DR) of element types.
#pragma once

void quad_dr_monadic();  // ⎕DR Rarg into Rslt: the code of its element type
