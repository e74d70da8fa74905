#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace content {

/// A gallery category: its folder and list key, and its tag (title message "main:<tag>", frames "title_<tag>" and
/// "shadow_<tag>").
struct ManifestCategory {
    std::string className;
    std::string tagName;
};

struct ManifestPicture {
    std::string icon;      ///< the source icon's name in the emoji set
    std::string category;  ///< a ManifestCategory::className
    int cells = 0;         ///< rendered size: 32, 48 or 64 pixels, one cell each
    int day = 0;           ///< release index: 0 from the start, N on the N-th day after the start date
    bool isNew = false;    ///< listed in the "New" category
    int number = 0;        ///< N of "pic_NN", counted per category in manifest order

    /// "Animals/pic_03".
    std::string name() const;
};

struct ManifestBanner {
    std::string type;
    std::string image;
};

/// The one input list of the picture catalogue.
struct Manifest {
    int beginDay = 0;  ///< yyyymmdd
    int pieceSeconds = 86400;
    std::vector<ManifestCategory> categories;
    std::vector<ManifestBanner> banners;
    std::vector<ManifestPicture> pictures;
};

/// Cells across of a difficulty name ("easy" 32, "medium" 48, "hard" 64); 0 for anything else.
int cellsOfDifficulty(std::string_view difficulty);

/// Reads the manifest text. Lines: "begin YYYYMMDD", "step SECONDS", "category CLASS TAG", "banner TYPE IMAGE" and
/// "ICON CLASS DIFFICULTY DAY new|-"; "#" starts a comment. Checks that every picture's category exists, icons are
/// unique, and the release days 1..N each hold exactly one "New" picture. False with a message naming the line.
bool parseManifest(std::string_view text, Manifest& out, std::string& error);

/// The catalogue tables the game reads, as XML texts.
struct CatalogueTables {
    std::string classifyItem;   ///< ClassifyItemTemplate.xml
    std::string addPicture;     ///< AddPictureTemplate.xml
    std::string hotUpdateInfo;  ///< HotUpdateInfoTemplate.xml
    std::string adsBanner;      ///< AdsBannerTemplate.xml
};
CatalogueTables writeTables(const Manifest& manifest);

}  // namespace content
