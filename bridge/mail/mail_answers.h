// The closure forms of the mail bridge's operations: each turns a closure of
// the Qt side into the function object the core operation takes. A callback
// of one method (an answer text, an address list, an imported mail, a scan
// result, a recall's end) is such a closure, not an interface with an
// adapter class: a C++ closure is the Qt side's form of a one-method
// callback.
//
// The core answers on whatever thread finishes its work; every closure
// runs on the GUI thread, and only while the operation's receiver lives
// (`bridge::deliver`). The closures of one operation share one `Reply`: its
// final answer (a completion or a failure) is delivered once, whichever
// comes first; partial answers (the first of two results, the local save
// before the server save, progress) are delivered until then. A missing
// closure is a function object that does nothing.
//
// Rows cross as new wrappers on every call (`WANMail`, `WANSession`, ...);
// the mail-common rows (attachments, attendees, signatures) as their
// registered wrappers in a `QVariant`. An empty list arrives as an empty
// list; a null row inside a list is left out.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bridge/foundation/reply.h"
#include "bridge/foundation/wan_error.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_session.h"

namespace wan {
class Attachment;
class Attendee;
class ComposeSignature;
class Mail;
class Session;
}  // namespace wan

namespace bridge::mail {

using DoneBlock = std::function<void()>;
using ErrorBlock = std::function<void(const WANError& error)>;
using MailBlock = std::function<void(const WANMail& mail)>;
using MailListBlock = std::function<void(const QList<WANMail>& mails)>;
using ProgressBlock = std::function<void(double ratio)>;
using RowListBlock = std::function<void(const QVariantList& rows)>;
using SessionListBlock = std::function<void(const QList<WANSession>& sessions)>;
using RowBlock = std::function<void(const QVariant& row)>;

// The error a proxy answers for a null mail, session, folder, tag or
// account, without calling the core.
WANError invalidArgument();
inline constexpr qint64 kInvalidArgumentCode = 300;

// One operation's end, shared by its closures (bridge/foundation/reply.h).
using Reply = bridge::Reply;
using ReplyPtr = bridge::ReplyPtr;
using Answer = bridge::Answer;

// NoParamBlock, ErrorParamBlock.
std::function<void()> noParam(const ReplyPtr& reply, DoneBlock block, Answer kind = Answer::Final);
std::function<void(const std::shared_ptr<zorvel_gen::Error>&)> errorParam(const ReplyPtr& reply, ErrorBlock block);
// MailParamBlock (null row: a null `WANMail`), MailListParamBlock.
std::function<void(const std::shared_ptr<wan::Mail>&)> mailParam(const ReplyPtr& reply, MailBlock block,
                                                                   Answer kind = Answer::Final);
std::function<void(const std::vector<std::shared_ptr<wan::Mail>>&)> mailListParam(const ReplyPtr& reply,
                                                                                    MailListBlock block,
                                                                                    Answer kind = Answer::Final);
// ProgressParamBlock.
std::function<void(double)> progressParam(const ReplyPtr& reply, ProgressBlock block, Answer kind = Answer::Final);
// AttachmentListParamBlock, AttendeeListParamBlock,
// ComposeSignatureListParamBlock: registered wrappers.
std::function<void(const std::vector<std::shared_ptr<wan::Attachment>>&)> attachmentListParam(
    const ReplyPtr& reply, RowListBlock block, Answer kind = Answer::Final);
std::function<void(const std::vector<std::shared_ptr<wan::Attendee>>&)> attendeeListParam(
    const ReplyPtr& reply, RowListBlock block, Answer kind = Answer::Final);
std::function<void(const std::vector<std::shared_ptr<wan::ComposeSignature>>&)> signatureListParam(
    const ReplyPtr& reply, RowListBlock block, Answer kind = Answer::Final);
// ComposeSignatureParamBlock: invalid for a null row.
std::function<void(const std::shared_ptr<wan::ComposeSignature>&)> signatureParam(const ReplyPtr& reply,
                                                                                    RowBlock block,
                                                                                    Answer kind = Answer::Final);
// SessionListParamBlock.
std::function<void(const std::vector<std::shared_ptr<wan::Session>>&)> sessionListParam(
    const ReplyPtr& reply, SessionListBlock block, Answer kind = Answer::Final);

// Answers `block` with the error once, as the operation's final answer.
void fail(const ReplyPtr& reply, ErrorBlock block, const WANError& error);

// Rows of a list to their wrappers (null rows left out), and back.
QList<WANMail> mailsFromCore(const std::vector<std::shared_ptr<wan::Mail>>& rows);
QList<WANSession> sessionsFromCore(const std::vector<std::shared_ptr<wan::Session>>& rows);
template <class Row>
QVariantList rowsFromCore(const std::vector<std::shared_ptr<Row>>& rows);

}  // namespace bridge::mail
