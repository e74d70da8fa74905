#pragma once

#include <functional>
#include <string>

#include "framework/layout/KZLayerJson2x.h"

namespace framework {

/// The 2.x loader whose text labels show the message table's text when their "UserData" names a message key.
class KZLayerJsonEx : public KZLayerJson2x {
public:
    /// Where messages come from: whether a key exists (loading the table first) and its text. The message table
    /// lives above the framework, so its owner installs these; without them no label text is replaced.
    struct MessageSource {
        std::function<bool(const std::string&)> exists;
        std::function<std::string(const std::string&)> text;
    };
    static MessageSource& messageSource();

    static KZLayerJsonEx* create(const std::string& file);

    virtual bool isMessageExisit(const std::string& key);

protected:
    engine::Node* readJsonNodeOptionsLabel(const engine::JsonValue& record, engine::Node* node) override;
};

}  // namespace framework
