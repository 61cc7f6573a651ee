#include "tests/service/request_log_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quenrak::testservice {

namespace {

// Fields that carry a credential or a signature: never written.
bool secretField(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    static constexpr std::array<std::string_view, 8> kSecret = {"sign",  "token",  "password", "secret",
                                                                "verifier", "code", "cookie", "key"};
    return std::any_of(kSecret.begin(), kSecret.end(),
                       [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

constexpr size_t kLongestText = 200;

nlohmann::json shortText(const std::string& text) {
    return text.size() <= kLongestText ? text : text.substr(0, kLongestText) + "…";
}

// A value of the request's "data" object, kept to what says what was asked:
// scalars as they are (long texts cut), objects and arrays two levels deep.
nlohmann::json summary(const nlohmann::json& value, int depth) {
    if (value.is_string()) return shortText(value.get<std::string>());
    if (!value.is_structured()) return value;
    if (depth == 0) return value.is_array() ? nlohmann::json("[" + std::to_string(value.size()) + "]") : "{…}";
    nlohmann::json out = value.is_array() ? nlohmann::json::array() : nlohmann::json::object();
    size_t kept = 0;
    for (auto it = value.begin(); it != value.end() && kept < 20; ++it, ++kept) {
        if (value.is_array()) {
            out.push_back(summary(*it, depth - 1));
        } else if (!secretField(it.key())) {
            out[it.key()] = summary(*it, depth - 1);
        }
    }
    return out;
}

}  // namespace

RequestLogFile::RequestLogFile(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {}

RequestLogFile::~RequestLogFile() {
    if (file_) std::fclose(file_);
}

void RequestLogFile::write(const RecordedRequest& request, const char* outcome, int status) {
    nlohmann::json line = {{"id", request.id},
                           {"method", request.method},
                           {"service", request.service},
                           {"path", request.path},
                           {"account", request.token.account},
                           {"outcome", outcome},
                           {"status", status},
                           {"ms", request.receivedServiceMs}};
    nlohmann::json fields = nlohmann::json::object();
    for (const auto& [name, value] : request.allParams()) {
        if (secretField(name)) continue;
        if (name == "data") {
            nlohmann::json data = nlohmann::json::parse(value, nullptr, false);
            if (!data.is_discarded()) {
                fields["data"] = summary(data, 3);
                continue;
            }
        }
        fields[name] = shortText(value);
    }
    if (!fields.empty()) line["fields"] = std::move(fields);
    if (const auto range = request.header("Range")) line["range"] = *range;
    if (!request.parts.empty()) {
        nlohmann::json parts = nlohmann::json::array();
        for (const RecordedPart& part : request.parts) {
            parts.push_back({{"name", part.name}, {"filename", part.filename}, {"size", part.size}});
        }
        line["parts"] = std::move(parts);
    }
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(mutex_);
    if (!file_) return;
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
}

}  // namespace quenrak::testservice
