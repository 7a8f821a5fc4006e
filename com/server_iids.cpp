// The interface identifiers of server_iids.h, as the system defines them.
#include "server_iids.h"

namespace {
// Builds most of the identifiers from two families whose members differ only in their first 32
// bits, and spells out the rest in full. ole(0x112), for example, gives
// 00000112-0000-0000-C000-000000000046, while ctl puts its argument before the fixed tail shared
// by the connection point and control interfaces.
constexpr GUID ole(uint32_t d1) { return {d1, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}; }
constexpr GUID ctl(uint32_t d1) { return {d1, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}}; }
}  // namespace

// The initializers are constant expressions, so the identifiers are in place before any start-up
// code of other files can compare against them.
const IID IID_IOleObject = ole(0x00000112);
const IID IID_IOleInPlaceObject = ole(0x00000113);
const IID IID_IOleInPlaceActiveObject = ole(0x00000117);
const IID IID_IViewObject2 = ole(0x00000127);
const IID IID_IViewObject = ole(0x0000010D);
// This one belongs to neither family.
const IID IID_IPersistStreamInit = {0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
const IID IID_IPersist = ole(0x0000010C);
const IID IID_IPersistStorage = ole(0x0000010A);
const IID IID_IPersistPropertyBag = {0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
const IID IID_IConnectionPointContainer = ctl(0xB196B284);
const IID IID_IProvideClassInfo2 = {0xA6BC3AC0, 0xDBAA, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
const IID IID_IProvideClassInfo = ctl(0xB196B283);
const IID IID_IOleControl = ctl(0xB196B288);
const IID IID_IConnectionPoint = ctl(0xB196B286);
const IID IID_IDataObject = ole(0x0000010E);
const IID IID_IEnumConnectionPoints = ctl(0xB196B285);
const IID IID_IPerPropertyBrowsing = {0x376BD3AA, 0x3845, 0x101B, {0x84, 0xED, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
const IID IID_IPropertyNotifySink = {0x9BFBBC02, 0xEFF1, 0x101A, {0x84, 0xED, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IAdviseSink = ole(0x0000010F);
const IID IID_IOleItemContainer = ole(0x0000011C);
