/*
 * Runs an HTTP server on the loopback address that plays the remote services for tests. Each
 * request is read into a record, checked for signature and token, logged, possibly disturbed by a
 * fault script and then answered by a route working on the shared state. Separate mutexes guard
 * the lifecycle, the start, the waits and the credentials, and a service that has started once
 * cannot be started again. Stalled requests sleep in one wait function that a release, a stop or
 * the peer's leaving ends.
 */
#include "tests/service/test_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "tests/service/auth_support.h"
#include "tests/service/connection_tracker.h"
#include "tests/service/crypto.h"
#include "tests/service/push_state.h"
#include "tests/service/reply.h"
#include "tests/service/request_log_file.h"

namespace quenrak::testservice {

namespace {

// Binding, the warm-up's connections and the base addresses handed out share this one constant, so
// they name the same host.
constexpr const char* kHost = "127.0.0.1";
// A url-encoded body larger than this is recorded by size and digest only.
constexpr size_t kLargestParsedBody = 64 * 1024 * 1024;

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    // The size test comes first because a string view need not end in a zero byte, and the
    // comparison could otherwise read past it.
    return text.size() >= prefix.size() && ::strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool isPseudoHeader(const std::string& name) {
    // The HTTP library files the peer's addresses among the header fields.
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// Keeps a route counted as in flight until the last reference goes: the end
// of the handler, or the end of a body written after it.
class InFlight final {
public:
    InFlight(TrafficCounters& counters, RouteKey route) : counters_(counters), route_(std::move(route)) {
        // Uses the member, since the parameter has been moved from by now. Start and finish are
        // thereby counted under the same key.
        counters_.requestStarted(route_);
    }
    ~InFlight() { counters_.requestFinished(route_); }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    TrafficCounters& counters_;
    RouteKey route_;
};

// Sends one request that closes its connection and reads the reply to the end.
bool sendAndDrain(int port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Five seconds for a single send or receive, so that a service that does not answer cannot
    // hang the caller.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, kHost, &address.sin_addr);
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    for (size_t sent = 0; ok && sent < request.size();) {
        // May take just a part of the request, hence the loop. The flag turns a closed peer into
        // an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        ok = n > 0;
        if (ok) sent += size_t(n);
    }
    char buffer[4096];
    while (ok) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero is the peer's close and a negative value an error or timeout. Both end the reading
        // without changing the result, which therefore says that the request was sent, not that a
        // reply came.
        if (n <= 0) break;
    }
    ::close(fd);
    return ok;
}

// Applies a script's spoiling of a route's own JSON answer (see FaultScript).
void spoil(Reply& reply, const FaultScript& script, const RecordedRequest& request) {
    // Parsing without exceptions yields a discarded value for text that is not JSON. It fails the
    // object test below, and the reply stays as it was.
    nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
    if (!body.is_object() || !body.contains("data") || !body["data"].is_object()) return;
    nlohmann::json& data = body["data"];
    if (script.dropField) {
        // Removes the field from "data" itself and from objects directly inside its arrays, no
        // deeper. Dropping "id" from {"id":1,"folders":[{"id":2,"x":{"id":3}}]} leaves
        // {"folders":[{"x":{"id":3}}]}.
        data.erase(*script.dropField);
        for (auto& [name, value] : data.items()) {
            if (!value.is_array()) continue;
            for (auto& entry : value) {
                if (entry.is_object()) entry.erase(*script.dropField);
            }
        }
    }
    // Makes the results claim that more is waiting while handing back the key the client sent, so
    // that following the claim leads to the same request again.
    if (script.stickyMore) {
        const auto sent = auth_support::dataObject(request);
        for (const char* list : {"folders", "sync"}) {
            if (!data.contains(list) || !data[list].is_array()) continue;
            for (size_t i = 0; i < data[list].size(); ++i) {
                nlohmann::json& result = data[list][i];
                if (!result.is_object()) continue;
                std::string key;
                // Results are paired with the sent entries by position. A result without a
                // counterpart, or whose counterpart has no text key, gets an empty key.
                if (sent && sent->contains(list) && (*sent)[list].is_array() && i < (*sent)[list].size()) {
                    const auto& entry = (*sent)[list][i];
                    if (entry.is_object() && entry.contains("syncKey") && entry["syncKey"].is_string()) {
                        key = entry["syncKey"].get<std::string>();
                    }
                }
                result["more"] = true;
                result["syncKey"] = key;
            }
        }
    }
    reply.body = dumpJson(body);
}

}  // namespace

// Read in both directions: from key to prefix when addresses are built, and from prefix to key
// when a request arrives. The two are not always the same text, as "Locate" and "locate" show.
const std::map<std::string, std::string>& servicePrefixes() {
    // "stream" has no base address in any environment, so none here either.
    static const std::map<std::string, std::string> prefixes = {
        {"auth", "auth"},   {"api", "api"},         {"content", "content"}, {"preview", "preview"},
        {"file", "file"},   {"push", "push"},       {"Locate", "locate"},   {"webmail", "webmail"},
        {"help", "help"},   {"sso", "sso"},         {"signup", "signup"},   {"robot", "robot"},
        {"collection", "collection"},
    };
    return prefixes;
}

// Everything the service owns, kept out of the header. The public members serve the forwarding
// functions of TestService and the body channel below.
class TestService::Impl final {
public:
    // The tracker is given the counters, so the counters have to be declared, and thereby built,
    // before it. The routes are added here, before start() opens the port.
    explicit Impl(ServiceSettings settings) : settings_(std::move(settings)), tracker_(counters_) {
        if (!settings_.requestLogFile.empty()) logFile_ = std::make_unique<RequestLogFile>(settings_.requestLogFile);
        addSystemRoutes(router_);
        addOpenApiRoutes(router_);
        addPushRoutes(router_);
        addPushSettingsRoutes(router_);
        addAuthRoutes(router_);
        addOAuthRoutes(router_);
        addSsoPageRoutes(router_);
        addUserRoutes(router_);
        addItemRoutes(router_);
        addContactRoutes(router_);
        addNoteRoutes(router_);
        addTagRoutes(router_);
        addTestStateRoutes(router_);
        addFolderRoutes(router_);
        addAvatarRoutes(router_);
        addMailRoutes(router_);
        addContactDirectoryRoutes(router_);
        addAttachmentRoutes(router_);
        addEmlRoutes(router_);
        addAntiSpamRoutes(router_);
        addMarkReadRoutes(router_);
        addReportRoutes(router_);
        addCollectionRoutes(router_);
        addDriveRoutes(router_);
        addBigAttachRoutes(router_);
        addRetrievalRoutes(router_);
        addCalendarIcsRoutes(router_);
        addRobotRoutes(router_);
        addCalendarRoutes(router_);
        addAssistantRoutes(router_);
    }

