// Scoped pieces of the program the editors' widget tests set up: letter
// avatars in place of the avatar service, and the reader's page sources for
// one account, each taken back when the scope ends.
#pragma once

#include <QString>
#include <functional>

#include "UI/Components/Common/wan_avatar_draw_util.h"
#include "UI/Components/Common/wan_web_image_manager.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_source.h"
#include "tests/UI/Components/Zorvel/MailBiz/reader_fixtures.h"

namespace eventtest {

// Letter avatars only: nothing is downloaded.
struct LetterAvatars {
    LetterAvatars() {
        AvatarServices letters;
        letters.placeHolderWithEmail = WANAvatarDrawUtil::placeHolderWithEmail;
        setAvatarServices(std::move(letters));
    }
    ~LetterAvatars() { setAvatarServices({}); }
    LetterAvatars(const LetterAvatars&) = delete;
    LetterAvatars& operator=(const LetterAvatars&) = delete;
};

// The reader's pages served for `email`'s account: an event's description
// with no stored attachments and no inline pictures.
struct ReaderPages {
    explicit ReaderPages(const QString& email) {
        kvm::MailDetailSources sources;
        sources.firstAccount = [email] { return readertest::accountWithEmail(email); };
        sources.queryAttachments = [](const WANAccount&, qint64, qint32, qint32) { return QList<WANAttachment>(); };
        sources.inlineImageSources = [](const WANAccount&, const QString&, const QString&, const QList<WANAttachment>&) {
            return QList<kvm::MailInlineImageSource>();
        };
        sources.calendarItemIdOfEvent = [](const WANCalendarEvent&) { return QString(); };
        sources.runInBackground = [](std::function<void()> work) { work(); };
        kvm::setMailDetailSources(sources);
        kvm::installReaderMailSource();
    }
    ~ReaderPages() {
        zorvel::readerSchemeHandler().setMailSource(nullptr);
        kvm::setMailDetailSources({});
    }
    ReaderPages(const ReaderPages&) = delete;
    ReaderPages& operator=(const ReaderPages&) = delete;
};

}  // namespace eventtest
