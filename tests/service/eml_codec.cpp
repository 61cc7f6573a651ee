#include "tests/service/eml_codec.h"

#include <gmime/gmime.h>

#include <mutex>
#include <vector>

namespace quenrak::testservice::eml {

namespace {

using nlohmann::json;

void setUp() {
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

// Owns one GObject reference.
template <class T>
struct Ref {
    T* p = nullptr;
    explicit Ref(T* value) : p(value) {}
    ~Ref() {
        if (p) g_object_unref(p);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
};

std::string text(const char* value) { return value ? value : ""; }

json address(InternetAddress* address) {
    json out = {{"address", ""}, {"alias", text(internet_address_get_name(address))}};
    if (INTERNET_ADDRESS_IS_MAILBOX(address)) {
        out["address"] = text(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
    }
    return out;
}

json addresses(InternetAddressList* list) {
    json out = json::array();
    if (!list) return out;
    for (int i = 0; i < internet_address_list_length(list); ++i) {
        out.push_back(address(internet_address_list_get_address(list, i)));
    }
    return out;
}

// The decoded bytes of a leaf part.
std::string content(GMimePart* part) {
    GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
    if (!wrapper) return std::string();
    Ref<GMimeStream> stream(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(wrapper, stream.p);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.p));
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

struct Walk {
    std::string html;
    std::string plain;
    json attachments = json::array();
    json resources = json::array();
    int nextId = 1;
};

void visit(GMimeObject*, GMimeObject* part, gpointer data) {
    auto& walk = *static_cast<Walk*>(data);
    if (!GMIME_IS_PART(part)) return;
    GMimePart* leaf = GMIME_PART(part);
    GMimeContentType* type = g_mime_object_get_content_type(part);
    const bool attachment = g_mime_part_is_attachment(leaf);
    const std::string contentId = text(g_mime_part_get_content_id(leaf));
    if (GMIME_IS_TEXT_PART(part) && !attachment && contentId.empty()) {
        char* decoded = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
        std::string body = text(decoded);
        g_free(decoded);
        if (g_mime_content_type_is_type(type, "text", "html")) {
            if (walk.html.empty()) walk.html = body;
            return;
        }
        if (g_mime_content_type_is_type(type, "text", "plain") && walk.plain.empty()) {
            walk.plain = body;
            return;
        }
    }
    const std::string bytes = content(leaf);
    char* mime = g_mime_content_type_get_mime_type(type);
    json entry = {{"id", std::to_string(walk.nextId++)},
                  {"name", text(g_mime_part_get_filename(leaf))},
                  {"size", bytes.size()},
                  {"mimeType", text(mime)}};
    g_free(mime);
    if (!contentId.empty() && !attachment) {
        entry["contentId"] = contentId;
        walk.resources.push_back(entry);
    } else {
        walk.attachments.push_back(entry);
    }
}

std::string summaryOf(const std::string& plain) {
    // At most 100 characters, never half of one.
    size_t chars = 0;
    size_t i = 0;
    while (i < plain.size() && chars < 100) {
        const auto c = static_cast<unsigned char>(plain[i]);
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++chars;
    }
    return plain.substr(0, std::min(i, plain.size()));
}

GMimePart* leafWithBytes(const char* type, const char* subtype, const std::string& bytes) {
    GMimePart* part = g_mime_part_new_with_type(type, subtype);
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    Ref<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(stream.p, GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper.p);
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    return part;
}

std::string stringOf(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// `body` and the entries of the mail's list `list` in a multipart of
// `subtype`; `body` itself when the list is empty. Boundaries are fixed, so
// that a mail always gives the same bytes. Takes over the reference to `body`.
GMimeObject* wrap(GMimeObject* body, const char* subtype, const std::string& boundary, const json& mail,
                  const char* list, const std::map<std::string, std::string>& contents) {
    auto entries = mail.find(list);
    if (entries == mail.end() || !entries->is_array() || entries->empty()) return body;
    const bool inlined = std::string(subtype) == "related";
    GMimeMultipart* multipart = g_mime_multipart_new_with_subtype(subtype);
    g_mime_multipart_set_boundary(multipart, boundary.c_str());
    g_mime_multipart_add(multipart, body);
    g_object_unref(body);
    for (const auto& entry : *entries) {
        auto found = contents.find(stringOf(entry, "id"));
        const std::string bytes = found == contents.end() ? std::string() : found->second;
        GMimePart* part = inlined ? leafWithBytes("image", "png", bytes)
                                  : leafWithBytes("application", "octet-stream", bytes);
        g_mime_part_set_filename(part, stringOf(entry, "name").c_str());
        if (inlined) g_mime_part_set_content_id(part, stringOf(entry, "contentId").c_str());
        g_mime_multipart_add(multipart, GMIME_OBJECT(part));
        g_object_unref(part);
    }
    return GMIME_OBJECT(multipart);
}

void addAddresses(GMimeMessage* message, GMimeAddressType type, const json& mail, const char* key) {
    auto it = mail.find(key);
    if (it == mail.end()) return;
    auto add = [&](const json& entry) {
        if (!entry.is_object()) return;
        g_mime_message_add_mailbox(message, type, stringOf(entry, "alias").c_str(), stringOf(entry, "address").c_str());
    };
    if (it->is_array()) {
        for (const auto& entry : *it) add(entry);
    } else {
        add(*it);
    }
}

}  // namespace

std::optional<json> parse(const std::string& bytes) {
    setUp();
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.p));
    Ref<GMimeMessage> message(g_mime_parser_construct_message(parser.p, nullptr));
    if (!message.p) return std::nullopt;
    GMimeObject* object = GMIME_OBJECT(message.p);
    // Text without any message header is no mail, however lenient the parser.
    const bool hasHeaders = g_mime_object_get_header(object, "From") || g_mime_object_get_header(object, "Subject") ||
                            g_mime_object_get_header(object, "Date") ||
                            g_mime_object_get_header(object, "Message-Id");
    if (!hasHeaders) return std::nullopt;

    json mail = json::object();
    mail["subject"] = text(g_mime_message_get_subject(message.p));
    const json from = addresses(g_mime_message_get_from(message.p));
    if (!from.empty()) mail["from"] = from[0];
    const json sender = addresses(g_mime_message_get_sender(message.p));
    if (!sender.empty()) mail["sender"] = sender[0];
    const json replyTo = addresses(g_mime_message_get_reply_to(message.p));
    if (!replyTo.empty()) mail["replyTo"] = replyTo;
    mail["to"] = addresses(g_mime_message_get_to(message.p));
    mail["cc"] = addresses(g_mime_message_get_cc(message.p));
    mail["bcc"] = addresses(g_mime_message_get_bcc(message.p));
    const std::string messageId = text(g_mime_message_get_message_id(message.p));
    if (!messageId.empty()) mail["messageId"] = "<" + messageId + ">";
    if (GDateTime* date = g_mime_message_get_date(message.p)) {
        mail["date"] = {{"second", static_cast<int64_t>(g_date_time_to_unix(date))}};
    }
    const std::string priority = text(g_mime_object_get_header(object, "X-Priority"));
    if (!priority.empty()) mail["priority"] = std::atoi(priority.c_str());

    Walk walk;
    g_mime_message_foreach(message.p, visit, &walk);
    mail["summary"] = summaryOf(walk.plain);
    mail["bodyAndAttach"] = {{"bodyHtml", walk.html},
                             {"bodyPlain", walk.plain},
                             {"attachmentList", walk.attachments},
                             {"resourceList", walk.resources}};
    return mail;
}

std::string write(const json& mail, const std::map<std::string, std::string>& contents) {
    setUp();
    Ref<GMimeMessage> message(g_mime_message_new(TRUE));
    const std::string id = stringOf(mail, "itemId");
    addAddresses(message.p, GMIME_ADDRESS_TYPE_FROM, mail, "from");
    addAddresses(message.p, GMIME_ADDRESS_TYPE_TO, mail, "to");
    addAddresses(message.p, GMIME_ADDRESS_TYPE_CC, mail, "cc");
    g_mime_message_set_subject(message.p, stringOf(mail, "subject").c_str(), "utf-8");
    std::string messageId = stringOf(mail, "messageId");
    if (messageId.empty()) messageId = id + "@service.test";
    if (messageId.front() == '<' && messageId.back() == '>') messageId = messageId.substr(1, messageId.size() - 2);
    g_mime_message_set_message_id(message.p, messageId.c_str());
    const int64_t dateMs = mail.value("date", int64_t{0});
    GDateTime* date = g_date_time_new_from_unix_utc(dateMs / 1000);
    g_mime_message_set_date(message.p, date);
    g_date_time_unref(date);

    GMimeTextPart* html = g_mime_text_part_new_with_subtype("html");
    g_mime_text_part_set_text(html, stringOf(mail, "bodyHTML").c_str());
    g_mime_part_set_content_encoding(GMIME_PART(html), GMIME_CONTENT_ENCODING_BASE64);
    GMimeObject* body = GMIME_OBJECT(html);

    // Inline resources go beside the body, attachments after both.
    body = wrap(body, "related", "=_related_" + id, mail, "resourceList", contents);
    body = wrap(body, "mixed", "=_mixed_" + id, mail, "attachList", contents);
    g_mime_message_set_mime_part(message.p, body);
    g_object_unref(body);

    Ref<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(message.p), nullptr, out.p);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.p));
    return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

}  // namespace quenrak::testservice::eml
