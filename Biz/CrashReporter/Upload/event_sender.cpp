/*
 * Turns one event into a multipart POST and reduces the reply to a SendResult. A send works from a
 * copy of the configuration, then builds trace line, session header, package and form body in that
 * order, each step feeding the next, and hands the result to the poster given at construction. Two
 * mutexes split the work: one guards the configuration briefly, the other is held for a whole
 * send, so configuring never waits for the network.
 */
#include "Biz/CrashReporter/Upload/event_sender.h"

#include <curl/curl.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <chrono>

#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace biz::upload {

namespace {

// Must stay a long: curl_easy_setopt is variadic and reads this option's argument as one.
constexpr long kTimeoutSeconds = 10;

// libcurl may deliver one reply in several pieces, so each is appended. Returning any count other
// than the bytes offered would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t items, void* out) {
    static_cast<std::string*>(out)->append(data, size * items);
    return size * items;
}

bool loopback(const std::string& host) { return host == "127.0.0.1" || host == "localhost" || host == "::1"; }

int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::optional<CollectionSettings> CollectionSettings::fromJson(const QJsonObject& collection) {
    CollectionSettings out;
    // Each key is paired with the address of its field in `out`, so the loop below fills the
    // struct in place.
    const std::pair<const char*, std::string*> texts[] = {
        {"host", &out.host}, {"ak", &out.ak}, {"s", &out.s}, {"d", &out.d}, {"sv", &out.sv}, {"t", &out.t},
    };
    for (const auto& [key, target] : texts) {
        *target = collection.value(QString::fromLatin1(key)).toString().toStdString();
        // toString() gives an empty string for a missing key and for a value that is not a string,
        // so this one test covers both as well as empty text.
        if (target->empty()) return std::nullopt;
    }
    // With the abort option a stray character yields an empty array instead of being skipped, so
    // bad Base64 is caught by the size check below.
    const QByteArray dictionary = QByteArray::fromBase64(
        collection.value(QStringLiteral("dictionary")).toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (static_cast<std::size_t>(dictionary.size()) != kDictionarySize) return std::nullopt;
    out.dictionary.assign(dictionary.begin(), dictionary.end());
    return out;
}

std::optional<std::string> postOverHttp(const std::string& url, const std::string& contentType, const std::string& body) {
    const QUrl parsed(QString::fromStdString(url));
    const bool secure = parsed.scheme() == QLatin1String("https");
    const bool local = parsed.scheme() == QLatin1String("http") && loopback(parsed.host().toStdString());
    if (!parsed.isValid() || (!secure && !local)) {
        zorvel::Logger::warning("event upload: refused, the collection address is neither HTTPS nor loopback");
        return std::nullopt;
    }
    CURL* curl = curl_easy_init();
    if (!curl) return std::nullopt;
    std::string answer;
    curl_slist* headers = curl_slist_append(nullptr, ("Content-Type: " + contentType).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl keeps only this pointer and does not copy the data; `body` has to outlive
    // curl_easy_perform, which it does as the call blocks.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    // The size is given explicitly because the package is binary: without it libcurl would measure
    // with strlen and stop at the first zero byte.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
    // Keeps libcurl from using signals for its time-outs, which is needed when transfers run off
    // the main thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    // An HTTP error status still ends in CURLE_OK here, so the body of such a reply is returned
    // like any other. The header list must stay allocated until this call is over.
    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        zorvel::Logger::warning(std::string("event upload: no answer: ") + curl_easy_strerror(result));
        return std::nullopt;
    }
    return answer;
}

std::string multipartBody(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& parts) {
    std::string body;
    for (const auto& [name, bytes] : parts) {
        // kBoundary carries dashes of its own and the delimiter adds two more, so a part opens
        // with "----iphone_BOUNDARY--" and the form closes with "----iphone_BOUNDARY----".
        body += std::string("\r\n--") + kBoundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + name + "\"\r\n";
        body += "Content-Type: application/octet-stream\r\n\r\n";
        body.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // One closing delimiter after the last part: a close after each would
    // end the form at the first, and a conforming reader drops the others.
    if (!parts.empty()) body += std::string("\r\n--") + kBoundary + "--\r\n";
    return body;
}

bool answerAccepted(const std::optional<std::string>& body) {
    if (!body) return false;
    // The plain search finds the compact spelling even in a reply that does not parse. {"success":
    // "success"}, with a space after the colon, misses it and is accepted by the parse below;
    // {"success": true} fails both.
    if (body->find("success\":\"success") != std::string::npos) return true;
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(*body));
    if (!json.isObject()) return false;
    const QJsonValue success = json.object().value(QStringLiteral("success"));
    return success.isString() && success.toString() == QLatin1String("success");
}

std::string encodeUrl(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Read as unsigned so that bytes above 127 index `hex` correctly: 0xC3 gives 12 and 3, hence
    // "%C3". A negative char would index outside the table.
    for (const unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

EventSender::EventSender(CollectionSettings settings, std::function<DeviceSnapshot()> device, Poster poster)
    : settings_(std::move(settings)), device_(std::move(device)), poster_(std::move(poster)) {}

bool EventSender::configure(const SenderConfiguration& configuration) {
    if (configuration.appkey.empty()) return false;
    std::lock_guard lock(configMutex_);
    configuration_ = configuration;
    return true;
}

// Returns a copy made under the lock, so the caller can go on using it while another thread
// configures.
std::optional<SenderConfiguration> EventSender::configuration() const {
    std::lock_guard lock(configMutex_);
    return configuration_;
}

std::string EventSender::endpoint() const {
    std::string host = settings_.host;
    while (!host.empty() && host.back() == '/') host.pop_back();
    // The fixed pieces are already escaped and must not pass through encodeUrl, which would turn
    // "%40" into "%2540". Only the settings' values are escaped here.
    return host + "/rest/ur?ak=" + encodeUrl(settings_.ak) + "&av=1.0&c=Statistic%40pemolo.1.0.6&v=1.0&s=" +
           encodeUrl(settings_.s) + "&d=" + encodeUrl(settings_.d) + "&sv=" + encodeUrl(settings_.sv) +
           "&p=iPhone%20OS&t=" + encodeUrl(settings_.t) + "&u=&type=rest";
}

// Folds Refused and Unpackable into false; a caller that must tell a later try from a text to
// shorten needs send().
bool EventSender::sendLogSync(const std::optional<std::string>& page, int32_t eventId,
                              const std::optional<std::string>& arg1, const std::optional<std::string>& arg2,
                              const std::optional<std::string>& arg3, const Properties& properties) {
    return send(page, eventId, arg1, arg2, arg3, properties) == SendResult::Accepted;
}

SendResult EventSender::send(const std::optional<std::string>& page, int32_t eventId,
                             const std::optional<std::string>& arg1, const std::optional<std::string>& arg2,
                             const std::optional<std::string>& arg3, const Properties& properties) {
    // Read before waiting for sendMutex_: an event queued behind another send goes out with the
    // configuration of the moment it was submitted.
    const auto configuration = this->configuration();
    if (!configuration) {
        zorvel::Logger::warning(">>>>>>> please init >>>>>>>>> ");
        return SendResult::Refused;
    }
    std::lock_guard lock(sendMutex_);
    const std::string trace = traceLine(page, eventId, arg1, arg2, arg3, properties, nowMillis());
    // The device is asked anew for each event, while sendMutex_ is held, so the callback must not
    // send an event itself.
    const std::string header = sessionHeader(device_(), *configuration);
    const auto package = packEvent(header, trace, settings_.dictionary);
    if (!package) {
        // Not posted as an empty form: the service refuses it, and a refusal
        // would have the crash reports retry the same file at every run; the
        // caller trims the text until it packs instead.
        zorvel::Logger::warning("event upload: the event does not fit a package");
        return SendResult::Unpackable;
    }
    const std::string body = multipartBody({{"resources", *package}});
    const auto answer = poster_(endpoint(), std::string("multipart/form-data; boundary=") + kBoundary, body);
    return answerAccepted(answer) ? SendResult::Accepted : SendResult::Refused;
}

}  // namespace biz::upload
