#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/platform/Image.h"
#include "engine/render/Texture2D.h"

namespace engine {

/// One page of a texture atlas: an image with the regions packed into it.
struct AtlasPage {
    std::string name;
    /// Pixel size: from the page's "size:" line, else from its texture once loaded.
    int width = 0;
    int height = 0;
    std::string format;
    bool linearFilter = true;
    /// Null when no texture could be loaded (the atlas still parses; nothing of the page draws).
    RefPtr<Texture2D> texture;
    /// A page image decoded off the main thread, waiting for createPendingTextures().
    std::shared_ptr<Image> pendingImage;
};

/// One picture inside a page. Pixel units, origin at the page's top-left corner.
struct AtlasRegion {
    std::string name;
    int page = 0;
    /// Where the packed pixels sit in the page; a rotated region occupies height x width there.
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    /// The picture before whitespace was stripped, and where the kept part sits in it (from the bottom-left).
    float originalWidth = 0.0f, originalHeight = 0.0f, offsetX = 0.0f, offsetY = 0.0f;
    /// Stored turned 90 degrees clockwise in the page.
    bool rotate = false;
    int index = -1;
    /// Texture coordinates of the packed area (0..1, v = 0 at the page's first row).
    float u = 0.0f, v = 0.0f, u2 = 0.0f, v2 = 0.0f;
};

/// A texture atlas in the editor's text format: pages separated by blank lines, each a file name followed by
/// "key: value" lines, then regions (a name line followed by indented "key: value" lines). Both the older
/// "xy/size/orig/offset" and the newer "bounds/offsets" keys are read. Regions that fall outside their page are
/// dropped with an error line; a page whose size is unknown and whose texture does not load makes parsing fail.
class SkeletonAtlas {
public:
    /// Gives the texture of a page: (page name, folder of the atlas file) -> texture or null.
    using TextureLoader = std::function<Texture2D*(const std::string& pageName, const std::string& folder)>;

    /// Parses atlas text. `source` names the text in error lines. Null on failure (an error line says why).
    static std::shared_ptr<SkeletonAtlas> parse(std::string_view text, const std::string& folder,
                                                const std::string& source, const TextureLoader& loader);
    /// Reads the file through FileUtils and parses it; page images are looked up beside it.
    static std::shared_ptr<SkeletonAtlas> createFromFile(const std::string& file, const TextureLoader& loader);
    /// Loads page textures through the texture cache.
    static TextureLoader textureCacheLoader();
    /// For worker threads, where no texture may be made: reads the file and decodes its page images (sizes come
    /// from them); the main thread then calls createPendingTextures(). Null on failure.
    static std::shared_ptr<SkeletonAtlas> createFromFileDeferred(const std::string& file);
    /// Main thread: turns the decoded page images into textures.
    void createPendingTextures();

    const std::vector<AtlasPage>& getPages() const { return pages_; }
    const std::vector<AtlasRegion>& getRegions() const { return regions_; }
    /// The first region of that name, or null.
    const AtlasRegion* findRegion(std::string_view name) const;
    /// Mutable access for writing into a page (slot pictures replaced in place).
    AtlasPage& page(int index) { return pages_[static_cast<size_t>(index)]; }

private:
    static std::shared_ptr<SkeletonAtlas> parseWith(std::string_view text, const std::string& source,
                                                    const std::function<void(AtlasPage&)>& preparePage);
    std::vector<AtlasPage> pages_;
    std::vector<AtlasRegion> regions_;
};

}  // namespace engine
