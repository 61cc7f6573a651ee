// Crash reports and events to the local collection service: the sender's
// verdict on each kind of answer, its refusal when unconfigured, the form
// with one closing delimiter, the trimming of long reports, and the batch
// of reports: each sent once as event 61006 whose arg1 decodes to the
// report, a refused one held for the next run, an unpackable one marked
// done without holding back the next, and the reports sent after another
// account signs in naming that account.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>


#include <QByteArray>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "Biz/CrashReporter/Upload/crash_report_service.h"
#include "Biz/CrashReporter/Upload/crash_upload_queue.h"
#include "Biz/CrashReporter/Upload/device_info.h"
#include "Biz/CrashReporter/Upload/signed_in_crash_uploads.h"
#include "tests/Biz/CrashReporter/gzip_reader.h"
#include "Biz/CrashReporter/Upload/event_sender.h"
#include "tests/service/fault_script.h"
#include "tests/service/test_service.h"
#include "tests/support/capture_logger.h"
#include "tests/support/temp_dir.h"

namespace biz_crash_upload_test {

using namespace biz::upload;
namespace ts = quenrak::testservice;

using quenrak::test::decodeArg;

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

SenderConfiguration configuration() {
    return SenderConfiguration{.appkey = "12345678", .channel = "Default", .usernick = "anna@example.com",
                               .appVersion = std::string("1.2.3")};
}

class CollectionService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.start().ok);
        std::string dictionary(kDictionarySize, '\0');
        for (size_t i = 0; i < dictionary.size(); ++i) dictionary[i] = "||-||iOS||QuenrakCrashReport||61006"[i % 35];
        service.state().with([&](ts::StateData& d) { d.collection.dictionary = dictionary; });
        const auto expected = service.state().with([](ts::StateData& d) { return d.collection; });
        settings = CollectionSettings{.host = service.baseUrl("collection"),
                                      .ak = expected.ak,
                                      .s = expected.s,
                                      .d = expected.d,
                                      .sv = expected.sv,
                                      .t = expected.t,
                                      .dictionary = std::vector<uint8_t>(dictionary.begin(), dictionary.end())};
    }
    std::shared_ptr<EventSender> sender(std::function<DeviceSnapshot()> device = nullptr) {
        if (!device) device = [] { return deviceSnapshot(DeviceSources{.macAddress = "00:1A:2B:3C:4D:5E"}, {}); };
        return std::make_shared<EventSender>(settings, std::move(device));
    }
    std::vector<ts::CollectionEvent> events() {
        return service.state().with([](ts::StateData& d) { return d.collection.events; });
    }
    void script(ts::FaultScript fault) { service.script("collection", "rest/ur", std::move(fault)); }

    ts::TestService service;
    CollectionSettings settings;
};

TEST_F(CollectionService, TheSenderJudgesTheAnswerByItsBody) {
    const struct {
        const char* what;
        std::optional<ts::FaultScript> fault;
        bool accepted;
    } cases[] = {
        {"the service's own answer", std::nullopt, true},
        {"JSON with a space", ts::faults::answer(ts::Reply::text(200, R"({"success": "success"})")), true},
        {"status 500 with success", ts::faults::answer(ts::Reply::text(500, R"({"success":"success"})")), true},
        {"a bare JSON string", ts::faults::answer(ts::Reply::text(200, R"("success")")), false},
        {"success is another value", ts::faults::answer(ts::Reply::text(200, R"({"success":"fail"})")), false},
        {"an array", ts::faults::answer(ts::Reply::text(200, R"([{"success": "success"}])")), false},
        {"a dropped connection", ts::faults::drop(), false},
    };
    auto client = sender();
    ASSERT_TRUE(client->configure(configuration()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service.clearAllScripts();
        if (c.fault) script(*c.fault);
        quenrak::test::ScopedCaptureLogger log;
        EXPECT_EQ(client->sendLogSync("Page", 19999, "a", std::nullopt, std::nullopt), c.accepted);
        quenrak::test::CaptureLogger::flush();
        // The signature and device token never reach the log.
        for (const auto& line : log->lines()) {
            EXPECT_EQ(line.message.find(settings.s), std::string::npos) << line.message;
            EXPECT_EQ(line.message.find(settings.d), std::string::npos) << line.message;
            EXPECT_EQ(line.message.find(encodeUrl(settings.d)), std::string::npos) << line.message;
        }
    }
    // Only the unscripted send was read by the service: the route checked
    // the query, the CRC and the dictionary.
    const auto read = events();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].trace[2], "Page");
    EXPECT_EQ(read[0].trace[3], "19999");
    EXPECT_EQ(read[0].header[12], "12345678");
    EXPECT_EQ(read[0].header[15], "anna@example.com");
}

