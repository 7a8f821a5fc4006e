// ⎕UCS: characters to Unicode code points and back, or to and from the code
// units of UTF-8, UTF-16 and UTF-32.
#pragma once

// The handler of both valences: Larg (optional, released here) and Rarg to Rslt.
void quad_ucs();
