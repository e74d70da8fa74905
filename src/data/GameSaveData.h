#pragma once

#include <memory>
#include <string>

#include "engine/base/Singleton.h"
#include "engine/platform/TimeSource.h"

namespace data {

/// The player's progress outside the picture files: picture lists, per-picture flags and play times, counters and
/// login days, all in the settings store and read afresh by every call, plus a few counters and flags shared by the
/// scenes while the app runs (the scene objects they share are held by scenes::GameSession). One instance per
/// process (getInstance / destroyInstance); main thread only.
class GameSaveData : public engine::Singleton<GameSaveData> {
public:
    // Settings keys of the picture lists (names joined by ":").
    static constexpr const char* kWorksName = "worksName";
    static constexpr const char* kImportsName = "importsName";
    static constexpr const char* kWorksDoneName = "worksDoneName";
    static constexpr const char* kWorksStartName = "worksStartName";

    /// Same as destroyInstance(): the next getInstance() makes a new one (the saved values stay in the settings).
    static void destroy() { destroyInstance(); }

    virtual ~GameSaveData() = default;
    virtual bool init() { return true; }

    // --- values that live while the app runs -------------------------------------------------------------------
    virtual int getPlayColoringGameCount() const { return playColoringGameCount_; }
    virtual void setPlayColoringGameCount(int count) { playColoringGameCount_ = count; }
    virtual int getUseColorBrushCount() const { return useColorBrushCount_; }
    virtual void setUseColorBrushCount(int count) { useColorBrushCount_ = count; }
    virtual int getDragColoringCount() const { return dragColoringCount_; }
    virtual void setDragColoringCount(int count) { dragColoringCount_ = count; }
    virtual int getClickColoringCount() const { return clickColoringCount_; }
    virtual void setClickColoringCount(int count) { clickColoringCount_ = count; }
    virtual bool getCannotTouchEveryThing() const { return cannotTouchEveryThing_; }
    virtual void setCannotTouchEveryThing(bool blocked) { cannotTouchEveryThing_ = blocked; }

    // Every write returns whether it was saved; a failed one has an error line (the store's, naming the key and the
    // reason, and for a step of several keys one of ours saying what was not recorded). A step whose keys must agree
    // (a list and its count, a list and the picture's keys) goes no further than its first failed write.

    // --- per picture (keys: the name with its first "/" replaced by "_", "_tc_", "_fc_" or "_ad_") -------------
    bool getWorkDoneForKey(std::string name);
    bool setWorkDoneForKey(std::string name, bool done);
    /// Adds the seconds and the count to the picture's stored play time and count ("%f:%d").
    bool setWorkPlayTimeAndCount(std::string name, float seconds, int count);
    /// The stored play time as written ("0" when none).
    std::string getWorkPlayTime(std::string name);
    /// The stored play count as written ("0" when none).
    std::string getWorkPlayCount(std::string name);
    /// Whether the first completion of the picture has been recorded.
    bool getWorkFirstCompleteForKey(std::string name);
    bool setWorkFirstCompleteForKey(std::string name, bool recorded);
    /// Whether the advertising step after leaving the picture has run.
    bool getWorkAdShownForKey(std::string name);
    bool setWorkAdShownForKey(std::string name, bool shown);
    /// Remove the name from "worksName" / "importsName"; when it was there, its play time, first-completion and
    /// advertising keys are reset.
    void removeWorksForKey(std::string name);
    void removeImportsForKey(std::string name);

    // --- picture lists -----------------------------------------------------------------------------------------
    /// Whether the name is a whole entry of the list under the key.
    bool isNameInList(const std::string& listKey, const std::string& name);
    /// Moves (or adds) the name to the front of a recent-first list ("worksName", "importsName").
    bool putNameFirstInList(const std::string& listKey, const std::string& name);
    /// A completed picture: appends it to "worksDoneName" and raises "worksDoneCount" when it was not listed yet.
    /// Returns whether it was appended (false also when the list could not be saved; the count is then left).
    bool addWorkDone(const std::string& name);
    /// An opened picture: appends it to "worksStartName" when it was not listed yet. Returns whether it was.
    bool addWorkStart(const std::string& name);

    // --- days (yyyymmdd numbers, local time of the device clock) -----------------------------------------------
    /// Today's number; the first call while "firstGameDay" is 0 stores it there.
    int getCurDayInt();
    void saveFirstDay() { getCurDayInt(); }
    /// Seconds since the epoch of the day at 00:00:01 local standard time.
    static long intToTime(int day);
    /// Whole days between two day numbers, in either order.
    static int getTimeGap(int a, int b);
    /// Days since the first game day (0 on the first day and when none is stored yet).
    int getTimeGap();
    void saveTotalLoginDay();
    void saveChainLoginDay();
    int getTotalLoginDay();
    int getChainLoginDay();

protected:
    friend class engine::Singleton<GameSaveData>;
    GameSaveData();

private:
    bool appendIfMissing(const std::string& listKey, const std::string& name);
    bool removeFromList(const std::string& listKey, const std::string& name);
    void resetPictureKeys(const std::string& name);

    int playColoringGameCount_ = 0;
    int useColorBrushCount_ = 0;
    int dragColoringCount_ = 0;
    int clickColoringCount_ = 0;
    bool cannotTouchEveryThing_ = false;
};

}  // namespace data
