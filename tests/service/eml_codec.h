// EML messages for the service's EML endpoints, read and written with GMime
// (the client parses no MIME, so the service does it for the tests).
//
// Reading turns an EML into the preview's mail object: addresses, subject
// and names decoded from RFC 2047 and RFC 2231 words and every text in
// UTF-8, whatever charset it came in; the HTML and the plain body; the
// attachments and the inline resources (parts with a content id) with their
// ids, counted from "1" in the message's order. Writing turns a stored mail
// object with its attachment contents into an EML; the same mail always
// gives the same bytes.
//
// Thread-safe: GMime is set up once per process.
#pragma once

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quenrak::testservice::eml {

// The preview's "mail" object, or none when the bytes are no message.
std::optional<nlohmann::json> parse(const std::string& bytes);

// The EML of a stored mail; `contents` maps its attachments' ids to their bytes.
std::string write(const nlohmann::json& mail, const std::map<std::string, std::string>& contents);

}  // namespace quenrak::testservice::eml
