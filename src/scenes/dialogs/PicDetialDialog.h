#pragma once

#include <functional>
#include <string>

#include "engine/base/Geometry.h"
#include "kit/dialogs/QMModalDialog.h"

namespace engine {
class Node;
}
namespace framework {
class KZLayerJsonEx;
class KZSprite;
}  // namespace framework

namespace scenes {

/// The picture a detail dialog is about: its name (the key of every list) and the image its gallery tile shows.
struct DetailPicture {
    std::string name;
    std::string iconFile;
};

/// The dialog a works or imports tile opens: the picture shown large, with continue, share, start again and
/// delete. Start again and delete each ask first inside the dialog: the chosen button glides onto its confirmation
/// panel, the other fades out and the foot buttons become a yes / no pair. The dialog decides nothing about
/// pictures; its owner's callbacks do (see PictureActions). Created once and reused with updateData.
///
/// Normal (mode 0) -> confirming start again (1) or deletion (2) -> normal again with "No_Button", or closed with
/// "Yes_Button". While a glide runs (0.9 s) every button but "back" is disabled.
class PicDetialDialog : public kit::QMModalDialogEx {
public:
    using PictureCallback = std::function<void(const DetailPicture&)>;

    static constexpr const char* kLayoutFile = "game/json/confirm.json";
    static constexpr int kModeNormal = 0, kModeClear = 1, kModeDelete = 2;
    /// One step of the confirmation animations; a whole glide is three.
    static constexpr float kStep = 0.3f;

    /// Null when the layout cannot be loaded or a node the dialog needs is missing.
    static PicDetialDialog* create(const DetailPicture& picture);
    using QMModalDialogEx::init;
    bool init(const DetailPicture& picture);

    /// Shows the dialog for another picture, back in normal mode.
    void updateData(const DetailPicture& picture);
    /// From the saved place, with the drop animation; the mask fades in at once.
    void show();
    using QMModalDialogEx::show;
    /// The argument is not used.
    void close(int type) override;

    void setContinueCallBack(PictureCallback fn) { onContinue_ = std::move(fn); }
    void setClearCallBack(PictureCallback fn) { onClear_ = std::move(fn); }
    void setDeleteCallBack(PictureCallback fn) { onDelete_ = std::move(fn); }
    void setShareCallBack(PictureCallback fn) { onShare_ = std::move(fn); }

    /// Every button but "back", with their children.
    void setButtonsEnable(bool on);
    /// Mode, yes / no labels and which foot buttons show, from the two confirmation flags.
    void updateFootButtonStates();

    void onCloseButtonClicked();
    void onShareButtonClicked();
    void onContinueButtonClicked();
    void onYesButtonClicked();
    void onNoButtonClicked();
    void onClearButtonClicked();
    void onDeleteButtonClicked();

    int getMode() const { return mode_; }
    const DetailPicture& getPicture() const { return picture_; }
    framework::KZLayerJsonEx* getLayout() const { return layout_; }

private:
    // The confirmation of one of the two buttons: `chosen` glides onto `panel`, `other` fades.
    void openConfirm(framework::KZSprite* chosen, const engine::Vec2& panelPosition, engine::Node* panel,
                     framework::KZSprite* other);
    void closeConfirm(framework::KZSprite* chosen, const engine::Vec2& chosenPosition, engine::Node* panel,
                      framework::KZSprite* other);

    framework::KZLayerJsonEx* layout_ = nullptr;  // the content, owned through the tree
    framework::KZSprite* back_ = nullptr;
    framework::KZSprite* share_ = nullptr;
    framework::KZSprite* continue_ = nullptr;
    framework::KZSprite* yes_ = nullptr;
    framework::KZSprite* no_ = nullptr;
    framework::KZSprite* clear_ = nullptr;
    framework::KZSprite* delete_ = nullptr;
    engine::Node* clearConfirm_ = nullptr;
    engine::Node* deleteConfirm_ = nullptr;
    framework::KZSprite* pic_ = nullptr;
    engine::Node* picArea_ = nullptr;
    engine::Vec2 clearPosition_, deletePosition_, clearConfirmPosition_, deleteConfirmPosition_;

    DetailPicture picture_;
    int mode_ = kModeNormal;
    bool clearing_ = false;
    bool deleting_ = false;
    PictureCallback onContinue_, onClear_, onDelete_, onShare_;
};

}  // namespace scenes
