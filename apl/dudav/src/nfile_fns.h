// The native-file and file-name system functions: arguments in Larg and
// Rarg, result in Rslt.
#pragma once

void quad_ntie();
void quad_ncreate();
void quad_nuntie();
void quad_nread();
void quad_nappend();
void quad_nreplace();
void quad_nsize();
void quad_nresize();
void quad_nxlate();
void quad_nlock();
void quad_nrename();
void quad_nerase();
void quad_ninfo();
void quad_nparts();
void quad_nexists();
void quad_ndelete();
void quad_mkdir();
