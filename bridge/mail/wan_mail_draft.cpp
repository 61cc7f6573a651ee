/*
 * Forwards each draft operation to the core object through one of three helpers, which differ in
 * how they treat a null draft. Getters go through readDraft and fall back to an empty value, while
 * setters, Delete and listener registration go through actOnDraft and skip the call. Send and Save
 * go through answerOnDraft, which turns the same case into a failure for the caller's block.
 * Strings are converted at this border in both directions, and core objects are wrapped in their
 * Qt values on the way out.
 */
#include "bridge/mail/wan_mail_draft.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/mail/wan_mail_item.h"

namespace {

// The result type is deduced from the lambda, so one helper serves strings, flags and object
// pointers alike. Both returns must have that same type, or the deduced return type no longer
// compiles.
template <class Read>
auto readDraft(const char* operation, const std::shared_ptr<zorvel_gen::MailDraft>& core, Read&& read) {
    using Result = std::invoke_result_t<Read, zorvel_gen::MailDraft&>;
    // Value-initialised rather than left unset: for a null draft isDirty and canSaveDraft read
    // false.
    if (!core) return Result();
    return bridge::guarded(operation, [&] { return read(*core); });
}

// For operations with no result and no callback: a null draft makes the call a silent no-op, so a
// caller that must know the outcome needs answerOnDraft instead.
template <class Act>
void actOnDraft(const char* operation, const std::shared_ptr<zorvel_gen::MailDraft>& core, Act&& act) {
    if (core) bridge::guardedVoid(operation, [&] { act(*core); });
}

// A null draft or a throw answers `answer` with a failure.
template <class Act>
void answerOnDraft(const char* operation, const std::shared_ptr<zorvel_gen::MailDraft>& core,
                   const std::shared_ptr<zorvel_gen::BaseErrorCallback>& answer, Act&& act) {
    // The null check sits inside the guarded call, so a missing core object takes the same failure
    // path as a throw from the core. answerFailure replaces an error code of 0 with -1, because
    // the block would read 0 as success.
    bridge::guardedAsync(
        operation, [&] { act(*bridge::need(core)); },
        [&](const WANError& error) { bridge::mail::answerFailure(answer, error); });
}

}  // namespace

WANUser WANMailDraft::user() const {
    return WANUser(readDraft("user", core_, [](zorvel_gen::MailDraft& d) { return d.user(); }));
}
QString WANMailDraft::itemId() const {
    return bridge::toQString(readDraft("itemId", core_, [](zorvel_gen::MailDraft& d) { return d.item_id(); }));
}
WANBody WANMailDraft::body() const {
    return WANBody(readDraft("body", core_, [](zorvel_gen::MailDraft& d) { return d.body(); }));
}
QString WANMailDraft::subject() const {
    return bridge::toQString(readDraft("subject", core_, [](zorvel_gen::MailDraft& d) { return d.subject(); }));
}
void WANMailDraft::setSubject(const QString& subject) {
    actOnDraft("setSubject", core_, [&](zorvel_gen::MailDraft& d) { d.set_subject(bridge::toStd(subject)); });
}
WANRecipients WANMailDraft::toRecipients() const {
    return WANRecipients(readDraft("toRecipients", core_, [](zorvel_gen::MailDraft& d) { return d.to_recipients(); }));
}
WANRecipients WANMailDraft::ccRecipients() const {
    return WANRecipients(readDraft("ccRecipients", core_, [](zorvel_gen::MailDraft& d) { return d.cc_recipients(); }));
}
WANRecipients WANMailDraft::bccRecipients() const {
    return WANRecipients(
        readDraft("bccRecipients", core_, [](zorvel_gen::MailDraft& d) { return d.bcc_recipients(); }));
}
WANAddressEntry WANMailDraft::sender() const {
    return WANAddressEntry(readDraft("sender", core_, [](zorvel_gen::MailDraft& d) { return d.sender(); }));
}
void WANMailDraft::setSender(const std::shared_ptr<zorvel_gen::AddressEntry>& sender) {
    actOnDraft("setSender", core_, [&](zorvel_gen::MailDraft& d) { d.set_sender(sender); });
}
bool WANMailDraft::isDirty() const {
    return readDraft("isDirty", core_, [](zorvel_gen::MailDraft& d) { return d.is_dirty(); });
}
WANAttachments WANMailDraft::attachments() const {
    return WANAttachments(readDraft("attachments", core_, [](zorvel_gen::MailDraft& d) { return d.attachments(); }));
}
WANAttachments WANMailDraft::resources() const {
    return WANAttachments(readDraft("resources", core_, [](zorvel_gen::MailDraft& d) { return d.resources(); }));
}
WANTags WANMailDraft::tags() const {
    return WANTags(readDraft("tags", core_, [](zorvel_gen::MailDraft& d) { return d.tags(); }));
}
bool WANMailDraft::canSaveDraft() const {
    return readDraft("canSaveDraft", core_, [](zorvel_gen::MailDraft& d) { return d.can_save_draft(); });
}
void WANMailDraft::Send(QObject* receiver, BaseErrorBlock callback) {
    auto done = bridge::mail::baseErrorAnswer(receiver, callback);
    // The core and the failure path share the one answer object and therefore its count: if the
    // core answers and then throws, the second call finds the count at 0 and is dropped.
    answerOnDraft("Send", core_, done, [&](zorvel_gen::MailDraft& d) { d.Send(done); });
}
void WANMailDraft::Save(QObject* receiver, BaseErrorBlock callback) {
    // The core answers a save twice: once stored here, once taken (or
    // refused) by the server; the screen hears both.
    auto done = bridge::mail::baseErrorAnswer(receiver, callback, 2);
    // With a count of 2, a success lowers it to 1 and the next answer still gets through, even a
    // refusal. A failure that comes first sets it straight to 0, so nothing follows it.
    answerOnDraft("Save", core_, done, [&](zorvel_gen::MailDraft& d) { d.Save(done); });
}
void WANMailDraft::Delete() {
    actOnDraft("Delete", core_, [](zorvel_gen::MailDraft& d) { d.Delete(); });
}
void WANMailDraft::AddEventListener(const QString& event, QObject* receiver, BaseErrorBlock listener) {
    // baseErrorAnswer would give a null callback for an empty block; returning here keeps that
    // null from reaching the core.
    if (!listener) return;
    actOnDraft("AddEventListener", core_, [&](zorvel_gen::MailDraft& d) {
        // The default count of 1 is what makes the listener one-shot: later calls of the same
        // callback are dropped on this side.
        d.AddEventListener(bridge::toStd(event), bridge::mail::baseErrorAnswer(receiver, listener));
    });
}
