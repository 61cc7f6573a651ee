// The outcome rules of the platform RPC client, including the transport
// failures the local service cannot stage.
#include "platform/linux/rpc_reply.h"

#include <gtest/gtest.h>

namespace zorvel::platform {
namespace {

ReplyFacts reply(long status, std::string contentType, std::string body) {
    ReplyFacts facts;
    facts.status = status;
    facts.contentType = std::move(contentType);
    facts.body = std::move(body);
    return facts;
}

ReplyFacts broken(TransportResult transport, long status, std::string message = "boom") {
    ReplyFacts facts;
    facts.transport = transport;
    facts.status = status;
    facts.transportMessage = std::move(message);
    return facts;
}

TEST(RpcReply, FailuresAreTestedInTheirOrder) {
    ReplyFacts cancelledTimeout = broken(TransportResult::kTimedOut, 200);
    cancelledTimeout.cancelled = true;
    ReplyFacts cancelledSuccess = reply(200, "application/json", "{}");
    cancelledSuccess.cancelled = true;
    const struct {
        const char* what;
        ReplyFacts facts;
        int32_t code;
        const char* message;
    } cases[] = {
        {"cancel outranks a timeout", cancelledTimeout, -4, "request is canceled"},
        {"cancel outranks a reply", cancelledSuccess, -4, "request is canceled"},
        {"timeout with a 200 status", broken(TransportResult::kTimedOut, 200), -5, "request time out"},
        {"timeout before any reply", broken(TransportResult::kTimedOut, 0), -5, "request time out"},
        {"client certificate", broken(TransportResult::kClientCertificate, 0), -6, "authencation failed"},
        {"broken after a 200 status", broken(TransportResult::kError, 200), -3, "Unhandled Exception"},
        {"broken after a 502 status", broken(TransportResult::kError, 502, "cut"), 502, "cut"},
        {"no reply", broken(TransportResult::kError, 0, "Could not connect"), -1, "Could not connect"},
        {"HTTP/2 status without reason", reply(418, "text/plain", "teapot"), 418,
         "Request failed: unacceptable status code (418)"},
    };
    for (const auto& c : cases) {
        const ReplyOutcome outcome = classifyReply(c.facts);
        EXPECT_FALSE(outcome.success) << c.what;
        EXPECT_EQ(outcome.code, c.code) << c.what;
        EXPECT_EQ(outcome.message, c.message) << c.what;
    }
}

TEST(RpcReply, PartialContentCountsOnlyForRangedBinaryRequests) {
    ReplyFacts ranged = reply(206, "application/octet-stream", "");
    ranged.binary = true;
    ranged.ranged = true;
    EXPECT_TRUE(classifyReply(ranged).success);

    ReplyFacts unranged = ranged;
    unranged.ranged = false;
    EXPECT_EQ(classifyReply(unranged).code, 206);
    EXPECT_EQ(classifyReply(unranged).message, "ServerCode = 206");

    ReplyFacts json = reply(206, "application/json", "{}");
    json.ranged = true;
    EXPECT_EQ(classifyReply(json).code, 206);
}

TEST(RpcReply, BinaryRequestsAnswerWithTheFixedJsonWhateverTheirFlags) {
    for (const bool transparent : {false, true}) {
        ReplyFacts facts = reply(200, "text/html", "<html/>");
        facts.binary = true;
        facts.transparent = transparent;
        const ReplyOutcome outcome = classifyReply(facts);
        ASSERT_TRUE(outcome.success) << transparent;
        EXPECT_TRUE(outcome.binaryBody);
        EXPECT_EQ(outcome.text, rpc_text::kBinarySuccessJson);
        EXPECT_EQ(outcome.mimeType, "text/html");
        // The fixed answer is no reading of the body.
        EXPECT_FALSE(outcome.jsonRead);
    }
    // The media type goes to the data callback without its parameters.
    ReplyFacts image = reply(200, "Image/PNG; q=1", "\x89PNG");
    image.binary = true;
    EXPECT_EQ(classifyReply(image).mimeType, "image/png");
    ReplyFacts untyped = reply(200, "", "bytes");
    untyped.binary = true;
    EXPECT_EQ(classifyReply(untyped).mimeType, "");
}

TEST(RpcReply, JsonBodiesAreDecodedByTheirCharsetBeforeTheyAreChecked) {
    // "{\"a\":\"é\"}" in ISO-8859-1 becomes UTF-8 text.
    const ReplyOutcome latin = classifyReply(reply(200, "application/json; charset=ISO-8859-1", "{\"a\":\"\xE9\"}"));
    ASSERT_TRUE(latin.success);
    EXPECT_EQ(latin.text, "{\"a\":\"\xC3\xA9\"}");
    // The value read while checking is the request's: it is of the decoded
    // text, not of the bytes received.
    ASSERT_TRUE(latin.jsonRead);
    EXPECT_EQ(latin.json["a"].string_value(), "\xC3\xA9");
    // A transparent reply is not read at all.
    ReplyFacts page = reply(200, "text/html", "<html/>");
    page.transparent = true;
    EXPECT_FALSE(classifyReply(page).jsonRead);
    // An unknown charset cannot be read.
    EXPECT_EQ(classifyReply(reply(200, "application/json; charset=x-unknown", "{}")).code, -2);
}

// The network thread's form takes a text reply's body instead of copying
// it and may leave a short JSON text to be read later; once read, the
// outcome is the same, and a binary reply keeps its body for the data
// callback.
TEST(RpcReply, TakingTheBodyGivesTheSameOutcome) {
    ReplyFacts binary = reply(200, "image/png", "\x89PNG");
    binary.binary = true;
    const struct {
        const char* what;
        ReplyFacts facts;
        bool bodyKept;
        // Whether its text can be left to be read later.
        bool readable;
    } cases[] = {
        {"JSON text", reply(200, "application/json", "{\"resultCode\":200,\"a\":\"\xC3\xA9\"}"), false, true},
        {"decoded text", reply(200, "application/json; charset=ISO-8859-1", "{\"a\":\"\xE9\"}"), true, true},
        {"not UTF-8", reply(200, "application/json", "{\"a\":\"\xE9\"}"), true, false},
        {"not JSON", reply(200, "application/json", "{"), false, true},
        {"longer JSON text", reply(200, "application/json", "[" + std::string(600, ' ') + "1]"), false, true},
        {"binary", binary, true, false},
        {"failed", reply(500, "application/json", "{}"), true, false},
    };
    for (const auto& c : cases) {
        const ReplyOutcome copied = classifyReply(c.facts);
        EXPECT_FALSE(copied.jsonToRead) << c.what;
        // Read at once, left to be read up to a length the longer text
        // passes, and left to be read whatever its length.
        for (const size_t readLaterUpTo : {size_t{0}, size_t{64}, size_t{1} << 20}) {
            SCOPED_TRACE(readLaterUpTo);
            ReplyFacts facts = c.facts;
            ReplyOutcome taken = classifyReplyTakingBody(facts, readLaterUpTo);
            const bool left = c.readable && c.facts.body.size() <= readLaterUpTo;
            EXPECT_EQ(taken.jsonToRead, left) << c.what;
            if (left) {
                EXPECT_FALSE(taken.jsonRead) << c.what;
                EXPECT_TRUE(taken.success) << c.what;
            }
            readJsonReply(taken);
            EXPECT_FALSE(taken.jsonToRead) << c.what;
            EXPECT_EQ(taken.success, copied.success) << c.what;
            EXPECT_EQ(taken.code, copied.code) << c.what;
            EXPECT_EQ(taken.message, copied.message) << c.what;
            EXPECT_EQ(taken.text, copied.text) << c.what;
            EXPECT_EQ(taken.jsonRead, copied.jsonRead) << c.what;
            EXPECT_EQ(taken.json, copied.json) << c.what;
            if (c.bodyKept) EXPECT_EQ(facts.body, c.facts.body) << c.what;
        }
    }
}

TEST(RpcReply, ADownloadWhoseBodyIsAFailingResultEnvelopeFails) {
    auto download = [](std::string contentType, std::string head) {
        ReplyFacts facts = reply(200, std::move(contentType), "");
        facts.binary = true;
        facts.toFile = true;
        facts.downloadHead = std::move(head);
        return facts;
    };
    const struct {
        const char* what;
        ReplyFacts facts;
        bool success;
        int32_t code;
        const char* message;
    } cases[] = {
        {"numeric code", download("application/json", R"({"resultCode":404,"resultMsg":"file not found"})"), false,
         404, "file not found"},
        {"text code", download("application/json; charset=utf-8", R"({"resultCode":"1001","resultMsg":"x"})"), false,
         1001, "x"},
        // Read as the JSON answers are, so that the queue's clock
        // correction sees the rejected timestamp.
        {"rejected timestamp",
         download("application/json", R"({"resultCode":"RequestSignCheckFail","resultMsg":"timestamp_is_error"})"),
         false, -7, "timestamp_is_error"},
        {"text that is no number", download("application/json", R"({"resultCode":"busy","resultMsg":"x"})"), false,
         -100, "x"},
        {"code of no kind", download("application/json", R"({"resultCode":true,"resultMsg":"x"})"), false,
         rpc_code::kFormatInvalid, "x"},
        {"success envelope is a file like any", download("application/json", R"({"resultCode":200})"), true, 0, ""},
        {"success text is a file like any", download("application/json", R"({"resultCode":"success"})"), true, 0, ""},
        {"JSON file without a result code", download("application/json", R"({"a":1})"), true, 0, ""},
        {"JSON text under another type", download("application/octet-stream", R"({"resultCode":404})"), true, 0, ""},
        {"too long to be looked at", download("application/json", ""), true, 0, ""},
    };
    for (const auto& c : cases) {
        const ReplyOutcome outcome = classifyReply(c.facts);
        EXPECT_EQ(outcome.success, c.success) << c.what;
        if (!c.success) {
            EXPECT_EQ(outcome.code, c.code) << c.what;
            EXPECT_EQ(outcome.message, c.message) << c.what;
        }
    }
}

}  // namespace
}  // namespace zorvel::platform
