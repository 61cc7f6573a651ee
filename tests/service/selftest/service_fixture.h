// What the service's self-tests share: a started service per test, a small
// libcurl client, and signing done here with OpenSSL directly, apart from the
// service's own code.
#pragma once

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/service/test_service.h"

namespace quenrak::testservice::selftest {

using Params = std::vector<std::pair<std::string, std::string>>;

// libcurl's global set-up, once, before any test thread makes a handle.
inline const bool kCurlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;

// The outcome of one transfer. `code` tells whether libcurl completed it and `status` what the
// server answered; `status` stays 0 when no response came, for instance after a timeout, so a 0
// there points to `code`.
struct HttpResponse {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    std::string contentType;
    // How many reads the body arrived in.
    int reads = 0;

    // Parses with exceptions turned off: a body that is not JSON gives a discarded value instead
    // of throwing, and the parse is done anew on each call.
    nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

struct MimePart {
    std::string name;
    std::string data;
    std::string filename;  // empty: a plain field
    std::string contentType;
};

// One easy handle: requests made through one session reuse its connection.
class CurlSession {
public:
    CurlSession() : handle_(curl_easy_init()) {}
    // The handle goes first because it still refers to the header list through CURLOPT_HTTPHEADER;
    // the list may be freed only once nothing uses it.
    ~CurlSession() {
        curl_easy_cleanup(handle_);
        curl_slist_free_all(headers_);
    }
    // The session owns two raw libcurl pointers, so a copy would free both of them twice.
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    // Builds "name=value" pairs joined by '&', in the given order and with duplicates kept. For
    // example {{"a", "1 2"}, {"b", ""}} becomes "a=1%202&b=". It serves both the query string and
    // the form body.
    std::string encode(const Params& params) {
        std::string text;
        for (const auto& [name, value] : params) {
            if (!text.empty()) text += '&';
            // A length of 0 makes libcurl measure the text with strlen, which still gives an empty
            // result here because the string's data ends in a zero byte.
            char* n = curl_easy_escape(handle_, name.data(), int(name.size()));
            char* v = curl_easy_escape(handle_, value.data(), int(value.size()));
            text += std::string(n) + "=" + v;
            curl_free(n);
            curl_free(v);
        }
        return text;
    }

    HttpResponse get(const std::string& url, const Params& query = {}, const std::vector<std::string>& headers = {},
                     long timeoutMs = 10000) {
        reset(headers, timeoutMs);
        const std::string full = query.empty() ? url : url + "?" + encode(query);
        curl_easy_setopt(handle_, CURLOPT_URL, full.c_str());
        return perform();
    }

    HttpResponse postForm(const std::string& url, const Params& form, const std::vector<std::string>& headers = {},
                          long timeoutMs = 10000) {
        reset(headers, timeoutMs);
        // The body lives in a member because CURLOPT_POSTFIELDS keeps the pointer and copies
        // nothing: the text has to stay unchanged until the transfer ends. reset() has already
        // dropped the pointer to the previous body when this assignment replaces it.
        body_ = encode(form);
        curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, body_.c_str());
        curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE, long(body_.size()));
        return perform();
    }

    HttpResponse postMultipart(const std::string& url, const std::vector<MimePart>& parts) {
        reset({}, 10000);
        curl_mime* mime = curl_mime_init(handle_);
        for (const MimePart& part : parts) {
            curl_mimepart* field = curl_mime_addpart(mime);
            curl_mime_name(field, part.name.c_str());
            // The explicit length lets file contents with zero bytes through whole; libcurl copies
            // the data into the part.
            curl_mime_data(field, part.data.data(), part.data.size());
            if (!part.filename.empty()) curl_mime_filename(field, part.filename.c_str());
            if (!part.contentType.empty()) curl_mime_type(field, part.contentType.c_str());
        }
        curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle_, CURLOPT_MIMEPOST, mime);
        HttpResponse response = perform();
        // The handle has to let go of the form before it is freed, or it would keep a dangling
        // pointer until the next reset.
        curl_easy_setopt(handle_, CURLOPT_MIMEPOST, nullptr);
        curl_mime_free(mime);
        return response;
    }

    // For reading details of the last transfer that HttpResponse does not carry, such as
    // CURLINFO_REDIRECT_URL. Options set through it last only until the next request, which resets
    // the handle.
    CURL* handle() { return handle_; }

