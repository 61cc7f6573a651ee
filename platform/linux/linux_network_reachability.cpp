/*
 * Works out from the kernel's route tables whether the machine is online and over what kind of
 * link, and watches for changes. A pure function turns table text and two interface queries into a
 * status; currentStatus feeds it from the proc and sys folders. startMonitoring runs a thread that
 * repeats this reading after each routing announcement, or on a timer without them, and reports
 * only changes. The destructor wakes that thread through an event descriptor and joins it.
 */
#include "platform/linux/linux_network_reachability.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace zorvel::platform {

using zorvel_gen::NetworkStatus;

namespace {

constexpr unsigned kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned kRouteReject = 0x0200;  // RTF_REJECT (unreachable routes)
// Without routing announcements the tables are read this often.
constexpr int kLinuxNetworkReachabilityPollMillis = 5000;
// Device types of /sys/class/net/<if>/type that are cellular modems.
constexpr int kArphrdPpp = 512;
constexpr int kArphrdRawIp = 519;

// Splits on any run of spaces or tabs and drops blank lines, so each returned line has at least
// one field.
std::vector<std::vector<std::string>> fieldsByLine(std::string_view text) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        std::string word;
        while (words >> word) fields.push_back(word);
        if (!fields.empty()) lines.push_back(std::move(fields));
    }
    return lines;
}

