// Sends events to the analytics collection service: builds the trace line
// and session header, packs them, posts the package as the file part
// "resources" of a multipart form to "<host>/rest/ur?…" and judges the
// answer. Sends are synchronous and serialised; they block for the whole
// request (at most 10 seconds) and must not run on the main thread.
//
// The collection settings (host, keys, dictionary) come with the build as
// the `collection.*` settings; without them the sender sends nothing. The
// signature and device token of the query are never logged.
#pragma once

#include <QJsonObject>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Biz/CrashReporter/Upload/event_package.h"

namespace biz::upload {

struct CollectionSettings {
    std::string host;  // "https://…", or "http://" on loopback
    std::string ak;
    std::string s;
    std::string d;
    std::string sv;
    std::string t;
    std::vector<uint8_t> dictionary;

    // From the settings' "collection" object: "host", "ak", "s", "d",
    // "sv", "t" and "dictionary" (Base64 of the 1,024 bytes); nothing when
    // one is missing.
    static std::optional<CollectionSettings> fromJson(const QJsonObject& collection);
};

// Posts `body` with `contentType` to `url` and answers the reply body, or
// nothing on a transport error or time-out. The status is not answered:
// the service's verdict is in the body.
using Poster = std::function<std::optional<std::string>(const std::string& url, const std::string& contentType,
                                                        const std::string& body)>;

// The default poster: libcurl, 10 seconds, HTTPS except on loopback.
std::optional<std::string> postOverHttp(const std::string& url, const std::string& contentType, const std::string& body);

inline constexpr char kBoundary[] = "--iphone_BOUNDARY--";

// The form's parts in order, each opened by the boundary, and one closing
// delimiter after the last; empty for no parts.
std::string multipartBody(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& parts);

// The service accepted the event: the body holds success":"success, or
// parses as a JSON object whose "success" is the string "success".
bool answerAccepted(const std::optional<std::string>& body);

// Escapes every byte but ASCII letters, digits, "-", "." and "_".
std::string encodeUrl(const std::string& text);

enum class SendResult {
    Accepted,
    Refused,     // unconfigured, no answer, or not accepted: worth a later try
    Unpackable,  // too long for a package: never goes out as it is
};

// One class in place of the send service, its request sender and its HTTP
// helper: only the synchronous send is built, as the crash reports, this
// program's one client, use it; the asynchronous, given-URL and properties
// sends and the URL-encoded form have no caller here.
class EventSender {
public:
    EventSender(CollectionSettings settings, std::function<DeviceSnapshot()> device, Poster poster = postOverHttp);

    // True and the values taken when `configuration` has an application
    // key; else false and an earlier configuration stays.
    bool configure(const SenderConfiguration& configuration);
    std::optional<SenderConfiguration> configuration() const;

    // True when the service accepted the event; false unconfigured, when
    // the package could not be built, or on any other answer.
    bool sendLogSync(const std::optional<std::string>& page, int32_t eventId, const std::optional<std::string>& arg1,
                     const std::optional<std::string>& arg2, const std::optional<std::string>& arg3,
                     const Properties& properties = {});

    SendResult send(const std::optional<std::string>& page, int32_t eventId, const std::optional<std::string>& arg1,
                    const std::optional<std::string>& arg2, const std::optional<std::string>& arg3,
                    const Properties& properties = {});

    // The endpoint with its query; holds the signature and device token.
    std::string endpoint() const;

private:
    const CollectionSettings settings_;
    const std::function<DeviceSnapshot()> device_;
    const Poster poster_;
    mutable std::mutex configMutex_;
    std::optional<SenderConfiguration> configuration_;
    std::mutex sendMutex_;
};

}  // namespace biz::upload