    // The listener thread has to be joined before the members it uses are destroyed, and
    // destroying a thread that is still joinable would end the process.
    ~Impl() { stop(); }

    StartResult start();
    void stop();
    void warmUp();

    // Why a wait ended. Elapsed and Released let the request go on; Stopped and PeerGone mean that
    // nobody is left to answer.
    enum class WaitEnd { Elapsed, Released, Stopped, PeerGone };
    // Waits until `deadline` (none: forever), a release (when `generation`
    // is given: one after it), the service stopping or the peer leaving.
    WaitEnd wait(Connection* connection, std::optional<std::chrono::steady_clock::time_point> deadline,
                 std::optional<uint64_t> generation);

    // Called for each request on a connection's thread. The reader is null for GET and OPTIONS and
    // otherwise streams the body.
    void handle(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader);

    int64_t serviceTimeMs() const {
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        // The offset shifts wall-clock time only. With -600000 the service is ten minutes behind
        // in its signature and token checks, while delays and stalls run on the steady clock and
        // keep their length.
        return now + clockOffsetMs_.load();
    }

    // A copy taken under one lock, so that a request is not checked with a new id and an old
    // secret.
    struct Credentials {
        std::string clientId;
        std::string clientSecret;
        std::chrono::seconds window;
    };
    Credentials credentials() const {
        std::lock_guard lock(configMutex_);
        return {settings_.clientId, settings_.clientSecret, settings_.timestampWindow};
    }
    void setCredentials(const std::string& id, const std::string& secret) {
        std::lock_guard lock(configMutex_);
        settings_.clientId = id;
        settings_.clientSecret = secret;
    }
    void setWindow(std::chrono::seconds window) {
        std::lock_guard lock(configMutex_);
        settings_.timestampWindow = window;
    }

    void releaseStalled() {
        {
            std::lock_guard lock(waitMutex_);
            // A counter and not a flag: a stall ends when the number differs from the one its
            // request noted on arrival. Requests that arrive later note the new number and stay
            // stalled until the next release, with nothing to reset.
            ++releaseGeneration_;
        }
        waitCv_.notify_all();
    }

    ServiceSettings settings_;
    // Guards the client id, the secret and the timestamp window. The other settings are not
    // changed after construction and are read without it.
    mutable std::mutex configMutex_;
    Router router_;
    ServiceState state_;
    ScriptBook scripts_;
    RequestLog log_;
    TrafficCounters counters_;
    ConnectionTracker tracker_;
    std::atomic<int64_t> clockOffsetMs_{0};
    std::atomic<int> port_{0};
    std::atomic<bool> running_{false};
    // While set, logLine() writes nothing.
    std::atomic<bool> warmingUp_{false};
    std::unique_ptr<RequestLogFile> logFile_;

private:
    RecordedRequest read(const httplib::Request& req, const httplib::ContentReader* reader) const;
    Reply answer(const Router::Match& match, const RecordedRequest& request, int64_t nowMs);
    void dropConnection(Connection* connection, httplib::Response& res);
    void send(Reply reply, httplib::Response& res, Connection* connection, uint64_t id,
              const std::shared_ptr<InFlight>& inFlight, bool plainBody);
    void logLine(const RecordedRequest& request, const char* outcome, int status) const;

    // Held through the whole of start() and stop(), so the two cannot overlap. The flags below go
    // from false to true and not back.
    std::mutex lifecycleMutex_;
    bool started_ = false;
    bool stopped_ = false;
    httplib::Server server_;
    std::thread listener_;

    // Guards the two flags below, which the listener's side sets and start() waits for.
    std::mutex startMutex_;
    std::condition_variable startCv_;
    bool accepting_ = false;
    bool listenerEnded_ = false;

