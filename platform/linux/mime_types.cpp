/*
 * Maps a file name to a content type by the part after its last dot. The name is cut to a
 * lower-case extension, which is looked up in the given table and then in the built-in one. The
 * one-argument form uses the system table, read once per process; the other form parses its text
 * on each call. Tables are not changed after they are built, so threads share them without a lock.
 */
#include "platform/linux/mime_types.h"

#include <fstream>
#include <sstream>
#include <unordered_map>

namespace zorvel::platform {

namespace {

constexpr const char* kDefaultType = "application/octet-stream";

using Table = std::unordered_map<std::string, std::string>;

// ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string extensionOf(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    // Only the part after the last slash counts: "a.d/README" has no extension, "a.d/x.tar.GZ"
    // gives "gz" and "name." gives none.
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return "";
    return lower(name.substr(dot + 1));
}

// "type ext ext ..." per line; "#" starts a comment. The first line that
// names an extension wins.
Table parse(const std::string& text) {
    Table table;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string type;
        // A blank line or one whose first word has no slash is not a mapping and is skipped whole.
        if (!(words >> type) || type.find('/') == std::string::npos) continue;
        std::string extension;
        while (words >> extension) table.emplace(lower(extension), type);
    }
    return table;
}

const Table& builtIn() {
    static const Table kTable = {
        {"txt", "text/plain"},        {"html", "text/html"},       {"htm", "text/html"},
        {"css", "text/css"},          {"csv", "text/csv"},         {"xml", "application/xml"},
        {"json", "application/json"}, {"js", "text/javascript"},   {"pdf", "application/pdf"},
        {"zip", "application/zip"},   {"gz", "application/gzip"},  {"png", "image/png"},
        {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},      {"gif", "image/gif"},
        {"bmp", "image/bmp"},         {"webp", "image/webp"},      {"svg", "image/svg+xml"},
        {"ico", "image/vnd.microsoft.icon"}, {"heic", "image/heic"}, {"mp3", "audio/mpeg"},
        {"wav", "audio/x-wav"},       {"mp4", "video/mp4"},        {"mov", "video/quicktime"},
        {"eml", "message/rfc822"},    {"ics", "text/calendar"},    {"vcf", "text/vcard"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"ppt", "application/vnd.ms-powerpoint"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    };
    return kTable;
}

const Table& system() {
    // Read on first use and kept, so later changes to the file are not seen. A missing file leaves
    // an empty table, and lookups go on to the built-in one.
    static const Table kTable = [] {
        std::ifstream in("/etc/mime.types");
        std::ostringstream text;
        if (in) text << in.rdbuf();
        return parse(text.str());
    }();
    return kTable;
}

std::string lookup(const std::string& fileName, const Table& table) {
    const std::string extension = extensionOf(fileName);
    if (extension.empty()) return kDefaultType;
    if (auto it = table.find(extension); it != table.end()) return it->second;
    // Reached when the first table lacks the extension; a system entry for "js" would have won
    // over the built-in one.
    if (auto it = builtIn().find(extension); it != builtIn().end()) return it->second;
    return kDefaultType;
}

}  // namespace

std::string contentTypeForFileName(const std::string& fileName) { return lookup(fileName, system()); }

std::string contentTypeForFileName(const std::string& fileName, const std::string& mimeTypesText) {
    return lookup(fileName, parse(mimeTypesText));
}

}  // namespace zorvel::platform
