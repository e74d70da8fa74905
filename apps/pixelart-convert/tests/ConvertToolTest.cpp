// Runs the built pixelart-convert as a person would and checks exit codes, messages and the files it leaves.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/Image.h"
#include "model/PhotoPipeline.h"
#include "model/PixelImage.h"
#include "model/PixelMap.h"
#include "model/PixelUtils.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// code is -1 when the shell that ran the tool did not exit normally, a value that matches no
// expected exit code.
struct ToolRun {
    int code = -1;
    std::string out;
    std::string err;
};

// Wraps s in single quotes for the shell. A quote inside closes the string, adds an escaped quote
// and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Runs the tool with the arguments; shellPrefix (such as resource limits) is run by the shell first.
ToolRun runTool(const std::vector<std::string>& args, const TempDir& scratch, const std::string& shellPrefix = "") {
    // exec lets the tool take the place of the shell, so limits and ignored signals set by
    // shellPrefix carry over to it.
    std::string cmd = shellPrefix + "exec " + quote(PIXELART_CONVERT_EXE);
    for (const std::string& a : args) {
        cmd += " " + quote(a);
    }
    const std::string out = scratch.file("stdout.txt");
    const std::string err = scratch.file("stderr.txt");
    cmd += " >" + quote(out) + " 2>" + quote(err) + " </dev/null";
    // The finished command is quoted once more as a single argument of an inner sh, so the prefix
    // acts on that shell and not on the one std::system starts.
    cmd = "sh -c " + quote(cmd);
    ToolRun r;
    const int status = std::system(cmd.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = testsupport::readFile(out);
    r.err = testsupport::readFile(err);
    // Removed so that tests which send their output straight to the scratch folder find just the
    // tool's files in it.
    fs::remove(out);
    fs::remove(err);
    return r;
}

// Sorted because the iterator promises no order, which would make comparisons with a literal list
// fail by chance. A folder that cannot be opened gives an empty list, since ec takes the error.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string photo(const std::string& name) {
    return testsupport::testdataDir() + "photos/" + name;
}

// A real JPEG whose frame header claims 9000 x 9000 pixels (81 megapixels).
std::string hugeJpeg() {
    // Starts from a small image that the encoder really wrote, so the size in the header is the
    // one thing that is false.
    engine::Image small;
    EXPECT_TRUE(small.initWithRawData(8, 8, engine::Image::PixelFormat::RGB888, std::vector<uint8_t>(8 * 8 * 3, 90)));
    std::string jpeg;
    EXPECT_TRUE(small.encodeJPEG(jpeg));
    // Looks for the frame header, marker FF C0 (baseline) or FF C2 (progressive). Both sizes are
    // stored high byte first: 0x23 0x28 is 35 * 256 + 40 = 9000. The bound i + 8 keeps the last
    // byte changed inside the string.
    for (size_t i = 0; i + 8 < jpeg.size(); ++i) {
        if (uint8_t(jpeg[i]) == 0xFF && (uint8_t(jpeg[i + 1]) == 0xC0 || uint8_t(jpeg[i + 1]) == 0xC2)) {
            // marker, length (2), precision (1), height (2), width (2)
            jpeg[i + 5] = char(0x23);
            jpeg[i + 6] = char(0x28);
            jpeg[i + 7] = char(0x23);
            jpeg[i + 8] = char(0x28);
            break;
        }
    }
    return jpeg;
}

// A w x h RGB photo of smooth colours with some noise, saved as PNG at path.
void writePhoto(const std::string& path, int w, int h, unsigned seed) {
    std::vector<uint8_t> px;
    px.reserve(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // A linear congruential step that wraps in unsigned arithmetic, so a seed gives the
            // same photo on each run. Its top four bits add 0 to 15 to the blue value, which is
            // what makes photos of different seeds differ.
            seed = seed * 1103515245u + 12345u;
            px.insert(px.end(), {uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t((x ^ y) + (seed >> 28))});
        }
    }
    engine::Image image;
    // A failed ASSERT leaves this helper but not the calling test, which would go on without the
    // file.
    ASSERT_TRUE(image.initWithRawData(w, h, engine::Image::PixelFormat::RGB888, std::move(px)));
    ASSERT_TRUE(image.saveToFile(path));
}

}  // namespace

