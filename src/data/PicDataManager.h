#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Singleton.h"
#include "engine/platform/TimeSource.h"

namespace data {

/// The picture lists of one gallery category.
struct CategoryPics {
    std::vector<std::string> pics;        ///< picture names in display order
    std::vector<std::string> timePieces;  ///< release index of each picture, parallel to pics
    std::string titleSrc;
    std::string shadowSrc;
};

/// The catalogue the gallery shows, built from the configuration tables: the categories with their pictures, the
/// "New" category and the release schedule that lets pictures appear one step at a time after a start date. All
/// times come from the installed TimeSource (the server-synchronised clock once the portal installs it). One
/// instance per process (getInstance, which runs init(), / destroyInstance); main thread only.
class PicDataManager : public engine::Singleton<PicDataManager> {
public:
    /// Same as destroyInstance().
    static void destroy() { destroyInstance(); }

    virtual ~PicDataManager() = default;
    virtual bool init();

    // --- properties ------------------------------------------------------------------------------------------
    /// Start of the release schedule, seconds since the epoch.
    virtual long getBeginTime() const { return beginTime_; }
    virtual void setBeginTime(long seconds) { beginTime_ = seconds; }
    /// Length of one release step, seconds.
    virtual int getTimePiece() const { return timePiece_; }
    virtual void setTimePiece(int seconds) { timePiece_ = seconds; }
    /// "className" of each category, in category order.
    virtual std::vector<std::string> getPicKeys() const { return picKeys_; }
    virtual void setPicKeys(const std::vector<std::string>& keys) { picKeys_ = keys; }
    /// "tagName" of each category, parallel to getPicKeys().
    virtual std::vector<std::string> getClassTags() const { return classTags_; }
    virtual void setClassTags(const std::vector<std::string>& tags) { classTags_ = tags; }

    // --- catalogue -------------------------------------------------------------------------------------------
    /// Rebuilds the categories, the "New" category and the next release.
    void resetData();
    void updatePicItmes();
    void updateNewPics();
    std::map<std::string, CategoryPics> getPicItems() const { return picItems_; }
    CategoryPics getNewPics() const { return newPics_; }
    bool checkIsNewPic(const std::string& name) const;

    // --- release schedule ------------------------------------------------------------------------------------
    /// Whether a picture with this release index is released now ("0" always is).
    bool checkPicCanShow(const std::string& timePiece);
    /// Now in milliseconds: the time source's whole seconds times 1000.
    std::int64_t getNowTime();
    /// Recomputes the next release of the "New" category when the stored one has passed.
    void updateNextReleasePicTime();
    /// The "main:timeshow" count-down to the next release, the "main:t_timelimit" text once when it comes due
    /// (and the schedule moves on), or "" when nothing is pending.
    std::string getReleasePicCountDown();
    /// The name of the picture the count-down leads to ("" when none).
    std::string getReleasePicFileName();

    // --- days and banners ------------------------------------------------------------------------------------
    /// Seconds since the epoch of a yyyymmdd day at 00:00:01 local standard time.
    static long intToTime(int day);
    /// Today's number (yyyymmdd, local time of getNowTime()); stored as "curDateInt" when none is stored yet.
    int getCurDayInt();
    /// True once on each new calendar day.
    bool checkIsChangeDay();
    /// The banner types to show now and their background image names, parallel lists.
    std::pair<std::vector<std::string>, std::vector<std::string>> getAdsBanners();

    /// Appends the pieces of text between separators to out, empty pieces included.
    static void split(const std::string& text, char separator, std::vector<std::string>& out);

protected:
    friend class engine::Singleton<PicDataManager>;
    PicDataManager();

private:
    std::int64_t releaseTimeOf(int index) const;

    long beginTime_ = 0;
    int timePiece_ = 0;
    std::vector<std::string> picKeys_;
    std::vector<std::string> classTags_;
    std::map<std::string, CategoryPics> picItems_;
    CategoryPics newPics_;
    std::int64_t nextReleaseTime_ = 0;
    // A new day whose settings write failed (0: none), so that it is reported once.
    int unsavedDay_ = 0;
    std::vector<std::string> adsBannerTypes_;
    std::vector<std::string> adsBannerImages_;
};

}  // namespace data
