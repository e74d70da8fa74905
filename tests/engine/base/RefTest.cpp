/*
 * Checks when reference-counted objects die, by having them write their id to a list from their
 * destructor. The tests go from plain retain and release through autorelease pools, which put
 * releases off until they are cleared or destroyed, to the strong and weak pointers built on the
 * count.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/base/WeakPtr.h"

namespace engine {
namespace {

class Tracked : public Ref {
public:
    // The log is borrowed, so the tests declare it before any pool or pointer that may delete a
    // Tracked.
    explicit Tracked(std::vector<int>* log, int id = 0) : log_(log), id_(id) {}
    ~Tracked() override { log_->push_back(id_); }

private:
    std::vector<int>* log_;
    int id_;
};

TEST(RefTest, CountsAndDeletesAtZero) {
    std::vector<int> deleted;
    auto* t = new Tracked(&deleted, 1);
    EXPECT_EQ(t->getReferenceCount(), 1u);
    t->retain();
    EXPECT_EQ(t->getReferenceCount(), 2u);
    t->release();
    EXPECT_TRUE(deleted.empty());
    t->release();
    EXPECT_EQ(deleted, std::vector<int>{1});
}

TEST(RefTest, AutoreleaseReleasesOncePerQueuedCallOnDrain) {
    std::vector<int> deleted;
    AutoreleasePool pool;
    auto* t = new Tracked(&deleted, 7);
    // The count is now 2, and the two autoreleases queue one release each. Clearing the pool
    // performs both and deletes the object once.
    t->retain();
    t->autorelease();
    t->autorelease();
    EXPECT_TRUE(pool.contains(t));
    pool.clear();
    EXPECT_EQ(deleted, std::vector<int>{7});
    EXPECT_EQ(pool.size(), 0u);
}

TEST(RefTest, ScopedPoolNestsAndDrainsOnDestruction) {
    std::vector<int> deleted;
    AutoreleasePool outer;
    auto* kept = new Tracked(&deleted, 1);
    kept->autorelease();
    {
        AutoreleasePool inner;
        // The innermost living pool receives the autoreleases; when it is destroyed, the outer one
        // takes over again.
        EXPECT_EQ(&AutoreleasePool::current(), &inner);
        (new Tracked(&deleted, 2))->autorelease();
    }
    EXPECT_EQ(deleted, std::vector<int>{2});
    EXPECT_EQ(&AutoreleasePool::current(), &outer);
    EXPECT_TRUE(outer.contains(kept));
}

// A destructor that autoreleases another object must not grow the list being cleared.
class ChainAutorelease : public Ref {
public:
    // Takes over the creation reference of next without retaining it, and passes it to the pool on
    // destruction.
    explicit ChainAutorelease(Ref* next) : next_(next) {}
    ~ChainAutorelease() override { next_->autorelease(); }

private:
    Ref* next_;
};

TEST(RefTest, ObjectsAutoreleasedDuringClearWaitForTheNextClear) {
    std::vector<int> deleted;
    AutoreleasePool pool;
    auto* last = new Tracked(&deleted, 3);
    (new ChainAutorelease(last))->autorelease();
    // Deletes the chain object, whose destructor queues last. That release stays in the pool until
    // the second clear.
    pool.clear();
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(pool.size(), 1u);
    pool.clear();
    EXPECT_EQ(deleted, std::vector<int>{3});
}

TEST(RefTest, WorkersMayAutoreleaseIntoTheProcessPool) {
    std::vector<int> deleted;
    // Neither thread has a scoped pool here, so both queue into the global one: 500 objects each,
    // 1000 in all.
    std::thread worker([&deleted] {
        for (int i = 0; i < 500; ++i) {
            (new Tracked(&deleted, i))->autorelease();
        }
    });
    for (int i = 0; i < 500; ++i) {
        (new Tracked(&deleted, -1))->autorelease();
    }
    worker.join();
    EXPECT_EQ(AutoreleasePool::global().size(), 1000u);
    // Clearing after the join runs the destructors on this thread, which matters because the list
    // they write to has no lock.
    AutoreleasePool::global().clear();
    EXPECT_EQ(deleted.size(), 1000u);
}

TEST(RefPtrTest, RetainsAndReleases) {
    std::vector<int> deleted;
    RefPtr<Tracked> a = makeRef<Tracked>(&deleted, 1);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    {
        // A copy adds a reference, while the move below passes it on and leaves b empty, so the
        // count stays at 2.
        RefPtr<Tracked> b = a;
        EXPECT_EQ(a->getReferenceCount(), 2u);
        RefPtr<Tracked> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(a->getReferenceCount(), 2u);
    }
    EXPECT_EQ(a->getReferenceCount(), 1u);
    // Releasing the old object before retaining the new one would delete it here, as the count is
    // 1.
    a = a;  // self-assignment keeps the object
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a = nullptr;
    EXPECT_EQ(deleted, std::vector<int>{1});
}

TEST(WeakPtrTest, ReadsNullAfterDestructionAndNeverKeepsAlive) {
    std::vector<int> deleted;
    WeakPtr<Tracked> w1, w3;
    {
        RefPtr<Tracked> strong = makeRef<Tracked>(&deleted, 1);
        w1 = strong.get();
        WeakPtr<Tracked> w2 = w1;
        w3 = w2;
        EXPECT_EQ(w1.get(), strong.get());
        EXPECT_EQ(strong->getReferenceCount(), 1u);
    }
    EXPECT_EQ(deleted, std::vector<int>{1});
    EXPECT_EQ(w1.get(), nullptr);
    EXPECT_TRUE(w3.expired());
    WeakPtr<Tracked> w4 = w3;  // copying an expired weak stays null
    EXPECT_FALSE(w4);
}

}  // namespace
}  // namespace engine
