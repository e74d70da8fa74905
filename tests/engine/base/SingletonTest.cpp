/*
 * Checks that a singleton is built on first use, initialised once, and built afresh after it is
 * destroyed.
 */
#include <gtest/gtest.h>

#include "engine/base/Singleton.h"

namespace {

int gInits = 0;
int gLive = 0;

class Service : public engine::Singleton<Service> {
public:
    bool init() {
        ++gInits;
        return true;
    }
    ~Service() { --gLive; }
    int value = 0;

private:
    friend class engine::Singleton<Service>;
    Service() { ++gLive; }
};

TEST(Singleton, OneObjectUntilDestroyedThenAFreshOne) {
    EXPECT_FALSE(Service::hasInstance());
    Service* first = Service::getInstance();
    ASSERT_NE(first, nullptr);
    // Marks this object. A new one could get the same address, so the later check reads the value
    // instead of comparing pointers.
    first->value = 5;
    EXPECT_EQ(Service::getInstance(), first);
    EXPECT_EQ(gInits, 1) << "init runs once, after construction";

    Service::destroyInstance();
    EXPECT_EQ(gLive, 0) << "destroyInstance deletes the object";
    EXPECT_FALSE(Service::hasInstance());
    Service::destroyInstance();  // a second reset is harmless

    EXPECT_EQ(Service::getInstance()->value, 0) << "the next getInstance makes a fresh object";
    EXPECT_EQ(gInits, 2);
    Service::destroyInstance();
}

}  // namespace