    // Guards the stop flag and the release counter; both are conditions of wait().
    std::mutex waitMutex_;
    std::condition_variable waitCv_;
    bool stopping_ = false;
    uint64_t releaseGeneration_ = 0;
};

// The body channel of one reply written by a BodyWriter.
class SinkChannel final : public BodyChannel {
public:
    // Built anew for each call of a content provider, because the sink is valid only for that
    // call. Offset and length describe the piece the HTTP library asks for.
    SinkChannel(TestService::Impl& impl, Connection* connection, httplib::DataSink& sink, uint64_t offset,
                std::optional<uint64_t> length)
        : impl_(impl), connection_(connection), sink_(sink), offset_(offset), length_(length) {}

    uint64_t offset() const override { return offset_; }
    std::optional<uint64_t> length() const override { return length_; }

    bool write(std::string_view bytes) override {
        // Sends nothing; the answer tells whether an earlier write or wait has found the peer
        // gone.
        if (bytes.empty()) return !peerGone_;
        if (!sink_.write(bytes.data(), bytes.size())) {
            peerGone_ = true;
            return false;
        }
        // Counts only what the sink accepted. The sender compares it with the announced length
        // afterwards.
        written_ += bytes.size();
        return true;
    }

    bool waitFor(std::chrono::milliseconds pause) override {
        // No generation is passed, so releasing stalled requests does not shorten a pause inside a
        // body.
        const auto end = impl_.wait(connection_, std::chrono::steady_clock::now() + pause, std::nullopt);
        if (end == TestService::Impl::WaitEnd::PeerGone) peerGone_ = true;
        // False for a stopping service as well as for a lost peer, so that a writer can end early
        // in both cases; peerGone() tells them apart.
        return end == TestService::Impl::WaitEnd::Elapsed;
    }

