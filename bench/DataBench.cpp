// Catalogue start-up: reading every configuration table and building the catalogue from them, as the game does at
// launch and after an update, for the shipped catalogue (resources/configXml) and for a generated full-size one
// (12 categories, 150 pictures, a few hundred messages).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/ConfigTemplates.h"
#include "data/PicDataManager.h"
#include "data/XmlTable.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "engine/platform/TimeSource.h"

namespace {

constexpr int kCategories = 12;
constexpr int kPictures = 150;
constexpr int kMessages = 400;

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string row(const std::string& attributes) {
    return "    <row " + attributes + "/>\n";
}

std::string table(const std::string& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XML_TABLE>\n" + rows + "</XML_TABLE>\n";
}

// A temporary folder holding the settings store and the writable folder, with the tables found on the search path.
class BenchFolder {
public:
    explicit BenchFolder(const std::string& tables = "") {
        std::string pattern = (std::filesystem::temp_directory_path() / "pixelart-bench-XXXXXX").string();
        root_ = std::string(mkdtemp(pattern.data())) + "/";
        auto* files = engine::FileUtils::getInstance();
        files->setSearchPaths({tables.empty() ? root_ : tables});
        files->setWritablePath(root_);
        engine::SettingsStore::openInstanceAt(root_ + "settings.sqlite");
    }
    ~BenchFolder() {
        engine::SettingsStore::destroyInstance();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

protected:
    std::string root_;
};

// A generated full-size catalogue in the folder.
class Catalogue : public BenchFolder {
public:
    Catalogue() {
        std::filesystem::create_directories(root_ + "configXml");

        writeFile(root_ + "configXml/HotUpdateInfoTemplate.xml",
                  table(row("Key=\"totalClassify\" info=\"" + std::to_string(kCategories) + "\"") +
                        row("Key=\"beginTime\" info=\"20240301\"") + row("Key=\"pieceTime\" info=\"86400\"")));
        std::string categories;
        std::string messages;
        int picture = 0;
        for (int c = 1; c <= kCategories; ++c) {
            std::string name = "Category" + std::to_string(c);
            int count = kPictures / kCategories + (c <= kPictures % kCategories ? 1 : 0);
            std::string pics;
            std::string pieces;
            for (int p = 1; p <= count; ++p, ++picture) {
                char pic[64];
                std::snprintf(pic, sizeof pic, "%s/pic_%02d", name.c_str(), p);
                pics += (p > 1 ? ":" : "") + std::string(pic);
                pieces += (p > 1 ? ":" : "") + std::to_string(picture % 3 == 0 ? 0 : picture);
            }
            char key[32];
            std::snprintf(key, sizeof key, "classify%03d", c);
            categories +=
                row("Key=\"" + std::string(key) + "\" className=\"" + name + "\" tagName=\"tag" + std::to_string(c) +
                    "\" titleSrc=\"title_" + std::to_string(c) + "\" shadowSrc=\"shadow_" + std::to_string(c) +
                    "\" pics=\"" + pics + "\" timePieces=\"" + pieces + "\"");
            messages += row("Key=\"main:tag" + std::to_string(c) + "\" Text=\"Category &amp; " + name + "\"");
        }
        writeFile(root_ + "configXml/ClassifyItemTemplate.xml", table(categories));
        writeFile(root_ + "configXml/AddPictureTemplate.xml",
                  table(row("Key=\"addPic\" titleSrc=\"title_new\" shadowSrc=\"shadow_new\" "
                            "pics=\"Category1/pic_02:Category2/pic_03:Category3/pic_04:Category4/pic_05\" "
                            "timePieces=\"200:201:202:203\"")));
        writeFile(root_ + "configXml/AdsBannerTemplate.xml",
                  table(row("Key=\"types\" banners=\"1:2:3:4\" bgSrc=\"b1:b2:b3:b4\"")));
        messages += row("Key=\"main:timeshow\" Text=\"%02d:%02d:%02d\"") +
                    row("Key=\"main:t_timelimit\" Text=\"A new picture is here!\"");
        for (int m = 0; m < kMessages; ++m) {
            messages += row("Key=\"text:line_" + std::to_string(m) + "\" Text=\"A message of ordinary length, number " +
                            std::to_string(m) + ".\"");
        }
        writeFile(root_ + "configXml/MessageTemplate.xml", table(messages));
    }
};

// The shipped tables, read through the search path as the game reads them.
class ShippedCatalogue : public BenchFolder {
public:
    ShippedCatalogue() : BenchFolder(std::string(PIXELART_RESOURCES) + "/") {}
};

void releaseAll() {
    data::PicDataManager::destroyInstance();
    data::releaseAllConfigStores();
}

// Everything from cold tables to the first gallery answers: the five tables read, the catalogue and the release
// schedule built, the banner strip chosen (which formats the count-down message). With clearStored the stored
// next release is removed first, so it is recomputed and written (two durable settings writes), as on the first
// launch and when a release has come due; otherwise it is still ahead and nothing is written.
// The gallery's category data as the pictures tab builds it: per row the released pictures and their New marks.
size_t buildGalleryRows(data::PicDataManager* manager) {
    size_t shown = 0;
    const auto items = manager->getPicItems();
    const data::CategoryPics fresh = manager->getNewPics();
    for (size_t i = 0; i < fresh.pics.size() && i < fresh.timePieces.size(); ++i) {
        shown += manager->checkPicCanShow(fresh.timePieces[i]) ? 1 : 0;
    }
    for (const auto& key : manager->getPicKeys()) {
        auto category = items.find(key);
        if (category == items.end()) {
            continue;
        }
        const auto& pics = category->second.pics;
        const auto& pieces = category->second.timePieces;
        for (size_t i = 0; i < pics.size() && i < pieces.size(); ++i) {
            if (manager->checkPicCanShow(pieces[i])) {
                shown += 1 + (manager->checkIsNewPic(key + "/" + pics[i]) ? 1 : 0);
            }
        }
    }
    return shown;
}

// Everything from cold tables to the first gallery answers: the five tables read, the catalogue and the release
// schedule built, the banner strip chosen (which formats the count-down message) and the rows' pictures picked.
// With clearStored the stored next release is removed first, so it is recomputed and written (two durable
// settings writes), as on the first launch and when a release has come due; otherwise it is still ahead and
// nothing is written.
template <typename Tables>
void loadAndBuild(benchmark::State& state, bool clearStored, std::int64_t nowSeconds) {
    Tables tables;
    engine::TimeSource::install(std::make_shared<engine::FixedTimeSource>(nowSeconds));
    size_t pictures = 0;
    size_t shown = 0;
    for (auto _ : state) {
        releaseAll();
        if (clearStored) {
            engine::SettingsStore::getInstance()->setDoubleForKey("nextReleaseTime", 0.0);
        }
        data::MessageTemplate::InitData();
        data::PicDataManager* manager = data::PicDataManager::getInstance();
        auto banners = manager->getAdsBanners();
        shown = buildGalleryRows(manager);
        pictures = 0;
        for (const auto& [name, category] : manager->getPicItems()) {
            pictures += category.pics.size();
        }
        benchmark::DoNotOptimize(banners);
    }
    state.counters["pictures"] = static_cast<double>(pictures);
    state.counters["shown"] = static_cast<double>(shown);
    state.counters["messages"] = static_cast<double>(data::MessageTemplate::mapdata.size());
    releaseAll();
    engine::TimeSource::install(nullptr);
}

// Mid-2024: the generated catalogue's "New" pictures are still to come, so the count-down (and its message) is live.
constexpr std::int64_t kGeneratedNow = 1717243200;
// 2027-01-14 12:00 UTC: two weeks into the shipped schedule, a release counting down.
constexpr std::int64_t kShippedNow = 1799928000;

void BM_ShippedCatalogueStartUp(benchmark::State& state) {
    loadAndBuild<ShippedCatalogue>(state, false, kShippedNow);
}
BENCHMARK(BM_ShippedCatalogueStartUp)->Unit(benchmark::kMillisecond);

void BM_ShippedCatalogueStartUpWithReleaseWrite(benchmark::State& state) {
    loadAndBuild<ShippedCatalogue>(state, true, kShippedNow);
}
BENCHMARK(BM_ShippedCatalogueStartUpWithReleaseWrite)->Unit(benchmark::kMillisecond);

void BM_LoadTablesAndBuildCatalogue(benchmark::State& state) {
    loadAndBuild<Catalogue>(state, false, kGeneratedNow);
}
BENCHMARK(BM_LoadTablesAndBuildCatalogue)->Unit(benchmark::kMillisecond);

void BM_LoadTablesAndBuildCatalogueWithReleaseWrite(benchmark::State& state) {
    loadAndBuild<Catalogue>(state, true, kGeneratedNow);
}
BENCHMARK(BM_LoadTablesAndBuildCatalogueWithReleaseWrite)->Unit(benchmark::kMillisecond);

// Only reading and parsing the five table files, for comparison.
void BM_ParseTablesOnly(benchmark::State& state) {
    Catalogue catalogue;
    for (auto _ : state) {
        for (const char* name :
             {"configXml/HotUpdateInfoTemplate.xml", "configXml/ClassifyItemTemplate.xml",
              "configXml/AddPictureTemplate.xml", "configXml/AdsBannerTemplate.xml", "configXml/MessageTemplate.xml"}) {
            data::XmlTable table;
            table.parse(name);
            benchmark::DoNotOptimize(table.queryAttributes().size());
        }
    }
}
BENCHMARK(BM_ParseTablesOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
