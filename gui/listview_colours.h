// A ListView's cell backgrounds from ReportBCol, given while the list paints.
#pragma once
#include "../platform/comctl/custom_draw.h"

// The answer to NM_CUSTOMDRAW: sub-item drawing asked for at the pre-paint
// stages, each sub-item's background set; -1 (the default) without ReportBCol.
LRESULT list_view_custom_draw(int n, HWND list, NMLVCUSTOMDRAW* cd);
