// The picture catalogue's build tool: tidies rendered icons into generator sources, draws gallery images, writes the
// catalogue tables from the manifest and draws the contact sheet. Run by tools/content/build-pictures.sh.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Manifest.h"
#include "Palette.h"
#include "PictureStats.h"
#include "engine/platform/Image.h"
#include "model/GalleryImage.h"
#include "model/PixelImage.h"
#include "model/PixelUtils.h"

namespace {

// Fewest colours clean accepts after tidying: 2 is refused, 3 passes.
constexpr int kMinColors = 3;

// Returns the exit code for a wrong command line, so main can return the call directly. Codes 1
// and 3 are left for failures while a command runs.
int usage() {
    std::cerr << "usage: picture-tool clean RENDERED.png SOURCE.png\n"
                 "       picture-tool gallery PICTURE.qm1 GALLERY.png\n"
                 "       picture-tool list MANIFEST\n"
                 "       picture-tool tables MANIFEST CONFIG_DIR\n"
                 "       picture-tool sheet MANIFEST RESOURCES_DIR SHEET.png [CATEGORY]\n";
    return 2;
}

// Reads the whole file without translating line ends. When the file cannot be opened, out keeps
// its old value; an empty file counts as success and gives empty text.
bool readText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out);
}

// Prints the reason itself, for a read error as well as a parse error, so callers only return 1
// and must not use the manifest after false.
bool loadManifest(const std::string& path, content::Manifest& manifest) {
    std::string text, error;
    if (!readText(path, text)) {
        std::cerr << "picture-tool: cannot read " << path << "\n";
        return false;
    }
    if (!content::parseManifest(text, manifest, error)) {
        std::cerr << "picture-tool: " << path << ": " << error << "\n";
        return false;
    }
    return true;
}

// Returns 1 when reading or writing fails and 3 when too few colours survive, so a calling script
// can tell an unsuitable icon from a file problem.
int clean(const std::string& in, const std::string& out) {
    engine::Image rendered;
    if (!rendered.initWithImageFile(in)) {
        std::cerr << "picture-tool: " << in << ": " << rendered.lastError() << "\n";
        return 1;
    }
    content::CleanResult result;
    const engine::Image cleaned = content::cleanPalette(rendered, content::CleanOptions(), result);
    // The colour count is known only after cleaning. Checking it before the save means a refused
    // icon leaves any existing output file untouched.
    if (result.colors < kMinColors) {
        std::cerr << "picture-tool: " << in << " keeps only " << result.colors << " colours; choose another icon\n";
        return 3;
    }
    if (!cleaned.saveToFile(out)) {
        std::cerr << "picture-tool: cannot write " << out << "\n";
        return 1;
    }
    // The same numbers the contact sheet prints, for choosing icons.
    const auto picture = model::PixelUtils::pixelScan2(cleaned, 20, 1);
    // Measures the cleaned image after scanning it into cells, not the rendered input, so the
    // printed figures describe what was saved.
    const content::PictureStats stats = content::measurePicture(*picture);
    std::printf("%s: %d colours, %d cells, top colour %.1f%%, nearest colours %.1f apart\n", out.c_str(), stats.colors,
                stats.cells, stats.largestShare * 100.0, stats.nearestDistance);
    return 0;
}

