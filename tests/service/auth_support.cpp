/*
 * Reads values out of recorded requests and builds the text of replies. The readers turn missing
 * or mistyped input into none or an empty string, so a route can test for that. The builders
 * stack: query encodes through percentEncode, and html escapes its title through htmlEscape.
 * Shared state is touched by passwordKey alone, which holds the state's lock while it looks at the
 * key and not while one is made.
 */
#include "tests/service/auth_support.h"

#include "tests/service/password_key.h"

namespace quenrak::testservice::auth_support {

std::optional<nlohmann::json> dataObject(const RecordedRequest& request) {
    const std::optional<std::string> data = request.param("data");
    if (!data) return std::nullopt;
    // With exceptions turned off, malformed text gives a discarded value, which is no object
    // either, so broken JSON and a plain array such as [1] both end as none.
    nlohmann::json value = nlohmann::json::parse(*data, nullptr, false);
    if (!value.is_object()) return std::nullopt;
    return value;
}

std::string text(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string param(const RecordedRequest& request, std::string_view name) {
    return request.param(name).value_or(std::string());
}

std::shared_ptr<const PasswordKey> passwordKey(ServiceState& state) {
    auto key = state.with([](const StateData& data) { return data.auth.passwordKey; });
    if (key) return key;
    // Made outside the lock: making a key takes a while.
    key = PasswordKey::processKey();
    // Two requests can both find no key and get here. The check is repeated under the lock, so the
    // first one stored stays and both return it.
    return state.with([&](StateData& data) {
        if (!data.auth.passwordKey) data.auth.passwordKey = key;
        return data.auth.passwordKey;
    });
}

std::string percentEncode(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Bytes are taken as unsigned: a negative char would make c >> 4 index outside kDigits. The
    // UTF-8 bytes C3 A9 become "%C3%A9".
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kDigits[c >> 4]);
            out.push_back(kDigits[c & 0x0f]);
        }
    }
    return out;
}

std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

std::string query(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        if (!out.empty()) out.push_back('&');
        out += percentEncode(name) + "=" + percentEncode(value);
    }
    return out;
}

Reply html(int status, const std::string& title, const std::string& body) {
    // The title is escaped here but the body goes in as markup, so callers escape the values they
    // put into it.
    return Reply::text(status,
                       "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + htmlEscape(title) +
                           "</title></head>\n<body>\n" + body + "</body></html>\n",
                       "text/html; charset=utf-8");
}

Reply redirect(const std::string& location) {
    Reply reply = Reply::text(302, "", "text/plain; charset=utf-8");
    reply.headers.emplace_back("Location", location);
    // The page carries an authorisation code: nothing may keep it.
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

std::string maskPhone(std::string_view phone) {
    // Short numbers keep their last two characters: "12345" becomes "***45", and one or two
    // characters come back unmasked.
    if (phone.size() < 8) {
        std::string masked(phone.size() > 2 ? phone.size() - 2 : 0, '*');
        return masked + std::string(phone.substr(masked.size()));
    }
    return std::string(phone.substr(0, 3)) + std::string(phone.size() - 7, '*') +
           std::string(phone.substr(phone.size() - 4));
}

}  // namespace quenrak::testservice::auth_support