    uint64_t written() const { return written_; }
    bool peerGone() const { return peerGone_; }

private:
    TestService::Impl& impl_;
    Connection* connection_;
    httplib::DataSink& sink_;
    uint64_t offset_;
    std::optional<uint64_t> length_;
    uint64_t written_ = 0;
    bool peerGone_ = false;
};

StartResult TestService::Impl::start() {
    std::lock_guard lifecycle(lifecycleMutex_);
    // A service stopped before it ever started is refused too. A failed bind further down returns
    // before the started flag is set.
    if (started_ || stopped_) return {false, "the service was started before"};

    // The HTTP library takes ownership of the raw pointer, hence the release. The inner callback
    // reports that connections are being accepted, which is what start() waits for below.
    server_.new_task_queue = [this] {
        return tracker_.makeQueue([this] {
                   {
                       std::lock_guard lock(startMutex_);
                       accepting_ = true;
                   }
                   startCv_.notify_all();
               })
            .release();
    };
    server_.set_keep_alive_timeout(static_cast<time_t>(settings_.keepAliveTimeout.count()));
    // A setting of zero is raised to one, so that a connection can carry at least one request.
    server_.set_keep_alive_max_count(std::max<size_t>(settings_.keepAliveMaxRequests, 1));
    // Small writes leave at once instead of waiting for the acknowledgement of earlier ones.
    server_.set_tcp_nodelay(true);
    // The library's default also sets SO_REUSEPORT, with which a second
    // service binds the same port and silently takes half its connections.
    server_.set_socket_options([](int fd) {
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Thirty seconds for reading from and writing to a connection. A stalled request does neither
    // while it sleeps in wait(), so these limits do not end it.
    server_.set_read_timeout(30);
    server_.set_write_timeout(30);
    // An exception from a route becomes a 500 with its message as the body, so that a failing test
    // shows the cause. Anything not derived from std::exception keeps the general text.
    server_.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        std::string what = "unknown error";
        try {
            if (error) std::rethrow_exception(error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        res.status = 500;
        res.set_content("test service error: " + what, "text/plain; charset=utf-8");
    });

    const auto plain = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res, nullptr); };
    const auto withBody = [this](const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader& reader) { handle(req, res, &reader); };
    // One pattern per method catches each path, because the choice of route is made by the
    // service's own router. Requests with a body go through the reader, so large uploads are taken
    // in pieces.
    server_.Get(".*", plain);
    server_.Options(".*", plain);
    server_.Post(".*", withBody);
    server_.Put(".*", withBody);
    server_.Patch(".*", withBody);
    server_.Delete(".*", withBody);

    int port = settings_.port;
    // Port 0 asks the system for a free port; the one it picks is stored below and used in the
    // addresses.
    if (port == 0) {
        port = server_.bind_to_any_port(kHost);
        if (port <= 0) return {false, "cannot bind a free port on 127.0.0.1"};
    } else if (!server_.bind_to_port(kHost, port)) {
        return {false, "cannot bind 127.0.0.1:" + std::to_string(port)};
    }
    port_ = port;
    // Location answers and sign-in redirects name the service's own
    // addresses; set before the first request can arrive.
    std::map<std::string, std::string> own;
    for (const auto& [key, prefix] : servicePrefixes()) {
        own[key] = std::string("http://") + kHost + ":" + std::to_string(port) + "/" + prefix;
    }
    state_.with([&](StateData& data) { data.auth.ownBaseUrls = std::move(own); });

    // The call blocks until the server is stopped, so it needs its own thread. The flag after it
    // also covers a listen that fails at once.
    listener_ = std::thread([this] {
        server_.listen_after_bind();
        {
            std::lock_guard lock(startMutex_);
            listenerEnded_ = true;
        }
        startCv_.notify_all();
    });
    // Set before the outcome is known: from here on a thread exists, and stop() joins it only for
    // a started service.
    started_ = true;

    {
        std::unique_lock lock(startMutex_);
        // Waiting for either flag keeps start() from hanging when the listener ends without
        // accepting anything.
        startCv_.wait(lock, [this] { return accepting_ || listenerEnded_; });
        if (!accepting_) return {false, "the listener ended before accepting"};
    }
    // Runs before start() returns, so that the traces it clears cannot include a test's request.
    warmUp();
    running_ = true;
    return {true, ""};
}

void TestService::Impl::warmUp() {
    // The HTTP library fills some function-local tables on first use. It is
    // built without ThreadSanitizer, which therefore cannot see those tables
    // being published and would report races between the first connections.
    // Filling them on one connection that has ended before any other starts
    // orders them before every later connection. The warm-up leaves no trace.
    warmingUp_ = true;
    // A minimal multipart body with one file part, so that the library's multipart parser runs
    // once as well.
    const std::string boundary = "quenrak-warm-up";
    const std::string part = "--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"f\"; filename=\"f.txt\"\r\n"
                             "Content-Type: text/plain\r\n\r\nx\r\n--" +
                             boundary + "--\r\n";
    // One request without a body and one with, because the two take different ways through the
    // library. The results are not looked at: a failed warm-up does not fail the start.
    sendAndDrain(port_.load(), "GET /warm-up HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    sendAndDrain(port_.load(), "POST /warm-up HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                    "Content-Type: multipart/form-data; boundary=" +
                        boundary + "\r\nContent-Length: " + std::to_string(part.size()) + "\r\n\r\n" + part);
    // The connections have to be finished before the clearing below, or the end of one could still
    // be counted after it. The wait gives up after five seconds.
    counters_.waitForNoConnections(std::chrono::seconds(5));
    warmingUp_ = false;
    // Log, counters and connection numbers start afresh, so tests can count from the first request
    // of their own.
    log_.clear();
    counters_.reset();
    tracker_.restartNumbering();
}

void TestService::Impl::stop() {
    std::lock_guard lifecycle(lifecycleMutex_);
    // Stopping twice does nothing, and stopping before a start bars a later one.
    if (!started_ || stopped_) {
        stopped_ = true;
        return;
    }
    stopped_ = true;
    {
        std::lock_guard lock(waitMutex_);
        // Set before the server is told to stop: requests sleeping in wait() wake, find the flag
        // and end, instead of holding up the join below.
        stopping_ = true;
    }
    waitCv_.notify_all();
    // Stop accepting first, then wake the connections: one woken before the
    // listening socket closed could go back to waiting for its next request.
    {
        std::unique_lock lock(startMutex_);
        if (accepting_) {
            // Let go before the call, because the listener thread takes the same mutex when it
            // ends.
            lock.unlock();
            server_.stop();
        }
    }
    tracker_.shutdownAll();
    if (listener_.joinable()) listener_.join();
    running_ = false;
}

// Sleeps until one of four things happens and says which. A null connection is not probed for its
// peer, and an absent deadline or generation drops that condition.
TestService::Impl::WaitEnd TestService::Impl::wait(Connection* connection,
                                                   std::optional<std::chrono::steady_clock::time_point> deadline,
                                                   std::optional<uint64_t> generation) {
    // The peer's leaving shows only on its socket, so the wait looks at it
    // every slice.
    constexpr auto kSlice = std::chrono::milliseconds(20);
    std::unique_lock lock(waitMutex_);
    for (;;) {
        // The order decides when several hold at once: stopping comes before a release, and a
        // release before the deadline.
        if (stopping_) return WaitEnd::Stopped;
        if (generation && releaseGeneration_ != *generation) return WaitEnd::Released;
        const auto now = std::chrono::steady_clock::now();
        if (deadline && now >= *deadline) return WaitEnd::Elapsed;
        // The socket is looked at without the lock, so that a release or a stop need not wait for
        // it. A notice sent in this gap can be missed, which delays the reaction by one slice at
        // the most.
        lock.unlock();
        const bool gone = connection && tracker_.peerGone(*connection);
        lock.lock();
        if (gone) return WaitEnd::PeerGone;
        auto until = now + kSlice;
        // Shortens the last slice: with 5 ms left the sleep is 5 ms, not 20.
        if (deadline) until = std::min(until, *deadline);
        waitCv_.wait_until(lock, until);
    }
}

// Turns the library's request into the record that the checks, the routes and the tests use. It
// reads the body to its end even when parts of it are too large to keep.
RecordedRequest TestService::Impl::read(const httplib::Request& req, const httplib::ContentReader* reader) const {
    RecordedRequest request;
    request.method = req.method;
    request.target = req.target;

    const size_t question = req.target.find('?');
    // Without a question mark the position is npos, and the whole target is the path.
    const std::string rawPath = req.target.substr(0, question);
    if (question != std::string::npos) {
        request.query = parseUrlEncoded(std::string_view(req.target).substr(question + 1));
    }

    // Decoded after the query was cut off, so an encoded question mark stays part of the path.
    std::string path = percentDecode(rawPath, false);
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    const size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    // The first segment chooses the service: "/auth/v1/x" becomes service "auth" with path "v1/x",
    // and "/auth" alone has an empty path.
    for (const auto& [key, prefix] : servicePrefixes()) {
        if (prefix == first) {
            request.service = key;
            request.path = slash == std::string::npos ? std::string() : path.substr(slash + 1);
            break;
        }
    }
    if (request.service.empty()) {
        // Open-API paths with a leading "/" are resolved against the web
        // mail's host, not below its base path.
        const size_t second = slash == std::string::npos ? std::string::npos : path.find('/', slash + 1);
        // Looks at the second segment, which has to be followed by a slash: "/a/openapi/b" goes to
        // the web mail, "/openapi/b" does not.
        if (second != std::string::npos && slash > 0 && path.compare(slash + 1, second - slash - 1, "openapi") == 0) {
            request.service = "webmail";
            request.hostRooted = true;
        }
        // The whole path is kept, both for host-rooted requests, whose routes are found by it, and
        // for unknown services, where the log shows it.
        request.path = path;
    }

    for (const auto& [name, value] : req.headers) {
        if (!isPseudoHeader(name)) request.headers.emplace_back(name, value);
    }

    // Bodies and files of this size or more are recorded by size and digest alone; the comparison
    // is strictly less.
    const size_t keep = settings_.keepBytesBelow;
    if (!reader) {
        // Methods without a body reader (GET) arrive with any body already read.
        request.bodySize = req.body.size();
        request.bodySha256 = sha256Hex(req.body);
        if (req.body.size() < keep) request.body = req.body;
        return request;
    }
    if (req.is_multipart_form_data()) {
        // Runs parallel to the list of parts: the digest at an index belongs to the part at that
        // index, so both grow in the same callback.
        std::vector<std::unique_ptr<Sha256>> digests;
        Sha256 whole;
        (*reader)(
            [&](const httplib::MultipartFormData& header) {
                RecordedPart part;
                part.name = header.name;
                part.filename = header.filename;
                part.contentType = header.content_type;
                // An empty text, not an absent one: absent stands for contents that were too large
                // to keep.
                part.bytes = std::string();
                request.parts.push_back(std::move(part));
                digests.push_back(std::make_unique<Sha256>());
                return true;
            },
            [&](const char* data, size_t size) {
                request.bodySize += size;
                // Covers the contents of the parts one after another, without boundaries and part
                // headers; the body size counts the same bytes.
                whole.update(std::string_view(data, size));
                if (request.parts.empty()) return true;
                RecordedPart& part = request.parts.back();
                digests.back()->update(std::string_view(data, size));
                part.size += size;
                // Form fields are kept whole (up to a bound): they are parameters.
                const bool wanted = part.filename.empty() ? part.size <= kLargestParsedBody : part.size < keep;
                // Once dropped, the contents stay dropped. With a limit of 10, pieces of 6 and 6
                // bytes keep the first for a while and lose it with the second, so no record holds
                // half a file.
                if (part.bytes && wanted) {
                    part.bytes->append(data, size);
                } else {
                    part.bytes.reset();
                }
                return true;
            });
        for (size_t i = 0; i < request.parts.size(); ++i) {
            RecordedPart& part = request.parts[i];
            part.sha256 = digests[i]->finishHex();
            // Fields without a file name join the request's parameters and so take part in the
            // signature and token checks.
            if (part.filename.empty() && part.bytes) request.form.emplace_back(part.name, *part.bytes);
        }
        request.bodySha256 = whole.finishHex();
        return request;
    }

    Sha256 whole;
    std::string body;
    bool complete = true;
    (*reader)([&](const char* data, size_t size) {
        request.bodySize += size;
        whole.update(std::string_view(data, size));
        // Past the bound the gathered text is given up and later pieces are no longer added, while
        // size and digest go on to the end.
        if (complete && body.size() + size <= kLargestParsedBody) {
            body.append(data, size);
        } else {
            complete = false;
            body.clear();
        }
        return true;
    });
    request.bodySha256 = whole.finishHex();
    const std::string type = req.get_header_value("Content-Type");
    // A prefix match, since a charset may follow the type. This has to come before the next line,
    // which may move the body away.
    if (complete && startsWithNoCase(type, "application/x-www-form-urlencoded")) request.form = parseUrlEncoded(body);
    if (complete && body.size() < keep) request.body = std::move(body);
    return request;
}

// Checks in a fixed order and answers the first failure: service, route, signature, timestamp,
// token. A request with a wrong signature and an expired token thus hears about the signature, and
// the handler runs only after all of them pass.
Reply TestService::Impl::answer(const Router::Match& match, const RecordedRequest& request, int64_t nowMs) {
    if (request.service.empty()) return Reply::text(404, "no service at this path");
    if (!match.route) {
        // Tells a known path asked with another method from a path that does not exist.
        return match.wrongMethod ? Reply::text(405, "method not allowed") : Reply::text(404, "no such endpoint");
    }
    const RoutePolicy& policy = match.route->policy;
    const SignatureVerdict verdict = request.signature.verdict;
    // A route that does not check takes any verdict, one that checks if present also takes
    // unsigned requests, and the rest require a valid signature.
    const bool signatureOk = policy.signature == SignaturePolicy::NotChecked || verdict == SignatureVerdict::Valid ||
                             (policy.signature == SignaturePolicy::IfPresent && verdict == SignatureVerdict::Unsigned);
    if (!signatureOk) return Reply::signCheckFail(false);
    // The window counts only for a matching signature. The argument tells this refusal from a
    // wrong signature.
    if (policy.checkTimestamp && verdict == SignatureVerdict::Valid && !request.signature.timestampInWindow) {
        return Reply::signCheckFail(true);
    }
    if (policy.tokenRequired && request.token.verdict != TokenVerdict::Accepted) {
        return Reply::result(421, request.token.verdict == TokenVerdict::Expired ? "token expired" : "token invalid");
    }
    return match.route->handler(RouteRequest{request, match.captures, nowMs}, state_);
}

// Ends an exchange without an answer the client could use, preferably by dropping its socket.
void TestService::Impl::dropConnection(Connection* connection, httplib::Response& res) {
    if (connection && tracker_.drop(*connection)) {
        // Set for the library's sake; the connection it would be written to has been dropped.
        res.status = 500;
        return;
    }
    // The socket is not known: cut the reply after its header instead.
    res.status = 200;
    // Announces one byte and then refuses to provide it, so the client sees a body that breaks
    // off.
    res.set_content_provider(
        1, "application/octet-stream", [](size_t, size_t, httplib::DataSink&) { return false; });
}

// Hands a reply to the HTTP library in one of three ways: streamed by a writer, corked into one
// segment, or as plain content. The first two run after this function has returned, so their
// callbacks own or share what they need.
void TestService::Impl::send(Reply reply, httplib::Response& res, Connection* connection, uint64_t id,
                             const std::shared_ptr<InFlight>& inFlight, bool plainBody) {
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);

