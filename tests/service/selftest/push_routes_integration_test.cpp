// The service's push streams as a client meets them: the frames' bytes, flush
// points where the script puts them, streams held open, and the two ways a
// stream ends.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "tests/service/push_script.h"
#include "tests/service/selftest/service_fixture.h"

namespace quenrak::testservice::selftest {
namespace {

using namespace std::chrono_literals;
using push::StreamScript;

constexpr const char* kSubscribe = "subscribe/v1";

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) out.push_back(static_cast<char>(v));
    return out;
}

TEST(PushFrames, EncodeLengthsLowestGroupFirst) {
    const struct {
        uint64_t length;
        std::string field;
    } cases[] = {
        {0, bytes({0x00})},
        {9, bytes({0x09})},
        {127, bytes({0x7F})},
        {128, bytes({0x80, 0x01})},
        {200, bytes({0xC8, 0x01})},
        {16384, bytes({0x80, 0x80, 0x01})},
        {1048577, bytes({0x81, 0x80, 0x40})},
        {0xFFFFFFFFull, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
    };
    for (const auto& c : cases) EXPECT_EQ(push::lengthField(c.length), c.field) << c.length;

    EXPECT_EQ(push::dataFrame({"a", "", "b", "c"}), bytes({0xA0, 0x09}) + "a\r\n\r\nb\r\nc");
    EXPECT_EQ(push::resultFrame(2), bytes({0x12, 0x00}));
    EXPECT_EQ(push::frame(push::kServerEnd, 0), bytes({0x20, 0x00}));
    // Kind and code keep their low four bits.
    EXPECT_EQ(push::frame(0x1F, 0x13), bytes({0xF3, 0x00}));
}

// A streamed POST driven step by step, so that a test sees exactly what has
// arrived so far.
class StreamReader {
public:
    explicit StreamReader(const std::string& url, const std::string& form = "accessToken=t")
        : easy_(curl_easy_init()), multi_(curl_multi_init()), form_(form) {
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, form_.c_str());
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &StreamReader::onBody);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        curl_multi_add_handle(multi_, easy_);
    }
    ~StreamReader() {
        curl_multi_remove_handle(multi_, easy_);
        curl_easy_cleanup(easy_);
        curl_multi_cleanup(multi_);
    }

    // Runs the transfer until `size` bytes have arrived or it ended.
    bool readUntil(size_t size, std::chrono::milliseconds timeout = 5s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (body.size() < size && !ended && std::chrono::steady_clock::now() < until) step();
        return body.size() >= size;
    }
    // Runs the transfer to its end.
    bool readToEnd(std::chrono::milliseconds timeout = 5s) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (!ended && std::chrono::steady_clock::now() < until) step();
        return ended;
    }

    std::string body;
    bool ended = false;
    CURLcode result = CURLE_OK;

private:
    void step() {
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg == CURLMSG_DONE) {
                ended = true;
                result = message->data.result;
            }
        }
        if (!ended) curl_multi_poll(multi_, nullptr, 0, 20, nullptr);
    }
    static size_t onBody(char* data, size_t size, size_t count, void* self) {
        static_cast<StreamReader*>(self)->body.append(data, size * count);
        return size * count;
    }

    CURL* easy_;
    CURLM* multi_;
    std::string form_;
};

using PushStreams = ServiceTest;

TEST_F(PushStreams, FlushPointsFallWhereTheScriptPutsThem) {
    // A frame with a two-byte length, cut after the header byte and inside
    // the length; each piece is held until released, so the client can
    // have nothing beyond it.
    const std::string data = push::frame(push::kData, 0, std::string(200, 'x'));
    StreamScript stream;
    stream.send(data.substr(0, 1)).hold().send(data.substr(1, 1)).hold().send(data.substr(2)).close();
    service.script("push", kSubscribe, faults::answer(stream.reply()));

    StreamReader reader(url("push", kSubscribe));
    for (const size_t boundary : {size_t(1), size_t(2)}) {
        ASSERT_TRUE(reader.readUntil(boundary));
        EXPECT_EQ(reader.body, data.substr(0, boundary));
        stream.release();
    }
    ASSERT_TRUE(reader.readToEnd());
    EXPECT_EQ(reader.result, CURLE_OK);
    EXPECT_EQ(reader.body, data);
    EXPECT_EQ(stream.holdsReached(), 2u);
}

TEST_F(PushStreams, EndNormallyOrByDroppingTheConnection) {
    const std::string frames = push::resultFrame(0) + push::dataFrame({"{}"});
    const struct {
        const char* what;
        bool drop;
    } cases[] = {{"closed", false}, {"dropped", true}};
    for (const auto& c : cases) {
        StreamScript stream;
        stream.sendCut(frames, {1, 3}, 5ms);
        c.drop ? stream.drop() : stream.close();
        service.script("push", kSubscribe, faults::answer(stream.reply()));
        StreamReader reader(url("push", kSubscribe));
        ASSERT_TRUE(reader.readToEnd()) << c.what;
        EXPECT_EQ(reader.body, frames) << c.what;
        if (c.drop) {
            // The body's last chunk never came.
            EXPECT_NE(reader.result, CURLE_OK) << c.what;
            ASSERT_TRUE(service.waitForInFlight("push", kSubscribe, 0, 5s));
            EXPECT_TRUE(service.requestsTo("push", kSubscribe).back().dropped) << c.what;
        } else {
            EXPECT_EQ(reader.result, CURLE_OK) << c.what;
        }
    }
}

TEST_F(PushStreams, HeldAndRepeatingStreamsLastUntilTheClientLeaves) {
    const std::string heartbeat = push::dataFrame({"{\"resultCode\":200}"});
    StreamScript stream;
    stream.send(push::resultFrame(0)).repeat(heartbeat, 10ms);
    service.script("push", kSubscribe, faults::answer(stream.reply()));
    {
        StreamReader reader(url("push", kSubscribe));
        ASSERT_TRUE(reader.readUntil(2 + 3 * heartbeat.size()));
        EXPECT_FALSE(reader.ended);
        EXPECT_EQ(reader.body.substr(0, 2 + heartbeat.size()), push::resultFrame(0) + heartbeat);
    }
    // The reader went away: the stream notices and ends.
    ASSERT_TRUE(service.waitForInFlight("push", kSubscribe, 0, 5s));
    EXPECT_TRUE(service.requestsTo("push", kSubscribe).back().peerClosed);
}

TEST_F(PushStreams, TheRouteAcceptsAnAccountsTokenAndRefusesOthers) {
    service.addAccount("user@example.test", "token-1");
    {
        StreamReader reader(url("push", kSubscribe), "accessToken=token-1");
        ASSERT_TRUE(reader.readUntil(2));
        EXPECT_EQ(reader.body, push::resultFrame(0));
        EXPECT_FALSE(reader.ended);
    }
    ASSERT_TRUE(service.waitForInFlight("push", kSubscribe, 0, 5s));

    StreamReader refused(url("push", kSubscribe), "accessToken=someone-else");
    ASSERT_TRUE(refused.readToEnd());
    EXPECT_EQ(refused.result, CURLE_OK);
    EXPECT_EQ(refused.body, push::resultFrame(1));
}

}  // namespace
}  // namespace quenrak::testservice::selftest
