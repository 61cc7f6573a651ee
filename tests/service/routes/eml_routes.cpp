// The EML endpoints over the mailboxes: the preview that parses an EML into
// a mail ("v2/cj/MMS2/MailPreview", an upload named by "TempUrl" or an
// attachment named by "OriginalItemId" and "AttachmentId"), the download of
// a stored mail as EML ("v1/mail/eml", binary) and the temporary EML copy
// of a stored mail ("v2/cj/MailAgent/SaveEmlAsTempFile"), kept as an upload
// that a later preview can name. EML is read and written with GMime
// (eml_codec.h); a stored mail always gives the same bytes.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "tests/service/auth_support.h"
#include "tests/service/eml_codec.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

using auth_support::dataObject;
using nlohmann::json;

constexpr int kBrokenEmlCode = 1601;

// The contents of a stored mail's attachments and resources by id.
std::map<std::string, std::string> contentsOf(const StateData& d, const std::string& account,
                                              const std::string& mailId, const json& mail) {
    std::map<std::string, std::string> contents;
    for (const char* list : {"attachList", "resourceList"}) {
        if (!mail.contains(list) || !mail[list].is_array()) continue;
        for (const auto& entry : mail[list]) {
            const std::string id = auth_support::text(entry, "id");
            const std::string* bytes = d.eml.attachment(account, mailId, id);
            if (!bytes) bytes = d.mailbox.content(account, id);
            if (bytes) contents[id] = *bytes;
        }
    }
    return contents;
}

// The EML of a stored mail, or none for an unknown id.
std::optional<std::string> emlOf(const StateData& d, const std::string& account, const std::string& mailId) {
    const json* mail = d.mailbox.mail(account, mailId);
    if (!mail) return std::nullopt;
    return eml::write(*mail, contentsOf(d, account, mailId, *mail));
}

Reply preview(const RouteRequest& request, ServiceState& state) {
    const json data = dataObject(request.request).value_or(json::object());
    const std::string account = request.request.token.account;
    const json attachments = data.value("Attachment", json::array());
    if (!attachments.is_array() || attachments.empty() || !attachments[0].is_object()) {
        return Reply::result(400, "Attachment missing");
    }
    const json& asked = attachments[0];
    std::optional<std::string> bytes = state.with([&](StateData& d) -> std::optional<std::string> {
        const std::string tempUrl = auth_support::text(asked, "TempUrl");
        if (!tempUrl.empty()) {
            const std::string* upload = d.mailbox.content(account, tempUrl);
            return upload ? std::optional<std::string>(*upload) : std::nullopt;
        }
        const std::string* attachment = d.eml.attachment(account, auth_support::text(asked, "OriginalItemId"),
                                                         auth_support::text(asked, "AttachmentId"));
        return attachment ? std::optional<std::string>(*attachment) : std::nullopt;
    });
    if (!bytes) return Reply::result(MailboxStore::kUnknownMailCode, "eml not found");
    auto mail = eml::parse(*bytes);
    if (!mail) return Reply::result(kBrokenEmlCode, "eml cannot be parsed");
    // The preview's mail has an id of its own, as a stored mail has, so that
    // the reader can address it; the same source gives the same id.
    if (!mail->contains("itemId")) {
        const std::string tempUrl = auth_support::text(asked, "TempUrl");
        (*mail)["itemId"] = "eml-" + (tempUrl.empty() ? auth_support::text(asked, "OriginalItemId") + "-" +
                                                            auth_support::text(asked, "AttachmentId")
                                                      : std::to_string(std::hash<std::string>{}(tempUrl)));
    }
    return Reply::success({{"mail", *mail}});
}

Reply emlRoutesDownload(const RouteRequest& request, ServiceState& state) {
    const json data = dataObject(request.request).value_or(json::object());
    const std::string account = request.request.token.account;
    auto bytes = state.with([&](StateData& d) { return emlOf(d, account, auth_support::text(data, "itemId")); });
    // A binary answer fails only on an HTTP error.
    if (!bytes) {
        return Reply::json({{"resultCode", MailboxStore::kUnknownMailCode}, {"resultMsg", "mail not found"}}, 404);
    }
    Reply reply;
    reply.contentType = "message/rfc822";
    reply.body = std::move(*bytes);
    return reply;
}

Reply saveAsTempFile(const RouteRequest& request, ServiceState& state) {
    const json data = dataObject(request.request).value_or(json::object());
    const std::string account = request.request.token.account;
    const std::string mailId = auth_support::text(data, "mailId");
    return state.with([&](StateData& d) {
        auto bytes = emlOf(d, account, mailId);
        if (!bytes) return Reply::result(MailboxStore::kUnknownMailCode, MailboxStore::kUnknownMailError);
        std::string subject = auth_support::text(*d.mailbox.mail(account, mailId), "subject");
        const size_t size = bytes->size();
        const std::string location = d.mailbox.upload(account, std::move(*bytes));
        const std::string name = (subject.empty() ? std::string("mail") : subject) + ".eml";
        return Reply::success({{"tempUrl", location}, {"name", name}, {"size", size}});
    });
}

}  // namespace

void addEmlRoutes(Router& router) {
    router.add(signedApiRoute("mail_preview", "GET", "v2/cj/MMS2/MailPreview", preview));
    router.add(signedApiRoute("email_download", "GET", "v1/mail/eml", emlRoutesDownload));
    router.add(signedApiRoute("save_eml_as_temp_file", "POST", "v2/cj/MailAgent/SaveEmlAsTempFile", saveAsTempFile));
}

}  // namespace quenrak::testservice