TEST_F(CollectionService, AStalledServiceIsARefusalAfterTheTimeout) {
    auto client = sender();
    ASSERT_TRUE(client->configure(configuration()));
    script(ts::faults::stall());
    EXPECT_FALSE(client->sendLogSync("Page", 1, std::nullopt, std::nullopt, std::nullopt));
    // Nothing was taken while the service held the request; what it does
    // with the request once released (the client has gone) is its own.
    EXPECT_TRUE(events().empty());
    service.releaseStalled();
}

TEST_F(CollectionService, WithoutAnApplicationKeyNothingIsSent) {
    auto client = sender();
    EXPECT_FALSE(client->sendLogSync("Page", 1, std::nullopt, std::nullopt, std::nullopt));
    EXPECT_FALSE(client->configure(SenderConfiguration{.appkey = ""}));
    EXPECT_FALSE(client->configuration());
    EXPECT_EQ(service.requestsTo("collection", "rest/ur").size(), 0u);

    ASSERT_TRUE(client->configure(configuration()));
    EXPECT_FALSE(client->configure(SenderConfiguration{.appkey = "", .channel = "Other"}));
    EXPECT_EQ(client->configuration()->channel, "Default");  // the earlier one stays
    EXPECT_TRUE(client->sendLogSync("Page", 1, std::nullopt, std::nullopt, std::nullopt));
}

TEST_F(CollectionService, RefusedAddressesAndSettings) {
    // Plain HTTP off loopback never goes out.
    EXPECT_FALSE(postOverHttp("http://example.com/rest/ur", "text/plain", "x"));
    EXPECT_FALSE(postOverHttp("ftp://127.0.0.1/rest/ur", "text/plain", "x"));

    QJsonObject collection;
    EXPECT_FALSE(CollectionSettings::fromJson(collection));
    const std::pair<const char*, QString> values[] = {
        {"host", "https://collect.example"}, {"ak", "87654321"}, {"s", "ab"},
        {"d", "cd"}, {"sv", "1"}, {"t", "1234567890"},
    };
    for (const auto& [key, value] : values) collection.insert(QString::fromLatin1(key), value);
    EXPECT_FALSE(CollectionSettings::fromJson(collection));  // no dictionary yet
    const struct {
        QString dictionary;
        bool read;
    } dictionaries[] = {
        {QString::fromLatin1(QByteArray(1023, 'x').toBase64()), false},
        {QStringLiteral("not*base64"), false},
        {QString::fromLatin1(QByteArray(1024, 'x').toBase64()), true},
    };
    for (const auto& d : dictionaries) {
        collection.insert(QStringLiteral("dictionary"), d.dictionary);
        const auto read = CollectionSettings::fromJson(collection);
        EXPECT_EQ(read.has_value(), d.read) << d.dictionary.left(20).toStdString();
        if (read) {
            EXPECT_EQ(read->dictionary, std::vector<uint8_t>(1024, 'x'));
            EXPECT_EQ(read->ak, "87654321");
        }
    }
    collection.remove(QStringLiteral("t"));
    EXPECT_FALSE(CollectionSettings::fromJson(collection));
}

TEST(EventForm, PartsShareOneClosingDelimiter) {
    const std::string open = std::string("\r\n--") + kBoundary + "\r\n";
    const std::string close = std::string("\r\n--") + kBoundary + "--\r\n";
    const struct {
        std::vector<std::pair<std::string, std::vector<uint8_t>>> parts;
        size_t opens;
    } cases[] = {{{}, 0}, {{{"resources", {1, 2, 3}}}, 1}, {{{"a", {1}}, {"b", {2}}}, 2}};
    for (const auto& c : cases) {
        const std::string body = multipartBody(c.parts);
        size_t opens = 0;
        for (size_t at = 0; (at = body.find(open, at)) != std::string::npos; ++at) ++opens;
        EXPECT_EQ(opens, c.opens);
        if (c.parts.empty()) {
            EXPECT_TRUE(body.empty());
            continue;
        }
        EXPECT_EQ(body.find(close), body.size() - close.size()) << "one close, at the end";
        EXPECT_NE(body.find("name=\"" + c.parts[0].first + "\"; filename=\"" + c.parts[0].first + "\"\r\n"),
                  std::string::npos);
    }
}