private:
    void reset(const std::vector<std::string>& headers, long timeoutMs) {
        // Clears the options of the previous request but keeps the open connections, which is what
        // lets a session reuse its connection. It comes before the list is freed so that the
        // handle does not point at freed headers.
        curl_easy_reset(handle_);
        curl_slist_free_all(headers_);
        headers_ = nullptr;
        for (const std::string& header : headers) headers_ = curl_slist_append(headers_, header.c_str());
        curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, timeoutMs);
        // Tests run sessions on several threads at once, and libcurl's timeouts must not rely on
        // signals there.
        curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &CurlSession::onBody);
    }

    HttpResponse perform() {
        HttpResponse response;
        // Points at a local, so it holds only during this call; each request comes through here
        // and sets it again.
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &response);
        response.code = curl_easy_perform(handle_);
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &response.status);
        // The text belongs to the handle and is null when the response had no Content-Type, hence
        // the check and the copy.
        char* type = nullptr;
        curl_easy_getinfo(handle_, CURLINFO_CONTENT_TYPE, &type);
        if (type) response.contentType = type;
        return response;
    }

    // libcurl calls this once per piece of body, so `reads` shows whether a response came in
    // several pieces. Returning anything but the full byte count would abort the transfer with a
    // write error.
    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* response = static_cast<HttpResponse*>(user);
        response->body.append(data, size * count);
        ++response->reads;
        return size * count;
    }

    CURL* handle_;
    curl_slist* headers_ = nullptr;
    std::string body_;
};

// Adds the signing set and "sign" to `params` (removing "appname", "appkey",
// "appver"), computed here with OpenSSL rather than by the service.
inline Params signParams(Params params, const std::string& clientId, const std::string& secret, int64_t timestamp,
                         const std::string& nonce = "0123456789abcdef0123456789abcdef") {
    std::erase_if(params,
                  [](const auto& p) { return p.first == "appname" || p.first == "appkey" || p.first == "appver"; });
    const Params signing = {{"clientId", clientId}, {"appName", "Quenrak"},  {"appVer", "1.0.0"},
                            {"nonce", nonce},       {"sdkVer", "0.0.1"},     {"signVer", "1"},
                            {"timestamp", std::to_string(timestamp)}};
    // The caller's `params` should not hold any of these names already: the loop below signs the
    // first non-empty match, which would be the caller's value, and both copies would be sent.
    params.insert(params.end(), signing.begin(), signing.end());
    std::string text;
    // The signed text is name and value run together without separators, in this fixed order
    // whatever the order in `params`. With the token "tok-ann" and no "data" it starts
    // "accessTokentok-annappNameQuenrakappVer1.0.0". Empty or absent keys are left out, and others
    // such as "fp" or "lang" are sent unsigned.
    for (const char* key : {"accessToken", "appName", "appVer", "clientId", "data", "nonce", "sdkVer", "signVer",
                            "timestamp"}) {
        for (const auto& [name, value] : params) {
            if (name == key && !value.empty()) {
                text += name + value;
                break;
            }
        }
    }
    // The same nonce and timestamp are in the signed text and in the key, so changing either one
    // changes both.
    const std::string key = nonce + secret + std::to_string(timestamp);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha1(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
         digest, &size);
    // A SHA-1 digest is 20 bytes, which encodes to 28 base64 characters and a closing zero byte,
    // well within 64.
    unsigned char encoded[64] = {};
    EVP_EncodeBlock(encoded, digest, int(size));
    params.emplace_back("sign", reinterpret_cast<const char*>(encoded));
    return params;
}

// A service started for one test.
class ServiceTest : public ::testing::Test {
protected:
    // A failed start is a fatal failure, so GoogleTest skips the test body.
    void SetUp() override {
        const auto started = service.start();
        ASSERT_TRUE(started.ok) << started.message;
    }

    // Takes the service's clock rather than the machine's, so a signature's timestamp agrees with
    // the service that checks it. The division drops the milliseconds: 1700000000999 gives
    // 1700000000.
    int64_t nowSeconds() const { return service.serviceTimeMs() / 1000; }
    Params signedNow(Params params) const {
        return signParams(std::move(params), service.clientId(), service.clientSecret(), nowSeconds());
    }
    // The parameter hides the member of the same name, hence `this->`. `path` goes without a
    // leading slash, since one is added here.
    std::string url(const std::string& service, const std::string& path) const {
        return this->service.baseUrl(service) + "/" + path;
    }

    TestService service;
};

}  // namespace quenrak::testservice::selftest
