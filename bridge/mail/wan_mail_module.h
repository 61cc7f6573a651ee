// `WANMailModule`: the Qt face of the process-wide mail module, one proxy per
// core module (`GetInstance`, null before the SDK has set the module up).
//
// Operations call the core on the caller's thread. An asynchronous
// operation takes its receiver and closures: every answer reaches the
// receiver on the GUI thread, its final answer (completion or failure) once,
// and nothing reaches a receiver that is gone. A null mail, session, folder,
// tag or account is answered once with `WANError`(300, "invalid argument")
// through the failure closure, without calling the core (an operation
// without one does nothing; a synchronous one answers its empty value). A
// throw from the core is answered as `WANError`(-1, what, "exception").
//
// Sets of rows are sets of core rows: two wrappers of one row count once.
//
// Send-status listeners are held weakly: a listener that is deleted hears
// nothing more and leaves the module's list (its parent owns a Qt object,
// so a strong hold could not keep it alive, only call it once freed).
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

#include "bridge/account/login_values.h"
#include "bridge/mail/mail_answers.h"
#include "bridge/mail/wan_mail_models.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_account_config.h"
#include "bridge/records/wan_attachment.h"
#include "bridge/records/wan_compose_signature.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_mail_body.h"
#include "bridge/records/wan_mail_search_condition.h"
#include "bridge/records/wan_session.h"
#include "bridge/records/wan_tag.h"
#include "src/mail/zorvel_gen/mail_items.h"

namespace wan {
class MailModule;
}

// Told of the sends the mail module runs, on the GUI thread. `mailId` is the
// mail's row id in decimal; `index` and `waitings` the send's place in its
// batch and the batch's size.
class WANMailSendStatusListener : public QObject {
public:
    using QObject::QObject;
    virtual void onMailSendProgressUpdate(const QString& /*mailId*/, qint64 /*currentBytes*/, qint64 /*totalBytes*/,
                                          qint32 /*index*/, qint32 /*waitings*/) {}
    virtual void onMailSendComplete(const QString& /*mailId*/, bool /*isDraft*/, qint32 /*index*/,
                                    qint32 /*waitings*/) {}
    virtual void onMailSendFailure(const QString& /*mailId*/, bool /*isDraft*/, qint32 /*index*/,
                                   qint32 /*waitings*/) {}
    virtual void onMailSendStateChange(const QString& /*mailId*/, qint64 /*step*/, qint32 /*errCode*/) {}
};

// One mail of the chat-mail search. No core object answers chat mails as
// their own kind: the core's search answers mail rows, and each crosses as
// its server id, subject and send date (seconds, 64-bit like every time).
struct WANChatMailInfo {
    QString mailId;
    QString subject;
    qint64 timestamp = 0;
    // "<WANChatMailInfo 0x… mailId:… subject:… timestamp:…>".
    QString description() const;
};

class WANMailModule {
public:
    using DoneBlock = bridge::mail::DoneBlock;
    using ErrorBlock = bridge::mail::ErrorBlock;
    using MailBlock = bridge::mail::MailBlock;
    using MailListBlock = bridge::mail::MailListBlock;
    using ProgressBlock = bridge::mail::ProgressBlock;
    using RowListBlock = bridge::mail::RowListBlock;
    using SessionListBlock = bridge::mail::SessionListBlock;
    using RowBlock = bridge::mail::RowBlock;
    using TextBlock = std::function<void(const QString& text)>;
    using TextsBlock = std::function<void(const QStringList& texts)>;
    using CountBlock = std::function<void(qint64 count)>;
    // Progress of a send, a draft upload or an export: bytes so far, total.
    using BytesBlock = std::function<void(qint64 current, qint64 total)>;
    using BetweenMailsBlock = std::function<void(const QString& address, const QList<WANMail>& mails)>;
    using BetweenMailsFailBlock = std::function<void(const QString& address, const WANError& error)>;
    // Both answers of the chat-mail search carry the keyword searched.
    using ChatMailsBlock = std::function<void(const QString& keyword, const QList<WANChatMailInfo>& chatMails)>;
    using ChatMailsFailBlock = std::function<void(const QString& keyword, const WANError& error)>;

    // The operations of the proxy, in declaration order.
    static const QStringList& operationNames();

