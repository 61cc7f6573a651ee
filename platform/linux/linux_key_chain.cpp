/*
 * Keeps string values by key, either in the desktop's Secret Service or in a private JSON file.
 * The factory at the end asks once whether the service answers and picks the form; the service
 * form holds the file form as its fallback for refused writes and for reads that found no value.
 * Both forms pass their reads through one retry helper, and get is read with the status dropped. A
 * file put loads the whole object, changes one entry and swaps in a new file, all under the mutex.
 */
#include "platform/linux/linux_key_chain.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/util/log_line.h"

namespace zorvel::platform {

namespace {

constexpr const char* kLinuxKeyChainModule = "KeyChain";
constexpr const char* kServiceName = "service";
constexpr int kReadAttempts = 3;

// Store, lookup and search all pass this schema, so they address the same items. The entry with a
// null name ends the attribute list, and the static is built once, even with several threads
// calling.
const SecretSchema* schema() {
    static const SecretSchema kSchema = {
        "org.quenrak.KeyChain",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &kSchema;
}

using zorvel_gen::KeyChainRead;
using zorvel_gen::KeyChainReadStatus;

// Up to three reads, stopping at the first that answers (a value or a sure
// "no entry"): a store that did not answer may answer the next time.
template <class Read>
KeyChainRead readWithRetries(Read read) {
    KeyChainRead answer;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        answer = read();
        if (answer.status != KeyChainReadStatus::kUnreadable) return answer;
    }
    // After three unreadable answers the last one is returned as it is; there is no pause between
    // attempts.
    return answer;
}

bool makePrivateFolder(const std::string& folder) {
    if (folder.empty()) return false;
    struct stat st {};
    // lstat does not follow links, so a symbolic link in the folder's place gives false even when
    // it points to a folder.
    if (::lstat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    // Parents first, each made private when it is new.
    std::string partial;
    // Cuts the path at each slash in turn: "/a/b" makes "/a" and then "/a/b", and the loop ends
    // when no slash is left. The search starts at at + 1, so the leading slash never yields an
    // empty first part.
    for (size_t at = 0; at != std::string::npos;) {
        const size_t next = folder.find('/', at + 1);
        partial = folder.substr(0, next);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
        at = next;
    }
    // EEXIST is also what mkdir gives for a plain file of that name, so the result is checked once
    // more.
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The key chain file's text. A file that is not there is empty text; one
// that is there but cannot be opened or read is a failure.
bool readAll(const std::string& path, std::string& text) {
    text.clear();
    // With O_NOFOLLOW a symbolic link at the path fails with an error other than ENOENT, so it
    // counts as unreadable and not as an empty store.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    // After a read error `text` may hold the first part of the file; the result must be checked
    // before it is used.
    return ok;
}

// The values of the key chain file: false when the file cannot be read or
// is not one JSON object (then `values` is empty and must not be written
// back over the file).
bool readValues(const std::string& path, json11::Json::object& values) {
    values.clear();
    std::string text;
    if (!readAll(path, text)) return false;
    // No file yet means an empty store, which lets the first put create it. The parser would
    // refuse empty text as an error.
    if (text.empty()) return true;
    std::string error;
    const json11::Json parsed = json11::Json::parse(text, error);
    // Valid JSON of another kind, such as "[]", is refused too, because a put would otherwise
    // overwrite it with an object.
    if (!error.empty() || !parsed.is_object()) return false;
    values = parsed.object_items();
    return true;
}

// A new 0600 file in the same folder, flushed and renamed over the path, so
// that the old content survives any failure.
bool replaceFile(const std::string& folder, const std::string& path, const std::string& text) {
    // The temporary file has to share the folder with the target: rename replaces atomically only
    // within one file system.
    std::string pattern = folder + "/.key_chain.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkostemp writes the chosen name into this buffer, so it must be writable and end in a null
    // byte.
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    size_t written = 0;
    while (ok && written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        // A write may take only part of the text; the next round goes on from this offset.
        written += static_cast<size_t>(n);
    }
    // Flushed before the rename, or a crash could leave the final name on a file whose content
    // never reached the disk.
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even when an earlier step failed.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(name.data(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(name.data());
        return false;
    }
    // Flushing the folder makes the rename itself last through a crash. Its result is not checked,
    // since the new file is already in place.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace

// ---- file form ----------------------------------------------------------

FileKeyChain::FileKeyChain(std::string folder) : folder_(std::move(folder)), path_(folder_ + "/key_chain") {}

void FileKeyChain::put(const std::string& key, const std::string& value) {
    if (key.empty()) return;
    // Held from loading to replacing: two puts on this object that both started from the old
    // content would lose one of the values.
    std::lock_guard<std::mutex> lock(mutex_);
    json11::Json::object values;
    if (!readValues(path_, values)) {
        last_put_ok_ = false;
        wan::LogError(kLinuxKeyChainModule, "put", "", "the key chain file cannot be read; it is kept and nothing is stored");
        return;
    }
    values[key] = value;
    // The folder is made only here, when there is something to store, and a failure there skips
    // the file step.
    last_put_ok_ = makePrivateFolder(folder_) && replaceFile(folder_, path_, json11::Json(values).dump());
    if (!last_put_ok_) wan::LogError(kLinuxKeyChainModule, "put", "", "could not store a value in the key chain file");
}

std::string FileKeyChain::get(const std::string& key) { return read(key).value; }

KeyChainRead FileKeyChain::read(const std::string& key) {
    return readWithRetries([&] {
        // Taken anew for each attempt, so a put on another thread can get in between two tries.
        std::lock_guard<std::mutex> lock(mutex_);
        KeyChainRead answer;
        json11::Json::object values;
        if (!readValues(path_, values)) {
            answer.status = KeyChainReadStatus::kUnreadable;
            return answer;
        }
        auto it = values.find(key);
        if (it == values.end()) return answer;
        // A value that is not a string is reported as unreadable, not as missing, since something
        // is stored under the key.
        if (!it->second.is_string()) {
            answer.status = KeyChainReadStatus::kUnreadable;
            return answer;
        }
        answer.value = it->second.string_value();
        // An empty string counts as no entry, so putting "" makes a key read as absent.
        answer.status = answer.value.empty() ? KeyChainReadStatus::kNoEntry : KeyChainReadStatus::kFound;
        return answer;
    });
}

// ---- Secret Service form ------------------------------------------------

SecretServiceKeyChain::SecretServiceKeyChain(std::shared_ptr<FileKeyChain> fallback)
    : fallback_(std::move(fallback)) {}

bool SecretServiceKeyChain::Available() {
    // Without a session bus address GDBus would try to launch a bus itself.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        // Without the address variable, a socket named "bus" in the runtime folder is accepted as
        // a sign of a session bus.
        struct stat st {};
        if (!runtime || ::stat((std::string(runtime) + "/bus").c_str(), &st) != 0) return false;
    }
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (error) g_error_free(error);
    if (!service) return false;
    g_object_unref(service);
    return true;
}

void SecretServiceKeyChain::put(const std::string& key, const std::string& value) {
    if (key.empty()) return;
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Quenrak", value.c_str(), nullptr, &error,
                                   "service", kServiceName, "account", key.c_str(), nullptr);
    if (error) g_error_free(error);
    if (stored) return;
    wan::LogWarning(kLinuxKeyChainModule, "put", "", "the Secret Service did not store a value; keeping it in the file");
    if (fallback_) fallback_->put(key, value);
}

std::string SecretServiceKeyChain::get(const std::string& key) { return read(key).value; }

KeyChainRead SecretServiceKeyChain::read(const std::string& key) {
    const KeyChainRead service = readWithRetries([&] {
        KeyChainRead answer;
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "service", kServiceName, "account",
                                                   key.c_str(), nullptr);
        if (found) {
            answer.value = found;
            // The string belongs to libsecret's allocator, so it is copied first and then released
            // with the matching call.
            secret_password_free(found);
            if (error) g_error_free(error);
            answer.status = answer.value.empty() ? KeyChainReadStatus::kNoEntry : KeyChainReadStatus::kFound;
            return answer;
        }
        if (error) {
            g_error_free(error);
            answer.status = KeyChainReadStatus::kUnreadable;
            return answer;
        }
        // Nothing came back: either there is no item, or there is one in a
        // collection that stayed locked. Only the first is "no entry".
        GList* items = secret_password_search_sync(schema(), SECRET_SEARCH_ALL, nullptr, &error, "service",
                                                   kServiceName, "account", key.c_str(), nullptr);
        // The search asks for all matches without unlocking, so any item here is one that the
        // lookup could not hand over.
        if (error || items) answer.status = KeyChainReadStatus::kUnreadable;
        if (error) g_error_free(error);
        g_list_free_full(items, g_object_unref);
        return answer;
    });
    if (service.status == KeyChainReadStatus::kFound) return service;
    if (service.status == KeyChainReadStatus::kUnreadable) {
        wan::LogWarning(kLinuxKeyChainModule, "read", "", "the Secret Service did not answer a read");
    }
    // A value the Secret Service refused to store sits in the file.
    if (fallback_) {
        const KeyChainRead file = fallback_->read(key);
        if (file.status == KeyChainReadStatus::kFound) return file;
        // The service is sure it has nothing, so the file decides, even when its answer is
        // "unreadable". In the opposite case, an unreadable service and a file without the key,
        // the service's answer stands: the value may still be there.
        if (service.status == KeyChainReadStatus::kNoEntry) return file;
    }
    return service;
}

// The service form gets the same file object that would otherwise be returned alone. The choice
// holds for the life of the returned object; a service that starts later is not picked up.
std::shared_ptr<zorvel_gen::KeyChain> MakeLinuxKeyChain(const std::string& data_folder) {
    auto file = std::make_shared<FileKeyChain>(data_folder);
    if (SecretServiceKeyChain::Available()) return std::make_shared<SecretServiceKeyChain>(file);
    wan::LogWarning(kLinuxKeyChainModule, "MakeLinuxKeyChain", "", "no Secret Service on the session bus; using a private file");
    return file;
}

}  // namespace zorvel::platform
