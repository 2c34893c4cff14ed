#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "Source/Shell/font_cache.h"
#include "engine/text/image_font.h"
#include "platform/ui/message_box.h"
#include "platform/win32/debug_output.h"
#include "tests/shell_text/text_support.h"
#include "tests/support/temp_folder.h"

namespace text_test {
namespace {

using corvane_test::TempFolder;

// A font folder below a temporary folder, the boxes shown and how they are answered.
struct CacheFixture {
    TempFolder folder;
    std::string fonts = folder / "Fonts";
    struct Box {
        std::string caption, text;
        unsigned style;
    };
    std::vector<Box> boxes;
    std::function<int(const Box&)> answer = [](const Box&) { return ui::IDCANCEL; };
    std::vector<std::string> debug_lines;

    CacheFixture()
    {
        ui::testing::set_message_box_handler([this](const std::string& caption, const std::string& text, unsigned style) {
            boxes.push_back({caption, text, style});
            return answer(boxes.back());
        });
        win32::testing::set_debug_output_sink([this](std::string_view text) { debug_lines.emplace_back(text); });
    }
    ~CacheFixture()
    {
        ui::testing::set_message_box_handler({});
        win32::testing::set_debug_output_sink({});
    }

    void add_font(const std::string& sub_folder, const std::string& file)
    {
        folder.write("Fonts/" + sub_folder + "/" + file, font_sheet_tga(16, 14));
    }
};

const char* kind_of(qrn::Font* font)
{
    if (dynamic_cast<qrn::VerboseImageFont*>(font)) return "verbose";
    if (dynamic_cast<qrn::USDosImageFont*>(font)) return "full";
    if (dynamic_cast<qrn::LatinImageFont*>(font)) return "latin";
    return font ? "other" : "none";
}

TEST(FontCache, FindsFontsByNameInAnyCaseFromTheFirstFolderThatHasThem)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // sub-folder, file
        std::vector<std::string> names;                          // all find one font
        const char* kind;
    };
    const Case cases[] = {
        {"letter case of the name", {{"verbose", "quellit.tga"}}, {"quellit", "QUELLIT", "Quellit"}, "verbose"},
        {"verbose before latin", {{"latin", "quellit.tga"}, {"verbose", "quellit.tga"}}, {"quellit"}, "verbose"},
        {"full before latin", {{"latin", "arial.tga"}, {"full", "Arial.tga"}}, {"arial", "ARIAL"}, "full"},
        {"an upper-case extension", {{"latin", "X.TGA"}}, {"x", "X"}, "latin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CacheFixture f;
        for (const auto& [sub_folder, file] : c.files) f.add_font(sub_folder, file);
        FontCache cache(f.fonts);
        EXPECT_EQ(FontCache::instance(), &cache);
        qrn::Font* first = cache.find_font(c.names.front());
        EXPECT_STREQ(kind_of(first), c.kind);
        for (const std::string& name : c.names) EXPECT_EQ(cache.find_font(name), first) << name;
        EXPECT_EQ(cache.font_count(), 1u);
        EXPECT_TRUE(f.boxes.empty());
    }
    EXPECT_EQ(FontCache::instance(), nullptr);
}

std::string retry_text(const std::string& fonts, int left)
{
    return "Could not find font \"Missing\" in directory\n\"" + fonts + "\\verbose\\\"\n\n or in \"" + fonts +
           "\\full\\\"\n\n or in \"" + fonts + "\\latin\\\"\n\nRetry attempts left: " + std::to_string(left) + "\n\n";
}

std::string crash_text(const std::string& fonts)
{
    return "Could not find font \"Missing\" in directory\n\"" + fonts + "\\verbose\\\"\n\n or in \"" + fonts +
           "\\full\\\"\n\n  or in \"" + fonts + "\\latin\\\"\n\nCrash iminent\n\n";
}

TEST(FontCache, MissingNamesAskThePlayer)
{
    struct Case {
        const char* what;
        std::function<int(CacheFixture&, const CacheFixture::Box&)> answer;
        std::function<void(CacheFixture&, qrn::Font*)> check;
    };
    const Case cases[] = {
        {"every box answered Retry: nine retry boxes, then the crash box",
         [](CacheFixture&, const CacheFixture::Box& box) {
             return (box.style & 0xF) == ui::MB_RETRYCANCEL ? ui::IDRETRY : ui::IDOK;
         },
         [](CacheFixture& f, qrn::Font* font) {
             EXPECT_EQ(font, nullptr);
             ASSERT_EQ(f.boxes.size(), 10u);
             for (int i = 0; i < 9; ++i) {
                 EXPECT_EQ(f.boxes[i].caption, "Error");
                 EXPECT_EQ(f.boxes[i].text, retry_text(f.fonts, 9 - i));
                 EXPECT_EQ(f.boxes[i].style & 0xF, ui::MB_RETRYCANCEL);
             }
             EXPECT_EQ(f.boxes[9].caption, "Error");
             EXPECT_EQ(f.boxes[9].text, crash_text(f.fonts));
             EXPECT_EQ(f.boxes[9].style & 0xF, ui::MB_OK);
             EXPECT_EQ(f.debug_lines.size(), 1u);
         }},
        {"Cancel in the first box",
         [](CacheFixture&, const CacheFixture::Box&) { return ui::IDCANCEL; },
         [](CacheFixture& f, qrn::Font* font) {
             EXPECT_EQ(font, nullptr);
             ASSERT_EQ(f.boxes.size(), 1u);
             EXPECT_EQ(f.boxes[0].text, retry_text(f.fonts, 9));
             ASSERT_EQ(f.debug_lines.size(), 1u);
             EXPECT_NE(f.debug_lines[0].find("\"Missing\""), std::string::npos);
         }},
        {"the file copied in before Retry is found",
         [](CacheFixture& f, const CacheFixture::Box&) {
             f.add_font("full", "missing.tga");
             return ui::IDRETRY;
         },
         [](CacheFixture& f, qrn::Font* font) {
             EXPECT_STREQ(kind_of(font), "full");
             EXPECT_EQ(f.boxes.size(), 1u);
             EXPECT_TRUE(f.debug_lines.empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CacheFixture f;
        f.add_font("verbose", "quellit.tga");
        f.answer = [&](const CacheFixture::Box& box) { return c.answer(f, box); };
        FontCache cache(f.fonts);
        qrn::Font* font = cache.find_font("Missing");
        c.check(f, font);
        EXPECT_EQ(cache.retries_left(), 10);
    }
}

TEST(FontCache, AnUnreadableImageRaisesItsErrorAndLeavesNoEntry)
{
    CacheFixture f;
    f.add_font("verbose", "quellit.tga");
    f.folder.write("Fonts/latin/broken.tga", font_sheet_tga(16, 14).substr(0, 40));
    EXPECT_THROW(FontCache{f.fonts}, std::exception);
    EXPECT_EQ(FontCache::instance(), nullptr);

    std::filesystem::remove(f.folder / "Fonts/latin/broken.tga");
    FontCache cache(f.fonts);
    f.folder.write("Fonts/full/broken.tga", "not an image");
    EXPECT_THROW(cache.load_fonts(), std::exception);
    EXPECT_EQ(cache.font_count(), 1u);
    EXPECT_EQ(cache.find_font("broken"), nullptr);
    EXPECT_EQ(f.boxes.size(), 1u) << "the broken name was never registered";
    EXPECT_NE(cache.find_font("quellit"), nullptr);
}

TEST(FontCache, MissingFoldersGiveNoFonts)
{
    CacheFixture f;
    FontCache cache(f.fonts);
    EXPECT_EQ(cache.font_count(), 0u);
    EXPECT_EQ(cache.verbose_folder(), f.fonts + "\\verbose\\");
}

}  // namespace
}  // namespace text_test
