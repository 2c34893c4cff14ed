// qrn-mkmodel <description.scene> <out.quorin>: a model file built from a scene
// description through real engine objects and their own save forms. The file
// is loaded back with the engine's object database and compared before it is
// put in place; any fault leaves no output.

#include <cstdio>
#include <exception>
#include <string>

#include "engine/scene/engine_context.h"
#include "tools/lib/model_file.h"
#include "tools/lib/output_file.h"
#include "tools/lib/scene_description.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qrn-mkmodel <description.scene> <output.quorin>\n");
        return 2;
    }
    try {
        // The context registers the classes the object database makes.
        qrn::EngineContext context("");
        const qrn::tools::ZmlSource source(argv[1], qrn::tools::read_file(argv[1]));
        const qrn::tools::SceneObjects scene = qrn::tools::build_scene(source);
        const std::string bytes = qrn::tools::model_file(scene.file_order());
        qrn::tools::check_model_file(argv[2], bytes, scene.file_order());
        qrn::tools::write_file(argv[2], bytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qrn-mkmodel: %s\n", e.what());
        return 1;
    }
    return 0;
}
