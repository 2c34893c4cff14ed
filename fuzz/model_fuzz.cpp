// Model files (".quorin"): records of every persistent class the engine
// registers, read into an object database, whose producers then fill their
// vertex and index buffers as a device would. Besides std::runtime_error, a
// producer refuses sources that lack a channel it needs with the engine's
// AssertionException, which names the failed condition.

#include <stdexcept>

#include "engine/core/exceptions.h"
#include "engine/persist/object_database.h"
#include "engine/scene/engine_context.h"
#include "fuzz/fuzz_support.h"
#include "tests/render/mesh_support.h"
#include "tests/support/memory_data_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static qrn::EngineContext context("");  // registers the engine's classes
    qrn::Archive archive = corvane_test::fixed_archive("fuzz.quorin", corvane_fuzz::input_text(data, size));
    qrn::ObjectDatabase database;
    try {
        database.load_content(archive);
        qrn::testing::draw_all(database);
    } catch (const std::runtime_error&) {
    } catch (const qrn::AssertionException&) {
    }
    return 0;
}
