/*
 * Builds the gallery catalogue from the configuration tables and works out when pictures are
 * released, which day it is and which banners to show. A rebuild has a fixed order: the categories
 * step also loads the schedule's start and step length, the next step loads the "New" pictures,
 * and the search for the next release needs both. That release is held in memory and in the
 * settings, so a pending one survives a restart, and the count-down moves it on when it comes due.
 * Schedule times are 64-bit milliseconds, while the start and step length are in seconds.
 */
#include "data/PicDataManager.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "data/ConfigTemplates.h"
#include "data/MessageText.h"
#include "data/detail/DayNumber.h"
#include "data/detail/NumberText.h"
#include "engine/base/Log.h"
#include "engine/platform/SettingsStore.h"
#include "framework/utils/KZUtils.h"

namespace data {
namespace {

// The next two keys describe one release and are written together, so the stored name belongs to
// the stored time.
constexpr const char* kNextReleaseTime = "nextReleaseTime";
constexpr const char* kNextReleasePic = "nextReleasePic";
constexpr const char* kCurDateInt = "curDateInt";
constexpr const char* kClassifyKeyFormat = "classify%03d";

engine::SettingsStore* settings() {
    return engine::SettingsStore::getInstance();
}

// Pads the number to three digits: 7 gives "classify007", while 1000 keeps its four digits.
std::string classifyKey(int index) {
    char key[32];
    std::snprintf(key, sizeof key, kClassifyKeyFormat, index);
    return key;
}

// The highest category number that has a row, so a "totalClassify" far beyond the table costs nothing.
int lastClassifyNumber() {
    ClassifyItemTemplate::InitData();
    int last = 0;
    // The map is sorted by text, so keys with this prefix are adjacent, but "classify1000" comes
    // before "classify101". The highest number is therefore tracked instead of taking the last
    // key.
    for (auto entry = ClassifyItemTemplate::mapdata.lower_bound("classify");
         entry != ClassifyItemTemplate::mapdata.end() && entry->first.starts_with("classify"); ++entry) {
        int number = detail::leadingInt(entry->first.substr(8));
        // Rebuilding the key rejects other spellings: "classify7" yields 7, whose key is
        // "classify007", so it does not count.
        if (entry->second && number > last && classifyKey(number) == entry->first) {
            last = number;
        }
    }
    return last;
}

// The result may be null even when Exist says yes, because a key can be present without a record,
// so callers test the pointer.
const HotUpdateInfoTemplate* infoRow(const std::string& key) {
    if (!HotUpdateInfoTemplate::Exist(key)) {
        engine::logDebug("PicDataManager", "no \"%s\" row in the release table", key.c_str());
    }
    return HotUpdateInfoTemplate::Tem(key);
}

// A missing row reads as 0, so without "totalClassify" the category loop does not run.
int infoInt(const std::string& key) {
    const auto* row = infoRow(key);
    return row != nullptr ? detail::leadingInt(row->info) : 0;
}

std::int64_t saturatingMul(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        // A product with a zero factor cannot overflow, so the two signs alone decide which limit
        // applies.
        return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
    }
    return product;
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        // A sum overflows only when both terms have the same sign, so the sign of b is enough.
        return b < 0 ? INT64_MIN : INT64_MAX;
    }
    return sum;
}

int clampToInt(std::int64_t value) {
    return value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : static_cast<int>(value));
}

}  // namespace

PicDataManager::PicDataManager() = default;

bool PicDataManager::init() {
    resetData();
    return true;
}

void PicDataManager::split(const std::string& text, char separator, std::vector<std::string>& out) {
    framework::KZUtils::split(text, separator, out);
}

// --- catalogue ---------------------------------------------------------------------------------------------------

void PicDataManager::resetData() {
    updatePicItmes();
    updateNewPics();
    updateNextReleasePicTime();
}

