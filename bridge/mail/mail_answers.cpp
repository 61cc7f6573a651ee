#include "bridge/mail/mail_answers.h"

#include "attachment.h"
#include "attendee.h"
#include "bridge/foundation/class_registry.h"
#include "compose_signature.h"
#include "mail.h"
#include "session.h"

namespace bridge::mail {

WANError invalidArgument() { return WANError(kInvalidArgumentCode, QStringLiteral("invalid argument"), QString()); }

namespace {

// Delivers `work` as the kind of answer asked for.
template <class Work>
void give(const ReplyPtr& reply, Answer kind, Work&& work) {
    if (kind == Answer::Final) {
        reply->answer(std::forward<Work>(work));
    } else {
        reply->partial(std::forward<Work>(work));
    }
}

QVariant rowWrapper(const std::shared_ptr<acd::IACDKV>& row) {
    if (!row) return {};
    return ACDVariantUiConvertor::toUi(acd::ACDVariant(row));
}

}  // namespace

template <class Row>
QVariantList rowsFromCore(const std::vector<std::shared_ptr<Row>>& rows) {
    QVariantList out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& row : rows) {
        if (row) out.push_back(rowWrapper(row));
    }
    return out;
}
template QVariantList rowsFromCore(const std::vector<std::shared_ptr<wan::Attachment>>&);
template QVariantList rowsFromCore(const std::vector<std::shared_ptr<wan::Attendee>>&);
template QVariantList rowsFromCore(const std::vector<std::shared_ptr<wan::ComposeSignature>>&);

QList<WANMail> mailsFromCore(const std::vector<std::shared_ptr<wan::Mail>>& rows) { return WANMail::fromCore(rows); }

QList<WANSession> sessionsFromCore(const std::vector<std::shared_ptr<wan::Session>>& rows) {
    return WANSession::fromCore(rows);
}

std::function<void()> noParam(const ReplyPtr& reply, DoneBlock block, Answer kind) {
    return [reply, block = std::move(block), kind] {
        give(reply, kind, [block] {
            if (block) block();
        });
    };
}

std::function<void(const std::shared_ptr<zorvel_gen::Error>&)> errorParam(const ReplyPtr& reply, ErrorBlock block) {
    return [reply, block = std::move(block)](const std::shared_ptr<zorvel_gen::Error>& error) {
        reply->answer([block, error = WANError::fromCore(error)] {
            if (block) block(error);
        });
    };
}

void fail(const ReplyPtr& reply, ErrorBlock block, const WANError& error) {
    reply->answer([block = std::move(block), error] {
        if (block) block(error);
    });
}

std::function<void(const std::shared_ptr<wan::Mail>&)> mailParam(const ReplyPtr& reply, MailBlock block,
                                                                   Answer kind) {
    return [reply, block = std::move(block), kind](const std::shared_ptr<wan::Mail>& row) {
        give(reply, kind, [block, mail = WANMail(row)] {
            if (block) block(mail);
        });
    };
}

std::function<void(const std::vector<std::shared_ptr<wan::Mail>>&)> mailListParam(const ReplyPtr& reply,
                                                                                    MailListBlock block,
                                                                                    Answer kind) {
    return [reply, block = std::move(block), kind](const std::vector<std::shared_ptr<wan::Mail>>& rows) {
        give(reply, kind, [block, mails = mailsFromCore(rows)] {
            if (block) block(mails);
        });
    };
}

std::function<void(double)> progressParam(const ReplyPtr& reply, ProgressBlock block, Answer kind) {
    return [reply, block = std::move(block), kind](double ratio) {
        give(reply, kind, [block, ratio] {
            if (block) block(ratio);
        });
    };
}

namespace {

template <class Row>
std::function<void(const std::vector<std::shared_ptr<Row>>&)> rowListParam(const ReplyPtr& reply,
                                                                             RowListBlock block, Answer kind) {
    return [reply, block = std::move(block), kind](const std::vector<std::shared_ptr<Row>>& rows) {
        // Wrapped on the GUI thread, where the registry's wrappers are made
        // for the screens.
        give(reply, kind, [block, rows] {
            if (block) block(rowsFromCore(rows));
        });
    };
}

}  // namespace

std::function<void(const std::vector<std::shared_ptr<wan::Attachment>>&)> attachmentListParam(const ReplyPtr& reply,
                                                                                               RowListBlock block,
                                                                                               Answer kind) {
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

std::function<void(const std::shared_ptr<wan::ComposeSignature>&)> signatureParam(const ReplyPtr& reply,
                                                                                    RowBlock block, Answer kind) {
    return [reply, block = std::move(block), kind](const std::shared_ptr<wan::ComposeSignature>& row) {
        give(reply, kind, [block, row] {
            if (block) block(rowWrapper(row));
        });
    };
}

std::function<void(const std::vector<std::shared_ptr<wan::Session>>&)> sessionListParam(const ReplyPtr& reply,
                                                                                         SessionListBlock block,
                                                                                         Answer kind) {
    return [reply, block = std::move(block), kind](const std::vector<std::shared_ptr<wan::Session>>& rows) {
        give(reply, kind, [block, sessions = sessionsFromCore(rows)] {
            if (block) block(sessions);
        });
    };
}

}  // namespace bridge::mail
