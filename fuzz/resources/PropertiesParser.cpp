// A properties document of outside bytes read into throw-away maps.
#include <cstdint>
#include <map>

#include "framework/resources/Buffer.h"
#include "framework/resources/PropertiesParser.h"

namespace {

struct Sink : Sorvan::PropertiesTarget {
    std::map<std::string, std::wstring> strings;
    std::map<std::string, std::vector<std::string>> lists;
    void SetString(const std::string& id, const std::wstring& v) override { strings[id] = v; }
    void SetBoolean(const std::string&, bool) override {}
    void SetInteger(const std::string&, int) override {}
    void SetDouble(const std::string&, double) override {}
    void InsertStringVector(const std::string& id, const std::vector<std::string>& v) override {
        lists.insert({id, v});
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    Sorvan::Buffer buffer;
    buffer.SetData(data, int(size));
    Sink sink;
    Sorvan::PropertiesParser parser(&sink);
    parser.ParsePropertiesBuffer(buffer);
    return 0;
}