std::optional<unsigned long> hexValue(const std::string& text) {
    if (text.empty()) return std::nullopt;
    size_t used = 0;
    try {
        const unsigned long value = std::stoul(text, &used, 16);
        // stoul stops at the first character that is not a hex digit; comparing the count refuses
        // a field such as "12xz". Text with no digits, or a number too large, throws and ends in
        // nullopt as well.
        if (used != text.size()) return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

// A file that cannot be opened reads as "", which callers take as a table without routes or an
// interface without a stated type.
std::string readSmallFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return "";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

// Only default routes count. An IPv4 line with destination and mask 00000000 and flags 0003
// passes, as 0x0003 has the up bit and lacks 0x0200; flags 0201 are refused as a reject route.
NetworkStatus statusFromRouteTables(std::string_view ipv4Routes, std::string_view ipv6Routes,
                                    const std::function<bool(const std::string&)>& isUp,
                                    const std::function<LinkKind(const std::string&)>& kindOf) {
    bool other = false;
    bool cellular = false;
    auto consider = [&](const std::string& interface) {
        if (interface == "lo" || !isUp(interface)) return;
        if (kindOf(interface) == LinkKind::kCellular) cellular = true;
        else other = true;
    };

    // Iface Destination Gateway Flags RefCnt Use Metric Mask ...; the first
    // line is the header.
    for (const auto& fields : fieldsByLine(ipv4Routes)) {
        // The mask is field 7, so shorter lines are skipped before any index is used.
        if (fields.size() < 8 || fields[0] == "Iface") continue;
        const auto destination = hexValue(fields[1]);
        const auto flags = hexValue(fields[3]);
        const auto mask = hexValue(fields[7]);
        if (!destination || !flags || !mask) continue;
        if (*destination != 0 || *mask != 0) continue;
        if (!(*flags & kRouteUp) || (*flags & kRouteReject)) continue;
        consider(fields[0]);
    }
    // Destination PrefixLen Source SrcPrefixLen NextHop Metric RefCnt Use
    // Flags Iface.
    for (const auto& fields : fieldsByLine(ipv6Routes)) {
        if (fields.size() < 10) continue;
        // Compared as text, since 32 hex digits do not fit an unsigned long.
        if (fields[0] != std::string(32, '0') || fields[1] != "00") continue;
        const auto flags = hexValue(fields[8]);
        if (!flags || !(*flags & kRouteUp) || (*flags & kRouteReject)) continue;
        consider(fields[9]);
    }
    // Any usable link that is not cellular wins, wired ones included; WWAN is the answer only when
    // every usable default route is cellular.
    if (other) return NetworkStatus::kReachableViaWiFi;
    if (cellular) return NetworkStatus::kReachableViaWWAN;
    return NetworkStatus::kNotReachable;
}

std::shared_ptr<LinuxNetworkReachability> LinuxNetworkReachability::create(std::string procRoot,
                                                                           std::string sysRoot) {
    return std::shared_ptr<LinuxNetworkReachability>(
        new LinuxNetworkReachability(std::move(procRoot), std::move(sysRoot)));
}

LinuxNetworkReachability::LinuxNetworkReachability(std::string procRoot, std::string sysRoot)
    : proc_root_(std::move(procRoot)), sys_root_(std::move(sysRoot)) {}

LinuxNetworkReachability::~LinuxNetworkReachability() {
    if (watcher_.joinable()) {
        // Adding one to the event counter makes the thread's poll return. The join must come
        // before the close, because the thread still polls this descriptor.
        const uint64_t one = 1;
        (void)!::write(stop_fd_, &one, sizeof one);
        watcher_.join();
    }
    if (stop_fd_ >= 0) ::close(stop_fd_);
}

NetworkStatus LinuxNetworkReachability::currentStatus() const {
    const std::string net = sys_root_ + "/class/net/";
    auto isUp = [&](const std::string& interface) {
        const std::string state = firstLine(readSmallFile(net + interface + "/operstate"));
        // "unknown" is what many virtual and point-to-point links report
        // while they carry traffic.
        return !(state == "down" || state == "lowerlayerdown" || state == "notpresent");
    };
    auto kindOf = [&](const std::string& interface) {
        std::error_code error;
        // Wireless is tested before the type number, and the error argument keeps a failed check
        // from throwing.
        if (std::filesystem::exists(net + interface + "/wireless", error) ||
            std::filesystem::exists(net + interface + "/phy80211", error)) {
            return LinkKind::kWireless;
        }
        const std::string type = firstLine(readSmallFile(net + interface + "/type"));
        // The type file holds a decimal number as text, so "519" is compared as a string. The
        // rfind from position 0 tests for the prefix "wwan".
        if (type == std::to_string(kArphrdRawIp) || type == std::to_string(kArphrdPpp) ||
            interface.rfind("wwan", 0) == 0) {
            return LinkKind::kCellular;
        }
        return LinkKind::kWired;
    };
    return statusFromRouteTables(readSmallFile(proc_root_ + "/net/route"),
                                 readSmallFile(proc_root_ + "/net/ipv6_route"), isUp, kindOf);
}

void LinuxNetworkReachability::startMonitoring() {
    std::lock_guard lock(start_mutex_);
    // A second call while the thread exists does nothing; the lock keeps two first calls from
    // starting two threads.
    if (watcher_.joinable()) return;
    stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stop_fd_ < 0) {
        zorvel::Logger::warning("<Reachability> cannot watch the network: no event descriptor");
        // Gives the caller one status, on the calling thread. No watcher was started, so a later
        // call tries again.
        report(currentStatus());
        return;
    }
    watcher_ = std::thread([this] { watch(); });
}

void LinuxNetworkReachability::watch() {
    // Non-blocking, so that the loop that empties the socket ends when nothing is queued instead
    // of hanging.
    int announcements = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (announcements >= 0) {
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_IPV4_IFADDR |
                            RTMGRP_IPV6_IFADDR;
        if (::bind(announcements, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(announcements);
            announcements = -1;
        }
    }
    if (announcements < 0) {
        zorvel::Logger::info("<Reachability> no routing announcements; reading the route tables every 5 s");
    }

    // Empty at first and so unequal to any status, which makes the first evaluation always report.
    std::optional<NetworkStatus> reported;
    auto evaluate = [&] {
        const NetworkStatus status = currentStatus();
        if (reported != status) {
            reported = status;
            report(status);
        }
    };
    // Runs after the bind: a change during this first reading is already queued and triggers
    // another one.
    evaluate();

    std::vector<char> buffer(16384);
    for (;;) {
        pollfd fds[2] = {{stop_fd_, POLLIN, 0}, {announcements, POLLIN, 0}};
        // With announcements the wait has no limit; without them only the stop descriptor is
        // polled and the timeout sets the pace.
        const int ready = ::poll(fds, announcements >= 0 ? 2 : 1, announcements >= 0 ? -1 : kLinuxNetworkReachabilityPollMillis);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        // The stop event is looked at first, so a steady flow of announcements cannot delay the
        // end.
        if (fds[0].revents) break;
        if (announcements >= 0 && fds[1].revents) {
            // One burst of announcements, one reading of the tables.
            bool broken = false;
            // The messages' content is not used; that something arrived is reason enough to read
            // the tables again.
            for (;;) {
                const ssize_t got = ::recv(announcements, buffer.data(), buffer.size(), 0);
                if (got > 0) continue;
                if (got < 0 && errno == EINTR) continue;
                // ENOBUFS means announcements were lost: re-reading the
                // tables below recovers the state all the same.
                broken = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS);
                break;
            }
            if (broken) {
                zorvel::Logger::info("<Reachability> routing announcements ended; reading the tables every 5 s");
                ::close(announcements);
                // From here on the poll above uses its timer form.
                announcements = -1;
            }
        }
        // Reached after announcements and after a timeout alike.
        evaluate();
    }
    if (announcements >= 0) ::close(announcements);
}

}  // namespace zorvel::platform