int gallery(const std::string& in, const std::string& out) {
    const auto picture = model::PixelImage::deserializeFromFile(in);
    // A picture that loads but has no colours is treated like an unreadable one, so no blank
    // gallery image is written.
    if (!picture || picture->getDataMap().empty()) {
        std::cerr << "picture-tool: cannot read the picture " << in << "\n";
        return 1;
    }
    // The cell size comes from the picture itself, unlike in sheet, where it is chosen to fit a
    // fixed tile. The true flag is the one sheet uses for its left tile.
    const engine::Image image = model::renderCells(*picture, true, model::galleryCellPixels(*picture));
    if (!image.saveToFile(out)) {
        std::cerr << "picture-tool: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}

// Prints one line per picture with four fields separated by spaces, in manifest order. Error
// messages go to stderr, so the output can be piped.
int list(const std::string& manifestPath) {
    content::Manifest manifest;
    if (!loadManifest(manifestPath, manifest)) {
        return 1;
    }
    for (const auto& p : manifest.pictures) {
        char pic[16];
        // The number is padded to two digits, so 7 gives pic_07 and 123 gives pic_123. Even the
        // longest int, a minus sign and ten digits, fills the 16 bytes exactly with the ending
        // null.
        std::snprintf(pic, sizeof pic, "pic_%02d", p.number);
        std::cout << p.icon << " " << p.category << " " << pic << " " << p.cells << "\n";
    }
    return 0;
}

int tables(const std::string& manifestPath, const std::string& dir) {
    content::Manifest manifest;
    if (!loadManifest(manifestPath, manifest)) {
        return 1;
    }
    const content::CatalogueTables t = content::writeTables(manifest);
    // The entries point at strings inside t, so t must outlive this array.
    const std::pair<const char*, const std::string*> files[] = {
        {"ClassifyItemTemplate.xml", &t.classifyItem},
        {"AddPictureTemplate.xml", &t.addPicture},
        {"HotUpdateInfoTemplate.xml", &t.hotUpdateInfo},
        {"AdsBannerTemplate.xml", &t.adsBanner},
    };
    // Stops at the first file that fails; tables written before it stay in place. The folder must
    // exist already, because opening a file does not create it.
    for (const auto& [name, text] : files) {
        if (!writeText(dir + "/" + name, *text)) {
            std::cerr << "picture-tool: cannot write " << dir << "/" << name << "\n";
            return 1;
        }
    }
    return 0;
}

// Blits src (RGBA) onto dst (RGBA, width dstWidth) at (x0, y0), over dst's background.
void blit(std::vector<uint8_t>& dst, int dstWidth, const engine::Image& src, int x0, int y0) {
    const uint8_t* s = src.getData();
    for (int y = 0; y < src.getHeight(); ++y) {
        for (int x = 0; x < src.getWidth(); ++x) {
            // Four bytes per pixel, rows packed without padding: in an image 10 wide, pixel (3, 2)
            // starts at byte 92. Nothing is clipped, so src must fit inside dst at the given
            // corner.
            const uint8_t* p = s + (size_t(y) * size_t(src.getWidth()) + size_t(x)) * 4;
            // Fully transparent pixels leave the background showing. Any other alpha is copied as
            // opaque, without blending.
            if (p[3] == 0) {
                continue;
            }
            uint8_t* q = dst.data() + (size_t(y0 + y) * size_t(dstWidth) + size_t(x0 + x)) * 4;
            q[0] = p[0];
            q[1] = p[1];
            q[2] = p[2];
            q[3] = 255;
        }
    }
}

// Draws the sheet and prints the same pictures as a table. An empty category name selects every
// category. Layout comes first, because the canvas needs the widest row and the number of rows
// before anything is drawn.
int sheet(const std::string& manifestPath, const std::string& resources, const std::string& out,
          const std::string& only) {
    content::Manifest manifest;
    if (!loadManifest(manifestPath, manifest)) {
        return 1;
    }
    // One row per category; each picture shows its grey preview beside its finished colours, 128 pixels each.
    constexpr int kTile = 128;
    constexpr int kGap = 8;
    // Two tiles and three gaps make 280 pixels, the step from one pair to the next.
    constexpr int kPairWidth = 2 * kTile + 3 * kGap;
    // Starts at 1 so the canvas keeps a usable width when no chosen category has a picture.
    size_t columns = 1;
    std::vector<const content::ManifestCategory*> categories;
    for (const auto& category : manifest.categories) {
        if (!only.empty() && category.className != only) {
            continue;
        }
        // Points into manifest.categories, so that list must not change while the sheet is drawn.
        categories.push_back(&category);
        size_t count = 0;
        for (const auto& p : manifest.pictures) {
            count += p.category == category.className ? 1 : 0;
        }
        columns = std::max(columns, count);
    }
    // The extra gap closes the right and bottom edges: 3 columns and 2 rows give 848 by 296
    // pixels.
    const int width = int(columns) * kPairWidth + kGap;
    const int height = int(categories.size()) * (kTile + 2 * kGap) + kGap;
    // Filling with 255 makes the canvas opaque white, so later steps need to set only the colour
    // bytes of the background.
    std::vector<uint8_t> canvas(size_t(width) * size_t(height) * 4, 255);
    int failures = 0;
    std::printf("%-22s %-26s %5s %6s %6s %7s %6s\n", "picture", "icon", "size", "colors", "cells", "top%", "nearest");
    for (size_t row = 0; row < categories.size(); ++row) {
        int column = 0;
        for (const auto& p : manifest.pictures) {
            if (p.category != categories[row]->className) {
                continue;
            }
            const std::string path = resources + "/game/pictureData/" + p.name() + ".qm1";
            const auto picture = model::PixelImage::deserializeFromFile(path);
            const int x0 = column * kPairWidth + kGap;
            const int y0 = int(row) * (kTile + 2 * kGap) + kGap;
            // Advances before the picture is checked, so a missing one leaves an empty place in
            // its row. The tint below therefore sees 1 for the first pair.
            ++column;
            if (!picture || picture->getDataMap().empty()) {
                std::printf("%-22s %-26s missing\n", p.name().c_str(), p.icon.c_str());
                ++failures;
                continue;
            }
            // Alternate tile backgrounds mark the pairs.
            for (int y = y0 - kGap / 2; y < y0 + kTile + kGap / 2; ++y) {
                // The band reaches half a gap beyond the pair, from x0 - 4 to x0 + 276, so
                // neighbouring bands meet without overlapping. It must be painted before the
                // tiles, which are drawn over it.
                for (int x = x0 - kGap / 2; x < x0 + kPairWidth - kGap / 2; ++x) {
                    uint8_t* q = canvas.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
                    q[0] = q[1] = q[2] = column % 2 == 0 ? 232 : 244;
                }
            }
            // Whole pixels per cell, set by the longer side: a 30 by 20 picture gets 128 / 30 = 4,
            // so it is drawn 120 by 80 from the tile's top left corner.
            const int cellPixels = std::max(1, kTile / std::max(picture->getImageWidth(), picture->getImageHeight()));
            blit(canvas, width, model::renderCells(*picture, true, cellPixels), x0, y0);
            blit(canvas, width, model::renderCells(*picture, false, cellPixels), x0 + kTile + kGap, y0);
            const content::PictureStats stats = content::measurePicture(*picture);
            std::printf("%-22s %-26s %2dx%-2d %6d %6d %6.1f %7.1f\n", p.name().c_str(), p.icon.c_str(),
                        picture->getImageWidth(), picture->getImageHeight(), stats.colors, stats.cells,
                        stats.largestShare * 100.0, stats.nearestDistance);
        }
    }
    engine::Image image;
    // Hands the pixel buffer over; canvas must not be used after this.
    image.initWithRawData(width, height, engine::Image::PixelFormat::RGBA8888, std::move(canvas));
    if (!image.saveToFile(out)) {
        std::cerr << "picture-tool: cannot write " << out << "\n";
        return 1;
    }
    // Missing pictures do not stop the sheet from being saved, but they still make the command
    // fail, so a build script notices.
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Drops the program name, so a[0] is the command and the sizes tested below include it.
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 3 && a[0] == "clean") {
        return clean(a[1], a[2]);
    }
    if (a.size() == 3 && a[0] == "gallery") {
        return gallery(a[1], a[2]);
    }
    if (a.size() == 2 && a[0] == "list") {
        return list(a[1]);
    }
    if (a.size() == 3 && a[0] == "tables") {
        return tables(a[1], a[2]);
    }
    // The category is optional; leaving it out passes an empty string, which sheet takes as no
    // filter.
    if ((a.size() == 4 || a.size() == 5) && a[0] == "sheet") {
        return sheet(a[1], a[2], a[3], a.size() == 5 ? a[4] : std::string());
    }
    // Reached by an unknown command and by a known one with the wrong number of arguments.
    return usage();
}
