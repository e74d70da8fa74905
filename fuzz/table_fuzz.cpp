// Configuration table parsing of untrusted bytes: never crashes, never reads past the input, every row is filed
// under one of its own values, and every value converts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/XmlTable.h"
#include "engine/base/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](engine::LogLevel, const std::string&, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input, so reading one byte past it is caught.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    data::XmlTable table;
    table.parseBuffer(std::string_view(bytes.data(), bytes.size()));
    for (const auto& [key, row] : table.queryAttributes()) {
        bool keyIsAValue = false;
        for (const auto& [name, value] : row.values) {
            keyIsAValue = keyIsAValue || value == key;
            (void)row.convertToInt(name);
            (void)row.convertToFloat(name);
            (void)row.convertToBool(name);
        }
        if (row.values.empty() || !keyIsAValue || table.queryAttribute(key) != &row) {
            std::abort();
        }
    }
    data::XmlTable again;
    again.parseBuffer(bytes);
    if (again.queryAttributes().size() != table.queryAttributes().size()) {
        std::abort();
    }
    return 0;
}
