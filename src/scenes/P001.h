#pragma once

#include <string>
#include <vector>

#include "scenes/PBase.h"

namespace engine {
class Label;
}

namespace scenes {

/// The main scene: one layer that holds the whole app for the life of the process. Until the gallery and the
/// colouring screen arrive it shows the main layout when one is shipped, and otherwise a plain page that lists the
/// catalogue's categories by their message texts.
class P001 : public PBase {
public:
    /// The main layout's name (see Common::getLayoutFile).
    static constexpr const char* kLayoutName = "p001_mainScene";

    static P001* create();
    bool init() override;
    GameNumber getGameNumber() override { return GameNumber::P001; }

    /// Ends the open picture's visit (play time into the saved progress); nothing when no picture is open.
    virtual void sendColorEndEvent(bool toBackground);
    /// Saves the open picture's state and thumbnail; nothing when no picture is open.
    virtual void savePictureData();
    /// Opens the picture as soon as the scene can (the --picture option). False when the catalogue has no such
    /// picture; the scene stays on the gallery then.
    virtual bool openPictureOnStart(const std::string& name);

    /// The category titles the placeholder page shows, in catalogue order (empty when the main layout is shown).
    const std::vector<std::string>& getCategoryTitles() const { return categoryTitles_; }
    /// The picture asked for with openPictureOnStart, "" when none.
    const std::string& getStartPicture() const { return startPicture_; }

protected:
    P001() = default;

private:
    void buildPlaceholder();

    std::vector<std::string> categoryTitles_;
    std::string startPicture_;
};

}  // namespace scenes
