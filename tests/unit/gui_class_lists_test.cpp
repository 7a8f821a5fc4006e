// Every class's event, method and child lists and every event row, written
// out whole: a list that is short, long, reordered or misspelt fails here.
#include <gtest/gtest.h>
#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "../../gui/gui_model.h"
#include "../../gui/gui_tables.h"

namespace gui_class_lists_test {

namespace {

// Checks the model's tables against copies spelled out here as space-separated text, one row of
// this type per class. A row's position is its class code, so Root is 0 and ButtonEdit 89, and the
// PropList test reuses the rows for class names in its messages. words() splits the expected text,
// names_of() collects what the model reports, and joined() turns either side into one string, so a
// failure prints both lists whole. The later tests read the property matrix cell by cell and test
// its bits for accepted, hidden and style properties.
struct class_lists {
    // Used twice: as the name handed to gui_class_of_name, which must give back this row's index,
    // and as the label in failure messages. A row put in the wrong place therefore fails on the
    // name lookup as well as on its lists.
    const char16_t* cls;
    // An empty string is a valid value and means the class must report no names at all, as for
    // Clip, Class and NetClient. The order counts, because the comparison is made on the joined
    // text and not on sets.
    const char16_t* events;    // EventList, in its order
    // The names left out are those in the internal set of the event row test. _SetEventInfo, for
    // instance, has a row numbered 555 but appears in no class here, while the similar
    // SetEventInfo, 547, is listed under NameSpace, OLEServer and ActiveXControl.
    const char16_t* methods;   // MethodList, internal methods left out
    // The codes are positions in expected, so the order can be checked by hand. StatusBar starts
    // with Font 16, FileBox 17 and Poly 18 and ends with StatusField 38, ProgressBar 49 and
    // BrowseBox 80. When a child is added, it goes where its code falls and not at the end.
    const char16_t* children;  // ChildList, in class-code order
};

// By class code.
const class_lists expected[] = {
    {u"Root",
     u"FontOK FontCancel DDE Idle ExitWindows ExitApp WinIniChange SysColorChange DisplayChange ActivateApp ServiceNotification",
     u"ChooseFont Flush NameFromHandle GreetBitmap SetUnicodeTable GetCommandLine GetCommandLineArgs GetEnvironment Aplmon ListTypeLibs DeleteTypeLib SetServiceState GetServiceState GetTextSize GetFocus ShowSIP GetFocusObj IDNToDate DateToIDN TCPGetHostID GetBuildID SetInputEncoding SetOutputEncoding Wait",
     u"Form Menu MsgBox Font FileBox Printer Bitmap Icon Cursor Clipboard Locator Timer Metafile TipField Session ImageList PropertySheet OCXClass OLEServer OLEClient TCPSocket SysTrayItem BrowseBox NetClient NetType"},
    {u"Form",
     u"Close Create DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap StateChange DockStart DockMove DockRequest DockAccept DockEnd DockCancel Select FrameContextMenu TavrelCustomMessage1 FontOK FontCancel VScroll HScroll VThumbDrag HThumbDrag",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj ChooseFont Wait",
     u"Form Button Static Edit Label MenuBar Menu List Group Scroll Combo SM MsgBox Font FileBox Poly Ellipse Circle Text Rect Marker Printer Bitmap Icon Cursor Image Clipboard Locator Timer Metafile MDIClient ToolBar StatusBar TipField TabBar Grid SubForm TrackBar RichEdit ProgressBar TreeView ListView UpDown ImageList PropertySheet Spinner OCXClass OCXControl OLEServer OLEClient TCPSocket Splitter CoolBar ToolControl SysTrayItem TabControl ColorButton ActiveXControl Calendar DateTimePicker ComboEx BrowseBox HotKeyControl Animation NetControl ButtonEdit"},
    {u"Button",
     u"Close Create DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap FontOK FontCancel Select DropDown",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj ChooseFont",
     u"Font Poly Ellipse Circle Text Rect Marker Bitmap Cursor Timer"},
    {u"Static",
     u"Close Create DragDrop Configure ContextMenu DropFiles DropObjects Expose Help MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel FontOK FontCancel Select",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj ChooseFont",
     u"Font Poly Ellipse Circle Text Rect Marker Cursor Image Locator Timer Metafile"},
    {u"Edit",
     u"Close Create FontOK FontCancel DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap Select BadValue Change KeyError",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj ChooseFont",
     u"Font Poly Ellipse Circle Text Rect Marker Cursor Timer"},
    {u"Label",
     u"Close Create FontOK FontCancel DragDrop Configure ContextMenu DropFiles DropObjects Expose Help MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel Select",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj ChooseFont",
     u"Font Poly Ellipse Circle Text Rect Marker Cursor Timer"},
    {u"MenuBar",
     u"Close Create",
     u"Detach",
     u"Menu MenuItem Separator Bitmap Timer"},
    {u"Menu",
     u"Close Create DropDown Select",
     u"Detach Wait",
     u"Menu MenuItem Separator Bitmap Timer"},
    {u"MenuItem",
     u"Close Create Select",
     u"Detach",
     u"Bitmap Timer"},
    {u"Separator",
     u"Close Create",
     u"Detach",
     u"Timer"},
    {u"List",
     u"Close Create FontOK FontCancel DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap Select",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj ChooseFont",
     u"Font Poly Ellipse Circle Text Rect Marker Cursor Timer"},
    {u"Group",
     u"Close Create FontOK FontCancel DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap Select",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj ChooseFont",
     u"Button Static Edit Label List Group Scroll Combo SM Font Poly Ellipse Circle Text Rect Marker Bitmap Cursor Image Locator Timer Metafile TipField Grid SubForm TrackBar RichEdit ProgressBar TreeView ListView UpDown ImageList Spinner OCXControl Splitter ColorButton Calendar DateTimePicker ComboEx HotKeyControl Animation NetControl ButtonEdit"},
    {u"Scroll",
     u"Close Create DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap Select ThumbDrag Scroll",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj",
     u"Font Poly Ellipse Circle Text Rect Marker Cursor Timer"},
    {u"Combo",
     u"Close Create FontOK FontCancel DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap DropDown Select Change",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj ChooseFont",
     u"Font Poly Ellipse Circle Text Rect Marker Cursor Timer"},
    {u"SM",
     u"Close Create MouseDown MouseUp MouseDblClick MouseEnter MouseLeave Configure Help DragDrop",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj",
     u"Cursor Timer"},
    {u"MsgBox",
     u"Close Create MsgBtn1 MsgBtn2 MsgBtn3",
     u"Detach Wait",
     u"Timer"},
    {u"Font",
     u"Close Create FontOK FontCancel Select",
     u"Detach ChooseFont",
     u"Timer"},
    {u"FileBox",
     u"Close Create FileBoxOK FileBoxCancel Select",
     u"Detach Wait",
     u"Timer"},
    {u"Poly",
     u"Close Create DragDrop MouseDown MouseUp MouseMove MouseDblClick Help Select",
     u"Detach",
     u"Timer"},
    {u"Ellipse",
     u"Close Create DragDrop MouseDown MouseUp MouseMove MouseDblClick Help Select",
     u"Detach",
     u"Timer"},
    {u"Circle",
     u"Close Create DragDrop MouseDown MouseUp MouseMove MouseDblClick Help Select",
     u"Detach",
     u"Timer"},
    {u"Text",
     u"Close Create FontOK FontCancel DragDrop MouseDown MouseUp MouseMove MouseDblClick Help Select",
     u"Detach ChooseFont",
     u"Timer"},
    {u"Rect",
     u"Close Create DragDrop MouseDown MouseUp MouseMove MouseDblClick Help Select",
     u"Detach",
     u"Timer"},
    {u"Marker",
     u"Close Create DragDrop MouseDown MouseUp MouseMove MouseDblClick Help Select",
     u"Detach",
     u"Timer"},
    {u"Printer",
     u"Close Create Select",
     u"Detach Print Setup NewPage Abort RTFPrintSetup GetTextSize",
     u"Font Poly Ellipse Circle Text Rect Marker Bitmap Icon Image Timer Metafile"},
    {u"Bitmap",
     u"Close Create Select",
     u"Detach FileRead FileWrite MakePNG MakeGIF GetTextSize",
     u"Font Poly Ellipse Circle Text Rect Marker Image Timer Metafile"},
    {u"Icon",
     u"Close Create Select",
     u"Detach FileRead FileWrite",
     u"Timer"},
    {u"Cursor",
     u"Close Create Select",
     u"Detach FileRead FileWrite",
     u"Timer"},
    {u"Image",
     u"Close Create DragDrop MouseDown MouseUp MouseMove MouseDblClick Help Select",
     u"Detach",
     u"Timer"},
    {u"Clipboard",
     u"Close Create ClipChange Select",
     u"Detach Wait",
     u"Timer"},
    {u"Locator",
     u"Close Create Locator Select",
     u"Detach Wait",
     u"Timer"},
    {u"Timer",
     u"Close Create Timer",
     u"Detach Wait",
     u"Timer"},
    {u"Metafile",
     u"Close Create Select",
     u"Detach FileRead FileWrite",
     u"Font Poly Ellipse Circle Text Rect Marker Image Timer"},
    {u"Clip",
     u"",
     u"",
     u""},
    {u"Class",
     u"",
     u"",
     u""},
    {u"MDIClient",
     u"Close Create DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap Select",
     u"Detach MDICascade MDITile MDIArrange GetTextSize Animate GetFocus ShowSIP GetFocusObj",
     u"Font Poly Ellipse Circle Text Rect Marker Timer SubForm"},
    {u"ToolBar",
     u"Close Create DragDrop Configure ContextMenu DropFiles DropObjects Expose Help MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel Select",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj",
     u"Button Static Edit Label Menu List Group Scroll Combo SM MsgBox Font FileBox Poly Ellipse Circle Text Rect Marker Bitmap Icon Cursor Image Locator Timer Metafile SubForm TrackBar RichEdit ProgressBar TreeView ListView UpDown ImageList Spinner OCXClass OCXControl Calendar DateTimePicker ComboEx BrowseBox"},
    {u"StatusBar",
     u"Close Create FontOK FontCancel DragDrop Configure ContextMenu DropFiles DropObjects Expose Help MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel Select",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj ChooseFont",
     u"Font FileBox Poly Ellipse Circle Text Rect Marker Bitmap Icon Cursor Image Timer StatusField ProgressBar BrowseBox"},
    {u"StatusField",
     u"Close Create DropObjects Select MouseDown MouseUp MouseMove MouseDblClick",
     u"Detach",
     u"Menu Timer"},
    {u"TipField",
     u"Close Create FontOK FontCancel",
     u"Detach ChooseFont",
     u"Font Poly Ellipse Circle Text Rect Marker Timer"},
    {u"TabBtn",
     u"Close Create FontOK FontCancel DropObjects Select MouseDown MouseUp MouseMove MouseDblClick",
     u"Detach ChooseFont",
     u"Timer"},
    {u"TabBar",
     u"Close Create DragDrop Configure ContextMenu DropFiles DropObjects Expose Help MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel Select",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj",
     u"Font Poly Ellipse Circle Text Rect Marker Timer TabBtn"},
    {u"Session",
     u"Close Create FontOK FontCancel WorkspaceLoaded SessionPrint",
     u"ChooseFont FileRead FileWrite",
     u"Form MenuBar Menu MsgBox Font FileBox Printer Bitmap Icon Cursor Clipboard Locator Timer Metafile ToolBar StatusBar TipField TabBar ImageList PropertySheet OLEClient TCPSocket CoolBar ToolControl BrowseBox"},
    {u"Grid",
     u"Close Create FontOK FontCancel DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseEnter MouseLeave GridKeyPress CellChange CellMove AddRow AddCol CellError CellOver CellDown CellUp CellDblClick CellChanged GridSelect Expanding Retracting SetRowSize SetColSize GridCut GridCopy GridPaste GridDelete GridPasteError GridDropSel GridCopyError IndexChanged ShowComment HideComment ClickComment Select",
     u"Detach ChooseFont GetTextSize Animate GetFocus ShowSIP GetFocusObj DelRow DelCol SetCellType RowChange ColChange Undo SetCellSet RowSetVisibleDepth ColSorted DuplicateRow DuplicateColumn CellFromPoint GetCellRect LockRows LockColumns AddComment DelComment GetComment",
     u"Button Edit Label Menu Combo MsgBox Font FileBox Poly Ellipse Circle Text Rect Marker Bitmap Icon Cursor Image Timer TrackBar Spinner OCXClass OCXControl ColorButton DateTimePicker BrowseBox NetControl"},
    {u"SubForm",
     u"Close Create FontOK FontCancel DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap StateChange MDIActivate MDIDeactivate DockStart DockMove DockRequest DockAccept DockEnd DockCancel Select FrameContextMenu VScroll HScroll VThumbDrag HThumbDrag",
     u"Detach ChooseFont GetTextSize Animate GetFocus ShowSIP GetFocusObj",
     u"Form Button Static Edit Label MenuBar Menu List Group Scroll Combo SM MsgBox Font FileBox Poly Ellipse Circle Text Rect Marker Printer Bitmap Icon Cursor Image Clipboard Locator Timer Metafile MDIClient ToolBar StatusBar TipField TabBar Grid SubForm TrackBar RichEdit ProgressBar TreeView ListView UpDown ImageList PropertySheet Spinner OCXClass OCXControl TCPSocket Splitter ToolControl TabControl ColorButton Calendar DateTimePicker ComboEx BrowseBox HotKeyControl Animation NetControl ButtonEdit"},
    {u"NameSpace",
     u"",
     u"Detach SetEventInfo GetAllEvents",
     u"Form Menu MsgBox Font FileBox Printer Bitmap Icon Cursor Clipboard Locator Timer Metafile MDIClient TipField ImageList PropertySheet OCXClass OLEServer OLEClient TCPSocket BrowseBox"},
    {u"TrackBar",
     u"Close Create DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove Select ThumbDrag Scroll",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj",
     u"Font Poly Ellipse Circle Text Rect Marker Bitmap Icon Cursor Timer"},
    {u"RichEdit",
     u"Close Create FontOK FontCancel DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap Protected Change Select",
     u"Detach ChooseFont GetTextSize Animate GetFocus ShowSIP GetFocusObj RTFPrintSetup RTFPrint FileRead FileWrite",
     u"Font Poly Ellipse Circle Text Rect Marker Bitmap Icon Cursor Timer"},
    {u"DragList",
     u"",
     u"",
     u""},
    {u"ProgressBar",
     u"Close Create DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap Select",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj ProgressStep",
     u"Font Poly Ellipse Circle Text Rect Marker Bitmap Icon Cursor Timer"},
    {u"TreeView",
     u"Close Create FontOK FontCancel DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap BeginEditLabel EndEditLabel Expanding Retracting ItemDown ItemUp ItemDblClick GetTipText Select",
     u"Detach ChooseFont GetItemState SetItemState AddItems DeleteItems AddChildren DeleteChildren GetParentItem GetItemHandle SetItemImage ShowItem GetTextSize Animate GetFocus ShowSIP GetFocusObj",
     u"Font Poly Ellipse Circle Text Rect Marker Bitmap Icon Cursor Timer ImageList"},
    {u"ListView",
     u"Close Create FontOK FontCancel BeginEditLabel EndEditLabel DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap ColumnClick SetItemPosition ItemDown ItemUp ItemDblClick GetTipText SetColSize Select",
     u"Detach ChooseFont GetTextSize Animate GetFocus ShowSIP GetFocusObj GetItemState SetItemState GetItemPosition",
     u"Font Poly Ellipse Circle Text Rect Marker Bitmap Icon Cursor Timer ImageList"},
    {u"UpDown",
     u"Close Create DragDrop Configure ContextMenu DropFiles DropObjects Expose Help MouseDown MouseUp MouseMove MouseEnter MouseLeave Select Spin",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj",
     u"Font Poly Ellipse Circle Text Rect Marker Bitmap Icon Cursor Timer"},
    {u"MMControl",
     u"Close Create DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap MMError MMMediaChanged MMModeChanged MMPosChanged MMSizeChanged MMOpenDialog",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj MMOpen MMClose MMPlay MMStop MMReverse GetMMError MMEject SendString ReceiveString",
     u"Font Poly Ellipse Circle Text Rect Marker Bitmap Cursor Timer"},
    {u"ImageList",
     u"Close Create",
     u"Detach",
     u"Bitmap Icon Cursor Timer"},
    {u"PropertySheet",
     u"Close Create FontOK FontCancel",
     u"Detach ChooseFont SetWizard SetFinishText CancelToClose GetFocus GetFocusObj Wait",
     u"MsgBox Font FileBox Poly Ellipse Circle Text Rect Marker Printer Bitmap Icon Cursor Clipboard Locator Timer Metafile TipField PropertyPage BrowseBox"},
    {u"PropertyPage",
     u"Close Create DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap FontOK FontCancel PageApply PageCancel PageHelp PageBack PageNext PageFinish PageChanged PageActivate PageDeactivate",
     u"Detach ChooseFont GetTextSize Animate GetFocus ShowSIP GetFocusObj",
     u"Button Static Edit Label List Group Scroll Combo SM MsgBox Font FileBox Poly Ellipse Circle Text Rect Marker Printer Bitmap Icon Cursor Image Clipboard Locator Timer Metafile TipField Grid SubForm TrackBar RichEdit ProgressBar TreeView ListView UpDown ImageList Spinner OCXClass OCXControl TCPSocket Splitter ColorButton Calendar DateTimePicker ComboEx BrowseBox HotKeyControl Animation NetControl ButtonEdit"},
    {u"Spinner",
     u"Close Create FontOK FontCancel DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap Spin SetSpinnerText Select BadValue KeyError Change",
     u"Detach ChooseFont GetTextSize Animate GetFocus ShowSIP GetFocusObj",
     u"Font Poly Ellipse Circle Text Rect Marker Timer"},
    {u"OCXClass",
     u"Close Create",
     u"Detach GetPropertyInfo GetEventInfo GetMethodInfo GetTypeInfo SetPropertyInfo SetMethodInfo ShowHelp Browse OLEAddEventSink OLEDeleteEventSink OLEListEventSinks",
     u"Font Printer Timer"},
    {u"OCXControl",
     u"Close Create",
     u"Detach OLEAddEventSink OLEDeleteEventSink OLEListEventSinks OLEQueryInterface GetPropertyInfo GetEventInfo GetMethodInfo GetTypeInfo SetPropertyInfo SetMethodInfo ShowHelp Browse ShowProperties",
     u"Timer OLEClient"},
    {u"VBXControl",
     u"",
     u"",
     u""},
    {u"OLEServer",
     u"Close Create",
     u"Detach OLERegister OLEUnregister SetFnInfo SetVarInfo SetEventInfo",
     u"Form Menu MsgBox Font FileBox Printer Bitmap Icon Cursor Clipboard Timer Metafile TipField Session ImageList PropertySheet OCXClass OLEServer OLEClient TCPSocket BrowseBox"},
    {u"OLEClient",
     u"Close Create",
     u"Detach OLEAddEventSink OLEDeleteEventSink OLEListEventSinks OLEQueryInterface GetPropertyInfo GetEventInfo GetMethodInfo GetTypeInfo SetPropertyInfo SetMethodInfo ShowHelp Browse",
     u"Form Timer OLEClient TCPSocket"},
    {u"Interface",
     u"",
     u"",
     u""},
    {u"TCPSocket",
     u"Close Create TCPError TCPAccept TCPConnect TCPRecv TCPClose TCPGotAddr TCPGotPort TCPReady",
     u"Detach TCPSend TCPGetHostID TCPSendPicture Wait",
     u"Form Menu MsgBox Font FileBox Printer Bitmap Icon Cursor Clipboard Locator Timer Metafile TipField ImageList PropertySheet OCXClass OLEClient TCPSocket BrowseBox"},
    {u"Splitter",
     u"Close Create StartSplit Splitting EndSplit",
     u"Detach",
     u"Timer"},
    {u"CoolBar",
     u"Close Create DragDrop Configure ContextMenu DropFiles DropObjects Expose Help DockStart DockMove DockRequest DockAccept DockEnd DockCancel",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj",
     u"Menu Timer ImageList CoolBand"},
    {u"ToolControl",
     u"Close Create DragDrop Configure ContextMenu DropFiles DropObjects Expose Help MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel DockStart DockMove DockRequest DockAccept DockEnd DockCancel",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj",
     u"Button Static Edit Label MenuBar Menu List Group Scroll Combo SM MsgBox Font FileBox Bitmap Icon Cursor Image Locator Timer Metafile SubForm TrackBar RichEdit ProgressBar TreeView ListView UpDown ImageList Spinner OCXClass OCXControl ToolButton ComboEx BrowseBox"},
    {u"ToolButton",
     u"Close Create Help MouseDown MouseUp MouseMove MouseDblClick Select",
     u"Detach",
     u"Bitmap Timer"},
    {u"SysTrayItem",
     u"Close Create MouseDown MouseUp MouseMove MouseDblClick BalloonShow BalloonHide BalloonTimeout BalloonUserClick",
     u"Detach ShowBalloonTip Wait",
     u"Menu Icon Timer"},
    {u"TabControl",
     u"Close Create",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj",
     u"Timer SubForm ImageList TabButton"},
    {u"TabButton",
     u"Close Create Select",
     u"Detach",
     u"Timer"},
    {u"ColorPicker",
     u"",
     u"",
     u""},
    {u"ColorButton",
     u"Close Create DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap ColorChange DropDown",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj",
     u""},
    {u"ActiveXContainer",
     u"Close Create AmbientChanged",
     u"Detach OLEQueryInterface",
     u""},
    {u"ActiveXControl",
     u"Close Create FontOK FontCancel DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap AmbientChanged Select PreCreate",
     u"Detach ChooseFont GetTextSize Animate GetFocus ShowSIP GetFocusObj SetFnInfo SetVarInfo SetEventInfo",
     u"Form Button Static Edit Label MenuBar Menu List Group Scroll Combo MsgBox Font FileBox Poly Ellipse Circle Text Rect Marker Printer Bitmap Icon Cursor Image Clipboard Locator Timer Metafile MDIClient ToolBar StatusBar TipField TabBar Grid SubForm TrackBar RichEdit ProgressBar TreeView ListView UpDown ImageList PropertySheet Spinner OCXClass OCXControl OLEServer OLEClient TCPSocket Splitter CoolBar ToolControl TabControl ColorButton ActiveXContainer ActiveXControl Calendar DateTimePicker ComboEx BrowseBox HotKeyControl Animation NetControl ButtonEdit"},
    {u"CoolBand",
     u"Close Create DockStart DockMove DockRequest DockAccept DockEnd DockCancel",
     u"Detach",
     u"Button Static Edit Label Menu List Group Scroll Combo MsgBox Font FileBox Printer Bitmap Icon Cursor Clipboard Timer Metafile ToolBar StatusBar TipField Grid SubForm TrackBar RichEdit ProgressBar TreeView ListView UpDown ImageList Spinner OCXClass OCXControl OLEClient TCPSocket ToolControl TabControl ComboEx BrowseBox"},
    {u"Calendar",
     u"Close Create FontOK FontCancel DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap SelDateChange GetDayStates CalendarDown CalendarUp CalendarDblClick CalendarMove Select",
     u"Detach ChooseFont GetTextSize Animate GetFocus ShowSIP GetFocusObj GetVisibleRange GetMinSize IDNToDate DateToIDN",
     u"Menu MsgBox Font Cursor Timer TCPSocket"},
    {u"DateTimePicker",
     u"Close Create FontOK FontCancel DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap DateTimeChange DropDown CloseUp Select",
     u"Detach ChooseFont GetTextSize Animate GetFocus ShowSIP GetFocusObj IDNToDate DateToIDN",
     u"Menu MsgBox Font Cursor Timer TCPSocket"},
    {u"ComboEx",
     u"Close Create FontOK FontCancel DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap DropDown Select",
     u"Detach ChooseFont GetTextSize Animate GetFocus ShowSIP GetFocusObj",
     u"Font Poly Ellipse Circle Text Rect Marker Cursor Timer"},
    {u"BrowseBox",
     u"Close Create FileBoxOK FileBoxCancel",
     u"Detach Wait",
     u"Timer"},
    {u"HotKeyControl",
     u"Close Create FontOK FontCancel DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap Select",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj ChooseFont",
     u"Font Poly Ellipse Circle Text Rect Marker Cursor Timer"},
    {u"Animation",
     u"Close Create DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap AnimStarted AnimStopped",
     u"Detach GetTextSize Animate GetFocus ShowSIP GetFocusObj AnimOpen AnimClose AnimPlay AnimStop",
     u"Font Poly Ellipse Circle Text Rect Marker Bitmap Cursor Timer"},
    {u"NetClient",
     u"",
     u"",
     u"Timer NetClient"},
    {u"NetType",
     u"Close Create",
     u"Detach BaseConstructor SetFieldInfo GetFieldInfo Bind",
     u"Bitmap Timer OLEClient TCPSocket NetClient NetType"},
    {u"SessionStatus",
     u"AddLine AddText Clear",
     u"Detach Wait",
     u"Timer"},
    {u"SessionEditor",
     u"Fix AfterFix Format",
     u"Wait",
     u"Timer"},
    {u"SessionScriptCompiler",
     u"ScriptCompilerError",
     u"Wait",
     u"Timer"},
    {u"NetControl",
     u"Close Create",
     u"Detach",
     u"Timer OLEClient NetClient"},
    {u"ButtonEdit",
     u"Close Create FontOK FontCancel DragDrop Configure ContextMenu DropFiles DropObjects Expose Help KeyPress GotFocus LostFocus MouseDown MouseUp MouseMove MouseDblClick MouseEnter MouseLeave MouseWheel GestureZoom GesturePan GestureRotate GestureTwoFingerTap GesturePressAndTap Select BadValue KeyError Change DropDown",
     u"Detach ChooseFont GetTextSize Animate GetFocus ShowSIP GetFocusObj",
     u"Font Poly Ellipse Circle Text Rect Marker Timer ImageList"},
};

// Name and number, by number.
const char16_t* const event_rows =
    u"All 0 MouseDown 1 MouseUp 2 MouseMove 3 MouseClick 4 MouseDblClick 5 MouseEnter 6 MouseLeave 7 "
    u"MouseWheel 8 DragOver 10 DragDrop 11 DragStart 12 DragListMove 15 DragListCopy 16 KeyChar 19 KeyDown 20 "
    u"KeyUp 21 KeyPress 22 KeyError 23 GridKeyPress 24 ShowSIP 25 Animate 29 Select 30 Configure 31 Expose 32 "
    u"Close 33 Create 34 StateChange 35 Change 36 Scroll 37 VScroll 38 HScroll 39 GotFocus 40 LostFocus 41 "
    u"MDIActivate 42 MDIDeactivate 43 DropDown 45 CloseUp 46 DDE 50 MsgBtn1 61 MsgBtn2 62 MsgBtn3 63 "
    u"FileBoxOK 71 FileBoxCancel 72 Locator 80 FileRead 90 FileWrite 91 GetServiceState 92 SetServiceState 93 "
    u"ServiceNotification 94 TavrelCustomMessage1 95 Print 100 Setup 101 NewPage 102 Abort 103 MDICascade 110 "
    u"MDITile 111 MDIArrange 112 ClipChange 120 ObjectFromHandle 129 Idle 130 ExitWindows 131 ExitApp 132 "
    u"WinIniChange 133 SysColorChange 134 Flush 135 NameFromHandle 136 DisplayChange 137 GreetBitmap 138 "
    u"ActivateApp 139 Timer 140 SetUnicodeTable 143 GetCommandLine 145 GetTextSize 146 Wait 147 "
    u"GetCommandLineArgs 148 ReadUnicodeFile 149 CellChange 150 CellMove 151 AddRow 152 AddCol 153 DelRow 154 "
    u"DelCol 155 SetCellType 156 CellError 157 RowChange 158 ColChange 159 CellOver 160 CellDown 161 CellUp 162 "
    u"CellDblClick 163 CellChanged 164 GridSelect 165 Undo 170 SetCellSet 171 RowSetVisibleDepth 173 "
    u"ColSorted 174 SetRowSize 175 SetColSize 176 DuplicateRow 177 DuplicateColumn 178 BadValue 180 GridCut 190 "
    u"GridCopy 191 GridPaste 192 GridDelete 193 GridPasteError 194 GridDropSel 195 GridCopyError 196 "
    u"CellFromPoint 200 GetCellRect 201 IndexChanged 210 AddComment 220 DelComment 221 GetComment 222 "
    u"ShowComment 223 HideComment 224 ClickComment 225 LockRows 226 LockColumns 227 HideRows 228 "
    u"HideColumns 229 ProtectRows 230 ProtectColumns 231 ChooseFont 240 FontOK 241 FontCancel 242 "
    u"ProgressStep 250 MakePNG 260 MakeGIF 261 GetVisibleRange 262 IDNToDate 263 DateToIDN 264 "
    u"SelDateChange 265 GetDayStates 266 DateTimeChange 267 Detach 270 CalendarDown 271 CalendarUp 272 "
    u"CalendarDblClick 273 CalendarMove 274 GetMinSize 275 StartSplit 280 Splitting 281 EndSplit 282 "
    u"AnimOpen 290 AnimClose 291 AnimPlay 292 AnimStop 293 AnimStarted 294 AnimStopped 295 BeginEditLabel 300 "
    u"EndEditLabel 301 Expanding 302 Expanded 303 Retracting 304 Retracted 305 GetItemState 306 "
    u"SetItemState 307 AddItems 308 DeleteItems 309 AddChildren 310 DeleteChildren 311 GetParentItem 312 "
    u"GetItemHandle 313 SetItemImage 315 ShowItem 316 ColumnClick 320 ColumnDblClick 321 SetItemPosition 322 "
    u"GetItemPosition 323 Update 324 GetTipText 325 ItemDown 340 ItemUp 341 ItemDblClick 342 PageApply 350 "
    u"PageCancel 351 PageHelp 352 PageBack 353 PageNext 354 PageFinish 355 PageChanged 356 ApplyEnable 357 "
    u"PageActivate 360 PageDeactivate 361 SetWizard 365 SetFinishText 366 CancelToClose 367 TCPError 370 "
    u"TCPAccept 371 TCPConnect 372 TCPRecv 373 TCPClose 374 TCPSend 375 TCPGetHostID 376 TCPGotAddr 377 "
    u"TCPGotPort 378 TCPReady 379 TCPSendPicture 380 MMOpen 390 MMClose 391 MMPlay 392 MMStop 393 MMReverse 394 "
    u"GetMMError 395 MMError 396 MMMediaChanged 397 MMModeChanged 398 MMPosChanged 399 Help 400 "
    u"MMSizeChanged 401 MMOpenDialog 402 MMEject 403 SendString 404 ReceiveString 405 ContextMenu 410 "
    u"FrameContextMenu 411 Spin 420 SetSpinnerText 421 ColorChange 430 ThumbDrag 440 VThumbDrag 441 "
    u"HThumbDrag 442 DropFiles 450 DropObjects 455 RTFPrintSetup 460 RTFPrint 461 Protected 470 DockStart 480 "
    u"DockMove 481 DockRequest 482 DockAccept 483 DockEnd 484 DockCancel 485 Gesture 490 GestureBegin 491 "
    u"GestureEnd 492 GestureZoom 493 GesturePan 494 GestureRotate 495 GestureTwoFingerTap 496 "
    u"GesturePressAndTap 497 VBXRefresh 500 VBXMove 501 VBXAddItem 502 VBXRemove 503 GetFocusObj 509 "
    u"GetEnvironment 510 GetFocus 511 Aplmon 512 ListTypeLibs 520 DeleteTypeLib 521 WorkspaceLoaded 525 "
    u"SessionPrint 526 OLERegister 530 OLEUnregister 531 OLEMakeOCX 532 AmbientChanged 533 PreCreate 534 "
    u"OLEAddEventSink 540 OLEDeleteEventSink 541 OLEListEventSinks 542 OLEQueryInterface 543 SetFnInfo 545 "
    u"SetVarInfo 546 SetEventInfo 547 GetAllEvents 548 GetPropertyInfo 550 GetEventInfo 551 GetMethodInfo 552 "
    u"GetTypeInfo 553 SetPropertyInfo 554 _SetEventInfo 555 SetMethodInfo 556 ShowProperties 560 "
    u"ShowVerbMenu 570 ShowHelp 580 Browse 585 DeletePropertyInfo 590 DeleteEventInfo 591 DeleteMethodInfo 592 "
    u"Bind 800 BaseConstructor 801 As 802 SetFieldInfo 803 GetFieldInfo 804 Clear 810 AddText 811 AddLine 812 "
    u"Fix 820 Format 821 AfterFix 822 ScriptCompilerError 830 SetInputEncoding 850 SetOutputEncoding 851 "
    u"ShowBalloonTip 860 BalloonShow 861 BalloonHide 862 BalloonTimeout 863 BalloonUserClick 864 wscheck 990 "
    u"SetDFlags 991 GetBuildID 992 DumpWS 993 RefixWS 994 DumpWindows 995 CoreDump 996 DockSessionItem 997 "
    u"CloseSessionItem 998";

// The methods that take no argument (every other row but All does).
const char16_t* const without_argument =
    u"Select Close DropDown CloseUp DDE MsgBtn1 MsgBtn2 MsgBtn3 FileRead FileWrite GetServiceState Print Setup "
    u"NewPage Abort MDICascade MDIArrange Flush GetCommandLine Wait GetCommandLineArgs ProgressStep MakePNG "
    u"MakeGIF GetVisibleRange Detach GetMinSize AnimClose AnimStop AnimStarted AnimStopped GetTipText "
    u"PageActivate CancelToClose TCPGetHostID MMOpen MMClose MMStop MMReverse GetMMError MMOpenDialog MMEject "
    u"ReceiveString DockStart DockMove DockCancel Gesture GestureBegin GestureEnd GestureZoom GesturePan "
    u"GestureRotate GestureTwoFingerTap GesturePressAndTap GetFocusObj GetFocus ListTypeLibs GetAllEvents Fix "
    u"Format AfterFix BalloonShow BalloonHide BalloonTimeout BalloonUserClick";

// Splits a table string into its words, keeping order and duplicates. Only the plain space
// separates, so a tab or line break would become part of a word. The tables are built from
// adjacent literals that the compiler glues together without adding anything, which is why each
// piece but the last must end in a space: "MouseLeave 7 " followed by "MouseWheel 8" gives four
// words, but without that space 7 and MouseWheel would merge into one.
std::vector<std::u16string> words(const char16_t* s) {
    std::vector<std::u16string> out;
    std::u16string w;
    // Runs to the terminating zero, so the argument must be a real string and not null. For an
    // empty string the body is skipped and the result is an empty vector, which is what a class
    // without events, methods or children needs.
    for (; *s; s++) {
        if (*s == u' ') {
            // The test for an empty word makes leading, trailing and doubled spaces harmless: "A
            // B" gives A and B with no empty entry between them. An empty entry would add a stray
            // space to the joined text and throw off the word count that the event row test relies
            // on.
            if (!w.empty()) out.push_back(w);
            // The word starts afresh after each space. Without this, "Close Create" would give
            // Close and then CloseCreate.
            w.clear();
        } else {
            w += *s;
        }
    }
    // The last word has no space after it, so the loop ends with it still in w. Without this step
    // "Detach Wait" would give Detach alone and a one-word list such as "Timer" would come out
    // empty.
    if (!w.empty()) out.push_back(w);
    return out;
}

// Collects the names the model reports for one class, in the order it reports them. The list
// argument picks which one: the tests here ask for 0 as PropList, 1 as EventList, 2 as MethodList
// and 3 as ChildList. A class that reports nothing gives an empty vector, which joined() turns
// into an empty string.
std::vector<std::u16string> names_of(int cls, int list) {
    std::vector<std::u16string> out;
    // The lambda captures nothing and gets the vector through the void pointer instead, so the
    // type in the cast must stay the same as that of the variable whose address is passed; the
    // compiler can't check the pair. push_back builds a string from the zero-terminated name, so
    // out holds its own copies and doesn't depend on the callback's pointer afterwards.
    gui_class_names(cls, list, [](const char16_t* n, void* c) { static_cast<std::vector<std::u16string>*>(c)->push_back(n); },
                    &out);
    return out;
}

// Turns UTF-16 text into a plain string so that gtest can print it and std::stoi can read it. Each
// 16-bit unit becomes one char with no encoding step, so only ASCII text comes through unchanged.
// The names and numbers written out in this test are ASCII; a name beyond that range would need a
// real conversion here before its comparison meant anything.
std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Makes one string of a list so that a single comparison covers the length, order and spelling,
// and a failure shows both lists complete. Comparing element by element would report one shift in
// the middle as a long run of separate mismatches.
std::string joined(const std::vector<std::u16string>& v) {
    std::string out;
    // The space after each name, the last one included, keeps the word boundaries visible: {"Ab",
    // "c"} gives "Ab c " and {"A", "bc"} gives "A bc ", which would look the same without it. Both
    // sides of a comparison pass through here, so the trailing space never causes a difference.
    for (const auto& s : v) out += narrow(s) + " ";
    return out;
}

// Walks the class codes and checks four things for each: that the name leads back to the code, and
// that the three reported lists equal the text. PropList has its own test further down, because
// its expected value is computed from the matrix and not written out for every class.
TEST(GuiClassLists, EveryClassHasItsWholeLists) {
    // This one must be an ASSERT: the loop indexes expected by class code up to GUI_CLASS_COUNT,
    // so a table with too few rows has to stop the test before anything is read past its end. A
    // new class needs its row inserted at the position equal to its code, since the count alone
    // says nothing about the order.
    ASSERT_EQ(sizeof expected / sizeof expected[0], size_t(GUI_CLASS_COUNT));
    for (int c = 0; c < GUI_CLASS_COUNT; c++) {
        const class_lists& e = expected[c];
        // The lookup takes 32-bit characters and a length, so the name is widened one unit at a
        // time. That is a correct conversion for characters outside the surrogate range, which the
        // ASCII class names are.
        std::u32string name(e.cls, e.cls + std::char_traits<char16_t>::length(e.cls));
        // Row c must be the class whose code is c; if two rows were swapped, this would fail for
        // both. EXPECT lets the loop go on, so one run reports the faulty classes together, and
        // the name is streamed because the code alone is hard to read in a message.
        EXPECT_EQ(gui_class_of_name(name.data(), name.size()), c) << narrow(e.cls);
        // The number passed to names_of must match the field it is compared with, and the text
        // streamed after it says which list differs. Both sides go through joined(), so two names
        // in swapped order fail even though the set of names is the same.
        EXPECT_EQ(joined(names_of(c, 1)), joined(words(e.events))) << narrow(e.cls) << " EventList";
        EXPECT_EQ(joined(names_of(c, 2)), joined(words(e.methods))) << narrow(e.cls) << " MethodList";
        // A class may be listed among its own children: Menu holds Menu, Timer holds Timer and
        // Form holds Form. Such entries are part of the expected text and not slips to tidy away.
        EXPECT_EQ(joined(names_of(c, 3)), joined(words(e.children))) << narrow(e.cls) << " ChildList";
    }
}

// Rebuilds every row of gui_event_rows from the written text and compares name, number and flags.
// The names and numbers come from event_rows, while the flags are worked out from three rules:
// what has a result, what takes an argument and what is internal. Events and methods share one
// table and one number range, so Select 30 and GetFocus 511 are checked in the same way.
TEST(GuiClassLists, EveryEventRowHasItsNameNumberAndFlags) {
    std::vector<std::u16string> w = words(event_rows);
    // Each row gives two words, a name and its number, hence the factor of two. The ASSERT
    // protects the indexing by 2 * i below, and it also catches a missing space between two
    // literals, which would merge two words and move each later name onto a number's place.
    ASSERT_EQ(w.size(), size_t(2 * GUI_EVENT_ROWS));
    // Holds the names expected to lack EF_ARG. A set serves because only membership matters here,
    // and the order in without_argument has no meaning.
    std::set<std::u16string> plain;
    for (const auto& n : words(without_argument)) plain.insert(n);
    // A set drops duplicates, so this count fails both when a name is missing and when one is
    // written twice in place of another. It has to stop the test, because a missing name would
    // make the loop expect EF_ARG on that row and point at the model instead of at the list.
    // Adding or removing a name in without_argument means changing this number too.
    ASSERT_EQ(plain.size(), 65u);
    // These rows must carry EF_INTERNAL, and their names are absent from the method lists in
    // expected. The numbers give no rule to replace the set: _SetEventInfo is 555, far from the
    // others, and GetBuildID, 992, lies between the internal SetDFlags, 991, and DumpWS, 993, yet
    // is an ordinary method of Root.
    const std::set<std::u16string> internal = {u"_SetEventInfo", u"wscheck",  u"SetDFlags",       u"DumpWS",
                                               u"RefixWS",       u"DumpWindows", u"CoreDump", u"DockSessionItem",
                                               u"CloseSessionItem"};
    // Here i is the position of a row and not its event number, and the two part early because the
    // numbers have gaps. MouseWheel is row 8 with number 8, but DragOver is row 9 with number 10,
    // so its words are w[18] and w[19].
    for (int i = 0; i < GUI_EVENT_ROWS; i++) {
        const gui_event_row& r = gui_event_rows[i];
        // A reference is enough, since w isn't changed after the split and its strings stay where
        // they are.
        const std::u16string& name = w[2 * i];
        // std::stoi throws when the word doesn't begin with a number. If the text ever lost its
        // name and number rhythm while keeping the right word count, the test would end here with
        // an exception and not carry on with wrong numbers.
        int number = std::stoi(narrow(w[2 * i + 1]));
        // Both sides are narrowed so that a mismatch prints readable names. The row index is
        // streamed because the name itself is in doubt at this point; the checks after it use the
        // expected name as their label.
        EXPECT_EQ(narrow(r.name), narrow(name)) << i;
        EXPECT_EQ(r.number, number) << narrow(name);
        // All, number 0, is the one row with no flags. Every other row starts from EF_RESULT,
        // events and methods alike, and the two lines after this can only add bits to it.
        uint32_t flags = number == 0 ? 0 : EF_RESULT;
        // An argument is the normal case, so the exceptions are what is written down. wscheck
        // takes none either, but it is handled by name here and isn't in without_argument, so it
        // doesn't count towards the 65. Traced: Select 30 is in plain and keeps EF_RESULT alone,
        // Configure 31 gets EF_RESULT and EF_ARG, and All is stopped by its number being 0.
        if (number && !plain.count(name) && name != u"wscheck") flags |= EF_ARG;
        // Added independently of the argument rule, so the two can combine: SetDFlags 991 ends
        // with EF_RESULT, EF_ARG and EF_INTERNAL, while wscheck 990 ends with EF_RESULT and
        // EF_INTERNAL only.
        if (internal.count(name)) flags |= EF_INTERNAL;
        EXPECT_EQ(r.flags, flags) << narrow(name);
        // Asks for the same flags by event number where the line before read them by row position.
        // Because of the gaps these are different keys: DragOver is gui_event_rows[9] but
        // gui_event_flags(10). Checking both shows that the lookup lands on the right row,
        // including number 0, for which no flags are expected. Numbers in the gaps are not asked
        // for.
        EXPECT_EQ(gui_event_flags(number), flags) << narrow(name);
    }
}

// PropList's length by class code: the class definitions' own rows beyond
// the fixed ones, so a class that loses or gains a row shows here. Menu,
// MenuItem and Separator list Posn (and a MenuItem Style) for their places, a MenuItem its ImageIndex;
// a List lists SortItems, which sorts its items, and an Icon its Style;
// TreeView and ListView list DragItems and EditLabels, a ListView ColTitleAlign and Wrap, a
// ProgressBar Interval, a Button Elevated and Note, a Grid FormatString,
// RowTitle3D and InputProperties, a TabControl DockChildren; OCXClass,
// OCXControl and OLEClient list VerbList, OCXClass and OCXControl LastError, an OLEClient HelpFile and
// ToolboxBitmap, an OLEServer ExportedEvents and HelpFile, an ActiveXControl ToolboxBitmap, HelpFile and LastError,
// a StatusBar and a StatusField the Picture they paint, a RichEdit the File
// it reads and writes, a SysTrayItem the Popup its icon opens, a ProgressBar
// the Limits and Wrap its position is kept by.
const int prop_list_length[] = {
    31, 60, 46, 36, 51, 39, 12, 17, 23, 11, 42, 35, 38, 45, 34,
    14, 17, 16, 26, 29, 30, 29, 28, 27, 29, 19, 17, 16, 19, 17,
    15, 10, 14, 1, 1, 34, 42, 38, 28, 13, 23, 37, 23, 90, 48,
    4, 44, 46, 1, 38, 47, 55, 35, 52, 17, 22, 32, 46, 17, 34,
    1, 20, 22, 1, 22, 19, 23, 26, 21, 12, 44, 14, 1, 36, 11,
    43, 22, 43, 45, 43, 14, 34, 34, 5, 13, 8, 8, 8, 32, 52,
};

// Derives each class's PropList from the matrix and compares it with the reported one, then checks
// its length against prop_list_length. The length is needed because the expected list comes from
// the same matrix: a property missing there would be missing on both sides and the lists would
// still agree. A new class therefore needs an entry in prop_list_length, at its class code, as
// well as its row in expected.
TEST(GuiClassLists, PropListIsTypeThenTheListedRowsOfTheMatrix) {
    for (int c = 0; c < GUI_CLASS_COUNT; c++) {
        // Type is placed first by hand and not taken from the matrix, which is why the scan starts
        // at id 1. A class with no listed properties still reports this one name, so Clip, Class,
        // DragList, VBXControl, Interface and ColorPicker have length 1.
        std::vector<std::u16string> want = {u"Type"};
        // Starts with Type so that a further id bearing that name couldn't add it a second time.
        std::set<std::u16string> seen = {u"Type"};
        for (int id = 1; id < GUI_PROPERTY_IDS; id++) {
            // The property id comes first and the class code second. Both are plain integers, so
            // swapping them would compile and quietly read another cell. A value of zero means the
            // class doesn't accept the property.
            uint8_t cell = gui_matrix_cell(id, c);
            // The order of the conditions matters. Zero cells and cells with bit 0x10, which are
            // accepted but hidden, are turned away before the insert, so a hidden id doesn't use
            // up its name for a later listed id. When several listed ids share a name, insert
            // succeeds only for the lowest id, and that fixes the name's place in the list. A cell
            // of 0x0B is listed; the same cell with 0x10 added would be skipped.
            if (cell && !(cell & 0x10) && seen.insert(gui_property_names[id]).second) want.push_back(gui_property_names[id]);
        }
        std::vector<std::u16string> got = names_of(c, 0);
        // The order is compared as well: ascending property id after Type. expected is used here
        // only to name the class in the message.
        EXPECT_EQ(joined(got), joined(want)) << narrow(expected[c].cls);
        // For the classes in written_out this length must also equal the number of names in their
        // listed text. CoolBar, code 66, has 23 names there and 23 here, and CoolBand, code 76,
        // has 22 in both, so a new listed property on one of them means editing both tables.
        EXPECT_EQ(int(got.size()), prop_list_length[c]) << narrow(expected[c].cls);
    }
}


// Classes whose accepted properties are written out whole: the listed ones
// and those accepted but left out of PropList (AllEvents, Event's hidden
// synonym, goes with every class that has Event).
struct accepted_props {
    // The class code, used as the column of the matrix. It is a position in expected: 66 is
    // CoolBar, 15 MsgBox and 80 BrowseBox.
    int cls;
    // Each name may stand here once only. The text is sorted but not stripped of duplicates, while
    // the matrix side is collected in a set, so a name written twice would fail. The order is
    // free, unlike in the class lists above.
    const char16_t* listed;
    // AllEvents isn't written here, since the test adds it by rule. An empty string thus means no
    // hidden name besides that one, as for ToolButton and BrowseBox.
    const char16_t* hidden;
};

// Rows can stand in any order and needn't cover every class, because each carries its own class
// code. For a class that isn't here, the length in prop_list_length is what notices a property
// gained or lost.
const accepted_props written_out[] = {
    {66, u"Type Posn Size Align Event ImageListObj FCol BCol CursorObj Data Attach Handle KeepOnClose BandBorders "
         u"DblClickToggle FixedOrder VariableHeight DockChildren Redraw MethodList ChildList EventList PropList",
     u"ImageList Cursor"},
    {76, u"Type Caption Posn Size Visible Event ImageIndex FCol BCol Picture Index Data KeepOnClose ChildEdge NewLine "
         u"GripperMode Dockable UndocksToRoot MethodList ChildList EventList PropList",
     u"Bitmap"},
    {67, u"Type Posn Size Style Align Visible Event ImageListObj FontObj Data Attach Handle KeepOnClose MultiLine "
         u"Transparent Divider ShowCaptions ShowDropDown Dockable UndocksToRoot Redraw ButtonsAcceptFocus MethodList "
         u"ChildList EventList PropList",
     u"ImageList Font"},
    {68, u"Type Caption Posn Size Style State Active Visible Event ImageIndex Data Hint HintObj Tip Accelerator Popup "
         u"KeepOnClose MethodList ChildList EventList PropList",
     u""},
    {89, u"Type Text Posn Size Style Coord Align Border Justify Active Visible Event ImageListObj SelText Sizeable "
         u"Dragable FontObj FCol BCol CursorObj AutoConf Data Attach EdgeStyle Handle Hint HintObj Tip TipObj "
         u"FieldType MaxLength Decimals Password ValidIfEmpty ReadOnly FormatString Changed Value Translate "
         u"Accelerator AcceptFiles KeepOnClose Transparent ImageIndex Redraw TabIndex Cue ShowCueWhenFocused "
         u"MethodList ChildList EventList PropList",
     u"Font Cursor 3D"},
    {15, u"Type Caption Text Style Btns Default Event Data EdgeStyle KeepOnClose MethodList ChildList EventList PropList",
     u"3D"},
    {17, u"Type Caption Directory Filters File FileMode Style Event Index Data EdgeStyle KeepOnClose MethodList "
         u"ChildList EventList PropList",
     u"3D"},
    // a tab control takes docked pages: DockChildren with its tab properties
    {70, u"Type Posn Size Style FCol BCol Coord Active Visible Event ImageListObj Dragable FontObj CursorObj AutoConf "
         u"Data Attach TextSize EdgeStyle Handle Hint HintObj Tip TipObj Translate AcceptFiles KeepOnClose MultiLine "
         u"TabSize Justify TabJustify Align MultiSelect TabFocus HotTrack ScrollOpposite FlatSeparators DockChildren "
         u"Redraw TabIndex MethodList ChildList EventList PropList",
     u"ImageList Font Cursor 3D"},
    {80, u"Type Caption BrowseFor Target StartIn HasEdit Event Data Translate KeepOnClose MethodList ChildList "
         u"EventList PropList",
     u""},
};

// Sorts the accepted properties of each written-out class into listed and hidden, then requires
// both sets to equal the text. Equality works in both directions: a property the class should
// refuse fails just like one it should accept but doesn't. In contrast to the PropList test, the
// scan covers id 0 too, so Type has to come from the matrix itself.
TEST(GuiClassLists, WrittenOutClassesAcceptExactlyTheirProperties) {
    for (const accepted_props& a : written_out) {
        // Sets do two jobs: they merge ids that share a name, and they iterate in ascending order,
        // so their contents can be compared with the sorted text without a sort of their own.
        std::set<std::u16string> listed, hidden;
        for (int id = 0; id < GUI_PROPERTY_IDS; id++) {
            uint8_t cell = gui_matrix_cell(id, a.cls);
            // Refused properties must be dropped before the split below. A zero cell has bit 0x10
            // clear, so without this line it would be counted as listed, and each class would seem
            // to accept the whole range of names.
            if (!cell) continue;
            (cell & 0x10 ? hidden : listed).insert(gui_property_names[id]);
        }
        // A name can belong to several ids, and one may be listed while another is hidden. Such a
        // name counts as listed only. This has to wait until the scan is finished, because the
        // hidden id may come before the listed one.
        for (const auto& n : listed) hidden.erase(n);
        std::vector<std::u16string> want_listed = words(a.listed), want_hidden = words(a.hidden);
        // Adds the hidden synonym for classes whose text contains Event, so the rows needn't
        // repeat it. It must come before the sort, or AllEvents would stay at the end. For
        // ButtonEdit the written "Font Cursor 3D" becomes "3D AllEvents Cursor Font" after
        // sorting; for BrowseBox the empty text becomes AllEvents alone.
        if (std::count(want_listed.begin(), want_listed.end(), u"Event")) want_hidden.push_back(u"AllEvents");
        // std::sort and std::set both order the strings by the same less-than on their units, with
        // digits before capital letters, so equal contents give equal joined text. Without the
        // sort, the reading order used in the table would be taken for a mismatch.
        std::sort(want_listed.begin(), want_listed.end());
        std::sort(want_hidden.begin(), want_hidden.end());
        // The braces build the vector joined() expects from the set's range, in the set's order.
        // The class appears in the message by its code, so look up that position in expected to
        // find its name.
        EXPECT_EQ(joined({listed.begin(), listed.end()}), joined(want_listed)) << a.cls << " listed";
        EXPECT_EQ(joined({hidden.begin(), hidden.end()}), joined(want_hidden)) << a.cls << " hidden";
    }
}


// Bit 0x04 marks exactly the style table's rows: the examples the tables give,
// a property that is plain on one class and a style bit on another, and the
// number of rows, so a short or stray row shows.
TEST(GuiClassLists, StyleBitMarksTheStyleTableRows) {
    // Property id, class code and the exact byte expected in that cell. The first two stand in the
    // order gui_matrix_cell takes them.
    struct cell { int id, cls; uint8_t value; };
    // Bit 0x04 separates 0x0F and 0x0E, which have it, from 0x0B, which doesn't. Property 20 shows
    // that the bit belongs to the pair and not to the property: it is 0x0F on class 70 but 0x0B on
    // class 10. Property 346 has three outcomes: 0x0F on class 70, 0x0B on class 2 and 0 on class
    // 89, which refuses it. None of these values has 0x10, so the nonzero ones are all listed
    // properties.
    const cell cells[] = {
        {20, 70, 0x0F}, {346, 70, 0x0F}, {348, 70, 0x0F}, {350, 70, 0x0F}, {44, 80, 0x0F}, {111, 79, 0x0F},
        {127, 78, 0x0E}, {20, 78, 0x0E}, {20, 10, 0x0B}, {346, 2, 0x0B}, {350, 36, 0x0B}, {423, 43, 0x0F},
        {60, 66, 0x0B}, {364, 66, 0}, {362, 66, 0}, {366, 76, 0},
        {363, 66, 0}, {361, 76, 0}, {363, 89, 0}, {346, 89, 0}, {370, 89, 0}, {20, 89, 0x0F}, {356, 89, 0x0F},
    };
    // The whole byte is compared and not just the style bit, so a change to another bit of these
    // cells fails too. Id and class are streamed because many of the expected values are alike.
    for (const cell& c : cells) EXPECT_EQ(gui_matrix_cell(c.id, c.cls), c.value) << c.id << " " << c.cls;
    // The samples above can't notice an extra or missing style cell elsewhere in the matrix, so
    // the whole of it is counted as well.
    int styled = 0;
    // Goes over every property and class pair, id 0 included. The comparison with zero turns the
    // masked bit into 0 or 1 before it is added; adding the mask itself would count 4 for each
    // cell. The parentheses around the mask are needed because != binds tighter than &.
    for (int id = 0; id < GUI_PROPERTY_IDS; id++)
        for (int c = 0; c < GUI_CLASS_COUNT; c++) styled += (gui_matrix_cell(id, c) & 0x04) != 0;
    // The total changes by one for each class and property pair whose style bit is added or
    // removed, so this number has to be updated together with the style table. A swap of one pair
    // for another leaves the sum alone, and only the sample cells can catch that.
    EXPECT_EQ(styled, 61);
}

}  // namespace

}  // namespace gui_class_lists_test
