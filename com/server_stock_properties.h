// The stock properties a host asks an exported object's dispatch for before
// its own members: size, colours, enabled state, window handle and caption.
#pragma once
#include "../platform/com/com_types.h"

// The answer for a stock DISPID: S_OK with the value; DISP_E_MEMBERNOTFOUND
// for the stock DISPIDs not kept; DISP_E_PARAMNOTFOUND for a value asked
// for without a place for it; E_FAIL for any other DISPID.
HRESULT control_stock_property(int n, DISPID id, VARIANT* out);
