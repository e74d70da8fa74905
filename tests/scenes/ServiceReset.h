#pragma once

// Shared by the tests and benchmarks that run the whole game more than once in one process.
#include "data/ConfigLanguageSetting.h"
#include "data/ConfigTemplates.h"
#include "data/GameSaveData.h"
#include "data/PicDataManager.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/SettingsStore.h"
#include "network/NetworkPortal.h"
#include "network/VersionManager.h"
#include "scenes/GameSession.h"

namespace scenetest {

/// Every process-wide service of the game back to where a new process starts.
inline void resetServices() {
    network::NetworkPortal::destroyInstance();
    network::VersionManager::destroyInstance();
    data::PicDataManager::destroyInstance();
    data::GameSaveData::destroyInstance();
    data::ConfigLanguageSetting::destroyInstance();
    data::releaseAllConfigStores();
    engine::SettingsStore::destroyInstance();
    scenes::GameSession::destroyInstance();
    engine::FileUtils::getInstance()->setSearchPaths({});
}

}  // namespace scenetest
