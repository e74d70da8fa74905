/*
 * Converts made-up photos into cell pictures and checks each result against another way to the
 * same picture: scaling and scanning by hand, decoding first, the plain loops, or the reference
 * conversion. The path under test is to choose a crop, scale it so that a cell is a whole number
 * of pixels, gather the colours row by row, reduce them to a palette, and go over the whole image
 * again where equal colour counts leave the choice open. The step divisor and the switch for the
 * vector loops are global, so a test that changes them must put them back.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/platform/Image.h"
#include "model/PhotoPipeline.h"
#include "model/PixelUtils.h"
#include "model/detail/FastScan.h"
#include "model/detail/ImageScale.h"
#include "model/reference/ConversionTestUtil.h"
#include "model/reference/ReferenceConversion.h"
#include "support/TestSupport.h"

using model::PhotoConversion;
using model::PhotoOptions;
using model::PhotoPipeline;
using model::PhotoResult;
using model::PixelRect;

namespace {

// A fixed pattern, so two calls with the same arguments give equal images, and tests build the
// photo anew instead of keeping it. Values wrap at 256: red at x = 52 is 260, stored as 4. The
// alpha argument has no effect for RGB888.
engine::Image photo(int w, int h, engine::Image::PixelFormat format = engine::Image::PixelFormat::RGB888,
                    uint8_t alpha = 255) {
    const int bpp = format == engine::Image::PixelFormat::RGB888 ? 3 : 4;
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            px.insert(px.end(), {uint8_t(x * 5), uint8_t(y * 3), uint8_t((x * y) % 251)});
            if (bpp == 4) {
                px.push_back(alpha);
            }
        }
    }
    engine::Image image;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(image.initWithRawData(w, h, format, std::move(px)));
    return image;
}

PhotoOptions cells(int n) {
    PhotoOptions o;
    o.cells = n;
    return o;
}

// Four quarters of pure black, red, green and blue: with at most 3 colours the merging meets four equal counts, which
// only the whole image can settle.
engine::Image quarters(int side) {
    const uint8_t colors[4][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    std::vector<uint8_t> px;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // The index is 0 or 1 for the left or right half, plus 2 in the second half of the
            // rows. With side 64, x = 31 gives 0 and x = 32 gives 1. The side must be even for
            // equal counts: 64 gives 1024 pixels of each colour.
            const uint8_t* c = colors[(x * 2 / side) + 2 * (y * 2 / side)];
            px.insert(px.end(), c, c + 3);
        }
    }
    engine::Image image;
    EXPECT_TRUE(image.initWithRawData(side, side, engine::Image::PixelFormat::RGB888, std::move(px)));
    return image;
}

// The smallest steps there are, while it lives: every stage cut at every boundary a large photo meets.
struct SmallestSteps {
    // So large a divisor brings the step sizes down to their minimum. It is global, so the
    // destructor sets it back to 1 for the conversions that follow, also when a scope is left
    // early.
    SmallestSteps() { model::detail::setStepDivisor(size_t(1) << 40); }
    ~SmallestSteps() { model::detail::setStepDivisor(1); }
};

struct Stepped {
    PhotoResult result;
    int steps = 0;
    bool wholeImage = false;
    std::map<PhotoConversion::Stage, int> stepsIn;  // steps by the stage they worked on
};

Stepped runInSteps(const engine::Image& image, const PhotoOptions& options) {
    Stepped out;
    PhotoConversion conversion(image, options);
    for (bool more = true; more;) {
        // The stage is read before the step, since the step may move on to the next one and would
        // then be counted there. The step that returns false has done work too and is counted, so
        // a refused conversion shows one step. The result is taken after that last step.
        const PhotoConversion::Stage stage = conversion.stage();
        more = conversion.step();
        ++out.steps;
        ++out.stepsIn[stage];
    }
    out.wholeImage = conversion.usedWholeImage();
    out.result = conversion.take();
    return out;
}

}  // namespace

TEST(PhotoPipeline, CropSquareAndBlockSizeFollowTheCellCount) {
    struct Case {
        const char* name;
        int width, height;
        PhotoOptions options;
        PhotoResult::Status status;
        PixelRect crop;
        int scaledWidth, scaledHeight, block;
        const char* error;
    };
    // The block is 768 / 40 = 19.2, rounded down to 19, so the crop becomes 40 * 19 = 760 wide
    // and, being half as high, 380 high.
    PhotoOptions cropped = cells(40);
    cropped.hasCrop = true;
    cropped.crop = {10, 20, 200, 100};
    PhotoOptions outside = cropped;
    outside.crop = {250, 0, 100, 100};
    PhotoOptions tall = cells(100);
    tall.hasCrop = true;
    // At 100 cells across 20 pixels a cell covers 0.2 pixels, so 300 rows would make 1500 cells.
    tall.crop = {0, 0, 20, 300};
    PhotoOptions block;
    // With a block size and no cell count nothing is scaled or cropped: 300 x 200 is cut into 100
    // x 67 cells, just within the limit. Block 2 below would need 150 across.
    block.blockSize = 3;
    PhotoOptions smallBlock;
    smallBlock.blockSize = 2;
    const Case cases[] = {
        {"centred square of a wide photo",
         300,
         200,
         cells(50),
         PhotoResult::Status::Done,
         {50, 0, 200, 200},
         750,
         750,
         15,
         ""},
        {"768 / 48 is exactly 16", 120, 120, cells(48), PhotoResult::Status::Done, {0, 0, 120, 120}, 768, 768, 16, ""},
        {"a crop twice as wide as high",
         300,
         200,
         cropped,
         PhotoResult::Status::Done,
         {10, 20, 200, 100},
         760,
         380,
         19,
         ""},
        {"crop outside",
         300,
         200,
         outside,
         PhotoResult::Status::BadOptions,
         {},
         0,
         0,
         0,
         "the crop 250,0,100,100 reaches outside the 300x200 image"},
        {"crop too tall",
         300,
         300,
         tall,
         PhotoResult::Status::BadOptions,
         {},
         0,
         0,
         0,
         "the crop is 1500 cells high at 100 across; at most 100"},
        {"101 cells", 300, 300, cells(101), PhotoResult::Status::BadOptions, {}, 0, 0, 0, "at most 100 cells"},
        {"block as it is", 300, 200, block, PhotoResult::Status::Done, {0, 0, 300, 200}, 300, 200, 3, ""},
        {"block too small",
         300,
         200,
         smallBlock,
         PhotoResult::Status::BadOptions,
         {},
         0,
         0,
         0,
         "block 2 gives 150 x 100 cells; at most 100 x 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PhotoResult r = PhotoPipeline::convert(photo(c.width, c.height), c.options);
        ASSERT_EQ(r.status, c.status) << r.error;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        if (!r.ok()) {
            // A refused conversion hands out no picture, and its sizes are not compared.
            EXPECT_EQ(r.picture, nullptr);
            continue;
        }
        EXPECT_EQ(r.crop.x, c.crop.x);
        EXPECT_EQ(r.crop.y, c.crop.y);
        EXPECT_EQ(r.crop.width, c.crop.width);
        EXPECT_EQ(r.crop.height, c.crop.height);
        EXPECT_EQ(r.scaledWidth, c.scaledWidth);
        EXPECT_EQ(r.scaledHeight, c.scaledHeight);
        EXPECT_EQ(r.blockSize, c.block);
        ASSERT_TRUE(r.picture);
        // Rounded up, because a last block that is only partly filled still makes a cell: 200 rows
        // in blocks of 3 give 67.
        EXPECT_EQ(r.picture->getImageWidth(), (c.scaledWidth + c.block - 1) / c.block);
        EXPECT_EQ(r.picture->getImageHeight(), (c.scaledHeight + c.block - 1) / c.block);
        // The same as cutting the scaled crop by hand.
        const engine::Image scaled =
            c.options.cells ? PhotoPipeline::scaleImage(photo(c.width, c.height), r.crop, c.scaledWidth, c.scaledHeight)
                            : photo(c.width, c.height);
        // No case sets maxColors, so the 50 here has to agree with the default limit.
        const auto expected = model::PixelUtils::pixelScan2(scaled, 50, c.block);
        EXPECT_EQ(model::PixelImage::serialize(*r.picture), model::PixelImage::serialize(*expected));
    }
}

TEST(PhotoPipeline, EncodedPhotosGiveTheSamePictureAsDecodedOnes) {
    const engine::Image rgba = photo(90, 70, engine::Image::PixelFormat::RGBA8888, 200);
    const engine::Image rgb = photo(90, 70);
    std::string png, jpg;
    ASSERT_TRUE(rgba.encodePNG(png));
    ASSERT_TRUE(rgb.encodeJPEG(jpg, 90));
    for (const std::string* bytes : {&png, &jpg}) {
        // The comparison starts from the decoded pixels and not from the source photo, because
        // JPEG loses detail and would give other colours.
        engine::Image decoded;
        ASSERT_TRUE(decoded.initWithImageData(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
        PhotoOptions withBlock;
        withBlock.blockSize = 1;
        for (const PhotoOptions& o : {cells(30), cells(7), withBlock}) {
            const PhotoResult a = PhotoPipeline::convert(decoded, o);
            const PhotoResult b =
                PhotoPipeline::convertEncoded(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), o);
            ASSERT_TRUE(a.ok()) << a.error;
            ASSERT_TRUE(b.ok()) << b.error;
            EXPECT_EQ(model::PixelImage::serialize(*a.picture), model::PixelImage::serialize(*b.picture));
        }
    }
}

TEST(PhotoPipeline, RefusesWhatCannotBecomeAPictureWithAReason) {
    // Too large for one cell per pixel: told from the header alone, before any pixel is decoded.
    std::string jpg;
    ASSERT_TRUE(photo(160, 90).encodeJPEG(jpg));
    // FF DA is the JPEG marker that opens the coded pixel data. The cut keeps it and a few bytes
    // after it, so the size can be read but the pixels cannot. Getting BadOptions instead of a
    // decoding error shows that the cell limit is checked first.
    const std::string header = jpg.substr(0, jpg.rfind("\xFF\xDA") + 20);
    PhotoOptions block;
    block.blockSize = 1;
    PhotoResult r =
        PhotoPipeline::convertEncoded(reinterpret_cast<const uint8_t*>(header.data()), header.size(), block);
    EXPECT_EQ(r.status, PhotoResult::Status::BadOptions);
    EXPECT_NE(r.error.find("block 1 gives 160 x 90 cells"), std::string::npos) << r.error;

    // All but transparent: no cells, so nothing a reader would take back.
    r = PhotoPipeline::convert(photo(64, 64, engine::Image::PixelFormat::RGBA8888, 40), cells(8));
    // Failed and not BadOptions: the options are fine, the photo is what gives nothing. Alpha 40
    // leaves no cell, while photos with alpha 120 and 200 convert in other tests.
    EXPECT_EQ(r.status, PhotoResult::Status::Failed);
    EXPECT_NE(r.error.find("no cells"), std::string::npos) << r.error;
    EXPECT_EQ(r.picture, nullptr);

    r = PhotoPipeline::convertEncoded(reinterpret_cast<const uint8_t*>("nope"), 4, cells(8));
    EXPECT_EQ(r.status, PhotoResult::Status::Failed);
    EXPECT_NE(r.error.find("cannot decode: not a PNG or JPEG image"), std::string::npos) << r.error;
}

TEST(PhotoPipeline, AJpegDecodedRowByRowGivesThePictureOfTheWholeImage) {
    // Half flat (one colour box of far more pixels than a packed counter takes), half textured.
    const int w = 320, h = 200;
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool flat = x < w / 2;
            px.insert(px.end(), {uint8_t(flat ? 200 : (x * 7 + y) % 256), uint8_t(flat ? 90 : (x * y) % 253),
                                 uint8_t(flat ? 30 : (x + 3 * y) % 251)});
        }
    }
    engine::Image source;
    ASSERT_TRUE(source.initWithRawData(w, h, engine::Image::PixelFormat::RGB888, std::move(px)));
    std::string jpg;
    ASSERT_TRUE(source.encodeJPEG(jpg, 95));
    engine::Image decoded;
    ASSERT_TRUE(decoded.initWithImageData(reinterpret_cast<const uint8_t*>(jpg.data()), jpg.size()));

    PhotoOptions cropped = cells(25);
    cropped.hasCrop = true;
    // The offsets 37 and 11 do not fall on the 8-pixel blocks of a JPEG, so the crop starts inside
    // one.
    cropped.crop = {37, 11, 250, 180};
    PhotoOptions block;
    block.blockSize = 4;
    PhotoOptions few = cells(100);
    few.maxColors = 3;
    for (const PhotoOptions& o : {cells(50), cells(3), cropped, block, few}) {
        SCOPED_TRACE("cells " + std::to_string(o.cells) + " block " + std::to_string(o.blockSize));
        const PhotoResult r =
            PhotoPipeline::convertEncoded(reinterpret_cast<const uint8_t*>(jpg.data()), jpg.size(), o);
        ASSERT_TRUE(r.ok()) << r.error;
        const engine::Image scaled =
            o.cells ? PhotoPipeline::scaleImage(decoded, r.crop, r.scaledWidth, r.scaledHeight) : decoded;
        const auto whole = model::PixelUtils::pixelScan2(scaled, o.maxColors, r.blockSize);
        EXPECT_EQ(model::PixelImage::serialize(*r.picture), model::PixelImage::serialize(*whole));
    }

    // Damage below the part used is still told.
    const std::string gutted = jpg.substr(0, jpg.size() * 2 / 3) + "\xFF\xD9";
    PhotoOptions top = cells(10);
    top.hasCrop = true;
    top.crop = {0, 0, 50, 20};
    const PhotoResult r =
        PhotoPipeline::convertEncoded(reinterpret_cast<const uint8_t*>(gutted.data()), gutted.size(), top);
    EXPECT_EQ(r.status, PhotoResult::Status::Failed);
    EXPECT_NE(r.error.find("damaged JPEG"), std::string::npos) << r.error;
}

TEST(PhotoPipeline, PlainLoopsGiveWhatTheVectorLoopsGive) {
    // Machines without the x86 vector instructions (and other processors) take the plain loops.
    struct Case {
        int width, height, cells;
        engine::Image::PixelFormat format;
    };
    // The scaled widths are 750, 763, 750 and 760, none a multiple of 16, so rows also end in
    // pixels that do not fill a wide vector.
    const Case cases[] = {{300, 200, 50, engine::Image::PixelFormat::RGB888},
                          {90, 333, 7, engine::Image::PixelFormat::RGB888},
                          {47, 47, 30, engine::Image::PixelFormat::RGB888},
                          {120, 90, 20, engine::Image::PixelFormat::RGBA8888}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const engine::Image image = photo(c.width, c.height, c.format, 120);
        std::string results[2];
        for (bool vector : {true, false}) {
            model::detail::setVectorKernelsAllowed(vector);
            const PhotoResult r = PhotoPipeline::convert(image, cells(c.cells));
            const engine::Image scaled = PhotoPipeline::scaleImage(image, r.crop, r.scaledWidth, r.scaledHeight);
            // Switched back before the assertion, which leaves the test on failure and would
            // otherwise keep the plain loops on for later tests.
            model::detail::setVectorKernelsAllowed(true);
            ASSERT_TRUE(r.ok()) << r.error;
            // The scaled pixels are compared along with the picture, since a small difference in
            // scaling could vanish when the colours are reduced.
            results[vector ? 0 : 1] = model::PixelImage::serialize(*r.picture) +
                                      std::string(reinterpret_cast<const char*>(scaled.getData()), scaled.getDataLen());
        }
        EXPECT_EQ(results[0], results[1]);
    }
}

// The conversion in steps, cut as finely as it can be, gives the one-call result and the reference picture of the
// scaled crop: scaled down, scaled up, with alpha, as it is, both ways through the whole image, and refused.
TEST(PhotoPipeline, TheConversionInStepsGivesTheReferencePicture) {
    struct Case {
        const char* name;
        engine::Image image;
        PhotoOptions options;
        PhotoResult::Status status;
        bool wholeImage;
    };
    PhotoOptions wide = cells(40);
    wide.hasCrop = true;
    wide.crop = {10, 20, 100, 50};
    // The block is 240 / 40 = 6, so the 100 x 50 crop grows to 240 x 120.
    wide.importSide = 240;
    PhotoOptions block;
    block.blockSize = 3;
    PhotoOptions fewFromQuarters = cells(48);  // 768 / 48 is 16: the quarters come through the scaling exactly
    fewFromQuarters.maxColors = 3;
    PhotoOptions fewBlocks;
    fewBlocks.blockSize = 4;
    fewBlocks.maxColors = 3;
    PhotoOptions outside = wide;
    outside.crop = {250, 0, 100, 100};
    // A smaller import side keeps the reference quick; the shrinks still take both kinds of scaling.
    PhotoOptions small = cells(40);
    small.importSide = 240;
    std::vector<Case> cases;
    // The centred square of 450 shrinks to 240, a factor of 1.875; the 900 of the next photo gives
    // 3.75. The two lie on either side of 2, where the kind of scaling changes.
    cases.push_back({"scaled down less than twice", photo(600, 450), small, PhotoResult::Status::Done, false});
    cases.push_back({"scaled down more than twice", photo(1200, 900), small, PhotoResult::Status::Done, false});
    // Equal counts at the last merge here too: the whole-image way for a picture that is no contrived one.
    cases.push_back({"scaled up from a wide crop with alpha",
                     photo(300, 200, engine::Image::PixelFormat::RGBA8888, 200), wide, PhotoResult::Status::Done,
                     true});
    cases.push_back({"blocks of the photo as it is", photo(300, 200), block, PhotoResult::Status::Done, false});
    cases.push_back({"equal counts, scaled", quarters(768), fewFromQuarters, PhotoResult::Status::Done, true});
    cases.push_back({"equal counts, as it is", quarters(64), fewBlocks, PhotoResult::Status::Done, true});
    cases.push_back({"a crop outside", photo(300, 200), outside, PhotoResult::Status::BadOptions, false});
    cases.push_back({"no cells", photo(64, 64, engine::Image::PixelFormat::RGBA8888, 40), cells(8),
                     PhotoResult::Status::Failed, false});
    cases.push_back({"no pixels", engine::Image(), cells(8), PhotoResult::Status::Failed, false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::LogCapture quiet;
        const PhotoResult once = PhotoPipeline::convert(c.image, c.options);
        Stepped stepped;
        {
            // The scope ends before the checks, so the smallest steps hold for this one run and
            // not for the calls to scaleImage below.
            SmallestSteps smallest;
            stepped = runInSteps(c.image, c.options);
        }
        const PhotoResult& r = stepped.result;
        ASSERT_EQ(r.status, c.status) << r.error;
        EXPECT_EQ(r.status, once.status);
        EXPECT_EQ(r.error, once.error);
        // Pins the way taken, not just the picture: a tie must lead through the whole image, and
        // the other cases must do without it.
        EXPECT_EQ(stepped.wholeImage, c.wholeImage);
        EXPECT_EQ(std::make_tuple(r.crop.x, r.crop.y, r.crop.width, r.crop.height, r.scaledWidth, r.scaledHeight,
                                  r.blockSize, r.photoWidth, r.photoHeight),
                  std::make_tuple(once.crop.x, once.crop.y, once.crop.width, once.crop.height, once.scaledWidth,
                                  once.scaledHeight, once.blockSize, once.photoWidth, once.photoHeight));
        if (!r.ok()) {
            EXPECT_EQ(r.picture, nullptr);
            EXPECT_FALSE(r.error.empty());
            if (r.status == PhotoResult::Status::BadOptions) {
                EXPECT_EQ(stepped.steps, 1) << "refused before a pixel is read";
            }
            continue;
        }
        ASSERT_TRUE(r.picture);
        ASSERT_TRUE(once.picture);
        EXPECT_GE(stepped.steps, r.scaledHeight) << "a row a step at the smallest";
        // Without a cell count the target size is that of the crop, so scaleImage changes no size
        // and only brings the pixels into the form the reference is given.
        const engine::Image scaled = c.options.cells
                                         ? PhotoPipeline::scaleImage(c.image, r.crop, r.scaledWidth, r.scaledHeight)
                                         : PhotoPipeline::scaleImage(c.image, r.crop, r.crop.width, r.crop.height);
        const reference::Result expected = reference::pixelScan2(scaled, c.options.maxColors, r.blockSize);
        EXPECT_TRUE(conversiontest::samePicture(*r.picture, *expected.picture));
        EXPECT_TRUE(conversiontest::samePicture(*once.picture, *expected.picture));
    }
}

// At the photo import's size every stage is cut into many steps, the whole-image way too; none does it all at once.
TEST(PhotoPipeline, AnImportSizedConversionTakesManySteps) {
    using Stage = PhotoConversion::Stage;
    // The centred 1200 x 1200 square shrinks to 720, as 768 / 80 rounds down to blocks of 9. The
    // step divisor is 1 here, so these are the normal steps.
    const Stepped usual = runInSteps(photo(1600, 1200), cells(80));
    ASSERT_TRUE(usual.result.ok()) << usual.result.error;
    EXPECT_FALSE(usual.wholeImage);
    EXPECT_GE(usual.stepsIn.at(Stage::Rows), 4);
    EXPECT_GE(usual.stepsIn.at(Stage::Palette), 3);
    // Asked with count, because at would throw for a stage that was not entered.
    EXPECT_EQ(usual.stepsIn.count(Stage::WholeImageRows), 0u);

    PhotoOptions few = cells(48);
    few.maxColors = 3;
    const Stepped whole = runInSteps(quarters(768), few);
    ASSERT_TRUE(whole.result.ok()) << whole.result.error;
    EXPECT_TRUE(whole.wholeImage);
    // The usual rows come first here too; the whole-image stages are added to them, not put in
    // their place. The numbers are lower bounds, so steps may become finer without breaking the
    // test.
    EXPECT_GE(whole.stepsIn.at(Stage::Rows), 2);
    EXPECT_GE(whole.stepsIn.at(Stage::WholeImageRows), 2);
    EXPECT_GE(whole.stepsIn.at(Stage::WholeImagePalette), 15);
}
