/*
 * Builds the replies routes answer with, and generated bodies whose content can be checked at any
 * offset. The JSON factories all end in json(), so their text passes through dumpJson().
 */
#include "tests/service/reply.h"

#include <algorithm>
#include <vector>

namespace quenrak::testservice {

Reply Reply::json(const nlohmann::json& value, int status) {
    Reply reply;
    reply.status = status;
    reply.body = dumpJson(value);
    return reply;
}

Reply Reply::result(const nlohmann::json& resultCode, std::string_view resultMsg, const nlohmann::json& data) {
    nlohmann::json body = nlohmann::json::object();
    body["resultCode"] = resultCode;
    body["resultMsg"] = std::string(resultMsg);
    body["data"] = data;
    return json(body);
}

Reply Reply::success(const nlohmann::json& data) { return result(200, "success", data); }

// A rejection still goes out with HTTP status 200; only the resultCode in the body tells the
// client.
Reply Reply::signCheckFail(bool timestampIsError) {
    return json({{"resultCode", "RequestSignCheckFail"},
                 {"resultMsg", timestampIsError ? "timestamp_is_error" : "sign check failed"}});
}

Reply Reply::drop() {
    Reply reply;
    reply.dropConnection = true;
    return reply;
}

Reply Reply::text(int status, std::string body, std::string contentType) {
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

std::string dumpJson(const nlohmann::json& value) {
    // Compact output with non-ASCII characters kept as they are. The replace handler matters
    // because the default one throws on invalid UTF-8.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The product's low byte repeats every 256 offsets; the shifted term changes every 2048, so offset
// 0 gives 0 and offset 2048 gives 1.
uint8_t patternByte(uint64_t offset) { return static_cast<uint8_t>((offset * 131u) ^ (offset >> 11)); }

void fillPattern(uint64_t offset, char* out, size_t size) {
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>(patternByte(offset + i));
}

BodySource patternBody(uint64_t size, size_t chunkBytes, std::chrono::milliseconds pause,
                       std::optional<uint64_t> cutAfter) {
    // A chunk size of 0 would leave the loop below without progress.
    chunkBytes = std::max<size_t>(chunkBytes, 1);
    BodySource source;
    source.length = size;
    source.write = [size, chunkBytes, pause, cutAfter](BodyChannel& channel) {
        const uint64_t begin = channel.offset();
        const uint64_t end = std::min<uint64_t>(size, begin + channel.length().value_or(size - begin));
        // cutAfter is an offset in the whole body, not a count from the range's start. With size
        // 1000, chunks of 400 and a cut at 600, a full request gets 400 and 200 bytes, then the
        // false result drops the connection.
        const uint64_t stop = cutAfter ? std::min(end, *cutAfter) : end;
        std::vector<char> buffer(chunkBytes);
        for (uint64_t at = begin; at < stop;) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(chunkBytes, stop - at));
            fillPattern(at, buffer.data(), n);
            if (!channel.write(std::string_view(buffer.data(), n))) return false;
            at += n;
            // No pause follows the last chunk, so the body ends or drops at once.
            if (at < stop && pause.count() > 0 && !channel.waitFor(pause)) return false;
        }
        return stop == end;
    };
    return source;
}

}  // namespace quenrak::testservice
