#include "framework/layout/KZLayerJsonEx.h"

namespace framework {

KZLayerJsonEx::MessageSource& KZLayerJsonEx::messageSource() {
    static MessageSource source;
    return source;
}

KZLayerJsonEx* KZLayerJsonEx::create(const std::string& file) {
    auto* layer = new KZLayerJsonEx();
    if (!layer->initFromJsonFile(file)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool KZLayerJsonEx::isMessageExisit(const std::string& key) {
    const MessageSource& source = messageSource();
    return source.exists && source.exists(key);
}

engine::Node* KZLayerJsonEx::readJsonNodeOptionsLabel(const engine::JsonValue& record, engine::Node* node) {
    engine::Node* result = KZLayerJson2x::readJsonNodeOptionsLabel(record, node);
    auto* label = dynamic_cast<engine::Label*>(result);
    if (label == nullptr) {
        return result;
    }
    const char* key = record.getString("UserData", "");
    if (key != nullptr && *key != '\0' && isMessageExisit(key) && messageSource().text) {
        label->setString(messageSource().text(key));
    }
    return result;
}

}  // namespace framework