// Each step starts from the files the one before it left, so their order matters. The first run
// sets the baseline, and later runs try to replace it under the same name with a different photo,
// so that a file replaced by mistake shows up as changed content.
TEST(PixelartConvert, AFailedRunLeavesTheOldFilesAndSaysWhy) {
    TempDir dir;
    const std::string out = dir.file("out");
    writePhoto(dir.file("first.png"), 120, 120, 1);
    writePhoto(dir.file("second.png"), 120, 120, 2);
    const std::vector<std::string> second = {dir.file("second.png"), "--cells", "60", "--out", out, "--name", "pic"};
    ASSERT_EQ(runTool({dir.file("first.png"), "--cells", "60", "--out", out, "--name", "pic"}, dir).code, 0);
    const std::string qm1 = testsupport::readFile(out + "/pic.qm1");
    const std::string qm2 = testsupport::readFile(out + "/pic.qm2");
    const std::string png = testsupport::readFile(out + "/pic.png");
    // Written in the order in which filesIn sorts the names.
    const std::vector<std::string> before = {"pic.png", "pic.qm1", "pic.qm2"};
    auto unchanged = [&] {
        EXPECT_EQ(testsupport::readFile(out + "/pic.qm1"), qm1);
        EXPECT_EQ(testsupport::readFile(out + "/pic.qm2"), qm2);
        EXPECT_EQ(testsupport::readFile(out + "/pic.png"), png);
    };

    // A full disk (writes beyond 4 KiB fail; the signal that would end the tool is ignored): the reason is told.
    ToolRun r = runTool(second, dir, "trap '' XFSZ; ulimit -f 8; ");
    // trap '' ignores SIGXFSZ, and an ignored signal stays ignored across exec. The write then
    // fails with EFBIG, whose system text is the one looked for below.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    unchanged();
    EXPECT_EQ(filesIn(out), before) << "no temporaries left";

    // Killed in the middle of writing: what it left is cleaned by the next run, which replaces all files.
    r = runTool(second, dir, "ulimit -f 8; ");
    // Without the trap SIGXFSZ ends the process, which gets no chance to clean up. Depending on
    // the shell this arrives as -1 or as 128 plus the signal number, so the test asks just for a
    // non-zero code.
    EXPECT_NE(r.code, 0);
    unchanged();
    EXPECT_GT(filesIn(out).size(), before.size()) << "the killed run left its temporary";
    // A planted link where an older tool put its temporary is never followed.
    const std::string victim = dir.file("victim.txt");
    // Opening the linked name for writing would go through to this file and change its text.
    testsupport::writeFile(victim, "keep");
    fs::create_symlink(victim, out + "/.pic.qm1.partial");
    r = runTool(second, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    // The second photo gives a different state from the first, so this shows that the replacement
    // took place.
    EXPECT_NE(testsupport::readFile(out + "/pic.qm2"), qm2);
    EXPECT_EQ(testsupport::readFile(victim), "keep");
    // The killed run's temporary is gone, while the planted link is still there.
    EXPECT_EQ(filesIn(out), (std::vector<std::string>{".pic.qm1.partial", "pic.png", "pic.qm1", "pic.qm2"}));

    // The preview's name taken by a folder: nothing is replaced.
    fs::remove(out + "/pic.png");
    // The preview comes last in the tool's list of files, so the other two precede the one that
    // cannot be replaced. The folder holds the second photo's files and this run uses the first
    // photo, so an unchanged qm1 shows that the set fails as a whole.
    fs::create_directory(out + "/pic.png");
    const std::string qm1Now = testsupport::readFile(out + "/pic.qm1");
    r = runTool({dir.file("first.png"), "--cells", "60", "--out", out, "--name", "pic"}, dir);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("pic.png: a folder of that name is in the way"), std::string::npos) << r.err;
    EXPECT_EQ(testsupport::readFile(out + "/pic.qm1"), qm1Now);
}

