// A content update in the browser: the game's update job (VersionManager, the browser's downloader) fetches a
// package from the page's own server under "/packages/", unpacks it into the player's folder and activates it.
// Built by scripts/web-test.sh into a page of its own, which tests/web/web-test.mjs opens with "?package=NAME&file=F":
// F is a file inside the package, read back through the search paths once the update is in force.
#include <emscripten.h>

#include <string>

#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MainThread.h"
#include "engine/platform/SettingsStore.h"
#include "network/VersionManager.h"

// What the test page waits for.
EM_JS(void, publish, (int kind, const char* version, const char* text),
      { window.updateCheck = {kind : kind, version : UTF8ToString(version), text : UTF8ToString(text)}; });

namespace {

int finalKind = 0;
int frames = 0;

std::string query(const char* name) {
    return emscripten_run_script_string(
        (std::string("new URLSearchParams(location.search).get('") + name + "') || ''").c_str());
}

void frame() {
    engine::MainThread::drain();
    engine::AutoreleasePool::current().clear();
    if (finalKind == 0 && ++frames < 60 * 30) {
        return;
    }
    emscripten_cancel_main_loop();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string text = files->getStringFromFile(files->fullPathForFilename(query("file")));
    const std::string version = engine::SettingsStore::getInstance()->getStringForKey("GAME_VERSION", "");
    publish(finalKind, version.c_str(), text.c_str());
}

}  // namespace

int main() {
    engine::MainThread::setCurrentAsMain();
    engine::FileUtils::createDirectory("/player/");
    engine::SettingsStore::openInstanceAt("/player/settings.sqlite");
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setWritablePath("/player/");
    network::VersionManager* manager = network::VersionManager::getInstance();
    engine::Director::getInstance()->getEventDispatcher().addCustomEventListener(
        "NotifVersionManager", [](engine::EventCustom* event) {
            const auto* record = static_cast<network::NotifVersionManager*>(event->getUserData());
            if (record->kind != 1) {
                finalKind = record->kind;
            }
        });
    const std::string name = query("package");
    const std::string origin = emscripten_run_script_string("location.origin");
    manager->setNewVersionInfo(origin + "/packages/" + name, "1.2.5", 0, name, "");
    if (!manager->startUpgradeDownloads()) {
        finalKind = -1;
    }
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
