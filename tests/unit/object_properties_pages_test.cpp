// The Object Properties sheet's pages per name class, its size texts, its
// caption and the names an export page refuses.
#include <gtest/gtest.h>

#include "../../session/object_properties_pages.h"

namespace object_properties_pages_test {

TEST(ObjectPropertiesPages, PagesFollowTheNameClass) {
    struct row {
        const char* what;
        properties_name_facts f;
        std::vector<int> kinds;
    };
    properties_name_facts var, fn, plain_ns, form_ns, net_ns, ole_fn, in_ole_var, in_net_fn;
    var.name_class = 2;
    fn.name_class = 3;
    plain_ns.name_class = 9;
    form_ns.name_class = 9, form_ns.gui_drawable = true, form_ns.gui_has_events = true;
    net_ns.name_class = 9, net_ns.net_type = true;
    ole_fn.name_class = 3, ole_fn.ole_member = true;
    in_ole_var.name_class = 2, in_ole_var.in_ole_server = true;
    in_net_fn.name_class = 3, in_net_fn.in_net_type = true;
    const row rows[] = {
        {"variable", var, {0, 1}},
        {"function", fn, {0, 1, 3}},
        {"plain namespace", plain_ns, {0}},
        {"form with handlers", form_ns, {0, 1, 4}},
        {"NetType namespace", net_ns, {0, 15, 16, 17}},
        {"OLE member function", ole_fn, {0, 1, 3, 5}},
        {"variable of an OLE server", in_ole_var, {0, 1, 7}},
        {"function of a NetType", in_net_fn, {0, 1, 3, 13}},
    };
    for (const row& r : rows) EXPECT_EQ(properties_page_kinds(r.f), r.kinds) << r.what;
    EXPECT_EQ(properties_export_member_kind(9), 0);
    EXPECT_EQ(properties_export_member_kind(15), 1);
    EXPECT_EQ(properties_export_member_kind(7), 2);
    EXPECT_EQ(properties_export_member_kind(4), -1);
}

TEST(ObjectPropertiesPages, SizesAsTheSheetShowsThem) {
    struct row {
        uint64_t size;
        bool bytes;
        const char* text;
    };
    const row rows[] = {
        {1536, true, "1.5Kb (1536 bytes)"},
        {1536, false, "1.5Kb"},
        {1024, false, "1024b"},      // only sizes above 1024 are scaled
        {0, true, "0b (0 bytes)"},
        {~uint64_t(0), true, "N/A"},
        // 3 GB and more stay sizes, not negative counts
        {uint64_t(3) << 30, true, "3Gb (3221225472 bytes)"},
    };
    for (const row& r : rows) EXPECT_EQ(format_byte_size(r.size, r.bytes), r.text) << r.size;
}

TEST(ObjectPropertiesPages, CaptionAndExportableNames) {
    EXPECT_EQ(properties_caption("#.v"), "#.v - Properties");
    EXPECT_TRUE(export_name_acceptable(U"Total2"));
    for (const char32_t* bad : {U"my fn", U"a.b", U"", U"x_y"}) EXPECT_FALSE(export_name_acceptable(bad));
    EXPECT_STREQ(EXPORT_NAME_REFUSED, "Cannot export an object of this name");
}

}  // namespace object_properties_pages_test
