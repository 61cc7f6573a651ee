// Network reachability: the status the route tables give, and how reports
// reach observers on "main".
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/linux/linux_network_reachability.h"
#include "platform/linux/main_loop.h"
#include "platform/linux/manual_network_reachability.h"
#include "tests/support/temp_dir.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"

namespace zorvel::platform {
namespace {

using namespace std::chrono_literals;
using zorvel_gen::NetworkStatus;

const char* const kIpv4Header =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// One row under the header above. The numbers are hex, with the bytes of an address in reverse
// order on little-endian machines, so the mask 00FFFFFF covers 24 bits. In the flags, 1 means up
// and 2 means through a gateway; 0003 is both.
std::string ipv4Route(const char* iface, const char* destination, const char* flags, const char* mask) {
    return std::string(iface) + "\t" + destination + "\t010200C0\t" + flags + "\t0\t0\t0\t" + mask + "\t0\t0\t0\n";
}

// The IPv6 table has no title line, and its prefix length is in hex: "40" is 64 bits. The flags
// come near the end of the row, before the interface.
std::string ipv6Route(const char* destination, const char* prefix, const char* flags, const char* iface) {
    return std::string(destination) + " " + prefix + " 00000000000000000000000000000000 00 " +
           "fd000000000000000000000000000001 00000400 00000002 00000000 " + flags + " " + iface + "\n";
}

// As a destination this is the default route only together with the prefix "00".
const std::string kZero6(32, '0');

TEST(RouteTables, ADefaultRouteOverAnUpInterfaceMeansReachable) {
    // These two functions answer for the state and the kind of a link, so the cases need no real
    // interface. In them only eth1 is down.
    auto up = [](const std::string& iface) { return iface != "eth1"; };
    auto kind = [](const std::string& iface) {
        // rfind with position 0 looks at the start of the name only, so this is a prefix test.
        if (iface.rfind("wwan", 0) == 0) return LinkKind::kCellular;
        if (iface.rfind("wl", 0) == 0) return LinkKind::kWireless;
        return LinkKind::kWired;
    };
    // A default route counts only if its up flag is set, it is no reject route and its link is up.
    // 00000201 has the up bit but also the reject bit 0x200, and 00200200 lacks the up bit. Wired
    // links report the WiFi status too, and one such route outweighs a cellular one even when it
    // is listed second.
    const struct {
        const char* what;
        std::string ipv4;
        std::string ipv6;
        NetworkStatus status;
    } cases[] = {
        {"wired default", kIpv4Header + ipv4Route("eth0", "00000000", "0003", "00000000"), "",
         NetworkStatus::kReachableViaWiFi},
        {"wireless default", kIpv4Header + ipv4Route("wlan0", "00000000", "0003", "00000000"), "",
         NetworkStatus::kReachableViaWiFi},
        {"cellular only", kIpv4Header + ipv4Route("wwan0", "00000000", "0003", "00000000"), "",
         NetworkStatus::kReachableViaWWAN},
        {"cellular and wired", kIpv4Header + ipv4Route("wwan0", "00000000", "0003", "00000000") +
                                   ipv4Route("eth0", "00000000", "0003", "00000000"),
         "", NetworkStatus::kReachableViaWiFi},
        {"only a local subnet", kIpv4Header + ipv4Route("eth0", "000200C0", "0001", "00FFFFFF"), "",
         NetworkStatus::kNotReachable},
        {"default over a down link", kIpv4Header + ipv4Route("eth1", "00000000", "0003", "00000000"), "",
         NetworkStatus::kNotReachable},
        {"default not up", kIpv4Header + ipv4Route("eth0", "00000000", "0002", "00000000"), "",
         NetworkStatus::kNotReachable},
        {"IPv6 default", kIpv4Header, ipv6Route(kZero6.c_str(), "00", "00000003", "eth0"),
         NetworkStatus::kReachableViaWiFi},
        {"IPv6 unreachable default on loopback", kIpv4Header, ipv6Route(kZero6.c_str(), "00", "00200200", "lo"),
         NetworkStatus::kNotReachable},
        {"IPv6 reject route", kIpv4Header, ipv6Route(kZero6.c_str(), "00", "00000201", "eth0"),
         NetworkStatus::kNotReachable},
        {"IPv6 prefix route", kIpv4Header, ipv6Route("fd000000000000000000000000000000", "40", "00000001", "eth0"),
         NetworkStatus::kNotReachable},
        {"nothing readable", "", "", NetworkStatus::kNotReachable},
        {"garbage", "x y z\n1 2\n", "nope\n", NetworkStatus::kNotReachable},
    };
    for (const auto& c : cases) EXPECT_EQ(statusFromRouteTables(c.ipv4, c.ipv6, up, kind), c.status) << c.what;
}

// Notes each status in order of arrival and whether every one came on "main". It has no lock:
// reports are expected on the thread that runs the main loop, which is the test's own.
class RecordingObserver final : public zorvel_gen::NetworkReachableObserver {
public:
    void onNetworkStatusChanged(NetworkStatus status) override {
        // Once false, onMain stays false, so one report on a wrong thread is not hidden by later
        // ones.
        onMain = onMain && GlobalNativeImpHolder::sharedInstance()->main_thread->IsCurrentThread();
        seen.push_back(status);
    }
    std::vector<NetworkStatus> seen;
    bool onMain = true;
};

TEST(Reachability, ReportsReachObserversOnMainInOrder) {
    auto service = ManualNetworkReachability::create();
    // Before any report, everything counts as reachable.
    EXPECT_TRUE(service->isReachable());
    EXPECT_EQ(service->currentRadioAccessTechnology(), 12);

    auto a = std::make_shared<RecordingObserver>();
    auto b = std::make_shared<RecordingObserver>();
    auto removed = std::make_shared<RecordingObserver>();
    service->addObserver(a);
    service->addObserver(b);
    service->addObserver(b);
    service->addObserver(removed);
    // Null may be added and removed, and the service has to go on reporting to the others
    // afterwards.
    service->addObserver(nullptr);
    service->removeObserver(removed);
    service->removeObserver(nullptr);
    service->startMonitoring();
    EXPECT_TRUE(service->monitoringStarted());

    const struct {
        NetworkStatus status;
        bool reachable;
    } steps[] = {
        {NetworkStatus::kNotReachable, false},
        {NetworkStatus::kReachableViaWiFi, true},
        {NetworkStatus::kReachableViaWWAN, true},
        {NetworkStatus::kUnknown, false},
    };
    for (const auto& step : steps) {
        // From another thread: told on "main", not before.
        std::thread([&] { service->setStatus(step.status); }).join();
        // The join above means that setStatus has returned and its report is queued, so running
        // the loop until idle delivers it without a timed wait.
        MainLoop::instance()->runUntilIdle();
        // After a report of kUnknown the service counts as not reachable, unlike before the first
        // report.
        EXPECT_EQ(service->isReachable(), step.reachable) << static_cast<int>(step.status);
        EXPECT_EQ(service->currentRadioAccessTechnology(), step.reachable ? 12 : 0);
    }
    std::vector<NetworkStatus> expected;
    for (const auto& step : steps) expected.push_back(step.status);
    EXPECT_EQ(a->seen, expected);
    EXPECT_TRUE(removed->seen.empty());
    // Added twice, told twice; one removal takes both.
    EXPECT_EQ(b->seen.size(), 2 * expected.size());
    service->removeObserver(b);
    // Called on the test's own thread this time: the report has arrived when setStatus returns, as
    // a->seen is read without running the loop. The count for b stays at 2 * 4 = 8.
    service->setStatus(NetworkStatus::kReachableViaWiFi);
    EXPECT_EQ(b->seen.size(), 2 * expected.size());
    EXPECT_EQ(a->seen.back(), NetworkStatus::kReachableViaWiFi);
    EXPECT_TRUE(a->onMain && b->onMain);
}

TEST(Reachability, AReportForAServiceThatIsGoneIsDropped) {
    // The observer is held outside the block and outlives the service. An empty list at the end
    // therefore comes from the service being gone, not the observer.
    auto observer = std::make_shared<RecordingObserver>();
    {
        auto service = ManualNetworkReachability::create();
        service->addObserver(observer);
        std::thread([&] { service->setStatus(NetworkStatus::kNotReachable); }).join();
    }
    // The report was queued before the service went away and is only taken up here, so it must
    // cope with a service that no longer exists.
    MainLoop::instance()->runUntilIdle();
    EXPECT_TRUE(observer->seen.empty());
}

// Replaces the whole file and creates missing directories. The stream is a temporary that closes
// at the end of its statement, so the text is written out before the next read.
void writeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

TEST(Reachability, TheRoutingWatcherReportsTheTablesSoonAfterStarting) {
    // Declared before the service, so on an early return from the ASSERT below the test lets go of
    // the service first and the directory after it.
    quenrak::test::TempDir dir;
    const std::string proc = dir.file("proc");
    const std::string sys = dir.file("sys");
    writeFile(proc + "/net/route", kIpv4Header + ipv4Route("wwan0", "00000000", "0003", "00000000"));
    writeFile(proc + "/net/ipv6_route", "");
    writeFile(sys + "/class/net/wwan0/operstate", "up\n");
    writeFile(sys + "/class/net/wwan0/type", "519\n");

    auto service = LinuxNetworkReachability::create(proc, sys);
    // currentStatus reads the tables itself and needs no monitoring to be started.
    EXPECT_EQ(service->currentStatus(), NetworkStatus::kReachableViaWWAN);
    auto observer = std::make_shared<RecordingObserver>();
    service->addObserver(observer);
    service->startMonitoring();
    // A second start must not lead to a second report: seen is compared with a list of exactly one
    // status below.
    service->startMonitoring();
    // The watcher reports in its own time, so the loop runs until the first report is in; 5
    // seconds is the limit, not the usual wait.
    ASSERT_TRUE(MainLoop::instance()->runUntil([&] { return !observer->seen.empty(); }, 5s));
    EXPECT_EQ(observer->seen, std::vector<NetworkStatus>{NetworkStatus::kReachableViaWWAN});
    EXPECT_TRUE(service->isReachable());

    // The link going down (as seen when the tables are read next).
    writeFile(sys + "/class/net/wwan0/operstate", "down\n");
    // The files are read again on each call, so the change shows at once, without running the
    // loop.
    EXPECT_EQ(service->currentStatus(), NetworkStatus::kNotReachable);
    // A wireless link, and a tunnel whose state the kernel does not know.
    writeFile(proc + "/net/route", kIpv4Header + ipv4Route("wlan0", "00000000", "0003", "00000000"));
    // The file's content does not matter; writing it creates the "wireless" directory.
    writeFile(sys + "/class/net/wlan0/wireless/.keep", "");
    writeFile(sys + "/class/net/wlan0/operstate", "up\n");
    EXPECT_EQ(service->currentStatus(), NetworkStatus::kReachableViaWiFi);
    writeFile(proc + "/net/route", kIpv4Header + ipv4Route("tun0", "00000000", "0003", "00000000"));
    writeFile(sys + "/class/net/tun0/operstate", "unknown\n");
    // The state "unknown" counts as up, and a tunnel is reported like a wired or wireless link.
    EXPECT_EQ(service->currentStatus(), NetworkStatus::kReachableViaWiFi);
    // Stopping the watcher does not wait for the network.
    service.reset();
}

}  // namespace
}  // namespace zorvel::platform