    static std::shared_ptr<WANMailModule> GetInstance();
    static std::shared_ptr<WANMailModule> fromCore(const std::shared_ptr<wan::MailModule>& core);
    explicit WANMailModule(std::shared_ptr<wan::MailModule> core);
    ~WANMailModule();
    const std::shared_ptr<wan::MailModule>& toCore() const { return core_; }

    // ---- send-status listeners (GUI thread)
    void addSendStatusListener(WANMailSendStatusListener* listener);
    void removeAllSendStatusListeners();
    // For the mail service's one listener: the core-side listener of
    // `listener` (null for null), which becomes the only one listed here.
    static std::shared_ptr<zorvel_gen::MailSendStatusListener> soleSendStatusListener(
        WANMailSendStatusListener* listener);

    // ---- conversations, refreshing and paging
    void refreshMails(QObject* receiver, MailBlock done);
    void refreshSessionsForFolder(const WANFolder& folder, const WANAccount& account, QObject* receiver,
                                  DoneBlock done, ErrorBlock fail);
    void loadMoreSessionsForFolder(const WANFolder& folder, const WANAccount& account, QObject* receiver,
                                   DoneBlock done, ErrorBlock fail);
    void changeSessionReadStatus(const WANSession& session, bool isRead, const WANAccount& account, QObject* receiver,
                                 DoneBlock done, ErrorBlock fail);
    void changeSessionFlagStatus(const WANSession& session, qint64 flag, const WANAccount& account, QObject* receiver,
                                 DoneBlock done, ErrorBlock fail);
    void changeSessionsReadStatus(const QList<WANSession>& sessions, bool isRead, const WANAccount& account,
                                  QObject* receiver, DoneBlock done, ErrorBlock fail);
    void changeSessionsFlagStatus(const QList<WANSession>& sessions, qint64 flag, const WANAccount& account,
                                  QObject* receiver, DoneBlock done, ErrorBlock fail);
    void moveSessions(const QList<WANSession>& sessions, const WANFolder& folder, const WANAccount& account,
                      QObject* receiver, DoneBlock done, ErrorBlock fail);
    void deleteSessions(const QList<WANSession>& sessions, const WANAccount& account, QObject* receiver,
                        DoneBlock done, ErrorBlock fail);
    void setSessionsTop(const QList<WANSession>& sessions, bool isTop, const WANAccount& account);
    void refreshMailsForSessions(const QList<WANSession>& sessions, const WANAccount& account, QObject* receiver,
                                 DoneBlock done, ErrorBlock fail);
    void loadMoreMailsForSession(const WANSession& session, const WANAccount& account, QObject* receiver,
                                 DoneBlock done, ErrorBlock fail);
    void refreshMailForFolders(const QList<WANFolder>& folders, const WANAccount& account, QObject* receiver,
                               DoneBlock done, ErrorBlock fail);
    void refreshMailForTag(const WANTag& tag, const WANAccount& account, QObject* receiver, DoneBlock done,
                           ErrorBlock fail);
    std::shared_ptr<WANICancel> loadMoreMailForFolders(const QList<WANFolder>& folders, const WANAccount& account,
                                                       QObject* receiver, DoneBlock done, ErrorBlock fail);
    std::shared_ptr<WANICancel> loadMoreMailsWithAttachment(const WANFolder& folder, qint32 length,
                                                            const WANAccount& account, QObject* receiver,
                                                            MailListBlock done, ErrorBlock fail);
    std::shared_ptr<WANICancel> loadMoreTagMailsWithAttachment(const WANTag& tag, qint32 length,
                                                               const WANAccount& account, QObject* receiver,
                                                               MailListBlock done, ErrorBlock fail);
    std::shared_ptr<WANICancel> loadMoreUnreadMails(const WANFolder& folder, const WANMail& lastMail, qint32 length,
                                                    const WANAccount& account, QObject* receiver, MailListBlock done,
                                                    ErrorBlock fail);
    std::shared_ptr<WANICancel> loadMoreUnreadTagMails(const QString& tagValue, qint32 length,
                                                       const WANAccount& account, QObject* receiver,
                                                       MailListBlock done, ErrorBlock fail);
    std::shared_ptr<WANICancel> loadMoreMailsForTag(const QString& tagValue, qint32 length, const WANAccount& account,
                                                    QObject* receiver, MailListBlock done, ErrorBlock fail);