class CrashBatch : public CollectionService {
protected:
    void SetUp() override {
        CollectionService::SetUp();
        std::filesystem::create_directories(folder());
    }
    std::string folder() const { return dir.file("crashes"); }
    // A report modified `age` seconds ago: the reports go oldest first by
    // that time, not by name.
    std::string write(const std::string& name, const std::string& text, int age = 0) {
        const std::string path = folder() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        if (age) std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(age));
        return path;
    }
    quenrak::test::TempDir dir;
};

TEST_F(CrashBatch, EachReportIsSentOnceAsItsEvent) {
    const std::string report =
        "Version: 1.2.3\nSignal: 11 (SIGSEGV)\n\nThread backtrace:\n/opt/quenrak(+0x10)[0x5555]\n\n"
        "Binary Images:\n0x1000 - 0x2000 /opt/quenrak\n";
    const std::string path = write("Quenrak_2026-01-01-000000.crash", report);
    write("Other_2026.crash", "not ours");
    CrashReportService crashes(sender(), configuration());
    std::optional<std::int64_t> last;
    const auto remember = [&](std::int64_t modified) { last = modified; };
    EXPECT_EQ(crashes.submitNewCrashes(folder(), last, remember), 1);
    EXPECT_EQ(last, CrashReportService::modificationTime(path));
    EXPECT_EQ(crashes.submitNewCrashes(folder(), last, remember), 0);  // once

    const auto read = events();
    ASSERT_EQ(read.size(), 1u);
    const auto& trace = read[0].trace;
    EXPECT_EQ(trace[2], "QuenrakCrashReport");
    EXPECT_EQ(trace[3], "61006");
    EXPECT_EQ(decodeArg(trace[4]), report);
    EXPECT_EQ(std::vector<std::string>(trace.begin() + 5, trace.end()), (std::vector<std::string>{"-", "-", "-"}));
    // Sent reports stay where they are.
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".sent"));
    EXPECT_TRUE(std::filesystem::exists(folder() + "/Other_2026.crash"));
}

// The reports go oldest first by their modification time, whatever their
// names; after a stored date only the reports modified later go.
TEST_F(CrashBatch, ReportsGoOldestFirstAndOnlyThoseAfterTheLastOneSent) {
    write("Quenrak_a.crash", "newest", 10);
    write("Quenrak_b.crash", "oldest", 30);
    const std::string middle = write("Quenrak_c.crash", "middle", 20);
    CrashReportService crashes(sender(), configuration());
    const auto sent = [&] {
        std::vector<std::string> out;
        for (const auto& event : events()) out.push_back(decodeArg(event.trace[4]));
        return out;
    };
    std::vector<std::int64_t> stored;
    EXPECT_EQ(crashes.submitNewCrashes(folder(), CrashReportService::modificationTime(middle),
                                       [&](std::int64_t modified) { stored.push_back(modified); }),
              1);
    EXPECT_EQ(sent(), std::vector<std::string>{"newest"});
    EXPECT_EQ(crashes.submitNewCrashes(folder(), std::nullopt, [&](std::int64_t modified) { stored.push_back(modified); }),
              3);
    EXPECT_EQ(sent(), (std::vector<std::string>{"newest", "oldest", "middle", "newest"}));
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_TRUE(std::is_sorted(stored.begin() + 1, stored.end()));
}