// Runs a table of bad inputs and checks the form of each failure along with its code: a single
// line that begins with the program's name, and an output folder that is still empty. Code 2
// stands for arguments that cannot work, 1 for a file or folder that fails.
TEST(PixelartConvert, RefusesBadInputWithOneLineAndWritesNothing) {
    TempDir dir;
    const std::string out = dir.file("out");
    fs::create_directories(out);
    testsupport::writeFile(dir.file("text.png"), "this is not an image");
    testsupport::writeFile(dir.file("empty.jpg"), "");
    testsupport::writeFile(dir.file("huge.jpg"), hugeJpeg());
    // Serves as --out in one case: a folder cannot be made where a regular file has the name.
    testsupport::writeFile(dir.file("afile"), "x");
    fs::create_directories(dir.file("nopics"));
    const std::string astronaut = photo("astronaut.png");
    const std::string hubble = photo("hubble_deep_field.jpg");

    // message is a part of the expected line, not the whole of it.
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    // Several entries sit just past a limit: 0 and 101 cells, 0 and 257 colours. A crop from x =
    // 500 with width 100 would end at 600 in an image 512 wide. With 100 cells on a crop 100 wide
    // a cell is one source pixel, so a height of 400 would need 400 cells.
    const std::vector<Case> cases = {
        {{}, 2, "no photo given"},
        {{astronaut}, 2, "give --cells N or --block B"},
        {{dir.file("missing.png"), "--cells", "40"}, 1, "no such file"},
        {{dir.path(), "--cells", "40"}, 1, "not a file"},
        {{dir.file("text.png"), "--cells", "40"}, 1, "cannot decode"},
        {{dir.file("empty.jpg"), "--cells", "40"}, 1, "cannot decode"},
        {{dir.file("huge.jpg"), "--cells", "40"}, 1, "9000x9000"},
        {{astronaut, "--cells", "0"}, 2, "--cells must be a whole number from 1 to 100"},
        {{astronaut, "--cells", "101"}, 2, "--cells must be"},
        {{astronaut, "--cells", "4x"}, 2, "--cells must be"},
        {{astronaut, "--cells"}, 2, "--cells needs a value"},
        {{astronaut, "--cells", "40", "--colors", "0"}, 2, "--colors must be a whole number from 1 to 256"},
        {{astronaut, "--cells", "40", "--colors", "257"}, 2, "--colors must be"},
        {{astronaut, "--cells", "40", "--block", "4"}, 2, "not both"},
        {{astronaut, "--block", "0"}, 2, "--block must be"},
        {{hubble, "--block", "8"}, 2, "gives 125 x 109 cells; at most 100 x 100"},
        {{astronaut, "--block", "4", "--crop", "0,0,10,10"}, 2, "--crop goes with --cells"},
        {{astronaut, "--cells", "40", "--crop", "1,2,3"}, 2, "--crop must be X,Y,W,H"},
        {{astronaut, "--cells", "40", "--crop", "0,0,0,10"}, 2, "--crop must be"},
        {{astronaut, "--cells", "40", "--crop", "500,0,100,100"}, 2, "reaches outside the 512x512 image"},
        {{astronaut, "--cells", "100", "--crop", "0,0,100,400"}, 2, "400 cells high"},
        {{astronaut, "--cells", "40", "--name", "a/b"}, 2, "--name must be a plain file name"},
        {{astronaut, "--cells", "40", "--frobnicate"}, 2, "unknown option --frobnicate"},
        {{astronaut, astronaut, "--cells", "40"}, 2, "one photo at a time"},
        {{astronaut, "--cells", "40", "--out", dir.file("afile")}, 1, "cannot create the folder"},
        {{"--generate", dir.file("none")}, 1, "cannot open the folder"},
        {{"--generate", dir.file("nopics")}, 1, "no pic_01.png .. pic_100.png"},
        {{"--generate", dir.file("nopics"), "--cells", "3"}, 2, "--generate takes only a folder and --out"},
    };
    for (const Case& c : cases) {
        std::string line;
        // Goes into the trace, so a failed check names the arguments of its case.
        for (const auto& a : c.args) {
            line += a + " ";
        }
        SCOPED_TRACE(line);
        std::vector<std::string> args = c.args;
        // Cases without their own --out get the shared folder, where a stray file is noticed
        // below. In the case that ends with a bare --cells this puts --out right behind it, so
        // that case also tests that an option is not taken for a value.
        if (std::find(args.begin(), args.end(), "--out") == args.end() &&
            std::find(args.begin(), args.end(), "--generate") == args.end()) {
            args.insert(args.end(), {"--out", out});
        }
        const ToolRun r = runTool(args, dir);
        EXPECT_EQ(r.code, c.code);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("pixelart-convert: ", 0), 0u) << r.err;
        // Checked after each case, so a stray file is blamed on the case that wrote it.
        EXPECT_TRUE(filesIn(out).empty());
    }
}