    // An unknown length counts as a body to stream; a known length of zero goes on to the plain
    // path below.
    if (reply.source && reply.source->length.value_or(1) > 0) {
        // Copied for the callbacks, since the reply itself is gone by the time they run.
        BodyWriter writer = reply.source->write;
        // Marks the logged record when a body ends early. It goes by the id because the request's
        // own copy no longer exists then.
        auto cut = [this, id](bool peerGone) {
            log_.update(id, [peerGone](RecordedRequest& r) {
                r.dropped = true;
                r.peerClosed = r.peerClosed || peerGone;
            });
        };
        if (reply.source->length) {
            res.set_content_provider(
                static_cast<size_t>(*reply.source->length), reply.contentType,
                [this, connection, writer, cut, inFlight](size_t offset, size_t length, httplib::DataSink& sink) {
                    SinkChannel channel(*this, connection, sink, offset, length);
                    // A writer that reports success but wrote fewer bytes than announced is
                    // treated as cut, because the client would wait for the rest.
                    if (writer(channel) && channel.written() == length) return true;
                    cut(channel.peerGone());
                    return false;
                });
        } else {
            res.set_chunked_content_provider(
                reply.contentType, [this, connection, writer, cut, inFlight](size_t, httplib::DataSink& sink) {
                    SinkChannel channel(*this, connection, sink, 0, std::nullopt);
                    if (!writer(channel)) {
                        cut(channel.peerGone());
                        return false;
                    }
                    // Sends the closing chunk, by which the client recognises the end of a body
                    // without a length.
                    sink.done();
                    return true;
                });
        }
        // A streamed body is not recorded, just its status.
        log_.update(id, [&](RecordedRequest& r) { r.replyStatus = reply.status; });
        return;
    }