void PicDataManager::updatePicItmes() {
    picItems_.clear();
    picKeys_.clear();
    classTags_.clear();

    int total = infoInt("totalClassify");
    const auto* begin = infoRow("beginTime");
    // Without a start date the schedule starts at the epoch rather than at a date before year 0.
    beginTime_ = begin != nullptr ? intToTime(detail::leadingInt(begin->info)) : 0;
    timePiece_ = infoInt("pieceTime");

    int last = std::min(total, lastClassifyNumber());
    for (int i = 1; i <= last; ++i) {
        std::string key = classifyKey(i);
        // A key asked for before without a row is present in the store but holds no record.
        const ClassifyItemTemplate* row = ClassifyItemTemplate::Tem(key);
        if (row == nullptr) {
            engine::logDebug("PicDataManager", "category row \"%s\" is missing, skipped", key.c_str());
            continue;
        }
        // Both lists grow together, which keeps them parallel even when rows are skipped.
        picKeys_.push_back(row->className);
        classTags_.push_back(row->tagName);
        CategoryPics category;
        split(row->pics, ':', category.pics);
        split(row->timePieces, ':', category.timePieces);
        category.titleSrc = row->titleSrc;
        category.shadowSrc = row->shadowSrc;
        // When two rows share a className, the first row's pictures stay and the later ones are
        // dropped, though picKeys_ lists the name twice.
        picItems_.try_emplace(row->className, std::move(category));
    }
    if (total > last) {
        engine::logDebug("PicDataManager", "totalClassify is %d but the last category row is %d", total, last);
    }
}

void PicDataManager::updateNewPics() {
    // Cleared before the lookup, so a missing row leaves no pictures from an earlier load.
    newPics_ = CategoryPics();
    const AddPictureTemplate* row = AddPictureTemplate::Tem("addPic");
    if (row == nullptr) {
        engine::logDebug("PicDataManager", "no \"addPic\" row: the New category is empty");
        return;
    }
    split(row->pics, ':', newPics_.pics);
    split(row->timePieces, ':', newPics_.timePieces);
    newPics_.titleSrc = row->titleSrc;
    newPics_.shadowSrc = row->shadowSrc;
}

bool PicDataManager::checkIsNewPic(const std::string& name) const {
    return std::find(newPics_.pics.begin(), newPics_.pics.end(), name) != newPics_.pics.end();
}

// --- release schedule --------------------------------------------------------------------------------------------

std::int64_t PicDataManager::getNowTime() {
    return saturatingMul(engine::TimeSource::current().nowSeconds(), 1000);
}

// With a start of 1000 s and a step of 3600 s, index 2 gives 1,000,000 + 7,200,000 = 8,200,000 ms.
std::int64_t PicDataManager::releaseTimeOf(int index) const {
    // Kept in 64 bits all the way: index x step wrapping at 32 bits would release far-future pictures early.
    std::int64_t offset = saturatingMul(saturatingMul(index, timePiece_), 1000);
    return saturatingAdd(saturatingMul(beginTime_, 1000), offset);
}

bool PicDataManager::checkPicCanShow(const std::string& timePiece) {
    // Index 0 would otherwise compute to the start date itself, and these pictures would stay
    // hidden until then.
    if (timePiece == "0") {
        return true;
    }
    return getNowTime() >= releaseTimeOf(detail::leadingInt(timePiece));
}

void PicDataManager::updateNextReleasePicTime() {
    nextReleaseTime_ = detail::saturatingInt64(settings()->getDoubleForKey(kNextReleaseTime, 0.0));
    std::int64_t now = getNowTime();
    // A stored release still ahead, or due at this very moment, is kept along with its stored
    // picture name.
    if (nextReleaseTime_ > 0 && nextReleaseTime_ >= now) {
        return;
    }
    std::int64_t best = 0;
    std::string name;
    // An index without a picture beside it has nothing to release.
    size_t count = std::min(newPics_.pics.size(), newPics_.timePieces.size());
    for (size_t k = 0; k < count; ++k) {
        int index = detail::leadingInt(newPics_.timePieces[k]);
        if (index <= 0) {
            continue;
        }
        std::int64_t release = releaseTimeOf(index);
        // The strict comparison lets the earlier picture win a tie: with indexes 3, 2, 2 all in
        // the future, the second picture is chosen.
        if (release > now && (best == 0 || release < best)) {
            best = release;
            name = newPics_.pics[k];
        }
    }
    // With nothing ahead, best is still 0 and name is empty, and writing both clears the previous
    // release.
    nextReleaseTime_ = best;
    settings()->setDoubleForKey(kNextReleaseTime, static_cast<double>(best));
    settings()->setStringForKey(kNextReleasePic, name);
}

