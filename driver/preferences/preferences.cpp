/*
 * Holds preferences as JSON values in a table in memory, which Load fills from one file and Save,
 * or a repeating timer, writes back. The typed setters and getters go through set and get, which
 * touch only the table, under its mutex. The table is owned through a shared pointer, apart from
 * the Preferences object, so that a timer tick can use it on its own. Load has to come before a
 * save, since it gives the directory the file path is built from.
 */
#include "driver/preferences/preferences.h"

#include <filesystem>
#include <memory>

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/util/log_line.h"

namespace wan {

namespace {

constexpr double kAutoSaveSeconds = 30.0;
constexpr int32_t kWriteFailed = 300;
// Counts the plain name too: the names tried are .unreadable, then .unreadable-2 up to
// .unreadable-20.
constexpr int kMaxAsideCopies = 20;

}  // namespace

Preferences::Preferences(bool autoSave) : autoSave_(autoSave) {}

Preferences::~Preferences() {
    if (timerId_ >= 0) {
        auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load();
        if (timer) timer->InvalidateTimer(timerId_);
    }
}

// Reads the directory, so the caller must hold the table's mutex.
std::string Preferences::path(const Table& table) { return table.directory + "/" + kFileName; }

void Preferences::keepAside(const std::string& file) {
    // The first free name, so that an earlier unreadable copy stays too.
    std::string aside = file + ".unreadable";
    for (int n = 2; std::filesystem::exists(aside) && n <= kMaxAsideCopies; ++n) {
        aside = file + ".unreadable-" + std::to_string(n);
    }
    std::error_code failed;
    // When all 20 names are taken, aside still names an existing copy; the rename is skipped so as
    // not to replace it, and the check below logs the failure.
    if (!std::filesystem::exists(aside)) std::filesystem::rename(file, aside, failed);
    if (failed || std::filesystem::exists(file)) {
        LogError("Preferences", "Load", "", "%s does not parse and could not be moved aside; using the defaults",
                 kFileName);
        return;
    }
    LogWarning("Preferences", "Load", "", "%s does not parse; kept as %s, using the defaults", kFileName,
               std::filesystem::path(aside).filename().c_str());
}

void Preferences::Load(const std::string& directory) {
    auto holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    std::string file;
    {
        std::lock_guard<std::mutex> lock(table_->mutex);
        table_->directory = directory;
        file = path(*table_);
    }
    auto files = holder->file_manager.load();
    if (files && files->IsFileExist(file)) {
        char* buffer = nullptr;
        const int64_t length = zorvel::FileUtils::readFile(file, &buffer);
        std::unique_ptr<char[]> owned(buffer);
        // A missing or empty file leaves the table's values as they were.
        if (length > 0 && owned) {
            std::string error;
            const json11::Json parsed = json11::Json::parse(std::string(owned.get(), static_cast<size_t>(length)), error);
            // A torn or garbled file is moved aside before anything can save
            // over it, and the defaults are used: what it held can still be
            // recovered by hand.
            if (!parsed.is_object()) keepAside(file);
            // For text that did not parse, object_items() is empty, so the table ends up cleared;
            // a valid document that is not an object, such as [1], is treated the same way.
            std::lock_guard<std::mutex> lock(table_->mutex);
            table_->values.clear();
            for (const auto& [key, value] : parsed.object_items()) table_->values.emplace(key, value);
        }
    }

    auto timer = holder->timer.load();
    if (!autoSave_ || !timer) return;
    std::lock_guard<std::mutex> lock(table_->mutex);
    // A second Load keeps the running timer, which still works because a save builds the path from
    // the table's current directory.
    if (timerId_ >= 0) return;
    // The tick reaches the table only while it is alive, and keeps it while
    // it saves: the destructor stops the timer, but a tick already running,
    // or posted to "main", may still come after it.
    std::weak_ptr<Table> weak = table_;
    timerId_ = timer->CreateTimer(kAutoSaveSeconds, true, [weak] {
        const auto& h = zorvel::GlobalNativeImpHolder::sharedInstance();
        auto factory = h->thread_factory.load();
        if (factory && factory->IsMainThread()) {
            if (auto table = weak.lock()) save(*table);
        } else if (auto main = h->main_thread.load()) {
            main->DispatchAsync([weak] {
                if (auto table = weak.lock()) save(*table);
            });
        }
    });
}

ErrorPtr Preferences::Save() { return save(*table_); }

// Takes the text and path as one snapshot under the lock and writes after releasing it, so getters
// and setters do not wait for the disk. Null means no error, also when there was nothing to write.
ErrorPtr Preferences::save(Table& table) {
    std::string text;
    std::string file;
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        json11::Json::object object(table.values.begin(), table.values.end());
        text = json11::Json(object).dump();
        file = path(table);
        if (text.empty() || !table.dirty) return nullptr;
    }
    if (zorvel::FileUtils::writeFile(text.data(), static_cast<int64_t>(text.size()), file) != 0) {
        LogError("Preferences", "Save", "", "could not write %s", kFileName);
        return std::make_shared<Error>(kWriteFailed, std::string(kFileName) + " could not be written", false);
    }
    return nullptr;
}

// Flag and value change under one lock, so a save never sees one without the other.
void Preferences::set(const std::string& key, json11::Json value) {
    std::lock_guard<std::mutex> lock(table_->mutex);
    table_->dirty = true;
    table_->values[key] = std::move(value);
}

// Returns a copy made under the lock. A key that was never set gives a null value, which GetString
// turns into "" and GetInt into 0.
json11::Json Preferences::get(const std::string& key) {
    std::lock_guard<std::mutex> lock(table_->mutex);
    return table_->values[key];
}

void Preferences::SetString(const std::string& value, const std::string& key) { set(key, json11::Json(value)); }

void Preferences::SetValue(int32_t value, const std::string& key) { set(key, json11::Json(value)); }

void Preferences::SetStringList(const std::vector<std::string>& value, const std::string& key) {
    set(key, json11::Json(json11::Json::array(value.begin(), value.end())));
}

void Preferences::SetIntList(const std::vector<int32_t>& value, const std::string& key) {
    set(key, json11::Json(json11::Json::array(value.begin(), value.end())));
}

std::string Preferences::GetString(const std::string& key) { return get(key).string_value(); }

// Does not convert between types: a stored string "7" gives 0, while a number such as 2.9 is cut
// to 2.
int32_t Preferences::GetInt(const std::string& key) { return get(key).int_value(); }

std::vector<std::string> Preferences::GetStringList(const std::string& key) {
    std::vector<std::string> out;
    for (const auto& item : get(key).array_items()) out.push_back(item.string_value());
    return out;
}

std::vector<int32_t> Preferences::GetIntList(const std::string& key) {
    std::vector<int32_t> out;
    for (const auto& item : get(key).array_items()) out.push_back(item.int_value());
    return out;
}

bool Preferences::HasKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(table_->mutex);
    return table_->values.count(key) != 0;
}

}  // namespace wan
