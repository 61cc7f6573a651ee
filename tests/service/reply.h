// What the local test service answers: a status, a content type and either a
// body held in memory or a body written while it is sent (slow or large
// downloads, and later streamed push frames).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace quenrak::testservice {

// The connection a written body goes out on. Used only on the connection's
// own thread, for the duration of one reply.
class BodyChannel {
public:
    virtual ~BodyChannel() = default;
    // First byte of the body the peer asked for (0 unless it asked for a range).
    virtual uint64_t offset() const = 0;
    // Bytes to write from offset(); none for a chunked body.
    virtual std::optional<uint64_t> length() const = 0;
    // Sends the bytes before returning (one chunk of a chunked body: a flush
    // point). False once the peer has gone; stop writing then.
    virtual bool write(std::string_view bytes) = 0;
    // Waits; false when the service stops or the peer goes away meanwhile.
    virtual bool waitFor(std::chrono::milliseconds pause) = 0;
};

// Writes the body; returning false (or writing fewer bytes than the declared
// length) drops the connection mid-body.
using BodyWriter = std::function<bool(BodyChannel&)>;

struct BodySource {
    // Declared Content-Length; none sends the body chunked.
    std::optional<uint64_t> length;
    BodyWriter write;
};

struct Reply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    // When set, replaces `body`.
    std::optional<BodySource> source;
    std::vector<std::pair<std::string, std::string>> headers;
    // Close the connection without any reply (a network failure as the
    // client sees it), as a route's own decision.
    bool dropConnection = false;

    static Reply json(const nlohmann::json& value, int status = 200);
    // {"resultCode": code, "resultMsg": msg, "data": data}
    static Reply result(const nlohmann::json& resultCode, std::string_view resultMsg,
                        const nlohmann::json& data = nlohmann::json::object());
    // resultCode 200, resultMsg "success".
    static Reply success(const nlohmann::json& data = nlohmann::json::object());
    // The service's signature rejection; with `timestampIsError`, the one
    // that makes a client correct its clock.
    static Reply signCheckFail(bool timestampIsError);
    static Reply text(int status, std::string body, std::string contentType = "text/plain; charset=utf-8");
    static Reply drop();
};

// JSON text that never throws: invalid UTF-8 in strings is replaced.
std::string dumpJson(const nlohmann::json& value);

// The bytes of generated bodies are a fixed function of their offset, so a
// reader can check any part without the service keeping the body.
uint8_t patternByte(uint64_t offset);
void fillPattern(uint64_t offset, char* out, size_t size);

// A generated body of `size` bytes sent `chunkBytes` at a time with `pause`
// between chunks; with `cutAfter`, the connection drops once that many bytes
// have gone out.
BodySource patternBody(uint64_t size, size_t chunkBytes, std::chrono::milliseconds pause,
                       std::optional<uint64_t> cutAfter = std::nullopt);

}  // namespace quenrak::testservice