// Checks one conversion in three ways: against the same steps run in-process, by reading the files
// back, and by sampling pixels of the preview.
TEST(PixelartConvert, ConvertsAPhotoIntoFilesThatReadBack) {
    TempDir dir;
    const std::string out = dir.file("result");
    const ToolRun r = runTool({photo("astronaut.png"), "--cells", "48", "--out", out, "--name", "astro"}, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_NE(r.out.find("grid 48 x 48 cells of 16 pixels"), std::string::npos) << r.out;
    EXPECT_EQ(filesIn(out), (std::vector<std::string>{"astro.png", "astro.qm1", "astro.qm2"}));

    // The same conversion in-process: centred square (the whole 512 x 512), scaled to 768 = 16 x 48, block 16.
    engine::Image source;
    ASSERT_TRUE(source.initWithImageFile(photo("astronaut.png")));
    const engine::Image scaled = model::PhotoPipeline::scaleImage(source, {0, 0, 512, 512}, 768, 768);
    // The run had no --colors, so 50 here is the tool's default.
    const auto expected = model::PixelUtils::pixelScan2(scaled, 50, 16);
    ASSERT_TRUE(expected);
    EXPECT_EQ(testsupport::readFile(out + "/astro.qm1"), model::PixelImage::serialize(*expected));

    const auto picture = model::PixelImage::deserializeFromFile(out + "/astro.qm1");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->getImageWidth(), 48);
    EXPECT_EQ(picture->getImageHeight(), 48);
    // The upper bound is the colour limit itself; the lower one catches a palette that has
    // collapsed to a few colours.
    EXPECT_LE(picture->getDataMap().size(), 50u);
    EXPECT_GE(picture->getDataMap().size(), 20u);
    const std::string state = testsupport::readFile(out + "/astro.qm2");
    EXPECT_EQ(state.rfind("ver7\n", 0), 0u);
    const auto map = model::PixelMap::deserializeFromFile(out + "/astro.qm2");
    ASSERT_TRUE(map);
    // 2304 cells, one for each position of the grid, so this photo leaves no gaps.
    EXPECT_EQ(map->getPixelCount(), 48 * 48);
    EXPECT_EQ(map->getColoredPixelCount(), 0);
    for (const auto& [pos, info] : map->getPixelStatusMap()) {
        ASSERT_EQ(info.status, 0);
    }

    // The preview: square cells of the palette colour; a cell's corner pixel is never covered by its number.
    engine::Image preview;
    ASSERT_TRUE(preview.initWithImageFile(out + "/astro.png"));
    // previewCellPixels gives 960 / 48 = 20 here, but the checks ask just for whole, square cells
    // of at least 12 pixels, its lower limit.
    ASSERT_EQ(preview.getWidth() % 48, 0);
    const int cell = preview.getWidth() / 48;
    EXPECT_EQ(preview.getHeight(), preview.getWidth());
    EXPECT_GE(cell, 12);
    const auto sorted = picture->getSortedImageData();
    // Samples one palette entry in seven; i + 1 in the message is the number drawn in that
    // colour's cells.
    for (size_t i = 0; i < sorted.size(); i += 7) {
        const model::CellPos p = sorted[i]->getPixelList().front();
        // p.y counts from the bottom of 48 rows, so 47 - p.y is the row from the top. Multiplied
        // by cell it leads to the top left pixel of the cell, and the decoded image's own pixel
        // size sets the byte offset.
        const uint8_t* px =
            preview.getData() + (size_t((47 - p.y) * cell) * size_t(preview.getWidth()) + size_t(p.x * cell)) *
                                    size_t(preview.getBytesPerPixel());
        EXPECT_EQ(model::Tintel(px[0], px[1], px[2]), sorted[i]->getColor()) << "palette number " << i + 1;
    }
}

// With a block of 1 each pixel becomes a cell, so the grid has the image's own 70 x 46 and no
// square is cut out of it. Without --name the files take the photo's stem.
TEST(PixelartConvert, BlockModeKeepsTheImageAsItIs) {
    TempDir dir;
    const ToolRun r =
        runTool({photo("rose.png"), "--block", "1", "--colors", "20", "--no-preview", "--out", dir.path()}, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"rose.qm1", "rose.qm2"}));
    engine::Image source;
    ASSERT_TRUE(source.initWithImageFile(photo("rose.png")));
    const auto expected = model::PixelUtils::pixelScan2(source, 20, 1);
    EXPECT_EQ(testsupport::readFile(dir.file("rose.qm1")), model::PixelImage::serialize(*expected));
    EXPECT_EQ(expected->getImageWidth(), 70);
    EXPECT_EQ(expected->getImageHeight(), 46);
}

