// `wan::SessionListViewModel`: one row of the mail list as a cell needs it,
// over either one mail (single-mail mode) or one conversation. It copies
// nothing out of the row: every answer reads the row object when asked.
#pragma once

#include <memory>

#include "presenters/zorvel_gen/session_list.h"

namespace wan {

class SessionListViewModel final : public zorvel_gen::SessionListViewModel {
public:
    explicit SessionListViewModel(std::shared_ptr<Mail> mail);
    explicit SessionListViewModel(std::shared_ptr<Session> session);

    bool hasRedFlag() override;
    bool isRead() override;
    bool hasAttachment() override;
    bool hasReply() override;
    bool hasForward() override;
    int32_t mailCount() override;
    std::string senderName() override;
    std::chrono::system_clock::time_point sendDate() override;
    std::string subject() override;
    std::string brief() override;
    std::shared_ptr<Attendee> sender() override;
    std::shared_ptr<Mail> sendMail() override;
    std::string errorDesc() override;
    std::shared_ptr<Mail> mail() override;
    std::shared_ptr<Session> session() override;

    // The conversation's senders as one text: each sender's name, or the
    // part of its address before the first "@", joined by ";".
    static std::string JoinedSenderNames(const Session& session);

private:
    std::shared_ptr<Mail> mail_;
    std::shared_ptr<Session> session_;
};

}  // namespace wan
