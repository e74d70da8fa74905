#include "model/PhotoPipeline.h"

#include <algorithm>
#include <cmath>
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

// The whole-image way, for when the colour boxes alone cannot settle the palette.
void convertPlanned(const engine::Image& photo, const PhotoOptions& o, const Plan& plan, PhotoResult& result) {
    result.crop = plan.crop;
    result.blockSize = plan.blockSize;
    result.scaledWidth = plan.width;
    result.scaledHeight = plan.height;
    if (!plan.scale) {
        finish(detail::scanImage(photo, o.maxColors, plan.blockSize, detail::ScanPath::Auto, nullptr), result);
        return;
    }
    const engine::Image scaled = detail::scaleImage(photo, plan.crop, plan.width, plan.height);
    if (scaled.getWidth() == 0) {
        result.status = PhotoResult::Status::Failed;
        result.error = "cannot scale the crop";
        return;
    }
    finish(detail::scanImage(scaled, o.maxColors, plan.blockSize, detail::ScanPath::Auto, nullptr), result);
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

// Scales the rows (when the plan says so) and scans them as they come, without the scaled image in memory. False
// when the rows cannot be read (result says why) or when only the whole image can settle the palette.
bool convertRows(PhotoRows& photo, int bytesPerPixel, const PhotoOptions& o, const Plan& plan, PhotoResult& result,
                 bool& needWholeImage) {
    needWholeImage = false;
    result.crop = plan.crop;
    result.blockSize = plan.blockSize;
    result.scaledWidth = plan.width;
    result.scaledHeight = plan.height;
    const auto unreadable = [&] {
        result.status = PhotoResult::Status::Failed;
        result.error = "cannot decode: " + photo.error();
        return false;
    };
    detail::RowScan scan(plan.width, plan.height, bytesPerPixel);
    if (!plan.scale) {
        for (int j = 0; j < plan.height; ++j) {
            const uint8_t* row = photo.row(j);
            if (!row) {
                return unreadable();
            }
            scan.addRow(row);
        }
    } else {
        detail::RowScaler scaler(plan.crop.width, plan.crop.height, bytesPerPixel, plan.width, plan.height);
        if (!scaler.valid()) {
            result.status = PhotoResult::Status::Failed;
            result.error = "cannot scale the crop";
            return false;
        }
        std::vector<const uint8_t*> rows(size_t(scaler.maxRows()));
        std::vector<uint8_t> out(size_t(plan.width) * size_t(bytesPerPixel));
        const size_t left = size_t(plan.crop.x) * size_t(bytesPerPixel);
        for (int oy = 0; oy < plan.height; ++oy) {
            const int first = plan.crop.y + scaler.firstRow(oy);
            // The last row first: with a decoder behind, asking for it reads every row up to it.
            const int count = scaler.rowCount(oy);
            for (int k = count - 1; k >= 0; --k) {
                const uint8_t* row = photo.row(first + k);
                if (!row) {
                    return unreadable();
                }
                rows[size_t(k)] = row + left;
            }
            scaler.scaleRow(oy, rows.data(), out.data());
            scan.addRow(out.data());
        }
    }
    if (!photo.finish()) {
        return unreadable();
    }
    auto picture = scan.finish(o.maxColors, plan.blockSize, needWholeImage);
    if (needWholeImage) {
        return false;
    }
    finish(std::move(picture), result);
    return true;
}

}  // namespace

PhotoResult PhotoPipeline::convert(const engine::Image& photo, const PhotoOptions& options) {
    PhotoResult result;
    if (photo.getWidth() < 1 || photo.getHeight() < 1 ||
        photo.getDataLen() < size_t(photo.getWidth()) * size_t(photo.getHeight()) * size_t(photo.getBytesPerPixel())) {
        result.error = "the image has no pixels";
        return result;
    }
    Plan plan;
    if (!makePlan(photo.getWidth(), photo.getHeight(), options, plan, result)) {
        return result;
    }
    ImageRows rows(photo);
    bool needWholeImage = false;
    if (!convertRows(rows, photo.getBytesPerPixel(), options, plan, result, needWholeImage) && needWholeImage) {
        convertPlanned(photo, options, plan, result);
    }
    return result;
}

PhotoResult PhotoPipeline::convertEncoded(const uint8_t* data, size_t size, const PhotoOptions& options) {
    PhotoResult result;
    int width = 0, height = 0;
    // The header alone decides whether the options fit, before any pixel is decoded.
    if (!engine::Image::readSize(data, size, width, height, result.error)) {
        result.error = "cannot decode: " + result.error;
        return result;
    }
    Plan plan;
    if (!makePlan(width, height, options, plan, result)) {
        return result;
    }
    if (engine::Image::detectFormat(data, size) == engine::Image::FileFormat::JPEG) {
        // Row by row: the decoded photo is never held whole, only the few rows the scaling needs at a time.
        engine::JpegRowReader reader;
        if (!reader.open(data, size)) {
            result.error = "cannot decode: " + reader.lastError();
            return result;
        }
        const int window =
            plan.scale ? detail::RowScaler(plan.crop.width, plan.crop.height, 3, plan.width, plan.height).maxRows() : 1;
        JpegRows rows(reader, window);
        bool needWholeImage = false;
        if (convertRows(rows, 3, options, plan, result, needWholeImage) || !needWholeImage) {
            return result;
        }
    }
    engine::Image photo;
    if (!photo.initWithImageData(data, size)) {
        result.error = "cannot decode: " + photo.lastError();
        return result;
    }
    return convert(photo, options);
}

engine::Image PhotoPipeline::scaleImage(const engine::Image& source, const PixelRect& rect, int width, int height) {
    return detail::scaleImage(source, rect, width, height);
}

}  // namespace model
