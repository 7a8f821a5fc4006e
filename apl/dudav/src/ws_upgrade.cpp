// The upgrade chain of a loaded image, in the order of the format revisions.
// Each row names the newest revision whose images need its stage; only the
// rows whose records this interpreter reads in an older layout have work,
// the other revisions are listed so that their images are known.
#include "ws_upgrade.h"
#include "dfn_widen.h"
#include "oo_upgrade.h"
#include "ws_gui_upgrade.h"
#include "names.h"
#include "ws.h"

uint64_t image_upgrade_stages_run = 0;

namespace {

struct stage {
    uint16_t from, to;   // the revisions (inclusive) whose images run it
    void (*run)();
};

// The namespace records are widened before the .NET event data becomes
// event members: making those reads the namespaces' flag words.
void widen_then_events() {
    upgrade_namespace_records();
    upgrade_net_signatures();
}

constexpr stage stages[] = {
    {0x0B00, 0x0B01, widen_then_events},
    {0x0B00, 0x0B02, nullptr},
    {0x0B00, 0x0B03, upgrade_property_records},
    {0x0B00, 0x0B04, nullptr},
    {0x0B00, 0x0B05, upgrade_namespace_records},
    {0x0B00, 0x0B06, upgrade_namespace_records},
    {0x0B00, 0x0B08, upgrade_class_levels},
    {0x0B00, 0x0B0A, upgrade_field_placeholders},
    {0x0B09, 0x0B0B, nullptr},
    {0x0B00, 0x0B0C, nullptr},
    {0x0B00, 0x0B0D, upgrade_gui_instance_objects},
    {0x0B00, 0x0C00, nullptr},
    {0x0B00, 0x0C01, nullptr},
    {0x0B00, 0x0C05, nullptr},
    {0x0B00, 0x0D00, nullptr},
    {0x0B00, 0x0D01, upgrade_field_links},
    {0x0B00, 0x0D02, nullptr},
    {0x0B00, 0x0D03, nullptr},
    {0x0B00, 0x0D04, nullptr},
    {0x0B00, 0x0D05, nullptr},
    {0x0B00, 0x0D07, nullptr},
    {0x0B00, 0x0D09, upgrade_gui_image_lists},
    {0x0B00, 0x0D0A, nullptr},
    {0x0B00, 0x0E00, nullptr},
    {0x0B00, 0x0E01, nullptr},
    {0x0B00, 0x0E03, nullptr},
    {0x0B00, 0x0E04, nullptr},
    {0x0B00, 0x0F00, dfn_records_widen},
};
constexpr int STAGES = int(sizeof stages / sizeof stages[0]);

}  // namespace

bool image_revision_known(uint16_t revision) {
    if (revision == WS_REVISION || revision == 0x0B00) return true;
    for (const stage& s : stages)
        if (revision == s.to || revision == s.from) return true;
    return false;
}

uint16_t image_header_revision(const uint8_t* header) { return uint16_t(header[2] << 8 | header[3]); }

void image_upgrade(uint16_t revision) {
    image_upgrade_stages_run = 0;
    if (revision >= WS_REVISION) return;
    for (int i = 0; i < STAGES; i++) {
        if (revision < stages[i].from || revision > stages[i].to) continue;
        image_upgrade_stages_run |= uint64_t(1) << i;
        if (stages[i].run) stages[i].run();
    }
}

word* space_record_word(pocket* ns, int index) {
    uint64_t words = pocket_block_words(ns);
    if (words <= uint64_t(NS_COUNT)) return nullptr;
    uint64_t payloads = pword(ns, NS_COUNT);
    uint64_t at = index == NS_FLAGS ? NS_TREE + payloads : uint64_t(index);
    if (index >= NS_TREE && index != NS_FLAGS && uint64_t(index - NS_TREE) >= payloads) return nullptr;
    return at < words ? &pword(ns, int(at)) : nullptr;
}
