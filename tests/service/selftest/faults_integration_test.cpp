// Scripted faults reach the client as scripted, once or until cleared.
#include <thread>

#include <gtest/gtest.h>

#include "tests/service/crypto.h"
#include "tests/service/selftest/service_fixture.h"

namespace quenrak::testservice::selftest {
namespace {

using Faults = ServiceTest;
using std::chrono::milliseconds;

// Unscripted, this route answers 200 with data.np 0, by which the tests below know that a script
// is spent or a stall released.
const char* const kRoute = "v1/system/switchconfig";
const Params kQuery = {{"appname", "Quenrak"}, {"data", "{}"}, {"fp", "fp-1"}};

// Rebuilds a generated body on the client's side. Each byte follows from its position alone, so
// the expected bytes can be made for any length without asking the service.
std::string pattern(uint64_t offset, size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(patternByte(offset + i));
    return bytes;
}

TEST_F(Faults, RepliesAreServedAsScripted) {
    const struct {
        const char* what;
        FaultScript script;
        long status;
        const char* contentType;
        // The reply's JSON, or null where the body is not JSON.
        nlohmann::json body;
        // Chooses the comparison by being null or not: with a pointer the raw body is compared,
        // even an empty one, and with null the body is parsed and compared as JSON.
        const char* text;
    } cases[] = {
        {"status", faults::status(503), 503, "text/plain; charset=utf-8", nullptr, ""},
        {"empty 200", faults::empty200(), 200, "application/json", nullptr, ""},
        {"204", faults::noContent(), 204, "", nullptr, ""},
        {"500", faults::serverError(), 500, "text/plain; charset=utf-8", nullptr, "Internal Server Error"},
        {"numeric code", faults::resultCode(1101, "wrong"), 200, "application/json",
         {{"resultCode", 1101}, {"resultMsg", "wrong"}, {"data", nlohmann::json::object()}}, nullptr},
        {"text code", faults::resultCode("success"), 200, "application/json",
         {{"resultCode", "success"}, {"resultMsg", ""}, {"data", nlohmann::json::object()}}, nullptr},
        {"null code", faults::resultCode(nullptr), 200, "application/json",
         {{"resultCode", nullptr}, {"resultMsg", ""}, {"data", nlohmann::json::object()}}, nullptr},
        {"token expiry code", faults::resultCode(421, "expired"), 200, "application/json",
         {{"resultCode", 421}, {"resultMsg", "expired"}, {"data", nlohmann::json::object()}}, nullptr},
        {"no code", faults::withoutResultCode({{"np", 1}}), 200, "application/json",
         {{"resultMsg", ""}, {"data", {{"np", 1}}}}, nullptr},
        {"sign rejected", faults::signCheckFail(false), 200, "application/json",
         {{"resultCode", "RequestSignCheckFail"}, {"resultMsg", "sign check failed"}}, nullptr},
        {"clock rejected", faults::signCheckFail(true), 200, "application/json",
         {{"resultCode", "RequestSignCheckFail"}, {"resultMsg", "timestamp_is_error"}}, nullptr},
        {"wrong content type", faults::wrongContentType(), 200, "text/html; charset=utf-8",
         {{"resultCode", 200}, {"resultMsg", "success"}, {"data", {{"np", 0}}}}, nullptr},
    };
    CurlSession http;
    for (const auto& c : cases) {
        // One script and one request for each case: the request spends the script, so nothing is
        // left over for the next case.
        service.script("auth", kRoute, c.script);
        const HttpResponse response = http.get(url("auth", kRoute), kQuery);
        ASSERT_EQ(response.code, CURLE_OK) << c.what;
        EXPECT_EQ(response.status, c.status) << c.what;
        EXPECT_EQ(response.contentType, c.contentType) << c.what;
        if (c.text) {
            EXPECT_EQ(response.body, c.text) << c.what;
        } else {
            EXPECT_EQ(response.json(), c.body) << c.what;
        }
        // The service's own record must agree that the answer was scripted and did not come from
        // the route.
        EXPECT_TRUE(service.requests().back().scripted) << c.what;
    }
    // One-shot scripts are spent: the route answers normally again.
    EXPECT_EQ(http.get(url("auth", kRoute), kQuery).json()["data"]["np"], 0);
    EXPECT_FALSE(service.requests().back().scripted);
}

TEST_F(Faults, ScriptsApplyInOrderAndStickyOnesStay) {
    CurlSession http;
    const auto status = [&] { return http.get(url("auth", kRoute), kQuery).status; };
    service.script("auth", kRoute, faults::status(502));
    // Scripts are served from the front and a sticky one is not taken off, so the 504 queued
    // behind it is never reached: the answers are 502, 503, 503.
    service.script("auth", kRoute, faults::sticky(faults::status(503)));
    service.script("auth", kRoute, faults::status(504));
    EXPECT_EQ(status(), 502);
    EXPECT_EQ(status(), 503);
    EXPECT_EQ(status(), 503);
    // Clears the whole queue, the waiting 504 as well as the sticky 503; otherwise the next status
    // would be 504, not 200.
    service.clearScripts("auth", kRoute);
    EXPECT_EQ(status(), 200);

    // A path no route serves can be scripted too.
    service.script("api", "v1/anything", faults::resultCode(200));
    // The one-shot script answers the first request; the second finds neither script nor route and
    // gets 404.
    EXPECT_EQ(http.get(url("api", "v1/anything")).json()["resultCode"], 200);
    EXPECT_EQ(http.get(url("api", "v1/anything")).status, 404);
}

TEST_F(Faults, DroppedConnectionsCarryNoReply) {
    CurlSession http;
    service.script("auth", kRoute, faults::drop());
    const HttpResponse dropped = http.get(url("auth", kRoute), kQuery);
    // What libcurl reports when the connection closes before a single byte of a reply.
    EXPECT_EQ(dropped.code, CURLE_GOT_NOTHING);
    EXPECT_TRUE(service.requests().back().dropped);

    // A body cut short of its declared length.
    service.script("auth", kRoute, faults::dropAfter(1000, 5000));
    const HttpResponse cut = http.get(url("auth", kRoute), kQuery);
    // 1000 bytes came of the 5000 declared. libcurl reports the shortfall as an error, but the
    // bytes received before the cut are kept and must be the right ones.
    EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(cut.body, pattern(0, 1000));
    // The client may see the cut before the service has finished with the request, so the record
    // is read only once none is in flight.
    ASSERT_TRUE(service.waitForInFlight("auth", kRoute, 0, milliseconds(5000)));
    EXPECT_TRUE(service.requests().back().dropped);

    // The next request gets a new connection and a normal answer.
    EXPECT_EQ(http.get(url("auth", kRoute), kQuery).status, 200);
}

TEST_F(Faults, StalledRequestsWaitForReleaseTheClientOrTheEnd) {
    // Sticky, so that each of the three requests below stalls; releasing the first lets that
    // request go but leaves the script in place.
    service.script("auth", kRoute, faults::sticky(faults::stall()));

    // Released: the request goes on to its normal answer.
    HttpResponse released;
    // get() blocks until the stall ends, so the request needs a thread of its own while this one
    // releases it.
    std::thread client([&] {
        CurlSession http;
        released = http.get(url("auth", kRoute), kQuery);
    });
    // The request must have arrived before the release, or there would be nothing yet to let go.
    ASSERT_TRUE(service.waitForInFlight("auth", kRoute, 1, milliseconds(5000)));
    EXPECT_TRUE(service.requests().back().stalled);
    service.releaseStalled();
    // Joined before released is read, as the other thread writes it.
    client.join();
    EXPECT_EQ(released.status, 200);
    EXPECT_EQ(released.json()["data"]["np"], 0);

    // The client gives up: the service sees it go.
    CurlSession impatient;
    const HttpResponse gaveUp = impatient.get(url("auth", kRoute), kQuery, {}, 300);
    EXPECT_EQ(gaveUp.code, CURLE_OPERATION_TIMEDOUT);
    // The service learns of the closed connection in its own time. Waiting for zero in flight
    // makes the record below final.
    ASSERT_TRUE(service.waitForInFlight("auth", kRoute, 0, milliseconds(5000)));
    // peerClosed tells that the client left; dropped alone is also set when the service itself
    // cuts the connection.
    EXPECT_TRUE(service.requests().back().peerClosed);
    EXPECT_TRUE(service.requests().back().dropped);

    // The service stops: the request ends without a reply.
    HttpResponse atStop;
    std::thread last([&] {
        CurlSession http;
        atStop = http.get(url("auth", kRoute), kQuery);
    });
    ASSERT_TRUE(service.waitForInFlight("auth", kRoute, 1, milliseconds(5000)));
    // Nobody releases this request, so stopping is what ends it. The client's thread can be joined
    // only after that.
    service.stop();
    last.join();
    EXPECT_EQ(atStop.code, CURLE_GOT_NOTHING);
    EXPECT_FALSE(service.running());
}

TEST_F(Faults, GeneratedBodiesArriveWhole) {
    CurlSession http;
    // 5000 bytes in pieces of 1000, so five pieces with pauses of 20 ms.
    service.script("content", "v1/download", faults::slowBody(5000, 1000, milliseconds(20)));
    const HttpResponse slow = http.get(url("content", "v1/download"));
    ASSERT_EQ(slow.code, CURLE_OK);
    EXPECT_EQ(slow.contentType, "application/octet-stream");
    EXPECT_EQ(slow.body, pattern(0, 5000));
    // Sent in pauses, it cannot have arrived in one read.
    EXPECT_GE(slow.reads, 2);

    constexpr uint64_t kLarge = 8 * 1024 * 1024;
    service.script("content", "v1/download", faults::largeBody(kLarge));
    const HttpResponse large = http.get(url("content", "v1/download"));
    ASSERT_EQ(large.code, CURLE_OK);
    // The size is checked first and then only the hashes, so that a failure prints two short
    // strings and not 8 MiB of bytes.
    ASSERT_EQ(large.body.size(), kLarge);
    EXPECT_EQ(sha256Hex(large.body), sha256Hex(pattern(0, kLarge)));
}

TEST_F(Faults, ChunkedBodiesGoOutAsWritten) {
    // The shape streamed replies take: no declared length, one chunk per write.
    Reply reply;
    reply.contentType = "application/octet-stream";
    // The source returns false as soon as a write or a pause fails, which gives the body up, and
    // true once all three chunks are out. The pauses keep the chunks apart.
    reply.source = BodySource{std::nullopt, [](BodyChannel& channel) {
                                  for (const char* chunk : {"one,", "two,", "three"}) {
                                      if (!channel.write(chunk) || !channel.waitFor(milliseconds(20))) return false;
                                  }
                                  return true;
                              }};
    service.script("push", "subscribe/v1", faults::answer(reply));
    CurlSession http;
    const HttpResponse response = http.postForm(url("push", "subscribe/v1"), {{"data", "{}"}});
    ASSERT_EQ(response.code, CURLE_OK);
    EXPECT_EQ(response.body, "one,two,three");
    // Two and not three, since neighbouring chunks may still arrive in one read.
    EXPECT_GE(response.reads, 2);
}

TEST_F(Faults, AClientLeavingMidBodyIsSeen) {
    // 100 pieces at 20 ms each take about two seconds, so the body is far from done when the
    // client leaves. A short one could be written out in full before the service noticed.
    service.script("content", "v1/download", faults::slowBody(100000, 1000, milliseconds(20)));
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url("content", "v1/download").c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Refuse the first read: the transfer ends and the connection closes.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t, size_t, void*) -> size_t { return 0; });
    // The callback took 0 bytes of the chunk it was handed, which libcurl treats as a failed write
    // and ends the transfer. The unary plus on the lambda makes it a plain function pointer, as
    // the variadic curl_easy_setopt needs.
    EXPECT_EQ(curl_easy_perform(curl), CURLE_WRITE_ERROR);
    curl_easy_cleanup(curl);

    // The service finds out only when it next deals with the connection, so both marks are read
    // after the request has ended there.
    ASSERT_TRUE(service.waitForInFlight("content", "v1/download", 0, milliseconds(5000)));
    const RecordedRequest last = service.requestsTo("content", "v1/download").back();
    EXPECT_TRUE(last.dropped);
    EXPECT_TRUE(last.peerClosed);
}

}  // namespace
}  // namespace quenrak::testservice::selftest