    // ---- sending and drafts
    std::shared_ptr<WANICancel> sendMail(const WANMail& mail, const WANAccount& account, bool isDraft,
                                         QObject* receiver, DoneBlock done, ErrorBlock fail, BytesBlock progress,
                                         bool needNotification);
    std::shared_ptr<WANICancel> resendMail(const WANMail& mail, const WANAccount& account, QObject* receiver,
                                           DoneBlock done, ErrorBlock fail, BytesBlock progress);
    std::shared_ptr<WANICancel> saveDraft(const WANMail& mail, bool toLocal, const WANAccount& account, bool isSilent,
                                          QObject* receiver, DoneBlock toLocalDone, DoneBlock toServerDone,
                                          ErrorBlock fail, BytesBlock progress);
    std::shared_ptr<WANICancel> saveEmlAsTempFile(const QString& itemId, const WANAccount& account, QObject* receiver,
                                                  MailBlock done, ErrorBlock fail);
    void passThroughAjaxRequest(const QString& request, const WANAccount& account, QObject* receiver,
                                TextBlock callback);

    // ---- detail, counts, read state, flags and tags
    void loadMailDetail(const WANMail& mail, const WANAccount& account, QObject* receiver, MailBlock done,
                        ErrorBlock fail);
    void loadMailDetailWithMailID(const QString& mailId, const WANAccount& account, QObject* receiver,
                                  MailBlock done, ErrorBlock fail);
    void loadMailCounts(const WANAccount& account, QObject* receiver, CountBlock success, ErrorBlock fail);
    // One mail, not a set: the core module's `cancelMailSend`, which this
    // forwards to, takes one mail.
    void cancelMailSend(const WANMail& mail, const WANAccount& account, QObject* receiver, DoneBlock done,
                        ErrorBlock fail);
    void changeReadStatus(const QList<WANMail>& mails, bool isRead, const WANAccount& account, QObject* receiver,
                          DoneBlock done, ErrorBlock fail);
    void changeFlagStatus(const QList<WANMail>& mails, qint64 flag, const WANAccount& account, QObject* receiver,
                          DoneBlock done, ErrorBlock fail);
    void changeMailTags(const QList<WANMail>& mails, const QStringList& tags, const WANAccount& account,
                        QObject* receiver, DoneBlock done, ErrorBlock fail);
    void changeSessionTags(const WANSession& session, const QStringList& tags, const WANAccount& account,
                           QObject* receiver, DoneBlock done, ErrorBlock fail);
    void markAllMailInFolderAsRead(const WANAccount& account, const WANFolder& folder, QObject* receiver,
                                   DoneBlock done, ErrorBlock fail);
    void markAllMailWithTagAsRead(const WANAccount& account, const QString& tagValue, QObject* receiver,
                                  DoneBlock done, ErrorBlock fail);
    void deleteMails(const QList<WANMail>& mails, const WANAccount& account, QObject* receiver, DoneBlock done,
                     ErrorBlock fail);

    // ---- receipts, recipients, spam, moves and imports
    void ignoreReceipt(const WANAccount& account, const WANMail& mail, QObject* receiver, DoneBlock done,
                       ErrorBlock fail);
    void sendReceipt(const WANAccount& account, const WANMail& mail, QObject* receiver, DoneBlock done,
                     ErrorBlock fail);
    void refreshSentStatus(const WANAccount& account, QObject* receiver, DoneBlock done, ErrorBlock fail);
    void refreshMailReceiverList(const WANMail& mail, const WANAccount& account, QObject* receiver,
                                 ProgressBlock done, ErrorBlock fail);
    void refreshMailListReceiverStatus(const QString& mailList, const WANMail& mail, const WANAccount& account,
                                       QObject* receiver, DoneBlock done, ErrorBlock fail);
    void reportMailAsSpam(const WANMail& mail, const WANAccount& account);
    std::shared_ptr<WANICancel> scanAttachment(const WANMail& mail, const WANAccount& account, QObject* receiver,
                                               RowListBlock complete, ErrorBlock failback);
    void moveMails(const QList<WANMail>& mails, const WANFolder& folder, const WANAccount& account,
                   QObject* receiver, DoneBlock done, ErrorBlock fail);
    std::shared_ptr<WANICancel> batchUpdateMails(qint64 action, const WANFolder& folder, const WANAccount& account,
                                                 QObject* receiver, DoneBlock done, ErrorBlock fail,
                                                 BytesBlock progress);
    std::shared_ptr<WANICancel> importAttachmentEML(const WANAccount& account, const QString& attachmentName,
                                                    const QString& attachmentId, const QString& mailId,
                                                    QObject* receiver, MailBlock done, ErrorBlock fail);
    std::shared_ptr<WANICancel> importFileEML(const WANAccount& account, const QString& filePath, QObject* receiver,
                                              MailBlock done, ErrorBlock fail);
    std::shared_ptr<WANICancel> moveAllMails(const WANAccount& account, const WANFolder& sourceFolder,
                                             const WANFolder& targetFolder);
    std::shared_ptr<WANICancel> reportMail(const WANAccount& account, const WANMail& mail, bool trustMail,
                                           QObject* receiver, DoneBlock done, ErrorBlock fail);