TEST_F(CrashBatch, LongReportsLoseTheSystemLibrariesLines) {
    const std::string images =
        "Binary Images:\n0x1000 - 0x2000 /opt/quenrak/bin/quenrak\n0x3000 - 0x4000 /usr/lib/x86_64-linux-gnu/libc.so.6\n"
        "0x5000 - 0x6000 /System/Library/Frameworks/AppKit\n0x7000 - 0x8000 com.apple.thing\n";
    const std::string keptImages = "Binary Images:\n0x1000 - 0x2000 /opt/quenrak/bin/quenrak\n";
    // `characters` in all, counted in UTF-16 units; "é" is two UTF-8 bytes.
    auto report = [&](size_t characters, const std::string& unit) {
        std::string head;
        const size_t headCharacters = characters - images.size();
        for (size_t i = 0; i < headCharacters; ++i) head += unit;
        return head + images;
    };
    const struct {
        const char* what;
        std::string report;
        bool trimmed;
    } cases[] = {
        {"at the threshold", report(112640, "h"), false},
        {"one over", report(112641, "h"), true},
        {"at the threshold in two-byte characters", report(112640, "\xc3\xa9"), false},
        {"long without the marker", std::string(200000, 'x') + "\n/usr/lib/libz.so\n", false},
    };
    CrashReportService crashes(sender(), configuration());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = events().size();
        ASSERT_EQ(crashes.uploadCrashReport(write("Quenrak_trim.crash", c.report)), UploadVerdict::Done);
        const auto read = events();
        ASSERT_EQ(read.size(), before + 1);
        const std::string sent = decodeArg(read.back().trace[4]);
        if (!c.trimmed) {
            EXPECT_TRUE(sent == c.report) << sent.size() << " of " << c.report.size();
            continue;
        }
        // The head, a line feed, the kept lines joined by line feeds: the
        // program's own image stays, the system libraries go.
        const std::string head = c.report.substr(0, c.report.find("Binary Images:"));
        EXPECT_TRUE(sent == head + "\n" + keptImages) << sent.substr(head.size());
    }
}

TEST_F(CrashBatch, ARefusedReportStopsTheBatchAndIsSentNextTime) {
    write("Quenrak_1.crash", "first", 20);
    write("Quenrak_2.crash", "second", 10);
    CrashReportService crashes(sender(), configuration());
    script(ts::faults::answer(ts::Reply::text(200, R"({"success":"fail"})")));
    std::optional<std::int64_t> last;
    const auto remember = [&](std::int64_t modified) { last = modified; };
    EXPECT_EQ(crashes.submitNewCrashes(folder(), last, remember), 0);
    EXPECT_EQ(service.requestsTo("collection", "rest/ur").size(), 1u);  // the second was not tried
    EXPECT_FALSE(last);
    EXPECT_EQ(crashes.submitNewCrashes(folder(), last, remember), 2);
    const auto read = events();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(decodeArg(read[0].trace[4]), "first");
    EXPECT_EQ(decodeArg(read[1].trace[4]), "second");
}

TEST_F(CrashBatch, AReportTooLongToPackIsCutAndDoesNotBlockTheNext) {
    // Random text hardly compresses: its packed trace is far over the limit
    // until the binary images and much of the head are gone.
    std::mt19937 random(3);
    std::string head = "Version: 1.2.3\nSignal: 6 (SIGABRT)\n";
    while (head.size() < 90000) head += static_cast<char>('!' + random() % 90);
    std::string images = "\nBinary Images:\n";
    while (images.size() < 20000) images += "0x1000 - 0x2000 /opt/quenrak/lib" + std::to_string(random()) + ".so\n";
    write("Quenrak_1.crash", head + images, 20);
    write("Quenrak_2.crash", "small", 10);
    CrashReportService crashes(sender(), configuration());
    EXPECT_EQ(crashes.submitNewCrashes(folder()), 2);
    const auto read = events();
    ASSERT_EQ(read.size(), 2u);
    const std::string first = decodeArg(read[0].trace[4]);
    EXPECT_GT(first.size(), 1000u);
    EXPECT_LT(first.size(), head.size());
    EXPECT_EQ(head.compare(0, first.size(), first), 0) << "the beginning of the report is kept";
    EXPECT_EQ(decodeArg(read[1].trace[4]), "small");
}

