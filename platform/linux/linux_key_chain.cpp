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

constexpr const char* kModule = "KeyChain";
constexpr const char* kServiceName = "service";
constexpr int kReadAttempts = 3;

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

// Up to three reads, stopping at the first that gives a value.
template <class Read>
std::string readWithRetries(Read read) {
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        std::string value = read();
        if (!value.empty()) return value;
    }
    return std::string();
}

bool makePrivateFolder(const std::string& folder) {
    if (folder.empty()) return false;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    // Parents first, each made private when it is new.
    std::string partial;
    for (size_t at = 0; at != std::string::npos;) {
        const size_t next = folder.find('/', at + 1);
        partial = folder.substr(0, next);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
        at = next;
    }
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string readAll(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::string();
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// A new 0600 file in the same folder, flushed and renamed over the path, so
// that the old content survives any failure.
bool replaceFile(const std::string& folder, const std::string& path, const std::string& text) {
    std::string pattern = folder + "/.key_chain.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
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
        written += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(name.data(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(name.data());
        return false;
    }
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
    std::lock_guard<std::mutex> lock(mutex_);
    std::string error;
    json11::Json::object values = json11::Json::parse(readAll(path_), error).object_items();
    values[key] = value;
    last_put_ok_ = makePrivateFolder(folder_) && replaceFile(folder_, path_, json11::Json(values).dump());
    if (!last_put_ok_) wan::LogError(kModule, "put", "", "could not store a value in the key chain file");
}

std::string FileKeyChain::get(const std::string& key) {
    return readWithRetries([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string error;
        return json11::Json::parse(readAll(path_), error)[key].string_value();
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
    wan::LogWarning(kModule, "put", "", "the Secret Service did not store a value; keeping it in the file");
    if (fallback_) fallback_->put(key, value);
}

std::string SecretServiceKeyChain::get(const std::string& key) {
    std::string value = readWithRetries([&] {
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "service", kServiceName, "account",
                                                   key.c_str(), nullptr);
        if (error) g_error_free(error);
        std::string out = found ? std::string(found) : std::string();
        if (found) secret_password_free(found);
        return out;
    });
    if (value.empty() && fallback_) value = fallback_->get(key);
    return value;
}

std::shared_ptr<zorvel_gen::KeyChain> MakeLinuxKeyChain(const std::string& data_folder) {
    auto file = std::make_shared<FileKeyChain>(data_folder);
    if (SecretServiceKeyChain::Available()) return std::make_shared<SecretServiceKeyChain>(file);
    wan::LogWarning(kModule, "MakeLinuxKeyChain", "", "no Secret Service on the session bus; using a private file");
    return file;
}

}  // namespace zorvel::platform
