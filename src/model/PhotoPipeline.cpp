#include "model/PhotoPipeline.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/base/Log.h"
#include "engine/platform/Image.h"
#include "model/PictureLimits.h"
#include "model/detail/FastScan.h"
#include "model/detail/ImageScale.h"

namespace model {
namespace {

// What to cut out of the photo and what it is scaled to.
struct Plan {
    PixelRect crop;
    int width = 0;  // the scaled size; the crop's own size when nothing is scaled
    int height = 0;
    int blockSize = 0;
    bool scale = false;
};

std::string rectText(const PixelRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

bool makePlan(int photoWidth, int photoHeight, const PhotoOptions& o, Plan& plan, PhotoResult& result) {
    result.photoWidth = photoWidth;
    result.photoHeight = photoHeight;
    const auto bad = [&](std::string why) {
        result.status = PhotoResult::Status::BadOptions;
        result.error = std::move(why);
        return false;
    };
    if (o.maxColors < 1) {
        return bad("at least one colour is needed");
    }
    const std::string size = std::to_string(photoWidth) + "x" + std::to_string(photoHeight);
    if (o.cells > 0) {
        if (o.cells > kMaxPictureSide) {
            return bad("at most " + std::to_string(kMaxPictureSide) + " cells across, not " + std::to_string(o.cells));
        }
        PixelRect crop = o.crop;
        if (!o.hasCrop) {
            const int side = std::min(photoWidth, photoHeight);
            crop = {(photoWidth - side) / 2, (photoHeight - side) / 2, side, side};
        } else if (crop.width < 1 || crop.height < 1 || crop.x < 0 || crop.y < 0 || crop.x > photoWidth - crop.width ||
                   crop.y > photoHeight - crop.height) {
            return bad("the crop " + rectText(crop) + " reaches outside the " + size + " image");
        }
        // As the photo import does: the largest multiple of the cell count near the import side, each cell
        // side / n pixels.
        const int side =
            static_cast<int>(std::floor(static_cast<float>(o.importSide) / static_cast<float>(o.cells) + 0.5f)) *
            o.cells;
        const int rows = std::max(1, static_cast<int>(std::lround(double(o.cells) * crop.height / crop.width)));
        if (rows > kMaxPictureSide) {
            return bad("the crop is " + std::to_string(rows) + " cells high at " + std::to_string(o.cells) +
                       " across; at most " + std::to_string(kMaxPictureSide));
        }
        plan.crop = crop;
        plan.blockSize = std::max(1, side / o.cells);
        plan.width = plan.blockSize * o.cells;
        plan.height = rows * plan.blockSize;
        plan.scale = true;
        return true;
    }
    if (o.blockSize < 1) {
        return bad("give a number of cells across or a block size of at least 1 pixel");
    }
    const long long columns = (photoWidth + static_cast<long long>(o.blockSize) - 1) / o.blockSize;
    const long long rows = (photoHeight + static_cast<long long>(o.blockSize) - 1) / o.blockSize;
    if (columns > kMaxPictureSide || rows > kMaxPictureSide) {
        return bad("block " + std::to_string(o.blockSize) + " gives " + std::to_string(columns) + " x " +
                   std::to_string(rows) + " cells; at most " + std::to_string(kMaxPictureSide) + " x " +
                   std::to_string(kMaxPictureSide) + " (use a larger block)");
    }
    plan.crop = {0, 0, photoWidth, photoHeight};
    plan.width = photoWidth;
    plan.height = photoHeight;
    plan.blockSize = o.blockSize;
    return true;
}

// The picture of the prepared image, or the reason there is none.
void finish(std::unique_ptr<PixelImage> picture, PhotoResult& result) {
    if (!picture) {
        result.status = PhotoResult::Status::Failed;
        result.error = "the conversion failed";
        return;
    }
    const std::string problem = PixelImage::whyNotSaved(*picture);
    if (!problem.empty()) {
        result.status = PhotoResult::Status::Failed;
        result.error = problem;
        return;
    }
    result.picture = std::move(picture);
    result.status = PhotoResult::Status::Done;
}

// The photo's rows, asked for in order (a row at most `window` rows back may be asked again).
class PhotoRows {
public:
    virtual ~PhotoRows() = default;
    /// Row j, photoWidth pixels; null when the photo cannot be read that far (error() says why).
    virtual const uint8_t* row(int j) = 0;
    /// Reads what is left of the photo; false when it turns out damaged.
    virtual bool finish() { return true; }
    virtual std::string error() const { return {}; }
};

class ImageRows final : public PhotoRows {
public:
    explicit ImageRows(const engine::Image& image)
        : data_(image.getData()), stride_(size_t(image.getWidth()) * size_t(image.getBytesPerPixel())) {}
    const uint8_t* row(int j) override { return data_ + size_t(j) * stride_; }

private:
    const uint8_t* data_;
    size_t stride_;
};

// Decodes rows as they are asked for, into a window of the last few.
class JpegRows final : public PhotoRows {
public:
    JpegRows(engine::JpegRowReader& reader, int window)
        : reader_(reader),
          window_(std::max(window, 1)),
          stride_(size_t(reader.getWidth()) * 3),
          buffer_(size_t(window_) * stride_) {}
    const uint8_t* row(int j) override {
        ENGINE_ASSERT(j > decoded_ - window_, "a row older than the window was asked for");
        while (decoded_ <= j) {
            if (reader_.readRows(slot(decoded_), 1) != 1) {
                return nullptr;
            }
            ++decoded_;
        }
        return slot(j);
    }
    bool finish() override {
        // Rows below the part used are read too, so that a damaged file is told as such whatever is cut out of it.
        while (decoded_ < reader_.getHeight()) {
            if (!row(decoded_)) {
                return false;
            }
        }
        return reader_.finish();
    }
    std::string error() const override {
        return reader_.lastError().empty() ? "the image ends early" : reader_.lastError();
    }

private:
    uint8_t* slot(int j) { return buffer_.data() + size_t(j % window_) * stride_; }

    engine::JpegRowReader& reader_;
    int window_;
    size_t stride_;
    std::vector<uint8_t> buffer_;
    int decoded_ = 0;
};

// Work of one step of a stepped conversion, a tenth of a millisecond or so on the desktop and a millisecond or two in
// the browser: photo pixels read for the output rows plus output pixels made.
constexpr size_t kStepRowWork = size_t(1) << 16;

// The plan's rows, a batch at a time: the crop scaled when the plan says so, otherwise the photo's own rows.
class PlanRows {
public:
    PlanRows(PhotoRows& photo, int bytesPerPixel, const Plan& plan)
        : photo_(photo), plan_(plan), left_(size_t(plan.crop.x) * size_t(bytesPerPixel)) {
        if (plan.scale) {
            scaler_.emplace(plan.crop.width, plan.crop.height, bytesPerPixel, plan.width, plan.height);
            rows_.resize(size_t(std::max(scaler_->maxRows(), 0)));
            out_.resize(size_t(plan.width) * size_t(bytesPerPixel));
        }
    }

    /// False when the crop cannot be scaled.
    bool valid() const { return !scaler_ || scaler_->valid(); }
    bool atEnd() const { return next_ >= plan_.height; }
    /// Scaled rows are appended to these pixels (plan.width x plan.height of them once every row is in) instead of
    /// going through a row buffer. The pixels grow a row at a time into memory reserved ahead, so that no step
    /// writes much more fresh memory than it fills.
    void scaleInto(std::vector<uint8_t>& pixels) {
        pixels.clear();
        pixels.reserve(size_t(plan_.height) * out_.size());
        target_ = &pixels;
    }

    /// Hands the next rows (plan.width pixels each) to sink(row), top first, until a step's work is done; false when
    /// a row of the photo cannot be read.
    template <typename Sink>
    bool batch(Sink&& sink) {
        const size_t budget = detail::stepShare(kStepRowWork);
        for (size_t work = 0; next_ < plan_.height && work < budget; ++next_) {
            const int oy = next_;
            if (!scaler_) {
                const uint8_t* row = photo_.row(oy);
                if (!row) {
                    return false;
                }
                sink(row);
                work += size_t(plan_.width);
                continue;
            }
            const int first = plan_.crop.y + scaler_->firstRow(oy);
            // The last row first: with a decoder behind, asking for it reads every row up to it.
            const int count = scaler_->rowCount(oy);
            for (int k = count - 1; k >= 0; --k) {
                const uint8_t* row = photo_.row(first + k);
                if (!row) {
                    return false;
                }
                rows_[size_t(k)] = row + left_;
            }
            uint8_t* out = out_.data();
            if (target_) {
                target_->resize(size_t(oy + 1) * out_.size());
                out = target_->data() + size_t(oy) * out_.size();
            }
            scaler_->scaleRow(oy, rows_.data(), out);
            sink(out);
            work += size_t(count) * size_t(plan_.crop.width) + size_t(plan_.width);
        }
        return true;
    }

private:
    PhotoRows& photo_;
    Plan plan_;
    size_t left_;
    std::optional<detail::RowScaler> scaler_;
    std::vector<const uint8_t*> rows_;
    std::vector<uint8_t> out_;
    std::vector<uint8_t>* target_ = nullptr;
    int next_ = 0;
};

}  // namespace

// The conversion's stages over the photo's rows: the plan; the rows scaled (when the plan says so) and scanned as
// they come, a batch a step, without the scaled image in memory; the end of the photo and the palette from the
// colour boxes; and when the boxes cannot settle the palette, the whole-image way: the crop scaled again into an
// image, a batch a step, and that image scanned in steps.
class PhotoConversion::Impl {
public:
    // photo: the decoded photo, or null when the rows come from a decoder (startRows); then a palette that needs the
    // whole image ends the conversion with needsPhoto().
    Impl(const engine::Image* photo, const PhotoOptions& options) : photo_(photo), options_(options) {}

