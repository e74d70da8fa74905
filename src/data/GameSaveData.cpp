/*
 * Keeps the player's progress in the settings store: flags and play time for each picture, lists
 * of picture names, and login day counts. The methods here hold no copy, so they read the store
 * when asked and write changes straight back. List changes come first and dependent values follow
 * only if the list was saved, which keeps counts and play times in step with the lists. The login
 * counters compare today's day number with the last one they recorded, so repeated calls on one
 * day count once.
 */
#include "data/GameSaveData.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "data/PictureList.h"
#include "data/detail/DayNumber.h"
#include "data/detail/NumberText.h"
#include "engine/base/Log.h"
#include "engine/platform/SettingsStore.h"
#include "framework/utils/KZUtils.h"

namespace data {
namespace {

constexpr const char* kTag = "GameSaveData";

constexpr const char* kWorksDoneCount = "worksDoneCount";
constexpr const char* kFirstGameDay = "firstGameDay";
constexpr const char* kPreGameDayForTotal = "preGameDayForTotal";
constexpr const char* kLoginDayTotalNum = "loginDayTotalNum";
// The chain has its own "previous day" key, apart from the total's. With a shared key, whichever
// counter was saved first would hide the new day from the other.
constexpr const char* kPreGameDayForChain = "preGameDayForChain";
constexpr const char* kLoginDayChainNum = "loginDayChainNum";

engine::SettingsStore* settings() {
    return engine::SettingsStore::getInstance();
}

// The per-picture key: the name with its first "/" replaced by the infix.
std::string pictureKey(const std::string& name, const char* infix) {
    // "animal/cat" with "_tc_" becomes "animal_tc_cat". Later slashes stay: "a/b/c" with "_"
    // becomes "a_b/c". Changing an infix would orphan the values already saved under the old keys.
    size_t slash = name.find('/');
    if (slash == std::string::npos) {
        return name;
    }
    return name.substr(0, slash) + infix + name.substr(slash + 1);
}

std::string playTimeKey(const std::string& name) {
    return pictureKey(name, "_tc_");
}

// The two parts of a stored "time:count" text; "0" and "0" when it does not hold two.
std::vector<std::string> playTimeParts(const std::string& name) {
    auto parts = framework::KZUtils::split(settings()->getStringForKey(playTimeKey(name), ""), ':');
    // The fallback guarantees at least two parts, so callers can index 0 and 1 without a check.
    if (parts.size() < 2) {
        return {"0", "0"};
    }
    return parts;
}

// Clamps to the int range, so a counter at INT_MAX stays there when raised by 1 instead of
// wrapping to a negative number.
int saturatingAdd(long long a, long long b) {
    long long sum = a + b;
    return sum > INT_MAX ? INT_MAX : (sum < INT_MIN ? INT_MIN : static_cast<int>(sum));
}

}  // namespace

GameSaveData::GameSaveData() = default;

// --- per picture -------------------------------------------------------------------------------------------------

bool GameSaveData::getWorkDoneForKey(std::string name) {
    return settings()->getBoolForKey(pictureKey(name, "_"), false);
}

bool GameSaveData::setWorkDoneForKey(std::string name, bool done) {
    return settings()->setBoolForKey(pictureKey(name, "_"), done);
}

// Adds to the stored values rather than replacing them: "12.5:3" with 2.5 seconds and a count of 1
// becomes "15.000000:4".
bool GameSaveData::setWorkPlayTimeAndCount(std::string name, float seconds, int count) {
    auto parts = playTimeParts(name);
    float time = detail::leadingFloat(parts[0]) + seconds;
    int total = saturatingAdd(detail::saturatingInt64(detail::leadingDouble(parts[1])), count);
    // The longest finite text fits: a float needs up to 47 characters with sign and six decimals,
    // the colon 1, the int 11 and the terminator 1, 60 in all.
    char text[96];
    std::snprintf(text, sizeof text, "%f:%d", static_cast<double>(time), total);
    return settings()->setStringForKey(playTimeKey(name), text);
}

std::string GameSaveData::getWorkPlayTime(std::string name) {
    return playTimeParts(name)[0];
}

std::string GameSaveData::getWorkPlayCount(std::string name) {
    return playTimeParts(name)[1];
}

bool GameSaveData::getWorkFirstCompleteForKey(std::string name) {
    return settings()->getBoolForKey(pictureKey(name, "_fc_"), false);
}

bool GameSaveData::setWorkFirstCompleteForKey(std::string name, bool recorded) {
    return settings()->setBoolForKey(pictureKey(name, "_fc_"), recorded);
}

bool GameSaveData::getWorkAdShownForKey(std::string name) {
    return settings()->getBoolForKey(pictureKey(name, "_ad_"), false);
}

bool GameSaveData::setWorkAdShownForKey(std::string name, bool shown) {
    return settings()->setBoolForKey(pictureKey(name, "_ad_"), shown);
}

// The play time and flags are reset only when the name was in the list and the shortened list was
// saved; a picture that stays listed keeps them.
void GameSaveData::removeWorksForKey(std::string name) {
    if (removeFromList(kWorksName, name)) {
        resetPictureKeys(name);
    }
}

void GameSaveData::removeImportsForKey(std::string name) {
    if (removeFromList(kImportsName, name)) {
        resetPictureKeys(name);
    }
}

void GameSaveData::resetPictureKeys(const std::string& name) {
    // All three are tried: each one reset is one stale value less.
    bool reset = settings()->setStringForKey(playTimeKey(name), "");
    // The setter stands before && reset on purpose: the other way round, an earlier failure would
    // skip the call.
    reset = setWorkAdShownForKey(name, false) && reset;
    reset = setWorkFirstCompleteForKey(name, false) && reset;
    if (!reset) {
        engine::logError(kTag, "the play time and flags of \"%s\" were not all reset", name.c_str());
    }
}

// --- picture lists -----------------------------------------------------------------------------------------------

bool GameSaveData::isNameInList(const std::string& listKey, const std::string& name) {
    return PictureList::contains(settings()->getStringForKey(listKey, ""), name);
}

bool GameSaveData::putNameFirstInList(const std::string& listKey, const std::string& name) {
    return settings()->setStringForKey(listKey, PictureList::putFirst(settings()->getStringForKey(listKey, ""), name));
}

// True means the name was found and the shortened list was saved. The list is written back even
// when the name was absent, and a failure of that write is not reported, since nothing was to be
// removed.
bool GameSaveData::removeFromList(const std::string& listKey, const std::string& name) {
    bool removed = false;
    std::string list = PictureList::remove(settings()->getStringForKey(listKey, ""), name, removed);
    const bool saved = settings()->setStringForKey(listKey, list);
    if (removed && !saved) {
        engine::logError(kTag, "\"%s\" stays in %s: the shortened list could not be saved", name.c_str(),
                         listKey.c_str());
        return false;
    }
    return removed;
}

// False covers both a name already listed and a failed save; only the failed save is logged.
bool GameSaveData::appendIfMissing(const std::string& listKey, const std::string& name) {
    std::string list = settings()->getStringForKey(listKey, "");
    if (PictureList::contains(list, name)) {
        return false;
    }
    if (!settings()->setStringForKey(listKey, PictureList::append(list, name))) {
        engine::logError(kTag, "\"%s\" was not added to %s: the list could not be saved", name.c_str(),
                         listKey.c_str());
        return false;
    }
    return true;
}

bool GameSaveData::addWorkDone(const std::string& name) {
    int count = settings()->getIntegerForKey(kWorksDoneCount, 0);
    // The count follows the list: it is raised only once the name is saved in it.
    bool appended = appendIfMissing(kWorksDoneName, name);
    // A name listed before does not raise the count again. The result tells whether the name was
    // added, even if raising the count failed.
    if (appended && !settings()->setIntegerForKey(kWorksDoneCount, saturatingAdd(count, 1))) {
        engine::logError(kTag, "\"%s\" is listed as done but %s could not be raised", name.c_str(), kWorksDoneCount);
    }
    return appended;
}

bool GameSaveData::addWorkStart(const std::string& name) {
    return appendIfMissing(kWorksStartName, name);
}

// --- days --------------------------------------------------------------------------------------------------------

int GameSaveData::getCurDayInt() {
    int today = detail::dayNumberOf(engine::TimeSource::current().nowSeconds());
    // 0 marks "no first day yet", so the first call ever fixes the first game day and later calls
    // leave it alone.
    if (settings()->getIntegerForKey(kFirstGameDay, 0) == 0) {
        settings()->setIntegerForKey(kFirstGameDay, today);
    }
    return today;
}

long GameSaveData::intToTime(int day) {
    return static_cast<long>(detail::dayToTime(day));
}

int GameSaveData::getTimeGap(int a, int b) {
    // The order of the two days does not matter, and a part of a day is dropped: 172800 seconds
    // give 2, 90000 give 1.
    long long gap = std::llabs(static_cast<long long>(intToTime(a)) - static_cast<long long>(intToTime(b)));
    long long days = gap / 86400;
    return days > INT_MAX ? INT_MAX : static_cast<int>(days);
}

int GameSaveData::getTimeGap() {
    // Read before getCurDayInt, which may store today as the first day; an unset first day gives a
    // gap of 0.
    int first = settings()->getIntegerForKey(kFirstGameDay, 0);
    int today = getCurDayInt();
    return first == 0 ? 0 : getTimeGap(first, today);
}

void GameSaveData::saveTotalLoginDay() {
    int previous = settings()->getIntegerForKey(kPreGameDayForTotal, 0);
    int today = getCurDayInt();
    if (previous == 0) {
        settings()->setIntegerForKey(kPreGameDayForTotal, today);
        settings()->setIntegerForKey(kLoginDayTotalNum, 1);
    } else if (getTimeGap(previous, today) >= 1) {
        // An absence adds one login, not the days missed: with a total of 7, coming back after
        // five days gives 8.
        settings()->setIntegerForKey(kLoginDayTotalNum, saturatingAdd(getTotalLoginDay(), 1));
        settings()->setIntegerForKey(kPreGameDayForTotal, today);
    }
}

void GameSaveData::saveChainLoginDay() {
    int previous = settings()->getIntegerForKey(kPreGameDayForChain, 0);
    int today = getCurDayInt();
    if (previous == 0) {
        settings()->setIntegerForKey(kPreGameDayForChain, today);
        settings()->setIntegerForKey(kLoginDayChainNum, 1);
        return;
    }
    int gap = getTimeGap(previous, today);
    if (gap == 0) {
        return;
    }
    // Only the very next day extends the chain: a chain of 4 becomes 5 after a gap of 1, but
    // restarts at 1 after a gap of 3.
    settings()->setIntegerForKey(kLoginDayChainNum, gap == 1 ? saturatingAdd(getChainLoginDay(), 1) : 1);
    settings()->setIntegerForKey(kPreGameDayForChain, today);
}

int GameSaveData::getTotalLoginDay() {
    // Before the first save the answer is already 1, the same value that saveTotalLoginDay stores
    // on the first day.
    return settings()->getIntegerForKey(kLoginDayTotalNum, 1);
}

int GameSaveData::getChainLoginDay() {
    return settings()->getIntegerForKey(kLoginDayChainNum, 1);
}

}  // namespace data
