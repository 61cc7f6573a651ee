/*
 * Builds the client's settings JSON for a running test service and provides the file reading and
 * writing around it. clientSettings works purely in memory on a copy of its base; the two file
 * functions report failure through their return value and fill in the reason only when the caller
 * passes an error string.
 */
#include "tests/service/client_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/service/auth_crypto.h"

namespace quenrak::testservice {

namespace {

// The services a client reaches by base address; "Locate" has its own member.
constexpr const char* kClientServices[] = {"auth", "api", "content", "file", "preview",
                                           "push", "webmail", "help", "sso", "signup"};

// Reads errno, so it has to be called before another system call can overwrite the failure being
// reported.
std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

// Each level is checked for being an object before it is indexed, since indexing a JSON string or
// number by key throws. A wrongly typed "rpc" or "environments" is therefore replaced by an empty
// object, while a valid one keeps its other members.
nlohmann::json clientSettings(const nlohmann::json& base, const ServiceIdentity& service) {
    nlohmann::json settings = base.is_object() ? base : nlohmann::json::object();
    if (!settings.contains("application") || !settings["application"].is_object()) {
        settings["application"] = {{"name", "Quenrak"}, {"key", ""}};
    }
    settings["rsaCertificate"] = service.certificateBase64;
    if (!settings.contains("rpc") || !settings["rpc"].is_object()) settings["rpc"] = nlohmann::json::object();
    nlohmann::json& rpc = settings["rpc"];
    rpc["environment"] = "testing";
    if (!rpc.contains("placeholderToken")) rpc["placeholderToken"] = "fszznpv";
    if (!rpc.contains("environments") || !rpc["environments"].is_object()) {
        rpc["environments"] = nlohmann::json::object();
    }
    // Only services with a known address get a key, so with just "auth" and "api" running the
    // object has two members, not ten.
    nlohmann::json urls = nlohmann::json::object();
    for (const char* key : kClientServices) {
        auto it = service.baseUrls.find(key);
        if (it != service.baseUrls.end()) urls[key] = it->second;
    }
    auto locate = service.baseUrls.find("Locate");
    // Assigns the whole environment, so members that an earlier "testing" entry held are dropped
    // rather than merged. Without a "Locate" address the "locate" member is still there, as an
    // empty string.
    rpc["environments"]["testing"] = {
        {"localTest", true},
        {"clientId", service.clientId},
        {"clientSecret", service.clientSecret},
        {"urls", urls},
        {"aserver", nlohmann::json::object()},
        {"locate", locate == service.baseUrls.end() ? std::string() : locate->second},
    };
    return settings;
}

std::optional<nlohmann::json> readJsonFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = systemError("cannot open " + path);
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, a parse failure comes back as a discarded value; an empty file
    // ends up there too.
    nlohmann::json value = nlohmann::json::parse(text.str(), nullptr, false);
    if (value.is_discarded()) {
        if (error) *error = path + " is not JSON";
        return std::nullopt;
    }
    return value;
}

bool writePrivateFile(const std::string& path, const std::string& content, std::string* error) {
    const std::string temporary = path + ".tmp-" + randomHex(6);
    // O_EXCL makes the call fail if the name already exists, so an existing file is never written
    // into. The temporary file sits in the same directory as the target because rename cannot
    // cross file systems.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = systemError("cannot create " + temporary);
        return false;
    }
    bool ok = true;
    // write may take fewer bytes than offered, so the loop continues from what was accepted; an
    // interrupted call is simply repeated.
    for (size_t written = 0; ok && written < content.size();) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) written += static_cast<size_t>(n);
    }
    if (ok) ok = ::fsync(fd) == 0;
    // The message is made before close, which could change errno. A failing close is reported only
    // if nothing failed earlier, so the first reason is kept.
    if (!ok && error) *error = systemError("cannot write " + temporary);
    if (::close(fd) != 0 && ok) {
        ok = false;
        if (error) *error = systemError("cannot write " + temporary);
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        if (error) *error = systemError("cannot replace " + path);
    }
    // Any failure after creation removes the temporary file, and the old file at the path stays as
    // it was.
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

}  // namespace quenrak::testservice
