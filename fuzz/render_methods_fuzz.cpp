// The render-methods file.

#include <stdexcept>

#include "engine/render/render_method_registry.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/memory_data_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvane_fuzz;
    qrn::RenderMethodRegistry registry;
    qrn::Archive archive = corvane_test::fixed_archive("fuzz.rm", input_text(data, size));
    try {
        registry.parse(archive);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
