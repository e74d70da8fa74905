// JSON parsing of untrusted bytes: never crashes, never reads past the input, and a parsed tree can be walked
// with every getter.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/json/Json.h"

namespace {

// Walks the tree without recursion (the input may nest very deeply) and touches every getter.
void walk(engine::JsonValue root) {
    std::vector<engine::JsonValue> stack{root};
    while (!stack.empty()) {
        engine::JsonValue v = stack.back();
        stack.pop_back();
        (void)v.intValue();
        (void)v.floatValue();
        (void)v.stringView();
        (void)v.getString("name", "x");
        (void)v.getBool("Visible", true);
        int n = v.size();
        for (int i = 0; i < n; ++i) {
            engine::JsonValue child = v.itemAt(i);
            if (!child) {
                std::abort();
            }
            if (v.isObject() && !v.find(child.nameView())) {
                std::abort();  // every member must be found by its own name
            }
            stack.push_back(child);
        }
        if (v.itemAt(n)) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](engine::LogLevel, const std::string&, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A heap copy of exactly the input size, so ASan catches any read past it.
    const std::vector<char> bytes(data, data + size);
    engine::JsonDocument doc;
    if (!doc.parse(std::string_view(bytes.data(), bytes.size()))) {
        if (doc.root() || doc.errorOffset() > size) {
            std::abort();
        }
        return 0;
    }
    walk(doc.root());
    return 0;
}
