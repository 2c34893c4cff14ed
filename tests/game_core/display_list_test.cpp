#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Core/DisplayList.h"
#include "engine/scene/engine_context.h"
#include "tests/render/recording_device.h"

namespace {

// Records into a shared journal; an optional action runs inside update.
class Item : public Displayable {
public:
    Item(std::string name, std::vector<std::string>& journal, bool update_wanted, bool render_wanted)
        : name_(std::move(name)), journal_(journal), update_wanted_(update_wanted), render_wanted_(render_wanted)
    {
    }
    std::function<void()> during_update;
    bool wants_update() override { return update_wanted_; }
    bool wants_render() override { return render_wanted_; }
    void update() override
    {
        journal_.push_back("update " + name_);
        if (during_update) during_update();
    }
    void render(qrn::RenderDevice&) override { journal_.push_back("render " + name_); }

private:
    std::string name_;
    std::vector<std::string>& journal_;
    bool update_wanted_;
    bool render_wanted_;
};

// A device that draws nothing, in the engine context it needs.
struct Screen {
    qrn::EngineContext context{""};
    qrn::testing::RecordingDevice device;
};

TEST(DisplayList, RunsOnlyWhatItemsWantInListOrderAndRunsATwiceAddedItemTwice)
{
    std::vector<std::string> journal;
    Item both("both", journal, true, true);
    Item render_only("render-only", journal, false, true);
    Item update_only("update-only", journal, true, false);
    DisplayList list;
    list.add(&both);
    list.add(&render_only);
    list.add(&update_only);
    list.add(&both);
    list.update();
    Screen screen;
    list.render(screen.device);
    EXPECT_EQ(journal, (std::vector<std::string>{"update both", "update update-only", "update both", "render both",
                                                 "render render-only", "render both"}));
}

TEST(DisplayList, AnEmptyListDoesNothing)
{
    DisplayList list;
    Screen screen;
    list.update();
    list.render(screen.device);
    EXPECT_EQ(list.size(), 0u);
}

TEST(DisplayList, AnItemAddedDuringAnUpdateIsUpdatedInTheSameWalk)
{
    std::vector<std::string> journal;
    DisplayList list;
    Item late("late", journal, true, true);
    Item first("first", journal, true, true);
    first.during_update = [&] {
        if (list.size() == 1) list.add(&late);
    };
    list.add(&first);
    list.update();
    EXPECT_EQ(journal, (std::vector<std::string>{"update first", "update late"}));
}

TEST(DisplayList, ClearDuringAWalkEndsItAndLeavesTheItemsAlive)
{
    std::vector<std::string> journal;
    DisplayList list;
    Item first("first", journal, true, true);
    auto second = std::make_unique<Item>("second", journal, true, true);
    first.during_update = [&] { list.clear(); };
    list.add(&first);
    list.add(second.get());
    list.update();
    EXPECT_EQ(journal, (std::vector<std::string>{"update first"}));
    EXPECT_EQ(list.size(), 0u);
    second->update();  // still alive
    EXPECT_EQ(journal.back(), "update second");
}

}  // namespace
