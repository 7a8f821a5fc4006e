// Custom draw: the NM_CUSTOMDRAW stages a control asks its parent about
// while it paints, and the list view's paint that raises them.
#pragma once
#include "comctl_notify.h"
#include "../gdi/gdi.h"

constexpr int NM_CUSTOMDRAW = -12;
constexpr unsigned CDDS_PREPAINT = 0x1, CDDS_POSTPAINT = 0x2, CDDS_ITEM = 0x10000,
                   CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT, CDDS_SUBITEM = 0x20000;
constexpr LRESULT CDRF_DODEFAULT = 0x0, CDRF_NEWFONT = 0x2, CDRF_SKIPDEFAULT = 0x4, CDRF_NOTIFYITEMDRAW = 0x20,
                  CDRF_NOTIFYSUBITEMDRAW = 0x20;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

struct NMCUSTOMDRAW {
    NMHDR hdr;
    unsigned dwDrawStage;
    HDC hdc;
    RECT rc;
    uintptr_t dwItemSpec;
    unsigned uItemState;
    intptr_t lItemlParam;
};
struct NMLVCUSTOMDRAW {
    NMCUSTOMDRAW nmcd;
    COLORREF clrText, clrTextBk;
    int iSubItem;
};

// WM_PAINT of a list view: the report rows cell by cell, each cell's
// background and text colours as its parent answers the custom-draw stages.
void list_view_paint(HWND w);
