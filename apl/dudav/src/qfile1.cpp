// Component-file type codes: which header and journaling form a new file gets
// from its creation properties (the combination 8 + 4×C + J for 64-bit files).
#include "startup.h"

int cfile_type_code(int combination) {
    // -1 marks a combination that cannot be created
    static const signed char codes[32] = {
        1, 11, -1, -1, 19, 13, 15, 17, 9, 12, -1, -1, 20, 14, 16, 18,
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 22, 23, 24};
    return combination >= 0 && combination < 32 ? codes[combination] : -1;
}
