/*
 * Makes the function objects that mail operations call back with, and converts the rows they
 * bring. Most builders hand the block to `bridge::replyFunction`; the attachment, attendee and
 * signature ones build their own lambda around `bridge::detail::give`, because their rows must
 * first be turned into registered wrappers. The closures of one operation have to be given the
 * same `reply`, since that shared object is what lets a completion and a failure settle which of
 * them ends the operation.
 */
#include "bridge/mail/mail_answers.h"

#include "attachment.h"
#include "attendee.h"
#include "bridge/foundation/class_registry.h"
#include "compose_signature.h"
#include "mail.h"
#include "session.h"

namespace bridge::mail {

// Carries code 300 and an empty domain, which tells it apart from a caught exception's error,
// whose domain is "exception".
WANError invalidArgument() { return WANError(kInvalidArgumentCode, QStringLiteral("invalid argument"), QString()); }

namespace {

// Takes the row as its base interface, so one function serves the three row types. A null row
// gives an invalid `QVariant` without asking the registry.
QVariant rowWrapper(const std::shared_ptr<acd::IACDKV>& row) {
    if (!row) return {};
    return ACDVariantUiConvertor::toUi(acd::ACDVariant(row));
}

}  // namespace

// Keeps the order of the rows, but positions can shift: {a, null, b} gives two wrappers, with b at
// index 1. An index into the result is therefore not an index into the core's list.
template <class Row>
QVariantList rowsFromCore(const std::vector<std::shared_ptr<Row>>& rows) {
    QVariantList out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& row : rows) {
        if (row) out.push_back(rowWrapper(row));
    }
    return out;
}
// The template's body is only in this source file, so other sources can link against just the row
// types instantiated here. A new row type needs its own line, and its full header above, because
// the conversion to the base interface requires a complete class.
template QVariantList rowsFromCore(const std::vector<std::shared_ptr<wan::Attachment>>&);
template QVariantList rowsFromCore(const std::vector<std::shared_ptr<wan::Attendee>>&);
template QVariantList rowsFromCore(const std::vector<std::shared_ptr<wan::ComposeSignature>>&);

QList<WANMail> mailsFromCore(const std::vector<std::shared_ptr<wan::Mail>>& rows) { return WANMail::fromCore(rows); }

QList<WANSession> sessionsFromCore(const std::vector<std::shared_ptr<wan::Session>>& rows) {
    return WANSession::fromCore(rows);
}

std::function<void()> noParam(const ReplyPtr& reply, DoneBlock block, Answer kind) {
    return bridge::replyFunction<std::function<void()>>(reply, std::move(block), kind);
}

// Takes no `kind`, unlike the other builders here, so the default of `replyFunction` applies.
std::function<void(const std::shared_ptr<zorvel_gen::Error>&)> errorParam(const ReplyPtr& reply, ErrorBlock block) {
    return bridge::replyFunction<std::function<void(const std::shared_ptr<zorvel_gen::Error>&)>>(reply, std::move(block));
}

// Passes through the operation's reply instead of calling `block` directly, so an early failure
// obeys the same once-only rule as an answer from the core.
void fail(const ReplyPtr& reply, ErrorBlock block, const WANError& error) { bridge::failThrough(reply, block, error); }

std::function<void(const std::shared_ptr<wan::Mail>&)> mailParam(const ReplyPtr& reply, MailBlock block,
                                                                   Answer kind) {
    return bridge::replyFunction<std::function<void(const std::shared_ptr<wan::Mail>&)>>(reply, std::move(block), kind);
}

std::function<void(const std::vector<std::shared_ptr<wan::Mail>>&)> mailListParam(const ReplyPtr& reply,
                                                                                    MailListBlock block,
                                                                                    Answer kind) {
    return bridge::replyFunction<std::function<void(const std::vector<std::shared_ptr<wan::Mail>>&)>>(
        reply, std::move(block), kind);
}

std::function<void(double)> progressParam(const ReplyPtr& reply, ProgressBlock block, Answer kind) {
    return bridge::replyFunction<std::function<void(double)>>(reply, std::move(block), kind);
}

namespace {

// Shared body of the three row list builders. The returned function can be called more than once,
// for instance with a partial list and then the final one, so each call copies `block` into its
// delivery instead of moving it out.
template <class Row>
std::function<void(const std::vector<std::shared_ptr<Row>>&)> rowListParam(const ReplyPtr& reply,
                                                                             RowListBlock block, Answer kind) {
    return [reply, block = std::move(block), kind](const std::vector<std::shared_ptr<Row>>& rows) {
        // Wrapped on the GUI thread, where the registry's wrappers are made
        // for the screens.
        bridge::detail::give(reply, kind, [block, rows] {
            // `rows` was captured by value because the core's vector is only borrowed for the
            // call; the copied shared pointers keep the rows alive until the wrappers are made.
            // The test for an empty block sits inside, so `give` is told the `kind` either way.
            if (block) block(rowsFromCore(rows));
        });
    };
}

}  // namespace

std::function<void(const std::vector<std::shared_ptr<wan::Attachment>>&)> attachmentListParam(const ReplyPtr& reply,
                                                                                               RowListBlock block,
                                                                                               Answer kind) {
    // The row type has to be written out: it appears only in the return type of `rowListParam`,
    // where it cannot be deduced.
    return rowListParam<wan::Attachment>(reply, std::move(block), kind);
}

std::function<void(const std::vector<std::shared_ptr<wan::Attendee>>&)> attendeeListParam(const ReplyPtr& reply,
                                                                                           RowListBlock block,
                                                                                           Answer kind) {
    return rowListParam<wan::Attendee>(reply, std::move(block), kind);
}

std::function<void(const std::vector<std::shared_ptr<wan::ComposeSignature>>&)> signatureListParam(
    const ReplyPtr& reply, RowListBlock block, Answer kind) {
    return rowListParam<wan::ComposeSignature>(reply, std::move(block), kind);
}

// Unlike the list builders, which drop null rows, this one still calls the block for a null row,
// with an invalid `QVariant`, so a caller waiting for the answer gets one.
std::function<void(const std::shared_ptr<wan::ComposeSignature>&)> signatureParam(const ReplyPtr& reply,
                                                                                    RowBlock block, Answer kind) {
    return [reply, block = std::move(block), kind](const std::shared_ptr<wan::ComposeSignature>& row) {
        // The wrapper is made inside the delivered closure, as for the lists; until then the
        // captured pointer holds the row.
        bridge::detail::give(reply, kind, [block, row] {
            if (block) block(rowWrapper(row));
        });
    };
}

std::function<void(const std::vector<std::shared_ptr<wan::Session>>&)> sessionListParam(const ReplyPtr& reply,
                                                                                         SessionListBlock block,
                                                                                         Answer kind) {
    return bridge::replyFunction<std::function<void(const std::vector<std::shared_ptr<wan::Session>>&)>>(
        reply, std::move(block), kind);
}

}  // namespace bridge::mail