    const size_t keep = settings_.keepBytesBelow;
    log_.update(id, [&](RecordedRequest& r) {
        r.replyStatus = reply.status;
        // Cut to the limit and not dropped, unlike a request body that is too large.
        r.replyBody = reply.body.substr(0, keep);
    });
    // No body at all for statuses that must not have one.
    if (reply.status == 204 || reply.status == 304) return;
    // The HTTP library sends the header and the body with a write each: two
    // segments, and the client woken twice for every answer. Corked, they
    // leave in one, as soon as the body is written (or the reply ends
    // unwritten: the releaser runs either way). Only where the body is sure
    // to be written whole, as it is, at once.
    if (plainBody && !reply.body.empty() && connection && tracker_.cork(*connection, true)) {
        // Shared by the copies of the callback, which read it after the reply has gone.
        auto body = std::make_shared<const std::string>(std::move(reply.body));
        res.set_content_provider(
            body->size(), reply.contentType,
            [body](size_t offset, size_t length, httplib::DataSink& sink) {
                // The second test subtracts instead of adding, so that a large offset and length
                // cannot wrap around. For a body of 10 and offset 3, up to 7 bytes are allowed.
                return offset <= body->size() && length <= body->size() - offset &&
                       sink.write(body->data() + offset, length);
            },
            [this, connection](bool) { tracker_.cork(*connection, false); });
        return;
    }
    res.set_content(reply.body, reply.contentType);
}

void TestService::Impl::logLine(const RecordedRequest& request, const char* outcome, int status) const {
    if (warmingUp_) return;
    // The log file gets the request whether or not printing is switched on; the setting below
    // governs standard error alone.
    if (logFile_) logFile_->write(request, outcome, status);
    if (!settings_.logRequests) return;
    // Host-relative path only: queries and bodies carry tokens.
    std::fprintf(stderr, "%s %s /%s -> %s %d\n", request.method.c_str(),
                 request.service.empty() ? "-" : request.service.c_str(), request.path.c_str(), outcome, status);
}