    // ---- searches
    std::shared_ptr<WANICancel> searchMails(const QString& keyword, qint64 searchScope, qint64 searchType,
                                            const QVariantMap& extraInfo, qint64 offset, qint64 length,
                                            const WANAccount& account, QObject* receiver, MailListBlock done,
                                            ErrorBlock fail);
    std::shared_ptr<WANICancel> searchMailsBetweenWith(const QString& address, const WANAccount& account,
                                                       qint32 offset, qint32 limit, QObject* receiver,
                                                       BetweenMailsBlock success, BetweenMailsFailBlock fail);
    // The core has no chat-mail search: it answers `fail` once, where the
    // search would otherwise never end.
    std::shared_ptr<WANICancel> searchChatMails(const QString& keyword, const WANAccount& account, QObject* receiver,
                                                ChatMailsBlock success, ChatMailsFailBlock fail);
    std::shared_ptr<WANICancel> searchSessions(const QString& keyword, qint64 searchScope, qint32 pageSize,
                                               const WANAccount& account, QObject* receiver,
                                               SessionListBlock sessions, MailListBlock mails, ErrorBlock fail);
    std::shared_ptr<WANICancel> searchAttendees(const QString& keyword, const WANAccount& account, qint32 maxCount,
                                                QObject* receiver, RowListBlock done, ErrorBlock fail);
    std::shared_ptr<WANICancel> searchEmails(const QString& keyword, const WANAccount& account,
                                             const QString& sortTerm, qint32 maxCount, QObject* receiver,
                                             TextsBlock done, ErrorBlock fail);

    // ---- local reads and writes (each waits for its database job)
    WANMutableMail createMail(const WANAccount& account);
    WANMutableMail createMailWithBodyRid(const WANAccount& account, qint32 bodyRid);
    void createOrUpdateMailBody(const QString& body, bool isFullBody, const WANMutableMail& mail,
                                const WANAccount& account);
    void queryComposingMails(const WANAccount& account, bool async, QObject* receiver, MailListBlock done);
    WANMailBody readMailBody(const WANAccount& account, const WANMail& mail);
    WANSession readSession(const WANAccount& account, const QString& sessionId);
    WANMail readMailWithItemID(const WANAccount& account, const QString& itemId);
    WANMail readmailWithBizKey(const QString& bizKey, const QString& sessionId, const WANAccount& account);
    qint64 readMailCountsInFolder(const WANFolder& folder, const WANAccount& account);
    WANTag readTag(const WANAccount& account, const QString& tagValue);
    void readAttachment(const WANAccount& account, const QString& mailId, const QString& cid, QObject* receiver,
                        RowListBlock finished);
    // Replaces the mail's attachment rows and writes its pending changes.
    void addAttachments(const QList<WANAttachment>& attachments, const WANMutableMail& mail,
                        const WANAccount& account);

    // ---- tags
    void refreshTags(const WANAccount& account, QObject* receiver, DoneBlock done, ErrorBlock fail);
    void createTag(const QString& tagName, const WANAccount& account, QObject* receiver, DoneBlock done,
                   ErrorBlock fail);
    QMap<QString, WANTag> getAllTags(const WANAccount& account);
    void updateTag(const QString& tagValue, const QString& tagName, const QString& color, const WANAccount& account,
                   QObject* receiver, DoneBlock done, ErrorBlock fail);
    void removeTag(const QString& tagValue, const WANAccount& account, QObject* receiver, DoneBlock done,
                   ErrorBlock fail);
    // The account's one shared tag list (rows `WANTag`): each call a new
    // item model over the same core list; null without one.
    std::unique_ptr<bridge::ACDItemModel> getTagProxyModel(const WANAccount& account);
    WANTag getTagWithTagValue(const QString& tagValue, const WANAccount& account);

