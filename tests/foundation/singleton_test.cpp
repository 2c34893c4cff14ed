#include <gtest/gtest.h>

#include <memory>

#include "engine/core/rtti.h"
#include "engine/core/singleton.h"

namespace qrn {
namespace {

// The singleton base stands second, so the registered pointer needs adjusting.
class Hub : public RTTI, public Singleton<Hub> {
public:
    bool is_a(std::uint32_t id) const override { return id == 7; }
    int marker = 42;
};

class Other : public Singleton<Other> {};

TEST(Singleton, InstanceIsNullBeforeConstructionAndAfterDestruction)
{
    EXPECT_EQ(Hub::instance(), nullptr);
    {
        Hub hub;
        ASSERT_EQ(Hub::instance(), &hub);
        EXPECT_EQ(Hub::instance()->marker, 42);
        EXPECT_EQ(Other::instance(), nullptr) << "each class keeps its own instance";
    }
    EXPECT_EQ(Hub::instance(), nullptr);
}

TEST(Singleton, SecondObjectIsRefusedAndTheFirstStaysRegistered)
{
    Hub first;
    EXPECT_THROW(std::make_unique<Hub>(), AssertionException);
    EXPECT_EQ(Hub::instance(), &first);
}

TEST(Singleton, ANewObjectMayFollowADestroyedOne)
{
    auto first = std::make_unique<Hub>();
    first.reset();
    Hub second;
    EXPECT_EQ(Hub::instance(), &second);
}

}  // namespace
}  // namespace qrn
