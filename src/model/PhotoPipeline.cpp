#include "model/PhotoPipeline.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Image.h"
#include "model/PictureLimits.h"
#include "model/PixelUtils.h"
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

void convertPlanned(const engine::Image& photo, const PhotoOptions& o, const Plan& plan, PhotoResult& result) {
    result.crop = plan.crop;
    result.blockSize = plan.blockSize;
    result.scaledWidth = plan.width;
    result.scaledHeight = plan.height;
    if (!plan.scale) {
        finish(PixelUtils::pixelScan2(photo, o.maxColors, plan.blockSize), result);
        return;
    }
    const engine::Image scaled = detail::scaleImage(photo, plan.crop, plan.width, plan.height);
    if (scaled.getWidth() == 0) {
        result.status = PhotoResult::Status::Failed;
        result.error = "cannot scale the crop";
        return;
    }
    finish(PixelUtils::pixelScan2(scaled, o.maxColors, plan.blockSize), result);
}

}  // namespace

PhotoResult PhotoPipeline::convert(const engine::Image& photo, const PhotoOptions& options) {
    PhotoResult result;
    if (photo.getWidth() < 1 || photo.getHeight() < 1) {
        result.error = "the image has no pixels";
        return result;
    }
    Plan plan;
    if (makePlan(photo.getWidth(), photo.getHeight(), options, plan, result)) {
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
    engine::Image photo;
    if (!photo.initWithImageData(data, size)) {
        result.error = "cannot decode: " + photo.lastError();
        return result;
    }
    convertPlanned(photo, options, plan, result);
    return result;
}

engine::Image PhotoPipeline::scaleImage(const engine::Image& source, const PixelRect& rect, int width, int height) {
    return detail::scaleImage(source, rect, width, height);
}

}  // namespace model
