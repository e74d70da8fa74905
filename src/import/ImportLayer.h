#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/base/RefPtr.h"
#include "framework/nodes/KZLayer.h"
#include "import/ImportJob.h"
#include "model/PhotoPipeline.h"

namespace engine {
class EventListenerKeyboard;
class Image;
class Sprite;
class Texture2D;
}  // namespace engine

namespace framework {
class KZLayerJson;
class KZSprite;
class KZSpriteShaderMosaic;
}  // namespace framework

namespace import {

class HorizontalSlider;

/// The full-screen overlay that turns a photo into a new numbered picture: a crop page where the photo slides under
/// a fixed square, a difficulty page with the cells-across slider and a live mosaic preview, then the conversion on
/// a worker thread (ImportJob). The new picture is listed first among the imports and its name handed to the
/// callback. A photo that cannot be used shows a message and the overlay goes away.
class ImportLayer : public framework::KZLayer {
public:
    static constexpr int kMinCells = 30;
    static constexpr int kMaxCells = 80;
    static constexpr int kStartCells = 50;
    static constexpr int kHolderTag = 5001;
    static constexpr int kSpinnerTag = 5555;
    static constexpr float kCropSide = 768.0f;
    /// A photo whose short side has fewer pixels cannot give the largest grid.
    static constexpr int kMinPhotoSide = kMaxCells;

    enum class Stage { Crop, Difficulty, Converting, Finished, Cancelled, Failed };
    using GotPictureCallback = std::function<void(const std::string&)>;

    /// source: 1 camera, 2 album (not used further); path: the photo file. Null only when the layout is missing.
    static ImportLayer* create(int source, const std::string& path);
    /// The same with the photo loadPhoto decoded from path (null: it is read here).
    static ImportLayer* create(int source, const std::string& path, std::shared_ptr<engine::Image> photo);
    bool initWithPhoto(int source, const std::string& path, std::shared_ptr<engine::Image> photo = nullptr);
    ~ImportLayer() override;

    void setGotPictureCallBack(GotPictureCallback callback) { gotPictureCallback_ = std::move(callback); }

    /// The message key for a photo file that cannot be used ("" when it can), with the decoded photo when it can.
    static std::string loadPhoto(const std::string& path, std::shared_ptr<engine::Image>& photo);
    /// loadPhoto's parts, for a decode that runs elsewhere: the file's bytes and the checks its header allows (main
    /// thread); the decode of those bytes with its checks (any thread); the key and log line for a failed decode; the
    /// key for a decoded photo ("" when it can be used).
    static std::string readPhoto(const std::string& path, std::string& bytes);
    static std::string decodePhoto(const std::string& bytes, std::shared_ptr<engine::Image>& photo);
    static std::string decodeFailed(const std::string& error);
    static std::string checkDecoded(const engine::Image& photo);
    /// The layout file for a visible size: "Pad" for 0.74 <= width / height < 0.76.
    static std::string layoutFile(const engine::Size& visible);
    /// The square of the photo under the crop square, from the photo's offset along its long side (display points
    /// from the centred start, positive when the photo moved right or up).
    static model::PixelRect cropRectFor(int photoWidth, int photoHeight, float offset);
    /// side = the multiple of n nearest 768, single precision as the preview draws it.
    static int previewSide(int cells);

    void onClipNextButtonClick();
    void onDifficultyNextButtonClick();
    /// Redraws the preview when the rounded slider value changed.
    void onDiffcultySliderUpdate(float dt = 0.0f);
    /// Cancel from either page, or the back key during the conversion (which then writes nothing).
    void cancel();

    Stage getStage() const { return stage_; }
    /// The conversion runs, or its picture is being handed over: the overlay must stay until it leaves itself.
    bool isConverting() const { return stage_ == Stage::Converting || stage_ == Stage::Finished; }
    const std::string& getPhotoPath() const { return path_; }
    int getCellsAcross() const { return cellsAcross_; }
    int getImportNumber() const { return importNumber_; }
    const std::string& getMessageKey() const { return messageKey_; }
    model::PixelRect getCropRect() const;
    HorizontalSlider* getSlider() const { return slider_; }
    framework::KZLayerJson* getLayout() const { return layout_; }
    framework::KZSpriteShaderMosaic* getMosaicSprite() const { return mosaicSprite_; }
    /// How often the preview was redrawn.
    int getPreviewCount() const { return previewCount_; }

    void onEnterTransitionDidFinish() override;
    void onExit() override;

private:
    void initCropPage();
    void initDifficultyLayer();
    void renderPictureWithSize(int cells, engine::Vec2 position);
    void onConverted(const ImportOutcome& outcome);
    void fail(const std::string& messageKey);
    void leave(float lastDelay, std::function<void()> handOver);

    int source_ = 0;
    std::string path_;
    int importNumber_ = 0;
    int cellsAcross_ = kStartCells;
    Stage stage_ = Stage::Crop;
    std::string messageKey_;
    GotPictureCallback gotPictureCallback_;
    std::shared_ptr<engine::Image> photo_;
    model::PixelRect crop_;
    engine::Vec2 cropStart_;
    float cropLimit_ = 0.0f;  // how far the photo may move either way from its start
    bool cropHorizontal_ = true;
    engine::RefPtr<engine::Texture2D> cropTexture_;
    framework::KZLayerJson* layout_ = nullptr;  // children: owned by the tree
    framework::KZSpriteShaderMosaic* mosaicSprite_ = nullptr;
    HorizontalSlider* slider_ = nullptr;
    engine::RefPtr<engine::EventListenerKeyboard> backKey_;
    ImportJob job_;
    int previewCount_ = 0;
};

}  // namespace import