std::string PicDataManager::getReleasePicCountDown() {
    std::int64_t now = getNowTime();
    std::int64_t next = nextReleaseTime_;
    if (now < next) {
        // Part seconds are dropped: 3,725,500 ms left is 3725 s, shown by the fallback format as
        // "01:02:05".
        std::int64_t seconds = (next - now) / 1000;
        // A release time held at the 64-bit limit gives more hours than an int can hold.
        int hours = clampToInt(seconds / 3600);
        int minutes = static_cast<int>((seconds % 3600) / 60);
        int secs = static_cast<int>(seconds % 60);
        std::string text;
        const MessageTemplate* format = MessageTemplate::Tem("main:timeshow");
        // A rejected table format leaves text untouched, so the fixed format below can fill it.
        if (format == nullptr || !formatIntegers(format->Text, {hours, minutes, secs}, text)) {
            formatIntegers("%02d:%02d:%02d", {hours, minutes, secs}, text);
        }
        return text;
    }
    if (next > 0) {
        // The stored time has to be zeroed first: if now equals it exactly, the update would keep
        // it as still pending.
        settings()->setDoubleForKey(kNextReleaseTime, 0.0);
        updateNextReleasePicTime();
        return messageText("main:t_timelimit");
    }
    return "";
}

std::string PicDataManager::getReleasePicFileName() {
    return settings()->getStringForKey(kNextReleasePic, "");
}

// --- days and banners --------------------------------------------------------------------------------------------

long PicDataManager::intToTime(int day) {
    return static_cast<long>(detail::dayToTime(day));
}

int PicDataManager::getCurDayInt() {
    int today = detail::dayNumberOf(getNowTime() / 1000);
    if (settings()->getIntegerForKey(kCurDateInt, 0) == 0) {
        settings()->setIntegerForKey(kCurDateInt, today);
    }
    return today;
}

bool PicDataManager::checkIsChangeDay() {
    // The later of the saved day and the one kept in memory counts, so a failed write does not
    // bring the old day back.
    int stored = std::max(settings()->getIntegerForKey(kCurDateInt, 0), unsavedDay_);
    int today = getCurDayInt();
    // Day numbers compare in date order: stored 20240131 against today 20240201 reports a change,
    // and the next call finds them equal. Nothing stored, as on a first run, is no change, and
    // neither is a clock set back.
    if (stored < 1 || stored >= today) {
        return false;
    }
    if (!settings()->setIntegerForKey(kCurDateInt, today)) {
        // Remembered here instead, or every later call would report the same new day again.
        engine::logError("PicDataManager", "the new day %d was not saved; it counts for this run only", today);
        unsavedDay_ = today;
    }
    return true;
}

std::pair<std::vector<std::string>, std::vector<std::string>> PicDataManager::getAdsBanners() {
    adsBannerTypes_.clear();
    adsBannerImages_.clear();
    const AdsBannerTemplate* row = AdsBannerTemplate::Tem("types");
    if (row != nullptr) {
        std::vector<std::string> types;
        std::vector<std::string> images;
        split(row->banners, ':', types);
        split(row->bgSrc, ':', images);
        int countingDown = -1;  // asked once: the count-down moves the schedule on when a release comes due
        for (size_t k = 0; k < types.size(); ++k) {
            const std::string& type = types[k];
            bool take = true;
            if (type == "3") {
                if (countingDown < 0) {
                    // The text returned when a release comes due is not empty either, so this
                    // banner is still taken on that call.
                    countingDown = getReleasePicCountDown().empty() ? 0 : 1;
                }
                take = countingDown == 1;
            } else if (type == "4" || type == "5" || type == "6") {
                take = false;
            }
            if (take) {
                adsBannerTypes_.push_back(type);
                // A type without its image still makes its banner; the item draws no background.
                adsBannerImages_.push_back(k < images.size() ? images[k] : std::string());
            }
        }
    }
    return {adsBannerTypes_, adsBannerImages_};
}

}  // namespace data
