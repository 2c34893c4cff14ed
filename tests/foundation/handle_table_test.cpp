#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "engine/core/smart_handle.h"
#include "engine/script/constant_values.h"

namespace qrn {
namespace {

TEST(Mutex, ExcludesOtherThreadsForTheLockedRegion)
{
    Mutex mutex;
    long counter = 0;  // plain on purpose: only the lock keeps the increments whole
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 100000; ++i) {
                MutexLock lock(mutex);
                ++counter;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(counter, 400000);
}

TEST(HandleTable, AllocatesNewSlotsInOrderOnAnEmptyTable)
{
    HandleTable table;
    EXPECT_EQ(table.allocate(), 0u);
    EXPECT_EQ(table.allocate(), 1u);
    EXPECT_EQ(table.allocate(), 2u);
}

TEST(HandleTable, ReusesTheLastFreedSlotFirst)
{
    HandleTable table;
    for (int i = 0; i < 3; ++i) table.allocate();

    EXPECT_EQ(table.release(1), 0u);
    EXPECT_EQ(table.allocate(), 1u);

    EXPECT_EQ(table.release(0), 0u);
    EXPECT_EQ(table.release(2), 0u);
    EXPECT_EQ(table.allocate(), 2u);
    EXPECT_EQ(table.allocate(), 0u);
    EXPECT_EQ(table.allocate(), 3u);
    EXPECT_EQ(table.size(), 4u);
}

TEST(HandleTable, ReleaseAnswersTheRemainingCountAndKeepsLiveSlotsOffTheFreeList)
{
    HandleTable table;
    const std::uint32_t slot = table.allocate();
    EXPECT_EQ(table.add_ref(slot), 2u);
    EXPECT_EQ(table.add_ref(slot), 3u);
    EXPECT_EQ(table.release(slot), 2u);
    EXPECT_EQ(table.allocate(), 1u);  // slot 0 is still live
    EXPECT_EQ(table.count(slot), 2u);
}

TEST(HandleTable, GrowsAcrossCountPagesAndKeepsTheFreeListOrder)
{
    auto table = std::make_unique<HandleTable>();
    constexpr std::uint32_t kSlots = 3 * 65536 + 5;  // spans four pages of counts
    for (std::uint32_t i = 0; i < kSlots; ++i) ASSERT_EQ(table->allocate(), i);
    EXPECT_EQ(table->add_ref(kSlots - 1), 2u);
    EXPECT_EQ(table->release(70000), 0u);
    EXPECT_EQ(table->release(5), 0u);
    EXPECT_EQ(table->allocate(), 5u);
    EXPECT_EQ(table->allocate(), 70000u);
    EXPECT_EQ(table->allocate(), kSlots);
    EXPECT_EQ(table->count(kSlots - 1), 2u);
    EXPECT_EQ(table->size(), kSlots + 1);
}

// An object that counts its destructions and may hold another object.
struct Tracked {
    explicit Tracked(int* deaths) : deaths(deaths) {}
    ~Tracked() { ++*deaths; }
    int* deaths;
    SmartHandle<Tracked> inner;
};

std::uint32_t count_of(const auto& handle) { return HandleTable::global().count(handle.handle()); }

TEST(SmartHandle, NullHandleHoldsASlotThatCopiesShare)
{
    std::uint32_t slot = 0;
    {
        SmartHandle<Tracked> empty;
        slot = empty.handle();
        EXPECT_EQ(empty.get(), nullptr);
        EXPECT_EQ(count_of(empty), 1u);
        {
            SmartHandle<Tracked> copy(empty);
            EXPECT_EQ(copy.handle(), slot);
            EXPECT_EQ(count_of(empty), 2u);
        }
        EXPECT_EQ(count_of(empty), 1u);
    }
    // The freed slot is the next one handed out.
    SmartHandle<Tracked> next;
    EXPECT_EQ(next.handle(), slot);
}

TEST(SmartHandle, LastReleaseDeletesTheObject)
{
    int deaths = 0;
    {
        SmartHandle<Tracked> first(new Tracked(&deaths));
        SmartHandle<Tracked> second(first);
        EXPECT_EQ(count_of(first), 2u);
        first = nullptr;
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(SmartHandle, AssigningASharedHandleOrItselfChangesNoCount)
{
    int deaths = 0;
    SmartHandle<Tracked> first(new Tracked(&deaths));
    SmartHandle<Tracked> second(first);
    const auto& alias = first;
    first = alias;
    first = second;
    second = first;
    EXPECT_EQ(count_of(first), 2u);
    EXPECT_EQ(deaths, 0);
}

TEST(SmartHandle, AssigningOverTheLastReferenceDeletesTheOldObject)
{
    int deaths = 0;
    SmartHandle<Tracked> handle(new Tracked(&deaths));
    SmartHandle<Tracked> other(new Tracked(&deaths));
    handle = other;
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(count_of(other), 2u);
}

TEST(SmartHandle, SourceLivingInsideTheDeletedObjectSurvivesTheAssignment)
{
    int deaths = 0;
    SmartHandle<Tracked> outer(new Tracked(&deaths));
    outer->inner = SmartHandle<Tracked>(new Tracked(&deaths));
    Tracked* inner_object = outer->inner.get();

    outer = outer->inner;  // the source is a field of the object this deletes

    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(outer.get(), inner_object);
    EXPECT_EQ(count_of(outer), 1u);
}

TEST(SmartHandle, MovedFromHandleOwnsNothingAndCanBeReused)
{
    int deaths = 0;
    SmartHandle<Tracked> first(new Tracked(&deaths));
    SmartHandle<Tracked> second(std::move(first));
    EXPECT_EQ(count_of(second), 1u);
    EXPECT_EQ(first.get(), nullptr);

    SmartHandle<Tracked> copy_of_moved(first);  // a fresh null handle
    EXPECT_EQ(count_of(copy_of_moved), 1u);

    first = second;
    EXPECT_EQ(count_of(second), 2u);
    second = std::move(first);  // two copies of one reference: one reference is dropped
    EXPECT_EQ(count_of(second), 1u);
    EXPECT_EQ(deaths, 0);
}

TEST(SmartHandle, CopyReferenceIntoNullStorageChangesNoCount)
{
    int deaths = 0;
    SmartHandle<Tracked> handle(new Tracked(&deaths));
    HandleTable::copy_reference(nullptr, handle);
    EXPECT_EQ(count_of(handle), 1u);

    alignas(SmartHandle<Tracked>) unsigned char storage[sizeof(SmartHandle<Tracked>)];
    HandleTable::copy_reference(storage, handle);
    EXPECT_EQ(count_of(handle), 2u);
    std::launder(reinterpret_cast<SmartHandle<Tracked>*>(storage))->~SmartHandle();
    EXPECT_EQ(count_of(handle), 1u);
}

TEST(SmartHandle, CopiesAndReleasesFromSeveralThreadsKeepExactCounts)
{
    int deaths = 0;
    SmartHandle<Tracked> shared(new Tracked(&deaths));
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            std::vector<SmartHandle<Tracked>> copies;
            copies.reserve(64);
            for (int round = 0; round < kRounds; ++round) {
                copies.push_back(shared);
                SmartHandle<int> own(new int(round));  // allocates and frees slots meanwhile
                if (copies.size() == 64) copies.clear();
            }
        });
    }
    go = true;
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(count_of(shared), 1u);
    EXPECT_EQ(deaths, 0);
}

// An object that counts its destructions on any thread.
struct Shared {
    explicit Shared(std::atomic<int>* deaths) : deaths(deaths) {}
    ~Shared() { deaths->fetch_add(1); }
    std::atomic<int>* deaths;
};

// The main thread counts its references apart from other threads; a reference
// may be made on one side and dropped on the other, and the drop that leaves
// none deletes the object at once, whichever side it is on.
TEST(SmartHandle, ReferencesPassedBetweenTheMainThreadAndAnotherAreDeletedAtTheLastDrop)
{
    std::atomic<int> deaths{0};
    // Made here, last dropped on another thread.
    {
        SmartHandle<Shared> original(new Shared(&deaths));
        std::vector<SmartHandle<Shared>> copies(3, original);
        EXPECT_EQ(count_of(original), 4u);
        std::thread([&] {
            copies.pop_back();
            EXPECT_EQ(count_of(original), 3u);
            copies.pop_back();
            EXPECT_EQ(count_of(original), 2u);
        }).join();
        original = nullptr;
        EXPECT_EQ(deaths.load(), 0);
        EXPECT_EQ(count_of(copies.back()), 1u);
        std::thread([&] {
            copies.clear();
            EXPECT_EQ(deaths.load(), 1);
        }).join();
    }
    // Made on another thread, last dropped here.
    {
        std::optional<SmartHandle<Shared>> received;
        std::thread([&] {
            SmartHandle<Shared> original(new Shared(&deaths));
            received.emplace(original);
            SmartHandle<Shared> more(original);
            EXPECT_EQ(count_of(original), 3u);
        }).join();
        EXPECT_EQ(count_of(*received), 1u);
        SmartHandle<Shared> copy(*received);
        EXPECT_EQ(count_of(copy), 2u);
        received.reset();
        EXPECT_EQ(deaths.load(), 1);
        copy = nullptr;
        EXPECT_EQ(deaths.load(), 2);
    }
}

// References made on every thread, the main one included, wander between them
// through a shared mailbox and are copied and dropped wherever they land: each
// object is deleted exactly once, and only after its last reference is dropped
// (a use after that would show in the sanitizer build).
TEST(SmartHandle, ReferencesWanderingBetweenThreadsDeleteEachObjectExactlyOnce)
{
    struct Counted {
        Counted(std::atomic<int>* deaths, int id) : deaths(deaths), id(id) {}
        ~Counted() { deaths->fetch_add(1); }
        std::atomic<int>* deaths;
        int id;
    };
    constexpr int kThreads = 4;  // three more besides the main thread
    constexpr int kObjectsPerThread = 3000;
    std::atomic<int> deaths{0};
    std::mutex mailbox_lock;
    std::vector<SmartHandle<Counted>> mailbox;
    std::atomic<int> ids_seen{0};

    auto work = [&](int thread) {
        std::vector<SmartHandle<Counted>> held;
        for (int i = 0; i < kObjectsPerThread; ++i) {
            const int id = thread * kObjectsPerThread + i;
            SmartHandle<Counted> made(new Counted(&deaths, id));
            held.push_back(made);
            {
                const std::lock_guard lock(mailbox_lock);
                mailbox.push_back(made);
                mailbox.push_back(std::move(made));
                if (mailbox.size() > 8) {
                    // Take someone's reference; it is dropped here, now or later.
                    held.push_back(std::move(mailbox[i % mailbox.size()]));
                    mailbox.erase(mailbox.begin() + static_cast<std::ptrdiff_t>(i % mailbox.size()));
                }
            }
            SmartHandle<Counted> copy(held[held.size() / 2]);
            ids_seen.fetch_add(copy->id >= 0 ? 1 : 0);
            if (held.size() > 16) held.erase(held.begin(), held.begin() + 12);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < kThreads; ++t) threads.emplace_back(work, t);
    work(0);
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(ids_seen.load(), kThreads * kObjectsPerThread);
    EXPECT_LT(deaths.load(), kThreads * kObjectsPerThread);  // the mailbox still holds some
    for (const auto& reference : mailbox) EXPECT_GE(count_of(reference), 1u);
    mailbox.clear();
    EXPECT_EQ(deaths.load(), kThreads * kObjectsPerThread);
}

// A thread's freed slots come back to it newest first, from its own cache (which
// opens with the first slot it keeps and hands half to the shared list whenever it
// fills) and then from the shared list, without growing the table.
TEST(SmartHandle, AThreadGetsBackTheSlotsItFreedNewestFirstWithoutGrowingTheTable)
{
    std::thread worker([] {
        constexpr int kHandles = 700;  // fills the thread's cache twice over
        std::vector<std::optional<SmartHandle<int>>> handles;
        for (int i = 0; i < kHandles; ++i) handles.emplace_back(SmartHandle<int>(new int(i)));
        std::vector<std::uint32_t> freed;
        for (auto& handle : handles) {
            freed.push_back(handle->handle());
            handle.reset();
        }
        const std::uint32_t peak = HandleTable::global().size();

        std::vector<SmartHandle<int>> again;
        for (int i = 0; i < kHandles; ++i) again.emplace_back(new int(i));
        EXPECT_EQ(HandleTable::global().size(), peak);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(again[i].handle(), freed[kHandles - 1 - i]) << i;
        for (const auto& handle : again) EXPECT_EQ(count_of(handle), 1u);
    });
    worker.join();
}

// Slots freed on a thread wait in that thread's cache; when the thread ends they
// go back to the shared list, so other threads reuse them instead of growing the table.
TEST(SmartHandle, SlotsFreedOnAnEndedThreadAreReusedByOthers)
{
    constexpr int kHandles = 1000;  // more than a thread's cache holds
    std::thread worker([] {
        std::vector<SmartHandle<int>> handles;
        for (int i = 0; i < kHandles; ++i) handles.emplace_back(new int(i));
    });
    worker.join();
    const std::uint32_t peak = HandleTable::global().size();

    std::vector<SmartHandle<int>> handles;
    for (int i = 0; i < kHandles; ++i) handles.emplace_back(new int(i));
    EXPECT_EQ(HandleTable::global().size(), peak);
    for (const auto& handle : handles) EXPECT_EQ(count_of(handle), 1u);
}

}  // namespace
}  // namespace qrn

namespace qrn {
namespace {

// Handles released during static destruction, after the shared values' own
// holders are gone, must still find the table: it is never torn down.
TEST(HandleTableLifetime, HandlesReleasedDuringStaticDestructionStaySafe)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static ValueHandle outlives_shared_values;  // built first, destroyed last
            outlives_shared_values = Boolean::instance(true);
            static SmartHandle<int> plain(new int(1));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qrn
