// A serializer that records each call as "operation key=value", in order.
#pragma once

#include <string>
#include <vector>

#include "driver/serializer/i_serializer.h"

namespace mailtest {

class RecordingSerializer : public wan::ISerializer {
public:
    std::vector<std::string> calls;

    void setBool(const std::string& name, bool value) override { add("bool", name, value ? "true" : "false"); }
    void setInt(const std::string& name, int32_t value) override { add("int", name, std::to_string(value)); }
    void setLong(const std::string& name, int64_t value) override { add("long", name, std::to_string(value)); }
    void setFloat(const std::string& name, float value) override { add("float", name, std::to_string(value)); }
    void setCString(const std::string& name, const char* value) override { add("string", name, value ? value : ""); }
    void setString(const std::string& name, const std::string& value) override { add("string", name, value); }
    void setIntList(const std::string& name, const std::vector<int32_t>&) override { add("intList", name, ""); }
    void setStringList(const std::string& name, const std::vector<std::string>&) override {
        add("stringList", name, "");
    }
    void setObject(const std::string& name, const std::shared_ptr<wan::ISerializable>&) override {
        add("object", name, "");
    }
    void setObjectList(const std::string& name, const std::vector<std::shared_ptr<wan::ISerializable>>&) override {
        add("objectList", name, "");
    }
    void setStringMap(const std::string& name, const std::unordered_map<std::string, std::string>&) override {
        add("stringMap", name, "");
    }
    void setMapList(const std::string& name, const std::vector<std::unordered_map<std::string, std::string>>&) override {
        add("mapList", name, "");
    }
    void setJson(const std::string& name, const json11::Json& value) override { add("json", name, value.dump()); }

private:
    void add(const char* op, const std::string& name, const std::string& value) {
        calls.push_back(std::string(op) + " " + name + "=" + value);
    }
};

}  // namespace mailtest