    // ---- live lists (null without a database)
    std::unique_ptr<WANSessionSQLModel> sessionSQLModel(const WANAccount& account, const WANFolder& folder);
    std::unique_ptr<WANSessionSQLModel> bizSessionSQLModel(const WANAccount& account, const WANSession& bizSession);
    std::unique_ptr<WANMailSQLModel> mailSQLModel(const WANAccount& account, const WANSession& session);
    std::unique_ptr<WANMailSQLModel> mailSQLModelWithMail(const WANAccount& account, const WANMail& mail);
    std::unique_ptr<WANMailSQLModel> mailSQLModelWithFolder(const WANAccount& account, const WANFolder& folder);
    std::unique_ptr<WANMailSQLModel> unreadMailSQLModelWithFolder(const WANAccount& account, const WANFolder& folder);
    std::unique_ptr<WANMailSQLModel> attachmentMailSQLModelWithFolder(const WANAccount& account,
                                                                      const WANFolder& folder);
    std::unique_ptr<WANMailReceiverSQLModel> mailReceiverSQLModel(const WANAccount& account, const WANMail& mail,
                                                                  qint32 status);
    std::unique_ptr<WANMailSQLModel> mailSQLModelWithMails(const QList<WANMail>& mails, const WANAccount& account);
    std::unique_ptr<WANSessionSQLModel> sessionSQLModelWithSessions(const QList<WANSession>& sessions,
                                                                    const WANAccount& account);
    std::unique_ptr<WANMailSQLModel> unreadMailSQLModelForTag(const WANAccount& account, const WANTag& tag);
    std::unique_ptr<WANMailSQLModel> attachmentMailSQLModelForTag(const WANAccount& account, const WANTag& tag);
    std::unique_ptr<WANSessionSQLModel> sessionSQLModelForTag(const WANAccount& account, const WANTag& tag);
    std::unique_ptr<WANMailSQLModel> mailSQLModelForTag(const WANAccount& account, const WANTag& tag);

    // ---- sets of rows (each waits for its database read). Rows come as
    // lists holding each row of the core's set once, in its order: their
    // wrappers are values without the hash a QSet needs; the folder
    // ids come as the QStringList the screens take texts in.
    QSet<qint64> sessionsInFolder(const WANAccount& account, const WANFolder& folder);
    QList<WANMail> mailsInFolder(const WANAccount& account, const WANFolder& folder, bool isRead);
    QList<WANSession> unreadSessionsInFolder(const WANFolder& folder, const WANAccount& account);
    QList<WANMail> allMailsInFolder(const WANFolder& folder, const WANAccount& account);
    QList<WANMail> mailsInSession(const WANAccount& account, const WANSession& session);
    QStringList folderIdsOfSessions(const WANAccount& account, const QList<WANSession>& sessions);
    void updateSessionVisitDate(const WANAccount& account, const WANSession& session);
    bool isSessionInFolder(const WANAccount& account, const WANSession& session, const WANFolder& folder);
    // The events and the calendar of an invitation's text (the text only,
    // nothing stored), as the wrappers the calendar bridge registers for
    // their class names ("CalendarEvent", "Calendar"); invalid until it has.
    QVariantList parseMailCalendar(const WANAccount& account, const QString& calendarInfo);
    QVariant parseCalendar(const WANAccount& account, const QString& calendarInfo);
    // False when the delete rolled back and the mails are still there.
    bool localDeleteMails(const QList<WANMail>& mails, const WANAccount& account);
    void updateCalendarSession(const WANAccount& account, const WANSession& session, qint64 status);
    void updateCalendarMail(const WANAccount& account, const WANMail& mail, qint64 status);
    qint64 parseResponseStatus(const WANAccount& account, const QString& calendarInfo);

    // ---- crawling
    void crawlMails();
    bool isCrawlerRunning();

