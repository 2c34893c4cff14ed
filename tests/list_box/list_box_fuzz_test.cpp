#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "engine/core/exceptions.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "engine/script/script_math.h"
#include "tests/list_box/list_box_support.h"
#include "tests/render/recording_device.h"

namespace {

using list_box_test::Members;

// Random calls of random members with random arguments, on a box that is drawn
// and measured between calls: whatever a script passes, the box keeps its
// indices inside its lines, rows and columns (the sanitizer build checks).
TEST(ListBoxFuzz, RandomScriptCallsLeaveTheBoxConsistent)
{
    qrn::EngineContext context("");
    text_test::FixedFont font;
    list_box_test::RecordedBoxes boxes;
    qrn::RenderingEnvironment environment;
    qrn::Camera camera;
    environment.camera = &camera;
    const qrn::ScopeHandle scope = qrn::make_handle<qrn::ScriptContext>(qrn::ScopeHandle());
    qrn::Object3D node;
    ScriptListBox other("Other", 1, 1);
    const qrn::ValueHandle nodeValue = node.create_value(scope);
    const qrn::ValueHandle otherValue = other.create_value(scope);

    std::mt19937 random(20261214);
    auto pick = [&](int n) { return int(random() % std::uint32_t(n)); };
    const float floats[] = {0.0f, 0.5f, -0.5f, 1.0f, 2.0f, 0.0625f, 1e30f, -1e30f,
                            std::numeric_limits<float>::infinity(), std::nanf(""), 4294967296.0f, -1.0f};
    const std::int32_t integers[] = {0, 1, 2, 3, -1, 255, 300, 1000, std::numeric_limits<std::int32_t>::max(),
                                     std::numeric_limits<std::int32_t>::min()};
    const char* strings[] = {"", "a", "word word word", "hyphen-ated-text", "line\nfeed", "arial"};
    auto argument = [&]() -> qrn::ValueHandle {
        switch (pick(8)) {
        case 0: return qrn::Integer::create(integers[pick(10)]);
        case 1: return qrn::Float::create(floats[pick(12)]);
        case 2: return qrn::String::create(strings[pick(6)]);
        case 3: return qrn::Boolean::instance(pick(2) == 0);
        case 4: return qrn::Void::instance();
        case 5: return qrn::ScriptMath::VectorValue::create({floats[pick(12)], floats[pick(12)], 0.5f});
        case 6: return nodeValue;
        default: return otherValue;
        }
    };

    for (int run = 0; run < 2000; ++run) {
        ScriptListBox box("Fuzz", pick(5), 1 + pick(4));
        box.setFont(&font);
        box.setColumnFiller("  ");
        Members members(box);
        const std::vector<std::string> names = members.names();
        qrn::testing::RecordingDevice device;
        for (int step = 0; step < 25; ++step) {
            const std::string& name = names[std::size_t(pick(int(names.size())))];
            qrn::ValueList arguments;
            // Mostly the counts members take, so the calls reach the box.
            const int count = pick(3) == 0 ? pick(6) : box.columnCount();
            for (int i = 0; i < count; ++i) arguments.push_back(argument());
            try {
                if (name == "multiline" || name == "multiselect") {
                    if (pick(2) == 0) members.assign(name, argument());
                    else members.read(name);
                } else {
                    members.call(name, arguments);
                }
            } catch (const qrn::ScriptError&) {
            }
            if (pick(4) == 0) box.addLine({strings[pick(6)], strings[pick(6)]}, random(), std::int32_t(random()));
            box.setSorted(pick(8) == 0 ? !box.sorted() : box.sorted());
            device.batches.clear();
            box.render(device);
            box.canScrollDown();
            ASSERT_LE(box.rowCount(), 1000);
            for (std::int32_t r = 0; r < box.rowCount(); ++r) ASSERT_LT(box.row(r).lineIndex(), box.lineCount());
        }
    }
}

}  // namespace
