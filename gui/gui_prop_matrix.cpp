// The property-class matrix: which property identifier belongs to which
// class and how it may be used. The class definitions below are written as
// shared groups plus each class's own identifiers; the matrix is filled from
// them once, on first use.
#include "gui_tables.h"

namespace {

// Cell values.
constexpr uint8_t RW = 0x0B, RO = 0x02, ST = 0x0F, STR = 0x0E, HID = 0x1B, HRO = 0x12, HSET = 0x19, SET = 0x09;

// The definition stream: a mode word sets the cell value of the identifiers
// that follow; CLS starts a class, GRP brings in a group, DEF starts a group.
constexpr int16_t M_RW = -1, M_RO = -2, M_HID = -5, M_HRO = -6, M_HSET = -7, M_SET = -8;
constexpr int16_t END = -9999;
constexpr int16_t CLS(int c) { return int16_t(-1000 - c); }
constexpr int16_t GRP(int g) { return int16_t(-2000 - g); }
constexpr int16_t DEF(int g) { return int16_t(-3000 - g); }

enum { BASE, WIN, CTRL, FONT, XY, PICT, ICON, DOCK, SCROLL, GRAPH, IMAGES, FIELD, GROUPS };

const int16_t definitions[] = {
    // every object: its type, handlers, data and the lists
    DEF(BASE), M_RW, 0, 75, 178, 321, M_HID, 76, M_RO, 442, 443, 444, 445,
    // a window
    DEF(WIN), M_RW, 16, 19, 57, 27, 28, 67, 68, 150, 172, 173, 193, 212, 213, 214, 215, 276, 308, 387,
    M_HID, 171, 192, M_RO, 190, 197,
    // a control inside a window
    DEF(CTRL), GRP(WIN), M_RW, 179, 421,
    DEF(FONT), M_HID, 151, M_RW, 152,
    DEF(XY), M_RW, 175, 176,
    DEF(PICT), M_HID, 165, M_RW, 166,
    DEF(ICON), M_HID, 169, M_RW, 170,
    DEF(DOCK), M_RW, 376, 377, 378, 379, 380,
    DEF(SCROLL), M_RW, 133, 134,
    // the drawing classes
    DEF(GRAPH), M_RW, 17, 27, 28, 32, 33, 34, 35, 57, 67, 68, 150, 172, 173, 212, 214, 341, M_HID, 171,
    DEF(IMAGES), M_HID, 91, M_RW, 92,
    // a field that holds a typed value
    DEF(FIELD), M_RW, 15, 217, 218, 219, 220, 221, 222, 223, 224, 235,

    CLS(0), GRP(BASE), GRP(FONT), M_RW, 1, 57, 147, 148, 191, 344, M_RO, 16, 19, 37, 153, 154, 175, 176, 190, 197,
    280, 282, 283, 288, 322, 323, 415, M_HRO, 287,
    CLS(1), GRP(BASE), GRP(WIN), GRP(FONT), GRP(XY), GRP(PICT), GRP(ICON), GRP(DOCK), GRP(SCROLL), M_RW, 1, 52,
    62, 65, 140, 141, 142, 143, 144, 145, 146, 167, 194, 210, 211, 216, 385, 386, 286, M_RO, 58,
    M_HID, 287,
    CLS(2), GRP(BASE), GRP(CTRL), GRP(FONT), GRP(PICT), M_RW, 1, 38, 39, 52, 62, 63, 64, 65, 66, 168, 356, 436, 437,
    M_RW, 346,
    CLS(3), GRP(BASE), GRP(CTRL), GRP(FONT), GRP(XY), GRP(PICT), M_RW, 52, 65,
    CLS(4), GRP(BASE), GRP(CTRL), GRP(FONT), GRP(FIELD), GRP(SCROLL), M_RW, 52, 65, 66, 138, 139, 437, 438, 439,
    CLS(5), GRP(BASE), GRP(CTRL), GRP(FONT), M_RW, 1, 65, 66, 217, 219, 223, 235, 356,
    CLS(6), GRP(BASE), GRP(FONT), M_RW, 67, 68, M_RO, 197,
    CLS(7), GRP(BASE), GRP(FONT), GRP(PICT), M_RW, 1, 67, 68, 95, 286, M_RO, 197,
    CLS(8), GRP(BASE), GRP(FONT), GRP(PICT), M_RW, 1, 62, 63, 67, 68, 95, 149, 212, 214, 278, M_RO, 197,
    CLS(9), GRP(BASE), M_RW, 18, 68,
    CLS(10), GRP(BASE), GRP(CTRL), GRP(FONT), GRP(SCROLL), M_RW, 13, 65, 81, 137, 174, 310, 311, 418, M_RW, 20,
    CLS(11), GRP(BASE), GRP(CTRL), GRP(FONT), GRP(XY), M_RW, 1, 65,
    CLS(12), GRP(BASE), GRP(CTRL), GRP(SCROLL), M_RW, 60, 130, 131, 132, 434, M_RW, 20,
    CLS(13), GRP(BASE), GRP(CTRL), GRP(FONT), GRP(SCROLL), M_RW, 13, 15, 59, 137, 138, 139, 174, 217, 218, 221,
    235, M_RW, 20,
    CLS(14), GRP(BASE), GRP(CTRL), M_RW, 13, 15, 59, 65,
    CLS(15), GRP(BASE), M_RW, 1, 15, 52, 53, 63, 193, M_HID, 192,
    CLS(16), GRP(BASE), M_RW, 7, 19, 156, 157, 158, 159, 160, 161, 162, M_HID, 430,
    CLS(17), GRP(BASE), M_RW, 1, 40, 45, 46, 51, 174, 193, M_RW, 20, M_HID, 192,
    CLS(18), GRP(BASE), GRP(GRAPH), M_RW, 18,
    CLS(19), GRP(BASE), GRP(GRAPH), M_RW, 19, 29, 30, 31,
    CLS(20), GRP(BASE), GRP(GRAPH), M_RW, 26, 29, 30, 31,
    CLS(21), GRP(BASE), GRP(GRAPH), GRP(FONT), M_RW, 15, 38, 39,
    CLS(22), GRP(BASE), GRP(GRAPH), M_RW, 19, 26, 342,
    CLS(23), GRP(BASE), GRP(GRAPH), M_RW, 18,
    CLS(24), GRP(BASE), GRP(FONT), GRP(XY), M_RW, 7, 162, 163, 164, 198, 199, 200, 201, 202, 204, 206, 207, 209,
    M_RO, 37, 197, 203, 205, 208,
    CLS(25), GRP(BASE), GRP(FONT), GRP(XY), M_RW, 19, 46, 47, 48, 55, 345, 385, M_RO, 197,
    CLS(26), GRP(BASE), M_RW, 19, 46, 47, 48, 49, 55, 345, M_RO, 197,
    CLS(27), GRP(BASE), M_RW, 19, 46, 47, 48, 49, 50, 55, M_RO, 197,
    CLS(28), GRP(BASE), GRP(PICT), GRP(ICON), M_RW, 17, 19, 57, 67, 68, 150, 172, 212, 214, M_HID, 171,
    CLS(29), GRP(BASE), M_RW, 181, 182, 183, 185, 187, 189, 225, M_RO, 180, M_HSET, 184, M_HID, 186, M_SET, 188,
    CLS(30), GRP(BASE), M_RW, 16, 19, 27, 32, 33, 52, 57,
    CLS(31), GRP(BASE), M_RW, 12, 67,
    CLS(32), GRP(BASE), GRP(XY), M_RW, 19, 46, 57, M_RO, 197,
    CLS(35), GRP(BASE), GRP(CTRL), GRP(XY), GRP(SCROLL),
    CLS(36), GRP(BASE), GRP(CTRL), GRP(FONT), GRP(XY), GRP(SCROLL), GRP(IMAGES), M_RW, 59, 85, 355, 356, 368, M_RW, 350,
    CLS(37), GRP(BASE), GRP(CTRL), GRP(FONT), GRP(XY), GRP(PICT), GRP(SCROLL), M_RW, 59, M_RW, 350,
    CLS(38), GRP(BASE), GRP(FONT), GRP(PICT), M_RW, 1, 15, 16, 19, 27, 28, 57, 60, 65, 67, 68, 212, 214, 217, 223, 235,
    M_RO, 197,
    CLS(39), GRP(BASE), GRP(FONT), M_RW, 27, 28, 68, M_RO, 197,
    CLS(40), GRP(BASE), GRP(FONT), M_RW, 1, 16, 19, 27, 28, 57, 62, 67, 68, 170, 212, 214, 216, M_RO, 197,
    CLS(41), GRP(BASE), GRP(CTRL), GRP(FONT), GRP(XY), GRP(SCROLL), M_RW, 59, M_RW, 350,
    CLS(42), GRP(BASE), GRP(FONT), GRP(XY), M_RW, 16, 19, 27, 28, 57, 67, 68, 284, 285, M_RO, 1, 190, 197,
    M_HRO, 427, 428, 429,
    CLS(43), GRP(BASE), GRP(CTRL), GRP(FONT), GRP(XY), GRP(SCROLL), M_RW, 6, 223, 226, 227, 228, 229, 230, 231,
    232, 233, 234, 236, 237, 238, 239, 240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254,
    255, 256, 257, 258, 259, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270, 271, 272, 273, 274, 275, 420, 434,
    435,
    CLS(44), GRP(BASE), GRP(CTRL), GRP(FONT), GRP(XY), GRP(PICT), GRP(SCROLL), GRP(DOCK), M_RW, 1, 62, 65, 140,
    141, 216, 386,
    CLS(45), M_RW, 0, M_RO, 443, 444, 445,
    CLS(46), GRP(BASE), GRP(CTRL), GRP(FONT), GRP(SCROLL), M_RW, 130, 131, 132, 139, 291, 292, 293, 294, M_RO, 295, 296,
    M_RW, 20,
    CLS(47), GRP(BASE), GRP(CTRL), GRP(FONT), GRP(SCROLL), M_RW, 15, 46, 138, 139, 222, 224, 225, 297, 298, 299,
    300, 309, M_RW, 20,
    CLS(49), GRP(BASE), GRP(CTRL), M_RW, 130, 131, 132, 135, 136, 374, 422, M_RW, 20,
    CLS(50), GRP(BASE), GRP(CTRL), GRP(FONT), GRP(IMAGES), M_RW, 13, 81, 86, 87, 88, 89, 90, 95, 96, 137, 375, 423,
    M_RW, 20,
    CLS(51), GRP(BASE), GRP(CTRL), GRP(FONT), GRP(IMAGES), M_RW, 13, 81, 82, 83, 84, 85, 90, 93, 94, 95, 98, 99, 100, 101,
    137, 255, 371, 372, 373, 425, 426, M_RW, 20,
    CLS(52), GRP(BASE), GRP(CTRL), M_RW, 60, 130, 132, 135, 136,
    CLS(53), GRP(BASE), GRP(CTRL), M_RW, 46, 394, 395, 396, 397, 400, 401, 402, 403, 404, 405, 406, 407, 408,
    410, 411, M_RO, 398, 399, 409, 412, 413, 414,
    CLS(54), GRP(BASE), M_RW, 19, 47, 48, 49, 303, 304, 385, M_RO, 197, 302,
    CLS(55), GRP(BASE), GRP(FONT), M_RW, 1, 16, 19, 52, 57, 67, 68, 103, 104, 105, 106, 146, M_RO, 197,
    CLS(56), GRP(BASE), GRP(CTRL), GRP(FONT), M_RW, 1,
    CLS(57), GRP(BASE), GRP(CTRL), GRP(FONT), GRP(FIELD), M_RW, 130, 132, 135, 136,
    CLS(58), GRP(BASE), M_RW, 9, 319, 326, 327, M_RO, 316, 317, 325,
    CLS(59), GRP(BASE), GRP(CTRL), M_RO, 326, 327,
    CLS(61), GRP(BASE), M_RW, 319, 326, 333, 334, 336, 338, 339, 340, M_RO, 316, 317, 337, M_HID, 332,
    CLS(62), GRP(BASE), M_RW, 9, 319, 337, 340, 417, 441, M_RO, 316, 317, 320, 333, 334, M_HID, 332,
    CLS(64), GRP(BASE), M_RW, 70, 71, 72, 73, 74, 77, 78, 79, 80, 312, 313, 314, 315, 433,
    CLS(65), GRP(BASE), M_RW, 2, 3, 16, 19, 27, 28, 52, 57, 67, 68, M_RO, 197,
    CLS(66), GRP(BASE), M_RW, 16, 19, 27, 28, 60, 92, 172, 179, 387, 357, 359, 360, 361, 379, M_RO, 197,
    M_HID, 91, 171,
    CLS(67), GRP(BASE), M_RW, 16, 19, 60, 68, 92, 152, 179, 368, 376, 380, 387, 440, 20, 346, 356, 363, 370,
    M_RO, 197, M_HID, 91, 151,
    CLS(68), GRP(BASE), M_RW, 1, 16, 19, 62, 67, 68, 95, 212, 213, 214, 278, 286, M_RW, 20,
    CLS(69), GRP(BASE), GRP(ICON), M_RW, 212, 214, 286,
    CLS(70), GRP(BASE), GRP(CTRL), GRP(FONT), GRP(IMAGES), M_RW, 347, 349, 351, 352, 353, 354, 379, M_RW, 20, 346,
    CLS(71), GRP(BASE), M_RW, 1, 62, 95, 212, 214, 216,
    CLS(73), GRP(BASE), GRP(CTRL), M_RW, 1, 21, 22, 23, 24,
    CLS(74), GRP(BASE), GRP(FONT), M_RW, 16, 19,
    CLS(75), GRP(BASE), GRP(CTRL), GRP(FONT), GRP(XY),
    CLS(76), GRP(BASE), M_RW, 1, 16, 19, 27, 28, 68, 95, 166, 174, 376, 380, M_RW, 358, 365, 367, M_HID, 165,
    CLS(77), GRP(BASE), GRP(CTRL), GRP(FONT), M_RW, 115, 116, 117, 119, 120, 121, 122, 123, 124, 125, 126,
    CLS(78), GRP(BASE), GRP(CTRL), GRP(FONT), M_RW, 60, 118, 119, 120, 121, 122, 123, 124, 125, 126, 128, 129,
    M_RW, 127,
    CLS(79), GRP(BASE), GRP(CTRL), GRP(FONT), GRP(IMAGES), M_RW, 13, 15, 59, 112, 113, 114, 137, 138, 174,
    M_RW, 20, 111,
    CLS(80), GRP(BASE), M_RW, 1, 42, 43, 276, M_RW, 41, 44,
    CLS(81), GRP(BASE), GRP(CTRL), GRP(FONT), M_RW, 388, 389, 390,
    CLS(82), GRP(BASE), GRP(CTRL), M_RW, 46, 391, 392, M_RW, 393,
    CLS(83), M_RW, 0, M_RO, 442, 443, 444, 445,
    CLS(84), GRP(BASE), M_RW, 8, 9, 10, 11, 419,
    CLS(85), GRP(BASE),
    CLS(86), GRP(BASE),
    CLS(87), GRP(BASE),
    CLS(88), GRP(BASE), GRP(CTRL), M_RW, 8, 420,
    CLS(89), GRP(BASE), M_RW, 15, 16, 19, 27, 28, 57, 60, 65, 66, 67, 68, 92, 95, 138, 140, 150, 152, 172, 173, 179,
    193, 212, 213, 214, 215, 217, 218, 219, 220, 221, 222, 223, 224, 235, 276, 278, 308, 387, 421, 438, 439,
    M_RW, 20, 356, M_RO, 197, M_HID, 151, 171, 192,
    // a StatusField's Style names the interpreter state it shows
    CLS(38), M_RW, 52,
    // menu entries keep their place in their menu by Posn; a MenuItem's Style makes it Radio
    CLS(7), M_RW, 16, CLS(8), M_RW, 16, 52, CLS(9), M_RW, 16,
    // a Spinner steps through its Items
    CLS(57), M_RW, 14,
    // a Calendar selects one day (Single) or a range
    CLS(77), M_RW, 20,
    // an Icon's Style picks the large or the small icon of a file
    CLS(26), M_RW, 52,
    END,
};

// Properties that are bits of a window style: each class's rows of the style
// table, and nothing else, carry bit 0x04. A class, then its identifiers;
// STYLE_RO marks the rows that cannot be given a value with ⎕WC.
constexpr int16_t STYLE_RO = -2;
const int16_t style_cells[] = {
    70, 346, 348, 350, 349, 20, 351, 352, 353, 354, 355, -1,  // TabControl
    43, 423, 424, -1,                                         // Grid
    67, 363, 346, 20, 356, 370, -1,                           // ToolControl
    89, 20, 356, -1,                                          // ButtonEdit
    66, 357, 359, 360, 361, -1,                               // CoolBar
    76, 365, 358, 367, -1,                                    // CoolBand
    68, 20, -1,                                               // ToolButton
    51, 371, 372, 373, 423, -1,                               // ListView
    49, 374, -1,                                              // ProgressBar
    50, 371, 372, 375, 423, -1,                               // TreeView
    77, 125, 123, 124, -1,                                    // Calendar
    78, STYLE_RO, 127, 20, -1,                                // DateTimePicker
    80, 41, 44, -1,                                           // BrowseBox
    73, 370, 24, -1,                                          // ColorButton
    79, 111, 112, 114, 113, -1,                               // ComboEx
    82, 391, 393, 392, -1,                                    // Animation
    53, 400, 401, 402, 403, 404, 405, 406, 407, 408, -1,      // MMControl
    END,
};

uint8_t matrix[GUI_PROPERTY_ROWS][GUI_CLASSES];
bool filled = false;

uint8_t mode_value(int16_t m) {
    switch (m) {
        case M_RW: return RW;
        case M_RO: return RO;
        case M_HID: return HID;
        case M_HRO: return HRO;
        case M_HSET: return HSET;
        default: return SET;
    }
}

int group_start[GROUPS];

// Applies the stream from position i to the class until the next class,
// group definition or the end.
void apply(int i, int cls) {
    uint8_t value = RW;
    for (;; i++) {
        int16_t w = definitions[i];
        if (w == END || w <= -1000 && w > -2000 || w <= -3000) return;
        if (w <= -2000) apply(group_start[-2000 - w], cls);
        else if (w < 0) value = mode_value(w);
        else matrix[w][cls] = value;
    }
}

void fill() {
    for (int i = 0; definitions[i] != END; i++)
        if (definitions[i] <= -3000) group_start[-3000 - definitions[i]] = i + 1;
    for (int i = 0; definitions[i] != END; i++)
        if (definitions[i] <= -1000 && definitions[i] > -2000) apply(i + 1, -1000 - definitions[i]);
    for (int i = 0; style_cells[i] != END; i++) {
        int cls = style_cells[i++];
        uint8_t value = ST;
        for (; style_cells[i] != -1; i++)
            if (style_cells[i] == STYLE_RO) value = STR;
            else matrix[style_cells[i]][cls] = value;
    }
    // graphical objects: OnTop on each, a Marker's Size, a Circle's RadiusMode
    for (int cls = 18; cls <= 23; cls++) matrix[167][cls] = matrix[27][cls];
    matrix[19][23] = matrix[27][23];
    matrix[342][20] = matrix[27][20];
    // OLEServer: its export lists are given by ⎕WC and ⎕WS
    matrix[316][61] = matrix[317][61] = matrix[318][61] = RW;
    // OLEServer: an exported function fails its client's call by setting LastError
    matrix[337][61] = RW;
    // ActiveXControl: a form exported as a control, with the COM identity of an OLEServer
    static const int16_t activex_rows[] = {316, 317, 319, 333, 334, 336};
    for (int16_t id : activex_rows) matrix[id][75] = RW;
    matrix[320][75] = RO;   // Container: the ActiveXContainer standing for its container
    matrix[327][75] = RW;   // ToolboxBitmap: the Bitmap a container's toolbox shows for it
    matrix[326][75] = RW;   // HelpFile: the help file its type library names, as an OLEServer's
    matrix[337][75] = RW;   // LastError: as an OLEServer's
    matrix[337][58] = matrix[337][59] = RW;   // LastError: a hosted class's and control's failures
    // OLEClient: the help file and toolbox picture of its class
    matrix[326][62] = matrix[327][62] = RO;
    // VerbList: a hosted control's verbs, or its class's registered ones
    matrix[324][58] = matrix[324][59] = matrix[324][62] = RO;
    filled = true;
}

}  // namespace

uint8_t gui_matrix_cell(int id, int cls) {
    if (id < 0 || id >= GUI_PROPERTY_ROWS || cls < 0 || cls >= GUI_CLASSES) return 0;
    if (!filled) fill();
    return matrix[id][cls];
}
