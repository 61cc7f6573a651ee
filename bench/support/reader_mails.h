#pragma once
// The mails the reader's pages of a benchmark read: held in memory and
// answered on the next turn of the event loop, as the program's detail
// view model answers a mail it already holds.
#include <QObject>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>
#include <optional>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_scheme_handler.h"

namespace quenrak::bench {

class MemoryReaderMails final : public zorvel::ReaderMailSource {
public:
    void load(const zorvel::ReaderMailAddress& mail, QObject* receiver, Done done) override {
        std::optional<zorvel::ReaderMail> found;
        if (auto it = mails.find(mail.itemId); it != mails.end()) found = it->second;
        QTimer::singleShot(0, receiver, [done, found] { done(found); });
    }
    // By item id.
    std::map<QString, zorvel::ReaderMail> mails;
};

}  // namespace quenrak::bench
