#include "platform/linux/rpc_reply.h"

#include <optional>
#include <string_view>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/api_base_response.h"
#include "platform/linux/text_decoding.h"

namespace zorvel::platform {

namespace {

std::string_view standardReason(long status) {
    switch (status) {
        case 201: return "created";
        case 202: return "accepted";
        case 204: return "no content";
        case 206: return "partial content";
        case 300: return "multiple choices";
        case 301: return "moved permanently";
        case 302: return "found";
        case 304: return "not modified";
        case 400: return "bad request";
        case 401: return "unauthorized";
        case 403: return "forbidden";
        case 404: return "not found";
        case 405: return "method not allowed";
        case 408: return "request timed out";
        case 409: return "conflict";
        case 410: return "no longer exists";
        case 413: return "request too large";
        case 415: return "unsupported media type";
        case 429: return "too many requests";
        case 500: return "internal server error";
        case 501: return "unimplemented";
        case 502: return "bad gateway";
        case 503: return "service unavailable";
        case 504: return "gateway timed out";
        default: return "";
    }
}

std::string rpcReplyLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string statusDescription(const ReplyFacts& facts) {
    std::string reason(standardReason(facts.status));
    if (reason.empty()) reason = rpcReplyLower(facts.reason);
    if (reason.empty()) reason = "unacceptable status code";
    return "Request failed: " + reason + " (" + std::to_string(facts.status) + ")";
}

bool isJsonMediaType(const std::string& contentType) {
    // Read in place: every answer is tested, and the lower-cased copy that
    // "application/json" needs does not fit a short string.
    return mediaTypeIs(contentType, "application/json") || mediaTypeIs(contentType, "text/json") ||
           mediaTypeIs(contentType, "text/javascript");
}

ReplyOutcome failure(int32_t code, std::string message) {
    ReplyOutcome outcome;
    outcome.code = code;
    outcome.message = std::move(message);
    return outcome;
}

ReplyOutcome success(std::string text) {
    ReplyOutcome outcome;
    outcome.success = true;
    outcome.text = std::move(text);
    return outcome;
}

// A download to a file whose whole body is the service's JSON result
// envelope with a failing code: the file was not sent, and writing the
// envelope as the file would report a failure as success. Sets the outcome
// when it is one.
bool jsonErrorInsteadOfFile(const ReplyFacts& facts, ReplyOutcome& outcome) {
    if (!facts.toFile || facts.downloadHead.empty() || !isJsonMediaType(facts.contentType)) return false;
    std::string error;
    const json11::Json answer = json11::Json::parse(facts.downloadHead, error);
    if (!error.empty() || !answer.is_object() || answer["resultCode"].is_null()) return false;
    // Read as every other answer is ("RequestSignCheckFail" is -7), so that
    // a rejected timestamp starts the clock correction here too.
    const int32_t value = wan::parseResultCode(answer["resultCode"]);
    if (value == 200) return false;
    outcome = failure(value == 0 ? rpc_code::kFormatInvalid : value, answer["resultMsg"].string_value());
    return true;
}

// The JSON tree of a reply's text, or the format failure.
void readJson(ReplyOutcome& outcome) {
    std::string error;
    json11::Json answer = json11::Json::parse(outcome.text, error);
    if (!error.empty()) {
        outcome = failure(rpc_code::kFormatInvalid, rpc_text::kFormatInvalid);
        return;
    }
    outcome.jsonRead = true;
    outcome.json = std::move(answer);
}

// `ownBody`, when given, is `facts.body`, which the text path may take.
ReplyOutcome classify(const ReplyFacts& facts, std::string* ownBody, size_t readLaterUpTo) {
    // The failure path, in the order its cases are tested.
    if (facts.cancelled) return failure(rpc_code::kCanceled, rpc_text::kCanceled);
    if (facts.redirectRefused) return failure(static_cast<int32_t>(facts.status), rpc_text::kRedirectRefused);
    if (facts.transport == TransportResult::kTimedOut) return failure(rpc_code::kTimedOut, rpc_text::kTimedOut);
    if (facts.transport == TransportResult::kClientCertificate) {
        return failure(rpc_code::kAuthenticationFailed, rpc_text::kAuthenticationFailed);
    }
    if (facts.transport == TransportResult::kError) {
        if (facts.status == 200) return failure(rpc_code::kUnhandled, rpc_text::kUnhandled);
        if (facts.status > 0) return failure(static_cast<int32_t>(facts.status), facts.transportMessage);
        return failure(rpc_code::kNoResponse, facts.transportMessage);
    }
    if (facts.status <= 0) return failure(rpc_code::kNoResponse, facts.transportMessage);
    if (facts.status < 200 || facts.status > 299) {
        return failure(static_cast<int32_t>(facts.status), statusDescription(facts));
    }
    // Only JSON requests are held to a JSON content type: binary and
    // transparent bodies are whatever the service sends.
    const bool json = !facts.binary && !facts.transparent;
    if (json && !facts.body.empty() && !isJsonMediaType(facts.contentType)) {
        if (facts.status == 200) return failure(rpc_code::kUnhandled, rpc_text::kUnhandled);
        return failure(static_cast<int32_t>(facts.status),
                       "Request failed: unacceptable content-type: " + mediaTypeOf(facts.contentType));
    }

    // The success path.
    const bool complete = facts.status == 200 || (facts.status == 206 && facts.binary && facts.ranged);
    if (!complete) {
        return failure(static_cast<int32_t>(facts.status),
                       std::string(rpc_text::kServerCodePrefix) + std::to_string(facts.status));
    }
    if (facts.binary) {
        if (ReplyOutcome refused; jsonErrorInsteadOfFile(facts, refused)) return refused;
        ReplyOutcome outcome = success(rpc_text::kBinarySuccessJson);
        outcome.binaryBody = true;
        outcome.mimeType = mediaTypeOf(facts.contentType);
        return outcome;
    }
    const std::string charset = charsetOf(facts.contentType);
    std::optional<std::string> text =
        ownBody ? decodeToUtf8(std::move(*ownBody), charset) : decodeToUtf8(facts.body, charset);
    if (facts.transparent) return success(text.value_or(""));
    if (!text || text->empty()) return failure(rpc_code::kFormatInvalid, rpc_text::kFormatInvalid);
    ReplyOutcome outcome = success(std::move(*text));
    if (outcome.text.size() <= readLaterUpTo) {
        outcome.jsonToRead = true;
        return outcome;
    }
    readJson(outcome);
    return outcome;
}

}  // namespace

ReplyOutcome classifyReply(const ReplyFacts& facts) { return classify(facts, nullptr, 0); }

ReplyOutcome classifyReplyTakingBody(ReplyFacts& facts, size_t readLaterUpTo) {
    return classify(facts, &facts.body, readLaterUpTo);
}

void readJsonReply(ReplyOutcome& outcome) {
    if (!outcome.jsonToRead) return;
    outcome.jsonToRead = false;
    readJson(outcome);
}

}  // namespace zorvel::platform