    /// Starts on rows of the photo, with the plan made.
    void startRows(const Plan& plan, std::unique_ptr<PhotoRows> rows, int bytesPerPixel);
    bool step();
    Stage stage() const { return stage_; }
    bool needsPhoto() const { return needsPhoto_; }
    bool usedWholeImage() const { return usedWholeImage_; }

    PhotoResult result;

private:
    bool end() {
        stage_ = Stage::Done;
        return false;
    }
    bool fail(std::string error) {
        result.status = PhotoResult::Status::Failed;
        result.error = std::move(error);
        return end();
    }
    bool unreadable() { return fail("cannot decode: " + source_->error()); }
    bool plan();
    bool finishRows();
    bool wholeRows();
    bool wholeScan();

    const engine::Image* photo_;
    const PhotoOptions options_;
    Stage stage_ = Stage::Plan;
    Plan plan_;
    int bpp_ = 3;
    std::unique_ptr<PhotoRows> source_;
    std::optional<PlanRows> rows_;
    std::unique_ptr<detail::RowScan> scan_;
    std::vector<uint8_t> pixels_;  // the scaled crop, for the whole-image way
    std::unique_ptr<engine::Image> scaled_;
    std::unique_ptr<detail::ImageScan> wholeScan_;
    bool needsPhoto_ = false;
    bool usedWholeImage_ = false;
};

void PhotoConversion::Impl::startRows(const Plan& plan, std::unique_ptr<PhotoRows> rows, int bytesPerPixel) {
    plan_ = plan;
    bpp_ = bytesPerPixel;
    source_ = std::move(rows);
    result.crop = plan.crop;
    result.blockSize = plan.blockSize;
    result.scaledWidth = plan.width;
    result.scaledHeight = plan.height;
    scan_ = std::make_unique<detail::RowScan>(plan.width, plan.height, bytesPerPixel);
    rows_.emplace(*source_, bytesPerPixel, plan);
    if (!rows_->valid()) {
        fail("cannot scale the crop");
        return;
    }
    stage_ = Stage::Rows;
}

bool PhotoConversion::Impl::plan() {
    const engine::Image& photo = *photo_;
    if (photo.getWidth() < 1 || photo.getHeight() < 1 ||
        photo.getDataLen() < size_t(photo.getWidth()) * size_t(photo.getHeight()) * size_t(photo.getBytesPerPixel())) {
        result.error = "the image has no pixels";
        return end();
    }
    Plan plan;
    if (!makePlan(photo.getWidth(), photo.getHeight(), options_, plan, result)) {
        return end();
    }
    startRows(plan, std::make_unique<ImageRows>(photo), photo.getBytesPerPixel());
    return stage_ != Stage::Done;
}

bool PhotoConversion::Impl::finishRows() {
    if (rows_) {
        rows_.reset();
        if (!source_->finish()) {
            return unreadable();
        }
    }
    if (scan_->finishStep(options_.maxColors, plan_.blockSize)) {
        return true;
    }
    bool needWholeImage = false;
    auto picture = scan_->finish(options_.maxColors, plan_.blockSize, needWholeImage);
    scan_.reset();
    if (!needWholeImage) {
        finish(std::move(picture), result);
        return end();
    }
    if (!photo_) {
        needsPhoto_ = true;
        return end();
    }
    usedWholeImage_ = true;
    if (!plan_.scale) {
        wholeScan_ =
            std::make_unique<detail::ImageScan>(*photo_, options_.maxColors, plan_.blockSize, detail::ScanPath::Auto);
        stage_ = Stage::WholeImagePalette;
        return true;
    }
    // The same scaling as scaleImage: a scaler of its own, each row written into its place in a zeroed image.
    rows_.emplace(*source_, bpp_, plan_);
    rows_->scaleInto(pixels_);
    stage_ = Stage::WholeImageRows;
    return true;
}

bool PhotoConversion::Impl::wholeRows() {
    if (!rows_->batch([](const uint8_t*) {})) {
        return unreadable();
    }
    if (!rows_->atEnd()) {
        return true;
    }
    rows_.reset();
    scaled_ = std::make_unique<engine::Image>();
    if (!scaled_->initWithRawData(plan_.width, plan_.height, photo_->getPixelFormat(), std::move(pixels_))) {
        return fail("cannot scale the crop");
    }
    wholeScan_ =
        std::make_unique<detail::ImageScan>(*scaled_, options_.maxColors, plan_.blockSize, detail::ScanPath::Auto);
    stage_ = Stage::WholeImagePalette;
    return true;
}

bool PhotoConversion::Impl::wholeScan() {
    if (wholeScan_->step()) {
        return true;
    }
    finish(wholeScan_->take(), result);
    wholeScan_.reset();
    scaled_.reset();
    return end();
}

bool PhotoConversion::Impl::step() {
    switch (stage_) {
        case Stage::Plan:
            return plan();
        case Stage::Rows:
            if (!rows_->batch([this](const uint8_t* row) { scan_->addRow(row); })) {
                return unreadable();
            }
            if (rows_->atEnd()) {
                stage_ = Stage::Palette;
            }
            return true;
        case Stage::Palette:
            return finishRows();
        case Stage::WholeImageRows:
            return wholeRows();
        case Stage::WholeImagePalette:
            return wholeScan();
        case Stage::Done:
            break;
    }
    return false;
}

PhotoConversion::PhotoConversion(const engine::Image& photo, const PhotoOptions& options)
    : impl_(std::make_unique<Impl>(&photo, options)) {}

PhotoConversion::~PhotoConversion() = default;

bool PhotoConversion::step() {
    return impl_->step();
}

PhotoConversion::Stage PhotoConversion::stage() const {
    return impl_->stage();
}

bool PhotoConversion::usedWholeImage() const {
    return impl_->usedWholeImage();
}

PhotoResult PhotoConversion::take() {
    while (impl_->step()) {
    }
    return std::move(impl_->result);
}

PhotoResult PhotoPipeline::convert(const engine::Image& photo, const PhotoOptions& options) {
    PhotoConversion conversion(photo, options);
    while (conversion.step()) {
    }
    return conversion.take();
}

PhotoResult PhotoPipeline::convertEncoded(const uint8_t* data, size_t size, const PhotoOptions& options) {
    PhotoConversion::Impl conversion(nullptr, options);
    PhotoResult& result = conversion.result;
    int width = 0, height = 0;
    // The header alone decides whether the options fit, before any pixel is decoded.
    if (!engine::Image::readSize(data, size, width, height, result.error)) {
        result.error = "cannot decode: " + result.error;
        return std::move(result);
    }
    Plan plan;
    if (!makePlan(width, height, options, plan, result)) {
        return std::move(result);
    }
    if (engine::Image::detectFormat(data, size) == engine::Image::FileFormat::JPEG) {
        // Row by row: the decoded photo is never held whole, only the few rows the scaling needs at a time.
        engine::JpegRowReader reader;
        if (!reader.open(data, size)) {
            result.error = "cannot decode: " + reader.lastError();
            return std::move(result);
        }
        const int window =
            plan.scale ? detail::RowScaler(plan.crop.width, plan.crop.height, 3, plan.width, plan.height).maxRows() : 1;
        conversion.startRows(plan, std::make_unique<JpegRows>(reader, window), 3);
        while (conversion.step()) {
        }
        if (!conversion.needsPhoto()) {
            return std::move(result);
        }
    }
    engine::Image photo;
    if (!photo.initWithImageData(data, size)) {
        result.error = "cannot decode: " + photo.lastError();
        return std::move(result);
    }
    return convert(photo, options);
}

engine::Image PhotoPipeline::scaleImage(const engine::Image& source, const PixelRect& rect, int width, int height) {
    return detail::scaleImage(source, rect, width, height);
}

}  // namespace model
