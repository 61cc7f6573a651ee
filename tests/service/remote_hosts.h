// A second loopback listener that plays the web servers a mail body points
// at (remote images, tracking pixels, pages), so that a test can see what
// the reader fetched from "the internet": every request is logged with the
// host it was addressed to, its path and query, and its cookie and referrer
// headers. It serves, for any host name that reaches it:
//   /img/photo.jpeg  a JPEG photo (image/jpeg)
//   /evil.desktop    PNG bytes under a launcher's name (image/png)
//   /page.html       a small HTML page (text/html)
// and 404 for anything else. More files can be put in before or while it
// runs. It shares nothing with the service's own listener.
//
// Thread-safe: every method may be called from any thread while requests
// are being served.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quenrak::testservice {

class RemoteHosts final {
public:
    struct Request {
        std::string host;  // the Host header without its port
        std::string path;
        std::string query;
        std::string cookie;
        std::string referer;
    };

    RemoteHosts();
    ~RemoteHosts();
    RemoteHosts(const RemoteHosts&) = delete;
    RemoteHosts& operator=(const RemoteHosts&) = delete;

    // Listens on 127.0.0.1 (0: a free port); false when it cannot.
    bool start(int port = 0);
    void stop();
    int port() const;
    // "http://<host>:<port>", e.g. for "127.0.0.1" or "localhost".
    std::string baseUrl(const std::string& host = "127.0.0.1") const;

    // Serves `bytes` as `contentType` at `path` from now on.
    void put(const std::string& path, std::string bytes, std::string contentType);

    std::vector<Request> requests() const;
    size_t requestCount() const;
    // Waits until `count` requests have been logged since the last clear.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;
    void clearRequests();

    // The bytes of the built-in files.
    static std::string photoJpeg();
    static std::string evilPng();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quenrak::testservice