TEST_F(CrashBatch, AReportThatNeverPacksIsMarkedDoneWithALogLine) {
    // A header over its limit: no package can be built for any report.
    auto oversized = sender([] {
        DeviceSnapshot d;
        d.brand = std::string(40000, 'b');
        return d;
    });
    write("Quenrak_1.crash", "one", 20);
    write("Quenrak_2.crash", "two", 10);
    quenrak::test::ScopedCaptureLogger log;
    CrashReportService crashes(oversized, configuration());
    EXPECT_EQ(crashes.submitNewCrashes(folder()), 2);
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(log->contains("Quenrak_1.crash cannot be packed"));
    EXPECT_TRUE(log->contains("Quenrak_2.crash cannot be packed"));
    EXPECT_EQ(service.requestsTo("collection", "rest/ur").size(), 0u);
}

TEST_F(CrashBatch, MissingPathsAndFoldersCountAsDone) {
    CrashReportService crashes(sender(), configuration());
    std::filesystem::create_directories(folder() + "/Quenrak_dir.crash");
    EXPECT_EQ(crashes.uploadCrashReport(folder() + "/none.crash"), UploadVerdict::Done);
    EXPECT_EQ(crashes.uploadCrashReport(folder() + "/Quenrak_dir.crash"), UploadVerdict::Done);
    // Bytes that are not UTF-8 travel with an arg1 of "-".
    const std::string bad = write("Quenrak_bad.crash", std::string("\xff\xfe\x80", 3));
    EXPECT_EQ(crashes.uploadCrashReport(bad), UploadVerdict::Done);
    // So does a report that is there but cannot be read (a socket here).
    const std::string unreadable = folder() + "/Quenrak_socket.crash";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(unreadable.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, unreadable.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(crashes.uploadCrashReport(unreadable), UploadVerdict::Done);
    ::close(fd);
    const auto read = events();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].trace[4], "-");
    EXPECT_EQ(read[1].trace[4], "-");
}

TEST_F(CrashBatch, TheQueueSendsOffTheCallersThreadOneBatchAfterAnother) {
    write("Quenrak_old.crash", "sent in an earlier run", 20);
    const std::string report = write("Quenrak_1.crash", "first", 10);
    std::promise<std::pair<int, std::thread::id>> first;
    std::string threadName;
    std::promise<int> second;
    std::vector<std::int64_t> stored;
    {
        // The date of the report an earlier run sent; the queue keeps the
        // newest it sends itself, and tells each.
        CrashUploadQueue queue(std::make_shared<CrashReportService>(sender(), configuration()),
                               CrashReportService::modificationTime(folder() + "/Quenrak_old.crash"),
                               [&](std::int64_t modified) { stored.push_back(modified); });
        queue.submitNewCrashes(folder(), [&](int done) {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            threadName = name;
            first.set_value({done, std::this_thread::get_id()});
        });
        queue.submitNewCrashes(folder(), [&](int done) { second.set_value(done); });
    }  // queued work is finished before the queue goes
    const auto [done, thread] = first.get_future().get();
    EXPECT_EQ(done, 1);
    EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(threadName, "com.marovex.cra");  // the queue's label, as much as Linux keeps
    EXPECT_EQ(second.get_future().get(), 0);  // the report went once
    EXPECT_EQ(events().size(), 1u);
    EXPECT_EQ(stored, std::vector<std::int64_t>{*CrashReportService::modificationTime(report)});
}

// Alice signs in, signs out, and Bob signs in in the same run: the report
// left before each sign-in goes with the account signed in then.
TEST_F(CrashBatch, ReportsSentAfterAnotherAccountSignsInNameThatAccount) {
    SignedInCrashUploads uploads(sender());
    const auto signedIn = [](const char* address) {
        SenderConfiguration account = configuration();
        account.usernick = address;
        return account;
    };
    const auto submit = [&](const char* address) {
        std::promise<int> sent;
        uploads.submitNewCrashes(signedIn(address), folder(), [&](int done) { sent.set_value(done); });
        return sent.get_future().get();
    };
    write("Quenrak_1.crash", "alice's crash", 20);
    EXPECT_EQ(submit("alice@example.com"), 1);
    write("Quenrak_2.crash", "bob's crash", 10);
    EXPECT_EQ(submit("bob@example.com"), 1);
    std::map<std::string, std::string> named;
    for (const auto& event : events()) named[decodeArg(event.trace[4])] = event.header[15];
    EXPECT_EQ(named, (std::map<std::string, std::string>{{"alice's crash", "alice@example.com"},
                                                         {"bob's crash", "bob@example.com"}}));
}

}  // namespace biz_crash_upload_test
