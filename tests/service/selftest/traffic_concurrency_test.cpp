// Many clients at once: counts stay exact and the shared records consistent.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/service/selftest/service_fixture.h"

namespace quenrak::testservice::selftest {
namespace {

using Concurrency = ServiceTest;
using std::chrono::milliseconds;

TEST_F(Concurrency, HeldRequestsAreCountedAtOnce) {
    constexpr int kClients = 8;
    // The fault is sticky so that it holds all the clients' requests, not just the first.
    service.script("api", "v1/slow", faults::sticky(faults::stall()));
    std::vector<std::thread> clients;
    std::atomic<int> answered{0};
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&] {
            // A session per thread gives each client its own connection, since a libcurl handle
            // must not be shared between threads at the same time.
            CurlSession http;
            if (http.get(url("api", "v1/slow")).status == 404) ++answered;
        });
    }
    // The counts below are exact only once all 8 requests are held; reading them earlier would
    // race with clients still connecting.
    ASSERT_TRUE(service.waitForInFlight("api", "v1/slow", kClients, milliseconds(10000)));
    const TrafficStats busy = service.trafficStats();
    EXPECT_EQ(busy.connectionsOpen, uint32_t(kClients));
    EXPECT_EQ(busy.requestsInFlight, uint32_t(kClients));
    // Has to come before the joins: the clients are waiting for their answers and would otherwise
    // sit there until their own 10-second timeout. Released requests then get the 404 that each
    // client counts.
    service.releaseStalled();
    for (std::thread& t : clients) t.join();

    EXPECT_EQ(answered.load(), kClients);
    const RouteStats route = service.routeStats("api", "v1/slow");
    EXPECT_EQ(route.total, uint64_t(kClients));
    EXPECT_EQ(route.inFlight, 0u);
    // The peak stays at 8 after the requests in flight have dropped back to 0.
    EXPECT_EQ(route.maxInFlight, uint32_t(kClients));
}

TEST_F(Concurrency, RecordsAndScriptsHoldUnderParallelUse) {
    constexpr int kClients = 6;
    constexpr int kEach = 15;
    std::atomic<bool> done{false};
    // Scripts and reads change while requests are served.
    std::thread meddler([&] {
        while (!done) {
            // Setting and clearing the script in a loop makes the route switch between its
            // scripted answer and a plain 404. The results of the two reads are dropped, as the
            // point is that they run alongside the traffic.
            service.script("api", "v1/busy", faults::resultCode(1001, "busy"));
            (void)service.requests();
            (void)service.trafficStats();
            service.clearScripts("api", "v1/busy");
        }
    });
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            CurlSession http;
            for (int n = 0; n < kEach; ++n) {
                const HttpResponse r = http.get(url("api", "v1/busy"), {{"client", std::to_string(i)}});
                // Which answer comes depends on timing, so either is right. A 404 ends the test at
                // the first half, and its body is not parsed.
                EXPECT_TRUE(r.status == 404 || r.json()["resultCode"] == 1001) << r.status;
            }
        });
    }
    for (std::thread& t : clients) t.join();
    // The flag is set only after the clients are done, so the scripts keep changing for as long as
    // there is traffic.
    done = true;
    meddler.join();

    const auto recorded = service.requests();
    // 6 clients with 15 requests each must leave exactly 90 records, none lost or doubled.
    ASSERT_EQ(recorded.size(), size_t(kClients * kEach));
    // Ids are unique and each client kept to its own connection.
    std::map<std::string, std::set<uint64_t>> connectionsByClient;
    std::set<uint64_t> ids;
    for (const RecordedRequest& r : recorded) {
        ids.insert(r.id);
        // The "client" parameter sent with each request ties its record to the thread that made
        // it.
        connectionsByClient[*r.param("client")].insert(r.connectionId);
    }
    EXPECT_EQ(ids.size(), recorded.size());
    ASSERT_EQ(connectionsByClient.size(), size_t(kClients));
    for (const auto& [client, connections] : connectionsByClient) EXPECT_EQ(connections.size(), 1u) << client;
    // The service is new for this test, so the total starts at zero and 6 means that no client had
    // to reconnect.
    EXPECT_EQ(service.trafficStats().connectionsOpened, uint64_t(kClients));
}

}  // namespace
}  // namespace quenrak::testservice::selftest
