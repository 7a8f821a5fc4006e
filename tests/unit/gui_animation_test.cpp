// Animation objects on the animation model: a RIFF "AVI " clip opens by a
// name without extension (".AVI" added), plays, stops and closes; a clip with
// a sound track or another file does not open; AnimClose without a clip
// answers 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../../gui/ctl_more.h"
#include "../../gui/gui_model.h"
#include "../../platform/comctl/hotkey_model.h"
#include "heap.h"
#include "names.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_animation_test {

namespace {

// A RIFF file of the given form with an avih header of 10 frames of 40 by 30
// pixels, and a stream list naming the streams.
void write_clip(const std::string& path, const char* form, const char* streams) {
    // The underscores fill the size fields of the RIFF and LIST headers; the avih and strh chunks
    // get theirs as numbers below.
    std::string b = "RIFF____";
    b += form;
    b += "LIST____hdrlavih";
    // Appends the low byte first, as RIFF stores numbers: 56 becomes the bytes 38 00 00 00 in
    // hexadecimal.
    auto u32 = [&](uint32_t x) {
        for (int i = 0; i < 4; i++) b += char((x >> (8 * i)) & 0xFF);
    };
    // The size of the header that follows: 14 numbers of 4 bytes.
    u32(56);
    uint32_t avih[14] = {66666, 0, 0, 0, 10, 0, 1, 0, 40, 30, 0, 0, 0, 0};
    for (uint32_t x : avih) u32(x);
    b += "LIST____strlstrh";
    u32(8);
    b += streams;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}

struct GuiAnimation : window_test_support::gui_test {
    int form = 0, anim = 0;
    std::string dir;
    void SetUp() override {
        gui_test::SetUp();
        more_controls_install();
        dir = ::testing::TempDir();
        form = window_test_support::pixel_object(GC_FORM, 1, 0, 0, 200, 300);
        anim = gui_new_record(MC_ANIMATION, form, nullptr);
        gui_window_make(anim);
    }
    void TearDown() override { gui_windows_reset(); }
    // Sends an event to the animation as a message: item 0 stays zero, item 1 is the event and the
    // arguments follow from item 2, so call(292, {-1, 0, -1}) makes five items. A method that
    // gives no result answers -99 here, which no expectation takes for an answer.
    int64_t call(int event, std::initializer_list<int64_t> args = {}) {
        temps_node m;
        temps_push(&m, pocket_alloc(ET_NESTED, 1, 2 + args.size()));
        // Every item gets a counted reference to the shared zero before anything else is
        // allocated. The loops below can then release an item and replace it, and a message
        // without arguments is complete as well.
        for (size_t i = 0; i < 2 + args.size(); i++) gui_items(m.pocket)[i] = as_word(add_ref(shared_zero()));
        size_t i = 1;
        for (int64_t a : std::initializer_list<int64_t>{int64_t(event)}) {
            pocket* v = int_scalar_from_i64(a);
            release_slot(&gui_items(m.pocket)[i]);
            gui_items(m.pocket)[i++] = as_word(v);
        }
        for (int64_t a : args) {
            pocket* v = int_scalar_from_i64(a);
            release_slot(&gui_items(m.pocket)[i]);
            gui_items(m.pocket)[i++] = as_word(v);
        }
        int handled = 0;
        pocket* r = animation_method(anim, event, m.pocket, &handled);
        // The message leaves the temporaries list before its reference is released, so the list
        // never holds a released pocket.
        temps_pop(&m);
        release_slot(&m.pocket);
        EXPECT_EQ(handled, 1);
        bool ok;
        int64_t x = r ? gui_int_of(as_word(r), &ok) : -99;
        if (r) release_word(as_word(r));
        return x;
    }
    bool playing() { return SendMessageW(window_test_support::window(anim), ACM_ISPLAYING, 0, 0) != 0; }
};

TEST_F(GuiAnimation, AClipOpensWithItsExtensionAddedPlaysStopsAndCloses) {
    write_clip(dir + "clip.AVI", "AVI ", "vids");
    // The stored name ends in "clip" while the file is clip.AVI, so opening succeeds only if the
    // extension is added.
    gui_other_store(anim, 46, gui_text_value(std::u16string(dir.begin(), dir.end()).append(u"clip").c_str()));
    EXPECT_EQ(call(290), 1);
    EXPECT_FALSE(playing());
    EXPECT_EQ(call(292, {-1, 0, -1}), 1);   // repeat, first frame, last frame
    EXPECT_TRUE(playing()) << "plays over and over until stopped";
    EXPECT_EQ(call(293), 1);
    EXPECT_FALSE(playing());
    EXPECT_EQ(call(291), 1);
    EXPECT_EQ(call(292, {1, 0, -1}), 0) << "closed: nothing plays";
    EXPECT_EQ(call(291), 1) << "closing no clip still answers 1";
}

TEST_F(GuiAnimation, ClipsWithSoundAndOtherFilesDoNotOpen) {
    struct row {
        const char* file;
        const char* form;
        const char* streams;
    };
    // Each file differs from the clip that opens in one respect: the first has a sound stream in
    // the right form, the second a video stream in another form.
    const row rows[] = {{"sound.AVI", "AVI ", "auds"}, {"wave.AVI", "WAVE", "vids"}};
    for (const row& r : rows) {
        write_clip(dir + r.file, r.form, r.streams);
        // The name is given in full and the file exists, so a refusal comes from its content and
        // not from a failed search.
        std::string p = dir + r.file;
        gui_other_store(anim, 46, gui_text_value(std::u16string(p.begin(), p.end()).c_str()));
        EXPECT_EQ(call(290), 0) << r.file;
        EXPECT_FALSE(playing());
    }
}

}  // namespace
}  // namespace gui_animation_test