// Takes one request from arrival to answer. It is recorded first, then a script may delay, stall,
// drop or replace the answer, and what remains goes through the route and out.
void TestService::Impl::handle(const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader* reader) {
    Connection* connection = ConnectionTracker::current();
    // The port pair tells the tracker which socket this connection is. Dropping, corking and
    // noticing the peer's leaving depend on it.
    if (connection) tracker_.adoptSocket(*connection, req.local_port, req.remote_port);
    // Taken before the request is visible to tests, so that a release they
    // send once they see it reaches its stall.
    uint64_t generation = 0;
    {
        std::lock_guard lock(waitMutex_);
        generation = releaseGeneration_;
    }

    RecordedRequest request = read(req, reader);
    request.connectionId = connection ? connection->id : 0;
    const RouteKey route{request.service, request.path};
    // Looked up before the token check, because a route's policy may say where its token is to be
    // found.
    const Router::Match match = router_.find(request.service, request.method, request.path);

    const Credentials creds = credentials();
    // Taken once, so that signature, token and handler judge the request by the same moment. The
    // signature gets whole seconds: 1999 ms counts as 1.
    const int64_t nowMs = serviceTimeMs();
    const ParamList params = request.allParams();
    request.signature = checkSignature(params, creds.clientId, creds.clientSecret, nowMs / 1000, creds.window);
    const bool fromSigningClient = request.param("clientId").has_value();
    // The route's own choice comes first; otherwise the service decides together with whether a
    // "clientId" was sent.
    const TokenPlace place = match.route && match.route->policy.tokenPlace
                                 ? *match.route->policy.tokenPlace
                                 : expectedTokenPlace(request.service, fromSigningClient);
    const std::vector<std::string> cookies = request.headerValues("Cookie");
    request.token =
        state_.with([&](const StateData& data) { return checkToken(place, params, cookies, data.tokens, nowMs); });
    request.receivedServiceMs = nowMs;
    request.receivedAt = std::chrono::steady_clock::now();

    // Test routes stay reachable, or the driver could not switch the state back.
    const bool unreachable = request.path.rfind("_test/", 0) != 0 &&
                             state_.with([](const StateData& data) { return data.unreachable; });
    // An unreachable service does not take a script from the book, so scripts meant for this route
    // wait until it can be reached again.
    std::optional<FaultScript> script = unreachable ? std::optional<FaultScript>(faults::drop()) : scripts_.take(route);
    request.scripted = script.has_value();
    request.stalled = script && script->stall;
    // Recorded before it is counted in flight: a test that sees it in flight
    // finds its record.
    const uint64_t id = log_.add(request);
    request.id = id;
    auto inFlight = std::make_shared<InFlight>(counters_, route);

    if (script) {
        WaitEnd end = WaitEnd::Elapsed;
        // The delay runs before a stall, and a release does not cut it short.
        if (script->delay.count() > 0) {
            end = wait(connection, std::chrono::steady_clock::now() + script->delay, std::nullopt);
        }
        // Uses the number noted on arrival, so a release that came during the delay ends the stall
        // at once.
        if (end == WaitEnd::Elapsed && script->stall) end = wait(connection, std::nullopt, generation);
        // A scripted drop takes effect after its delay or stall. A released stall without a drop
        // goes on to be answered.
        if (end == WaitEnd::Stopped || end == WaitEnd::PeerGone || script->drop) {
            log_.update(id, [end](RecordedRequest& r) {
                r.dropped = true;
                r.peerClosed = end == WaitEnd::PeerGone;
            });
            logLine(request, "dropped", 0);
            dropConnection(connection, res);
            return;
        }
    }

    // A scripted reply stands in for the whole of answer(): no check refuses the request and the
    // route's handler does not run, so the state stays unchanged.
    Reply reply = script && script->reply ? *script->reply : answer(match, request, nowMs);
    if (script && (script->dropField || script->stickyMore)) spoil(reply, *script, request);
    if (script && script->loseAnswer) {
        // The route has run and its changes stay; only the answer is lost.
        log_.update(id, [](RecordedRequest& r) { r.answerLost = true; });
        WaitEnd end = WaitEnd::Elapsed;
        // Keeps the client waiting for an answer that will not come, until a release, a stop or
        // its own leaving.
        if (script->holdLostAnswer) end = wait(connection, std::nullopt, generation);
        log_.update(id, [end](RecordedRequest& r) {
            r.dropped = true;
            r.peerClosed = end == WaitEnd::PeerGone;
        });
        logLine(request, "answer lost", 0);
        dropConnection(connection, res);
        return;
    }
    if (reply.dropConnection) {
        log_.update(id, [](RecordedRequest& r) { r.dropped = true; });
        logLine(request, "dropped", 0);
        dropConnection(connection, res);
        return;
    }
    // Comes after the spoiling, so the body can be right while its declared type is not.
    if (script && script->contentType) reply.contentType = *script->contentType;
    logLine(request, script ? "scripted" : "answered", reply.status);
    // Ranges and compression of a body are left to the HTTP library, and a
    // HEAD request has none.
    const bool plainBody =
        req.method != "HEAD" && !req.has_header("Range") && !req.has_header("Accept-Encoding");
    send(std::move(reply), res, connection, id, inFlight, plainBody);
}

TestService::TestService(ServiceSettings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}

// Defined here, where Impl is a complete type, as the unique pointer needs it to be. Destroying it
// stops a running service.
TestService::~TestService() = default;

