#include "platform/ui/dialog_font.h"

#include <imgui.h>

#include <filesystem>

namespace ui {

namespace {

constexpr char kDialogFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kDialogFontPixels = 13.0f;

// Latin-1, Cyrillic (with its supplement), general punctuation ("…", "–", "“"),
// the euro sign, "№" and "™": what the dialogs' Windows-1251 and Latin texts use.
constexpr ImWchar kDialogGlyphRanges[] = {0x0020, 0x00FF, 0x0400, 0x052F, 0x2000, 0x206F, 0x20AC,
                                          0x20AC, 0x2116, 0x2116, 0x2122, 0x2122, 0};

}  // namespace

void add_dialog_font()
{
    if (std::filesystem::exists(kDialogFontFile))
        ImGui::GetIO().Fonts->AddFontFromFileTTF(kDialogFontFile, kDialogFontPixels, nullptr, kDialogGlyphRanges);
}

DialogUnits font_dialog_units()
{
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    if (!atlas.IsBuilt()) atlas.Build();
    if (atlas.Fonts.empty()) return {};
    ImFont* font = atlas.Fonts[0];
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const float letters = font->CalcTextSizeA(font->FontSize, 1e9f, 0.0f, kLetters).x;
    return {letters / 52.0f / 4.0f, font->FontSize / 8.0f};
}

}  // namespace ui
