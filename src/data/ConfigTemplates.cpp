/*
 * Supplies the content of the record stores: five read their rows from XML tables and two build
 * them in code. Tem, Exist and Lis first call InitData, which on first use or after a change of
 * language name clears the store, then either asks tableFileName for the path and readFields for
 * each row, or calls fillBuiltIn. Only MessageTemplate picks its file by language; the others
 * reload from the same source. The platform facts provider must be installed before CommonTemplate
 * loads to affect that load.
 */
#include "data/ConfigTemplates.h"

#include <string_view>

#include "data/BuildSettings.h"
#include "framework/utils/KZUtils.h"

namespace data {
namespace {

constexpr int countPercentS(std::string_view text) {
    int count = 0;
    // Comparing i + 1 with the size keeps text[i + 1] in range and copes with an empty text, where
    // size() - 1 would wrap to a huge number.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '%' && text[i + 1] == 's') {
            ++count;
        }
    }
    return count;
}
// Callers put the store address into the share body with printf-style formatting.
static_assert(countPercentS(build::kShareBody) == 1, "the share body needs exactly one %s");

// The provider is kept outside the record store, so releasing CommonTemplate does not lose it and
// the next load can ask it again. As a function-local static it is built at the first call,
// whatever the start-up order of other statics.
std::function<CommonTemplate::PlatformFacts()>& factsProvider() {
    static std::function<CommonTemplate::PlatformFacts()> provider;
    return provider;
}

}  // namespace

std::string ClassifyItemTemplate::tableFileName(const std::string&) {
    return "configXml/ClassifyItemTemplate.xml";
}

void ClassifyItemTemplate::readFields(const XmlTableAttributes& row) {
    Key = row.convertToString("Key");
    className = row.convertToString("className");
    tagName = row.convertToString("tagName");
    titleSrc = row.convertToString("titleSrc");
    shadowSrc = row.convertToString("shadowSrc");
    pics = row.convertToString("pics");
    timePieces = row.convertToString("timePieces");
}

std::string AddPictureTemplate::tableFileName(const std::string&) {
    return "configXml/AddPictureTemplate.xml";
}

void AddPictureTemplate::readFields(const XmlTableAttributes& row) {
    Key = row.convertToString("Key");
    titleSrc = row.convertToString("titleSrc");
    shadowSrc = row.convertToString("shadowSrc");
    pics = row.convertToString("pics");
    timePieces = row.convertToString("timePieces");
}

std::string AdsBannerTemplate::tableFileName(const std::string&) {
    return "configXml/AdsBannerTemplate.xml";
}

void AdsBannerTemplate::readFields(const XmlTableAttributes& row) {
    Key = row.convertToString("Key");
    banners = row.convertToString("banners");
    bgSrc = row.convertToString("bgSrc");
}

std::string HotUpdateInfoTemplate::tableFileName(const std::string&) {
    return "configXml/HotUpdateInfoTemplate.xml";
}

void HotUpdateInfoTemplate::readFields(const XmlTableAttributes& row) {
    Key = row.convertToString("Key");
    info = row.convertToString("info");
}

std::string MessageTemplate::tableFileName(const std::string& language) {
    // Any name but "Chinese" reads the default table, so "French" shows the same texts as
    // "English".
    return language == "Chinese" ? "configXml/MessageTemplate_Chinese.xml" : "configXml/MessageTemplate.xml";
}

void MessageTemplate::readFields(const XmlTableAttributes& row) {
    Key = row.convertToString("Key");
    Text = row.convertToString("Text");
}

// All ten keys start with "Common:", so Lis("Common") returns the whole set, in key order from
// "Common:back" on. Fields not set here keep their defaults, such as volume 1 and no loop.
void SoundTemplate::fillBuiltIn() {
    static constexpr std::pair<const char*, const char*> kRows[] = {
        {"Common:button", "sound/button.mp3"},
        {"Common:camera", "sound/camera.mp3"},
        {"Common:close", "sound/close.mp3"},
        {"Common:popup", "sound/popup.mp3"},
        {"Common:clean",
         "sound/clean1.mp3:sound/clean2.mp3:sound/clean3.mp3:sound/clean4.mp3:sound/clean5.mp3:sound/clean6.mp3"},
        {"Common:click", "sound/click.mp3"},
        {"Common:put", "sound/put.mp3"},
        {"Common:back", "sound/back.mp3"},
        {"Common:score", "sound/score.mp3"},
        {"Common:refresh", "sound/refresh.mp3"},
    };
    for (const auto& [key, files] : kRows) {
        auto record = std::make_unique<SoundTemplate>();
        record->key = key;
        record->files = files;
        record->playMode = "NoRepetitionRandom";
        insert(key, std::move(record));
    }
}

void CommonTemplate::setPlatformFactsProvider(std::function<PlatformFacts()> provider) {
    factsProvider() = std::move(provider);
}

void CommonTemplate::fillBuiltIn() {
    PlatformFacts facts;
    // Without a provider both facts stay empty, and the long store address below is then
    // kStoreDetailsUrl.
    if (factsProvider()) {
        facts = factsProvider()();
    }
    auto add = [](const char* rowKey, std::string rowValue) {
        auto record = std::make_unique<CommonTemplate>();
        record->key = rowKey;
        record->value = std::move(rowValue);
        insert(rowKey, std::move(record));
    };
    std::string package = framework::KZUtils::getFullPackageName(build::kPackageName, facts.channel);
    add("Google:THIS_APP_ID", build::kStoreAppId);
    add("Google:THIS_APP_STORE_URL", "market://details?id=" + package);
    add("Google:THIS_APP_STORE_URL_LONG",
        facts.platformStoreName == "Huawei_Hiapp" ? build::kStorePlaceholderUrl : build::kStoreDetailsUrl);
    add("Google:EMAIL_FEEDBACK", std::string(build::kFeedbackEmail) + "|" + build::kFeedbackSubject + " (Android) V");
    // The leading "|" leaves the first field empty, where the feedback row has its address:
    // subject S and body B give "|S|B|". The %s in the body is still unfilled here.
    add("Google:EMAIL_SHARE", std::string("|") + build::kShareSubject + "|" + build::kShareBody + "|");
}

// Records obtained from Tem or Lis are destroyed by this, so callers must look them up again
// afterwards. The platform facts provider stays installed.
void releaseAllConfigStores() {
    ClassifyItemTemplate::destroyInstance();
    AddPictureTemplate::destroyInstance();
    AdsBannerTemplate::destroyInstance();
    HotUpdateInfoTemplate::destroyInstance();
    MessageTemplate::destroyInstance();
    SoundTemplate::destroyInstance();
    CommonTemplate::destroyInstance();
}

}  // namespace data
