// ⎕XML: XML text to the matrix of its nodes and back.
#pragma once

// Larg (options), Rarg -> Rslt: a simple character vector is parsed, anything
// else is written out as XML text.
void quad_xml();
