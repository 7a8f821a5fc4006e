// Writes a saved image as another machine would: tavrel_image_form FORM IN OUT
// with FORM big (64-bit big-endian), narrow (32-bit little-endian),
// narrow-big (32-bit big-endian) or eight (8-bit characters).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#include "image_forms.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s big|narrow|narrow-big|eight IN OUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) b.clear();
    if (b.size() < 1072 + 8) {
        fprintf(stderr, "%s: cannot read an image\n", argv[2]);
        return 1;
    }
    std::vector<uint8_t> out;
    if (!strcmp(argv[1], "big")) out = image_forms::big_endian_image(b);
    else if (!strcmp(argv[1], "narrow")) out = image_forms::narrow_image_file(b, false);
    else if (!strcmp(argv[1], "narrow-big")) out = image_forms::narrow_image_file(b, true);
    else if (!strcmp(argv[1], "eight")) out = image_forms::eight_bit_image(b);
    else return 2;
    std::ofstream o(argv[3], std::ios::binary);
    o.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return o.good() ? 0 : 1;
}
