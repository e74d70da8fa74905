#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/ConfigLanguageSetting.h"
#include "data/XmlTable.h"
#include "engine/base/Log.h"

namespace data {

/// A keyed record store for the record type T, filled in code by T::fillBuiltIn(). Each store loads itself on first
/// use and again whenever the language name has changed since its last load. Records stay owned by the store and
/// live until the next reload or Release(), so callers must not keep them across a language change or an update.
/// Main thread only.
template <class T>
class ConfigDataTemplate {
public:
    /// Record key -> record; an entry may hold no record (a key asked for with Tem that no row has).
    static inline std::map<std::string, std::unique_ptr<T>> mapdata;
    /// The result buffer of Lis, shared by all callers.
    static inline std::vector<T*> arr;
    static inline bool isInstance = false;
    static inline std::string lastLoadLanguage;

    /// The record stored under the key, or null. A key without a record is remembered, so Exist() reports it.
    static T* Tem(const std::string& key) {
        T::InitData();
        return mapdata.try_emplace(key).first->second.get();
    }

    /// True when the store holds an entry for the key (a record, or a key asked for before with Tem).
    static bool Exist(const std::string& key) {
        T::InitData();
        return mapdata.find(key) != mapdata.end();
    }

    /// Every record whose key followed by ":" starts with the prefix (a ":" is added to the prefix when missing),
    /// in key order. The returned list is overwritten by the next call.
    static const std::vector<T*>& Lis(std::string prefix) {
        T::InitData();
        arr.clear();
        if (!ENGINE_CHECK(!prefix.empty(), "Lis needs a key prefix such as \"Common\"")) {
            return arr;
        }
        if (prefix.back() != ':') {
            prefix.push_back(':');
        }
        for (auto entry = mapdata.lower_bound(prefix.substr(0, prefix.size() - 1)); entry != mapdata.end(); ++entry) {
            const std::string& key = entry->first;
            // Keys sort after their own prefix, so once neither the key nor key + ":" can match, none further can.
            if (key.compare(0, prefix.size() - 1, prefix, 0, prefix.size() - 1) != 0) {
                break;
            }
            if (entry->second && (key + ":").starts_with(prefix)) {
                arr.push_back(entry->second.get());
            }
        }
        return arr;
    }

    /// Forgets every record; the next use loads the store again (the language name seen last is kept).
    static void Release() {
        mapdata.clear();
        arr.clear();
        isInstance = false;
    }
    /// The reset of every process-wide service (see engine::Singleton): the same as Release(). A store has no
    /// object of its own; Tem, Exist and Lis load it on first use.
    static void destroyInstance() { Release(); }

    /// Loads the store when it is not loaded for the current language.
    static void InitData() {
        if (beginLoad()) {
            T::fillBuiltIn();
        }
    }

protected:
    /// Clears a stale store and returns true when the caller must fill it for lastLoadLanguage.
    static bool beginLoad() {
        const std::string& language = ConfigLanguageSetting::getInstance()->getCurLanguageName();
        if (isInstance && language == lastLoadLanguage) {
            return false;
        }
        mapdata.clear();
        arr.clear();
        isInstance = true;
        lastLoadLanguage = language;
        return true;
    }

    /// Files the record under the key unless the key already holds one (the first record wins).
    static void insert(const std::string& key, std::unique_ptr<T> record) {
        auto entry = mapdata.try_emplace(key).first;
        if (!entry->second) {
            entry->second = std::move(record);
        }
    }
};

/// A record store read from an XML table: T::tableFileName(language) names the file and T::readFields(row) fills a
/// record from one row. Rows are visited in key order and each record is filed under its "Key" value.
template <class T>
class ConfigDataTemplateXml : public ConfigDataTemplate<T> {
    using Base = ConfigDataTemplate<T>;

public:
    static void InitData() {
        if (!Base::beginLoad()) {
            return;
        }
        XmlTable table;
        table.parse(T::tableFileName(Base::lastLoadLanguage));
        for (const auto& [rowKey, row] : table.queryAttributes()) {
            auto record = std::make_unique<T>();
            record->readFields(row);
            Base::insert(row.convertToString("Key"), std::move(record));
        }
    }
};

}  // namespace data
