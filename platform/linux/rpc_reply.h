// What a finished transfer means for the request: the outcome rules of the
// platform RPC client, as one pure function over what the transfer saw, so
// that every rule can be checked without a network. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace zorvel::platform {

namespace rpc_text {
inline constexpr const char* kCanceled = "request is canceled";
inline constexpr const char* kTimedOut = "request time out";
inline constexpr const char* kAuthenticationFailed = "authencation failed";
inline constexpr const char* kUnhandled = "Unhandled Exception";
inline constexpr const char* kFormatInvalid = "Response data format invalid";
inline constexpr const char* kServerCodePrefix = "ServerCode = ";
inline constexpr const char* kRedirectRefused =
    "redirect to another scheme, host or port not followed: the request carries a token or cookie";
// What a binary reply's request hears in `OnSuccess`.
inline constexpr const char* kBinarySuccessJson = "{\n  \"resultCode\" : 200,\n  \"resultMsg\" : \"\"\n}";
}  // namespace rpc_text

namespace rpc_code {
inline constexpr int32_t kNoResponse = -1;
inline constexpr int32_t kFormatInvalid = -2;
inline constexpr int32_t kUnhandled = -3;
inline constexpr int32_t kCanceled = -4;
inline constexpr int32_t kTimedOut = -5;
inline constexpr int32_t kAuthenticationFailed = -6;
// Refused before anything was sent (bad address, unreadable upload, ...).
inline constexpr int32_t kRefusedLocally = -999;
}  // namespace rpc_code

enum class TransportResult {
    kOk,
    kTimedOut,           // nothing moved for the idle timeout
    kClientCertificate,  // the peer wanted a client certificate we lack
    kError,              // any other transport failure
};

struct ReplyFacts {
    bool cancelled = false;
    // The transfer was stopped at a redirect that would have taken the
    // request's token or cookie elsewhere; `status` is the redirect's.
    bool redirectRefused = false;
    TransportResult transport = TransportResult::kOk;
    std::string transportMessage;
    // 0 when no status line arrived.
    long status = 0;
    // The reason phrase of the status line, if any (HTTP/2 has none).
    std::string reason;
    std::string contentType;
    // The body as received, when it is kept in memory.
    std::string body;
    bool binary = false;
    bool transparent = false;
    // A binary request with a byte range, which the service may answer with
    // 206 Partial Content.
    bool ranged = false;
    // The body went to a file; `downloadHead` holds it when it is short.
    bool toFile = false;
    std::string downloadHead;
};

struct ReplyOutcome {
    bool success = false;
    int32_t code = 0;
    std::string message;
    // The text for `OnSuccess`.
    std::string text;
    // A JSON reply's text as read while it was checked, for
    // `OnSuccessWithJson`; null for the other replies.
    bool jsonRead = false;
    json11::Json json;
    // A JSON reply whose text is still to be read (`readJsonReply`): until
    // then its success is provisional.
    bool jsonToRead = false;
    // A binary reply: the body goes to the data callback first, with this
    // media type (the reply's Content-Type without parameters).
    bool binaryBody = false;
    std::string mimeType;
    // A partial-content download's "Content-Range" (-1 for a part it did
    // not give; all -1 without one).
    int64_t rangeFirst = -1;
    int64_t rangeLast = -1;
    int64_t rangeTotal = -1;
};

ReplyOutcome classifyReply(const ReplyFacts& facts);
// The same, taking the body of a text reply into the outcome instead of
// copying it (`facts.body` is then moved from); every other fact, and the
// body of any other reply, stays as it was. A JSON text of at most
// `readLaterUpTo` bytes is left unread (`jsonToRead`), for `readJsonReply`.
ReplyOutcome classifyReplyTakingBody(ReplyFacts& facts, size_t readLaterUpTo = 0);
// Reads the text of an outcome left unread: the outcome becomes what
// `classifyReply` gives for the reply. Nothing for any other outcome.
void readJsonReply(ReplyOutcome& outcome);

}  // namespace zorvel::platform
