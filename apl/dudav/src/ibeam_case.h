// I-beam 819: case conversion of character arrays, simple or nested.
#pragma once

// Larg (optional: 1 upper case, 0 lower) and Rarg to Rslt.
void case_convert_ibeam();
