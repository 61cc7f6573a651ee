// The core's small persistent key-value store: one JSON object in the file
// "sdk_preferences" of the SDK's document folder.
//
// Setters mark the table dirty; once anything was set, every Save writes the
// whole file again. The file is replaced atomically (a new file in the same
// folder, renamed over the old one), so a failed or interrupted save leaves
// the previous file intact; Save reports the failure. Getters other than
// HasKey add an absent key with a null value, which the next save writes.
//
// The table is guarded by a lock, so any thread may use it; the auto-save
// tick saves on "main".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/error/error.h"

namespace wan {

class Preferences {
public:
    static constexpr const char* kFileName = "sdk_preferences";

    explicit Preferences(bool autoSave);
    ~Preferences();

    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // Reads directory + "/sdk_preferences" when it exists and, with
    // auto-save, saves every 30 seconds. A text that is not a JSON object is
    // renamed to "sdk_preferences.unreadable" (or "…unreadable-2" and so on
    // when that is taken), logged, and the table starts empty; a missing or
    // empty file changes nothing.
    void Load(const std::string& directory);
    // Null when the file was written or nothing needed writing; otherwise the
    // error of the failed write (the table stays, the next save tries again).
    ErrorPtr Save();

    void SetString(const std::string& value, const std::string& key);
    void SetValue(int32_t value, const std::string& key);
    void SetStringList(const std::vector<std::string>& value, const std::string& key);
    void SetIntList(const std::vector<int32_t>& value, const std::string& key);

    std::string GetString(const std::string& key);
    int32_t GetInt(const std::string& key);
    std::vector<std::string> GetStringList(const std::string& key);
    std::vector<int32_t> GetIntList(const std::string& key);
    bool HasKey(const std::string& key);

private:
    // The table, apart from the object: the auto-save tick holds it while
    // it saves, so that a table let go of on another thread meanwhile is
    // freed only once that save is done.
    struct Table {
        std::mutex mutex;
        std::map<std::string, json11::Json> values;
        std::string directory;
        bool dirty = false;
    };

    static ErrorPtr save(Table& table);
    void set(const std::string& key, json11::Json value);
    json11::Json get(const std::string& key);
    static std::string path(const Table& table);
    static void keepAside(const std::string& file);

    const std::shared_ptr<Table> table_ = std::make_shared<Table>();
    int32_t timerId_ = -1;
    const bool autoSave_;
};

}  // namespace wan