// The expected grey is worked out from the colours stored in the qm1 file, so the test also needs
// --grey to leave the saved palette coloured.
TEST(PixelartConvert, GreyPreviewUsesTheGreyOfEachColour) {
    TempDir dir;
    const ToolRun r = runTool({photo("rose.png"), "--cells", "10", "--grey", "--out", dir.path()}, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    engine::Image preview;
    ASSERT_TRUE(preview.initWithImageFile(dir.file("rose.png")));
    const auto picture = model::PixelImage::deserializeFromFile(dir.file("rose.qm1"));
    ASSERT_TRUE(picture);
    // rose.png is 70 x 46: the centred square is 46 x 46, so 10 x 10 cells.
    EXPECT_EQ(picture->getImageWidth(), 10);
    EXPECT_EQ(picture->getImageHeight(), 10);
    // 960 / 10 would be 96, which previewCellPixels holds at 64, so the preview is 640 pixels
    // wide.
    const int cell = preview.getWidth() / 10;
    for (const model::PixelArray* a : picture->getSortedImageData()) {
        const model::CellPos p = a->getPixelList().front();
        // Reads the cell's top left pixel, which the number does not cover; with ten rows counted
        // from the bottom, 9 - p.y is the row from the top.
        const uint8_t* px =
            preview.getData() + (size_t((9 - p.y) * cell) * size_t(preview.getWidth()) + size_t(p.x * cell)) * 3;
        EXPECT_EQ(model::Tintel(px[0], px[1], px[2]), a->getColor().toGreyScale());
    }
}

// With just pictures 1 and 7 present the progress total is 2: it counts the files found, not the
// highest number.
TEST(PixelartConvert, GeneratesShippedPicturesWithAProgressLineEach) {
    TempDir dir;
    const std::string folder = dir.file("Animals_0");
    fs::create_directories(folder);
    engine::Image pic;
    std::vector<uint8_t> px;
    for (int i = 0; i < 12 * 9; ++i) {
        // One pixel in five is fully transparent, so the comparison at the end covers transparency
        // too.
        px.insert(px.end(), {uint8_t(i * 7), uint8_t(i * 3), uint8_t(200 - i), uint8_t(i % 5 ? 255 : 0)});
    }
    ASSERT_TRUE(pic.initWithRawData(12, 9, engine::Image::PixelFormat::RGBA8888, px));
    ASSERT_TRUE(pic.saveToFile(folder + "/pic_01.png"));
    ASSERT_TRUE(pic.saveToFile(folder + "/pic_07.png"));
    const ToolRun r = runTool({"--generate", folder, "--out", dir.file("gen")}, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("[1/2] pic_01.png"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[2/2] pic_07.png"), std::string::npos) << r.out;
    // Batch mode writes no preview, so a .png would show up here as an extra name.
    EXPECT_EQ(filesIn(dir.file("gen")),
              (std::vector<std::string>{"pic_01.qm1", "pic_01.qm2", "pic_07.qm1", "pic_07.qm2"}));
    // 20 colours and one cell per pixel are the fixed settings of batch mode, as the usage text
    // says.
    const auto expected = model::PixelUtils::pixelScan2(pic, 20, 1);
    EXPECT_EQ(testsupport::readFile(dir.file("gen/pic_07.qm1")), model::PixelImage::serialize(*expected));
}

// Help goes to out with code 0, whereas a bad command line goes to err with code 2.
TEST(PixelartConvert, HelpExplainsTheOptions) {
    TempDir dir;
    const ToolRun r = runTool({"--help"}, dir);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("--cells N"), std::string::npos);
    EXPECT_NE(r.out.find("--generate"), std::string::npos);
}

// Two pictures fail and one succeeds in the same run: a failure does not stop the batch, but it
// does turn the exit code into 1.
TEST(PixelartConvert, GenerateRefusesSourcesTheBoardCannotShow) {
    TempDir dir;
    const std::string folder = dir.file("Food_0");
    fs::create_directories(folder);
    engine::Image wide, clear;
    // 101 is one more than the limit across.
    ASSERT_TRUE(wide.initWithRawData(101, 2, engine::Image::PixelFormat::RGB888, std::vector<uint8_t>(101 * 2 * 3, 9)));
    // Alpha is 0 throughout, which leaves nothing to make a cell of.
    ASSERT_TRUE(clear.initWithRawData(4, 4, engine::Image::PixelFormat::RGBA8888, std::vector<uint8_t>(4 * 4 * 4, 0)));
    ASSERT_TRUE(wide.saveToFile(folder + "/pic_01.png"));
    ASSERT_TRUE(clear.saveToFile(folder + "/pic_02.png"));
    // Exactly 100 x 100, the largest grid that is accepted.
    writePhoto(folder + "/pic_03.png", 100, 100, 3);
    const ToolRun r = runTool({"--generate", folder, "--out", dir.file("gen")}, dir);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("pic_01.png failed: the image is 101 x 2 pixels; shipped pictures have one cell per pixel, at "
                         "most 100 x 100"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("pic_02.png failed: the picture has no cells"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1 of 3 pictures written"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("2 pictures could not be converted"), std::string::npos) << r.err;
    // The refused pictures leave no files behind, not even one of a pair.
    EXPECT_EQ(filesIn(dir.file("gen")), (std::vector<std::string>{"pic_03.qm1", "pic_03.qm2"}));
}