    // ---- signatures
    // The first stored signature, or null; waits for its read.
    WANComposeSignature readSignature(const WANAccount& account);
    // Writes the local signature and its files; nothing is answered.
    void updateSignature(const WANAccount& account, const QString& signature,
                         const QList<WANMutableAttachment>& attachments);
    // `done` once the refresh ended, failed or not (at once, with no handle,
    // for a null account or one without signatures of its own).
    std::shared_ptr<WANICancel> refreshSignatures(const WANAccount& account, QObject* receiver, DoneBlock done);
    // The signatures (`WANComposeSignature` rows): the local one only, with
    // no handle, or all after a refresh.
    std::shared_ptr<WANICancel> getSignatures(const WANAccount& account, bool isLocal, QObject* receiver,
                                              RowListBlock done);
    // The signature with that server id, invalid when there is none.
    std::shared_ptr<WANICancel> getSignaturesById(const WANAccount& account, const QString& itemId,
                                                  QObject* receiver, RowBlock done);

    // ---- push settings, favourites, saved searches
    void setPushPolicy(qint64 policy);
    void setFolderPushEnable(const WANFolder& folder, bool enable, const WANAccount& account);
    void asyncSetFolderPushEnable(const WANAccount& account, const WANFolder& folder, bool enable, QObject* receiver,
                                  DoneBlock done);
    // A copy of the account's push configuration, or an unstored empty one;
    // null for a null account. Waits for its read.
    WANMutableAccountConfig getPushSetting(const WANAccount& account);
    // Uploads the setting; `done` once the upload or refresh ended, failed
    // or not (at once, with no handle, for a null setting or account).
    std::shared_ptr<WANICancel> updatePushSetting(const WANMutableAccountConfig& setting, const WANAccount& account,
                                                  QObject* receiver, DoneBlock done);
    void refreshPushSetting(const WANAccount& account, QObject* receiver, DoneBlock done);
    void setFavoriteObject(const WANAccount& account, const QString& objectId, qint64 type, QObject* receiver,
                           DoneBlock success, ErrorBlock fail);
    void removeFavoriteObject(const WANAccount& account, const QString& objectId, qint64 type, QObject* receiver,
                              DoneBlock success, ErrorBlock fail);
    void saveSearchCondition(const WANAccount& account, const QString& folderName,
                             const WANMailSearchCondition& searchCondition);
    std::shared_ptr<WANICancel> exportMail(const QString& directory, const QString& fileName, const QString& itemId,
                                           const WANAccount& account, QObject* receiver, DoneBlock done,
                                           ErrorBlock fail, BytesBlock progress);

    // ---- black and white lists, the safe box
    std::shared_ptr<WANICancel> loadAntiSpamList(const WANAccount& account, bool blackList, qint32 offset,
                                                 qint32 length, QObject* receiver, TextsBlock completed,
                                                 ErrorBlock fail);
    std::shared_ptr<WANICancel> addAntiSpamList(const WANAccount& account, bool blackList, const QString& address,
                                                bool delAtOhterList, QObject* receiver, DoneBlock success,
                                                ErrorBlock fail);
    std::shared_ptr<WANICancel> addAntiSpamListForBatch(const WANAccount& account, bool blackList,
                                                        const QStringList& addresses, bool delAtOhterList,
                                                        QObject* receiver, DoneBlock success, ErrorBlock fail);
    std::shared_ptr<WANICancel> delAntiSpamList(const WANAccount& account, bool blackList, const QString& address,
                                                QObject* receiver, DoneBlock success, ErrorBlock fail);
    std::shared_ptr<WANICancel> delAntiSpamListForBatch(const WANAccount& account, bool blackList,
                                                        const QStringList& addresses, QObject* receiver,
                                                        DoneBlock success, ErrorBlock fail);
    QList<WANMail> listSafeBox(const WANAccount& account);
    void clearSafeBox();

    // ---- what signing out would delete (the Sign Out question's), after
    // the interface's own operations so that their order stays whole: the
    // drafts whose save waits for the service, and how many mails carry a
    // change not yet sent.
    QList<WANMail> unsentDrafts(const WANAccount& account);
    qint64 unsentMailChangeCount(const WANAccount& account);

private:
    // The core's listener over `listener`, held weakly, told on the GUI
    // thread while it lives; none over none.
    static std::shared_ptr<zorvel_gen::MailSendStatusListener> sendStatusProxyOf(WANMailSendStatusListener* listener);
    static void forgetWhenDeleted(WANMailSendStatusListener* listener);

    const std::shared_ptr<wan::MailModule> core_;
};