Router& TestService::router() { return impl_->router_; }
ServiceState& TestService::state() { return impl_->state_; }
StartResult TestService::start() { return impl_->start(); }
// Hands out an accessor that works on this service's state, so it must not be used after the
// service is gone.
AuthControl TestService::auth() { return AuthControl(impl_->state_); }
std::string TestService::certificateBase64() const { return AuthControl(impl_->state_).certificateBase64(); }
void TestService::stop() { impl_->stop(); }
bool TestService::running() const { return impl_->running_; }
int TestService::port() const { return impl_->port_; }

std::map<std::string, std::string> TestService::baseUrls() const {
    std::map<std::string, std::string> urls;
    for (const auto& [key, prefix] : servicePrefixes()) urls[key] = baseUrl(key);
    return urls;
}

std::string TestService::baseUrl(const std::string& serviceKey) const {
    auto it = servicePrefixes().find(serviceKey);
    // An unknown key gives an empty address, not an error.
    if (it == servicePrefixes().end()) return {};
    // The port is 0 until start() has bound one, so addresses asked for earlier lead nowhere.
    return std::string("http://") + kHost + ":" + std::to_string(impl_->port_.load()) + "/" + it->second;
}

void TestService::setClientCredentials(const std::string& clientId, const std::string& clientSecret) {
    impl_->setCredentials(clientId, clientSecret);
}
std::string TestService::clientId() const { return impl_->credentials().clientId; }
std::string TestService::clientSecret() const { return impl_->credentials().clientSecret; }
void TestService::setTimestampWindow(std::chrono::seconds window) { impl_->setWindow(window); }

// Takes effect for requests whose time is read afterwards; one already being handled keeps its
// moment.
void TestService::setClockOffset(std::chrono::milliseconds offset) { impl_->clockOffsetMs_ = offset.count(); }
int64_t TestService::serviceTimeMs() const { return impl_->serviceTimeMs(); }

void TestService::addAccount(const std::string& account, const std::string& token) {
    // A token that exists already moves to this account and is valid again, even if it had
    // expired.
    impl_->state_.with([&](StateData& data) { data.tokens[token] = TokenHolder{account, false}; });
}

void TestService::expireToken(const std::string& token) {
    impl_->state_.with([&](StateData& data) {
        auto it = data.tokens.find(token);
        // A token the service does not know is left unknown; nothing is added for it.
        if (it != data.tokens.end()) it->second.expired = true;
    });
}

void TestService::setSwitchConfigNp(int np) {
    impl_->state_.with([np](StateData& data) { data.switchConfigNp = np; });
}

void TestService::setOpenApiAnswer(const std::string& module, const std::string& method,
                                   const nlohmann::json& answer) {
    // Replaces an earlier answer for the same module and method.
    impl_->state_.with([&](StateData& data) { data.openApiAnswers[{module, method}] = answer; });
}

void TestService::script(const std::string& service, const std::string& path, FaultScript script) {
    impl_->scripts_.add({service, path}, std::move(script));
}
void TestService::clearScripts(const std::string& service, const std::string& path) {
    impl_->scripts_.clear({service, path});
}
void TestService::clearAllScripts() { impl_->scripts_.clearAll(); }
void TestService::releaseStalled() { impl_->releaseStalled(); }

// Files a mail and queues the push line that announces it, as one step for anyone who reads the
// state.
std::string TestService::deliverMail(const std::string& account, const std::string& folderId, nlohmann::json mail) {
    return impl_->state_.with([&](StateData& data) {
        const std::string id = data.mailbox.file(data.items, account, folderId, std::move(mail));
        // Stays 0 when the account has no such folder or its type is not a whole number; the
        // notice is queued all the same.
        int folderType = 0;
        if (const auto folder = data.folders.folder(account, folderId)) {
            const auto type = folder->find("type");
            if (type != folder->end() && type->is_number_integer()) folderType = type->get<int>();
        }
        // Under the same lock as the filing, so that a subscription never
        // reads the notice before the mail it names is there.
        data.push.pendingLines[account].push_back(dumpJson(push::folderChange(account, folderId, folderType)));
        return id;
    });
}

std::vector<RecordedRequest> TestService::requests() const { return impl_->log_.all(); }

std::vector<RecordedRequest> TestService::requestsTo(const std::string& service, const std::string& path) const {
    std::vector<RecordedRequest> matching;
    for (RecordedRequest& request : impl_->log_.all()) {
        // Compares with the recorded form of the path: without the service's prefix and without
        // the query.
        if (request.service == service && request.path == path) matching.push_back(std::move(request));
    }
    return matching;
}

std::optional<RecordedRequest> TestService::request(uint64_t id) const { return impl_->log_.byId(id); }
size_t TestService::requestCount() const { return impl_->log_.size(); }

bool TestService::waitForRequests(size_t count, std::chrono::milliseconds timeout) const {
    return impl_->log_.waitForSize(count, timeout);
}

bool TestService::waitForInFlight(const std::string& service, const std::string& path, uint32_t count,
                                  std::chrono::milliseconds timeout) const {
    return impl_->counters_.waitForInFlight({service, path}, count, timeout);
}

// Empties the log alone; the traffic counters keep their values and have their own reset.
void TestService::clearRequests() { impl_->log_.clear(); }

RouteStats TestService::routeStats(const std::string& service, const std::string& path) const {
    return impl_->counters_.route({service, path});
}
TrafficStats TestService::trafficStats() const { return impl_->counters_.traffic(); }
void TestService::resetStats() { impl_->counters_.reset(); }

}  // namespace quenrak::testservice
