#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "model/PixelImage.h"

namespace engine {
class Image;
}

namespace model {

/// A rectangle in image pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// What a photo becomes: either cells across (crop, then scaled as the photo import does) or a block size.
struct PhotoOptions {
    int cells = 0;      // cells across, 1 to 100; 0 to use blockSize instead
    int blockSize = 0;  // with cells 0: B x B pixels of the image as it is make one cell
    int maxColors = 50;
    bool hasCrop = false;  // with cells: use crop instead of the centred square
    PixelRect crop;
    int importSide = 768;  // the photo import's crop square, in pixels
};

/// The outcome of a conversion.
struct PhotoResult {
    enum class Status {
        Done,
        BadOptions,  // the options do not fit this photo (crop outside it, too many cells)
        Failed,      // the photo cannot be read or gives no picture
    };
    Status status = Status::Failed;
    std::string error;  // one line, when not done
    std::unique_ptr<PixelImage> picture;
    PixelRect crop;       // the part of the photo used (the whole photo with a block size)
    int scaledWidth = 0;  // the image cut into cells, in pixels
    int scaledHeight = 0;
    int blockSize = 0;  // pixels per cell side of that image
    int photoWidth = 0;
    int photoHeight = 0;

    bool ok() const { return status == Status::Done; }
};

/// A conversion done a short piece at a time, for a thread that must go on drawing frames: each step() does a bounded
/// part (the plan, a batch of output rows scaled and scanned, the palette and the cells, and when the colour boxes
/// cannot settle the palette, the whole image's rows and scan in batches too) and answers true while there is more.
/// PhotoPipeline::convert runs one to its end, so both give the same result. The photo must outlive the conversion.
class PhotoConversion {
public:
    /// What the next step works on.
    enum class Stage {
        Plan,               // the crop and the sizes
        Rows,               // a batch of output rows, scaled (when the plan says so) and scanned
        Palette,            // the palette from the colour boxes and the cells
        WholeImageRows,     // the boxes could not decide: a batch of rows of the scaled image
        WholeImagePalette,  // a piece of the scan of the whole image
        Done,
    };

    PhotoConversion(const engine::Image& photo, const PhotoOptions& options);
    ~PhotoConversion();
    PhotoConversion(const PhotoConversion&) = delete;
    PhotoConversion& operator=(const PhotoConversion&) = delete;

    /// Does the next piece; true while there is more.
    bool step();
    Stage stage() const;
    /// Whether the palette needed the whole image (equal counts at the last merge).
    bool usedWholeImage() const;
    /// The result, after running whatever steps are left.
    PhotoResult take();

private:
    friend class PhotoPipeline;  // its decoder-fed conversion runs the same stages
    class Impl;
    std::unique_ptr<Impl> impl_;
};

/// Turns a photo into a numbered picture: crop (the centred square by default), the square side made the largest
/// multiple of the cell count near the import side, the block size from the number of cells, scaling, then
/// pixelScan2. A picture the board cannot show (more than 100 x 100 cells) or one without cells is refused with a
/// clear reason before anything is returned, so a caller never writes a picture its readers refuse. Safe on any
/// thread; nothing here touches the scene graph.
class PhotoPipeline {
public:
    /// Converts a decoded photo.
    static PhotoResult convert(const engine::Image& photo, const PhotoOptions& options);
    /// Decodes the photo's file bytes (PNG or JPEG) and converts it; JPEG rows go straight into the scaling, without
    /// the whole decoded photo in memory.
    static PhotoResult convertEncoded(const uint8_t* data, size_t size, const PhotoOptions& options);

    /// Resamples the rectangle of the source to width x height pixels (same pixel format): a shrinking axis
    /// averages the exact area every output pixel covers, a growing axis interpolates linearly between pixel
    /// centres; with alpha, colours are weighted by alpha. Empty when the rectangle is not inside the source or a
    /// size is below 1.
    static engine::Image scaleImage(const engine::Image& source, const PixelRect& rect, int width, int height);
};

}  // namespace model
