/*
 * Reads and writes the parts of a mail row that are rows themselves. The setters take the writable
 * row out of the wrapper, do nothing when there is none, and otherwise hand it core rows. The
 * folder, parent and body getters go through one template that picks the connection to read on, so
 * they differ only in the query and in how its row is wrapped.
 */
#include "bridge/mail/wan_mail_relations.h"

#include "attachment.h"
#include "attendee.h"
#include "big_attachment.h"
#include "bridge/foundation/class_registry.h"
#include "folder.h"
#include "gem/context.h"
#include "mail.h"
#include "mail_body.h"

namespace bridge::mail {

namespace {

// Runs `read` on the connection given, or on a read connection of the
// mail's context (waiting for it); nothing without either.
template <class Result, class Read>
Result readRelation(const WANMail& mail, const std::shared_ptr<gem::Connection>& connection, Read read) {
    const auto& row = mail.toCore();
    // A null mail gives a default-built Result before the connection is looked at, so Result needs
    // a default constructor that means "none".
    if (!row) return Result();
    if (connection) return read(*row, connection);
    auto context = row->context();
    if (!context) return Result();
    Result answer;
    // Capturing by reference holds only because this call waits: `answer` and `row` live in this
    // frame. If the block is not run, `answer` stays empty.
    context->executeReadAndWait(
        [&](const std::shared_ptr<gem::ReadConnection>& readConnection) { answer = read(*row, readConnection); });
    return answer;
}

QVariant folderWrapper(const std::shared_ptr<wan::Folder>& folder) {
    if (!folder) return {};
    // The converter works on variants, so the folder goes in as its IACDKV base and comes out as a
    // QVariant.
    return ACDVariantUiConvertor::toUi(acd::ACDVariant(std::shared_ptr<acd::IACDKV>(folder)));
}

}  // namespace

// Each use defines one free function. `value` is taken by value and moved on, and a null or empty
// one still reaches the row's setter.
#define QUENRAK_MAIL_ROW_SETTER(name, setter, type)                        \
    void name(WANMutableMail& mail, type value) {                          \
        if (const auto& row = mail.toMutableCore()) row->setter(std::move(value)); \
    }

QUENRAK_MAIL_ROW_SETTER(setSender, setSender, std::shared_ptr<wan::Attendee>)
QUENRAK_MAIL_ROW_SETTER(setFrom, setFrom, std::shared_ptr<wan::Attendee>)
QUENRAK_MAIL_ROW_SETTER(setReplyTo, setReplyTo, std::shared_ptr<wan::Attendee>)
QUENRAK_MAIL_ROW_SETTER(setToRecipients, setToRecipients, AttendeeRows)
QUENRAK_MAIL_ROW_SETTER(setCcRecipients, setCcRecipients, AttendeeRows)
QUENRAK_MAIL_ROW_SETTER(setBccRecipients, setBccRecipients, AttendeeRows)
QUENRAK_MAIL_ROW_SETTER(setReplyTos, setReplyTos, AttendeeRows)
QUENRAK_MAIL_ROW_SETTER(setAtRecipients, setAtRecipients, AttendeeRows)
QUENRAK_MAIL_ROW_SETTER(setAttachList, setAttachList, AttachmentRows)
QUENRAK_MAIL_ROW_SETTER(setResourceList, setResourceList, AttachmentRows)

#undef QUENRAK_MAIL_ROW_SETTER

void setBigAttachList(WANMutableMail& mail, const QList<WANBigAttachment>& attachments) {
    const auto& row = mail.toMutableCore();
    if (!row) return;
    std::vector<std::shared_ptr<wan::BigAttachment>> rows;
    rows.reserve(static_cast<size_t>(attachments.size()));
    for (const WANBigAttachment& attachment : attachments) {
        if (attachment.toCore()) rows.push_back(attachment.toCore());
    }
    // With wrappers A, null, B the row gets A, B. If all are null it still gets an empty list, not
    // an early return.
    row->setBigAttachList(std::move(rows));
}

QList<WANBigAttachment> bigAttachList(const WANMail& mail) {
    // Read from the row itself, so no connection is involved.
    if (!mail.toCore()) return {};
    return WANBigAttachment::fromCore(mail.toCore()->bigAttachList());
}

QVariant sourceFolder(const WANMail& mail, const std::shared_ptr<gem::Connection>& connection) {
    // `on` is generic because readRelation passes either a Connection or a ReadConnection pointer.
    return readRelation<QVariant>(mail, connection, [](const wan::Mail& row, const auto& on) {
        return folderWrapper(row.sourceFolder(on));
    });
}

QVariant folder(const WANMail& mail, const std::shared_ptr<gem::Connection>& connection) {
    return readRelation<QVariant>(mail, connection,
                                  [](const wan::Mail& row, const auto& on) { return folderWrapper(row.folder(on)); });
}

WANMail parentMail(const WANMail& mail, const std::shared_ptr<gem::Connection>& connection) {
    return readRelation<WANMail>(mail, connection,
                                 [](const wan::Mail& row, const auto& on) { return WANMail(row.parentMail(on)); });
}

WANMailBody mailBody(const WANMail& mail, const std::shared_ptr<gem::Connection>& connection) {
    return readRelation<WANMailBody>(mail, connection,
                                     [](const wan::Mail& row, const auto& on) { return WANMailBody(row.mailBody(on)); });
}

void setParentMail(WANMutableMail& mail, const WANMail& parent) {
    // Only the written mail is checked; a null parent is passed on.
    if (const auto& row = mail.toMutableCore()) row->setParentMail(parent.toCore());
}

void setMailBody(WANMutableMail& mail, const WANMailBody& body) {
    if (const auto& row = mail.toMutableCore()) row->setMailBody(body.toCore());
}

}  // namespace bridge::mail
