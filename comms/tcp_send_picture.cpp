// TCPSendPicture: a Bitmap object's picture sent as the bytes of a GIF or
// PNG file on a Raw socket.
#include <cstdlib>
#include "tcp_socket.h"
#include "error.h"
#include "../gui/gui_model.h"
#include "../gui/image_objects.h"

namespace {

constexpr int GC_BITMAP = 25;

// The format item: a simple character vector "PNG" or "GIF". 0 with *gif
// set, or the error it is refused with.
uint32_t format_of(word v, bool* gif) {
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY) return ERR_DOMAIN;
    pocket* p = as_pocket(v);
    unsigned t = pocket_type(p);
    if (t != ET_CHAR8 && t != ET_WCHAR8 && t != ET_WCHAR16 && t != ET_WCHAR32) return ERR_DOMAIN;
    if (pocket_rank(p) != 1) return ERR_RANK;
    if (pocket_element_count(p) != 3) return ERR_DOMAIN;
    char text[4] = {};
    for (int i = 0; i < 3; i++) {
        uint32_t c = t == ET_WCHAR16   ? static_cast<const uint16_t*>(pocket_data(p))[i]
                     : t == ET_WCHAR32 ? static_cast<const uint32_t*>(pocket_data(p))[i]
                                       : static_cast<const uint8_t*>(pocket_data(p))[i];
        text[i] = c < 128 ? char(c) : '?';
    }
    *gif = text[0] == 'G' && text[1] == 'I' && text[2] == 'F';
    return *gif || (text[0] == 'P' && text[1] == 'N' && text[2] == 'G') ? 0 : ERR_DOMAIN;
}

}  // namespace

pocket* tcp_send_picture(int n, word message) {
    uint64_t m = pocket_element_count(as_pocket(message));
    bool gif = true;
    // the format is read first: finding the picture by name may move the message
    uint32_t format_error = m > 3 ? format_of(gui_items(message)[3], &gif) : 0;
    int picture = m > 2 ? gui_object_of_value(gui_items(message)[2]) : 0;
    if (!picture || gui_class_of(picture) != GC_BITMAP) signal_error(ERR_DOMAIN, 0, 0, "tcpsend", __LINE__);
    if (format_error) signal_error(format_error, 0, 0, "tcpsend", __LINE__);
    tcp_socket_record* r = tcp_record(n);
    // refused before anything is encoded
    if (r->style != STYLE_RAW) tcp_refuse(ERR_NONCE, "Illegal socket style.");
    uint64_t count = 0;
    uint8_t* bytes = bitmap_object_encode(picture, gif, &count);
    if (!bytes) signal_error(ERR_DOMAIN, 0, 0, "tcpsend", __LINE__);
    tcp_send_bytes(n, bytes, count);
    return nullptr;
}
