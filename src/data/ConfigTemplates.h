#pragma once

#include <functional>
#include <string>

#include "data/ConfigDataTemplate.h"

namespace data {

/// One gallery category ("configXml/ClassifyItemTemplate.xml", rows "classify001", "classify002", ...).
struct ClassifyItemTemplate : ConfigDataTemplateXml<ClassifyItemTemplate> {
    std::string Key;
    std::string className;   ///< internal name, the key of the category's picture lists
    std::string tagName;     ///< forms the title message key "main:" + tagName
    std::string titleSrc;    ///< frame image name
    std::string shadowSrc;   ///< shadow image name
    std::string pics;        ///< picture names joined by ":"
    std::string timePieces;  ///< release index of each picture joined by ":"

    static std::string tableFileName(const std::string& language);
    void readFields(const XmlTableAttributes& row);
};

/// The "New" category of added pictures ("configXml/AddPictureTemplate.xml", row "addPic").
struct AddPictureTemplate : ConfigDataTemplateXml<AddPictureTemplate> {
    std::string Key;
    std::string titleSrc;
    std::string shadowSrc;
    std::string pics;
    std::string timePieces;

    static std::string tableFileName(const std::string& language);
    void readFields(const XmlTableAttributes& row);
};

/// The banner strip ("configXml/AdsBannerTemplate.xml", row "types").
struct AdsBannerTemplate : ConfigDataTemplateXml<AdsBannerTemplate> {
    std::string Key;
    std::string banners;  ///< banner type numbers joined by ":"
    std::string bgSrc;    ///< background image names joined by ":", parallel to banners

    static std::string tableFileName(const std::string& language);
    void readFields(const XmlTableAttributes& row);
};

/// Release parameters ("configXml/HotUpdateInfoTemplate.xml", rows "totalClassify", "beginTime", "pieceTime").
struct HotUpdateInfoTemplate : ConfigDataTemplateXml<HotUpdateInfoTemplate> {
    std::string Key;
    std::string info;

    static std::string tableFileName(const std::string& language);
    void readFields(const XmlTableAttributes& row);
};

/// Every user-visible text, keyed "section:name" ("configXml/MessageTemplate.xml", or
/// "configXml/MessageTemplate_Chinese.xml" under the language name "Chinese").
struct MessageTemplate : ConfigDataTemplateXml<MessageTemplate> {
    std::string Key;
    std::string Text;

    static std::string tableFileName(const std::string& language);
    void readFields(const XmlTableAttributes& row);
};

/// A sound definition, built in code; the fields are played by the sound controller.
struct SoundTemplate : ConfigDataTemplate<SoundTemplate> {
    std::string key;
    std::string files;  ///< sound files joined by ":"
    std::string playMode;
    float duration = 0.0f;  ///< seconds
    float delay = 0.0f;     ///< seconds
    bool loop = false;
    std::string blockedBy;
    float volume = 1.0f;

    static void fillBuiltIn();
};

/// Store and e-mail strings of this build, keyed "Google:" + name. Built in code from the build settings and the
/// platform facts below.
struct CommonTemplate : ConfigDataTemplate<CommonTemplate> {
    std::string key;
    std::string value;

    /// What the platform host reports about the installed app; the desktop host reports nothing.
    struct PlatformFacts {
        std::string channel;            ///< distribution channel, picks the package-name suffix
        std::string platformStoreName;  ///< name of the app store the build was installed from
    };
    /// Installs where the facts come from (an empty function: no facts). Takes effect at the store's next load.
    static void setPlatformFactsProvider(std::function<PlatformFacts()> provider);

    static void fillBuiltIn();
};

/// Resets every record store above (destroyInstance of each): the next use of a store reads its table again. For a
/// content update that replaced the tables, and between tests.
void releaseAllConfigStores();

}  // namespace data
