// Find (dyadic ⍷).
#pragma once

void prim_find();  // Larg ⍷ Rarg into Rslt
