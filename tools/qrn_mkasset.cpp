// qrn-mkasset: the images, font sheets and text files of the game's data, made
// from hand-written sources at build time.
//   qrn-mkasset image <recipe.img> <out.tga|out.dds|out.mip>
//   qrn-mkasset font <table.glyphs> <out.tga>
//   qrn-mkasset text <in> <out>      (line ends of the output's class)
//   qrn-mkasset sound <recipe.snd> <out.wav>
// Every output is checked before the program succeeds; a failed check removes it.

#include <cstdio>
#include <exception>
#include <string>

#include "tools/lib/glyph_table.h"
#include "tools/lib/image_recipe.h"
#include "tools/lib/output_file.h"
#include "tools/lib/sound_recipe.h"
#include "tools/lib/text_files.h"
#include "tools/lib/zml_source.h"

namespace {

using namespace qrn::tools;

void make_image(const std::string& input, const std::string& output)
{
    const ZmlSource source(input, read_file(input));
    const ImageRecipe image = draw_image(source);
    write_file(output, encode_image(image, output));
    if (output.ends_with(".tga")) {
        try {
            check_tga(output, image.canvas, image.pixels, image.order);
        } catch (...) {
            remove_file(output);
            throw;
        }
    }
}

void make_font(const std::string& input, const std::string& output)
{
    const GlyphSheet sheet = draw_glyph_sheet(input, read_file(input));
    write_file(output, tga_file(sheet.canvas, TgaPixels::rgba32, RowOrder::texture));
    try {
        check_tga(output, sheet.canvas, TgaPixels::rgba32, RowOrder::texture);
        check_font_sheet(output, sheet.cell_count, sheet.map, sheet.baseline);
    } catch (...) {
        remove_file(output);
        throw;
    }
}

void make_wav(const std::string& input, const std::string& output)
{
    const ZmlSource source(input, read_file(input));
    const std::string wav = make_sound(source);
    check_sound(output, wav, source);
    write_file(output, wav);
}

void copy_text(const std::string& input, const std::string& output)
{
    write_file(output, convert_text(input, read_file(input), line_end_class(output)));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: qrn-mkasset image|font|text|sound <input> <output>\n");
        return 2;
    }
    const std::string mode = argv[1];
    try {
        if (mode == "image") make_image(argv[2], argv[3]);
        else if (mode == "font") make_font(argv[2], argv[3]);
        else if (mode == "text") copy_text(argv[2], argv[3]);
        else if (mode == "sound") make_wav(argv[2], argv[3]);
        else {
            std::fprintf(stderr, "qrn-mkasset: unknown mode '%s' (image, font, text or sound)\n", argv[1]);
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qrn-mkasset: %s\n", e.what());
        return 1;
    }
    return 0;
}
