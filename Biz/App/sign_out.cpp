// Sign Out, as the shell runs it: the question (the mails being written
// and what waits here for the service, which signing out deletes: drafts
// saved while it was out of reach, the Outbox, changes to mails, contacts
// and events), the
// drafts' save before it, and the end of the session that follows. The
// decisions are `SignOutQuestion`'s; this file gives it the windows, the
// core's counts and the shell's windows to close.
#include <QApplication>
#include <QHash>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <utility>

#include "Biz/App/app_shell.h"
#include "Biz/App/main_window.h"
#include "Biz/App/preferences_window.h"
#include "Biz/Desktop/status_item.h"
#include "Biz/Feedback/feedback_window.h"
#include "Biz/Navigator/Window/navigator_window.h"
#include "Biz/System/system_util.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Shell/dissociate_window_manager.h"
#include "Infrastructure/Shell/kvm_web_view_url_cache.h"
#include "UI/Calendar/Page/calendar_reminders.h"
#include "UI/Calendar/Shared/calendar_sql_model_cache.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/detached_reader_window.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_recall_relay.h"
#include "UI/Mail/Compose/compose_window.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "bridge/account/wan_account_module.h"
#include "bridge/calendar/wan_calendar_module.h"
#include "bridge/contact/wan_contact_module.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail_common/wan_folder_module.h"

namespace biz {

namespace {

// The local folder of the mails waiting to be sent.
constexpr qint32 kSignOutOutboxFolderType = 7;

// The mails a sign-out question names, one a line.
QString signOutMailLines(const QStringList& titles) {
    QStringList lines;
    for (const QString& title : titles) lines << QStringLiteral("\u2022 ") + title;
    return lines.join(u'\n');
}

// The sign-out question over `over`: the plain one (Yes, No; Yes, Cancel
// when something waits for the service), or the one that names the mails
// not yet kept (Save as Drafts, Discard, Cancel); both name what waits for
// the service. It holds every window of the program while it is open, so
// that no mail changes under it. Closing it answers Cancel.
void askSignOutQuestion(QWidget* over, const SignOutQuestion::Question& question,
                std::function<void(SignOutQuestion::Answer)> answered) {
    using Answer = SignOutQuestion::Answer;
    auto* box = new QMessageBox(over);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    // Subjects are the user's text: shown as typed, never as markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(kvm::localized(QStringLiteral("alert.logout.title")));
    box->setIcon(question.unsent.any() ? QMessageBox::Warning : QMessageBox::Information);
    const QString unsent = SignOutQuestion::unsentText(question.unsent);
    QHash<QAbstractButton*, Answer> answers;
    if (question.mails.isEmpty()) {
        if (unsent.isEmpty()) {
            box->setText(kvm::localized(QStringLiteral("alert.logout.info")));
        } else {
            box->setText(unsent + QStringLiteral("\n\n") + kvm::localized(QStringLiteral("alert.logout.unsent.ask")));
        }
        answers.insert(box->addButton(kvm::localized(QStringLiteral("common.yes")), QMessageBox::AcceptRole),
                       Answer::SignOut);
        const QString noText = kvm::localized(QLatin1String(unsent.isEmpty() ? "common.no" : "common.cancel"));
        QPushButton* no = box->addButton(noText, QMessageBox::RejectRole);
        answers.insert(no, Answer::Cancel);
        box->setDefaultButton(no);
        box->setEscapeButton(no);
    } else {
        QString text = kvm::localized(QStringLiteral("alert.logout.drafts.info")).arg(signOutMailLines(question.mails));
        if (!unsent.isEmpty()) text += QStringLiteral("\n\n") + unsent;
        box->setText(text);
        QPushButton* save =
            box->addButton(kvm::localized(QStringLiteral("alert.logout.drafts.save")), QMessageBox::AcceptRole);
        answers.insert(save, Answer::SaveDrafts);
        answers.insert(box->addButton(kvm::localized(QStringLiteral("alert.logout.drafts.discard")),
                                      QMessageBox::DestructiveRole),
                       Answer::SignOut);
        QPushButton* cancel = box->addButton(kvm::localized(QStringLiteral("common.cancel")), QMessageBox::RejectRole);
        answers.insert(cancel, Answer::Cancel);
        box->setDefaultButton(save);
        box->setEscapeButton(cancel);
    }
    auto once = std::make_shared<std::function<void(Answer)>>(std::move(answered));
    QObject::connect(box, &QMessageBox::buttonClicked, box, [once, answers](QAbstractButton* button) {
        if (*once) std::exchange(*once, {})(answers.value(button, Answer::Cancel));
    });
    QObject::connect(box, &QObject::destroyed, [once] {
        if (*once) std::exchange(*once, {})(Answer::Cancel);
    });
    // Shown, not opened: `open` would make it modal over its parent only.
    box->show();
}

// While the drafts go to the service before a sign-out: every window of the
// program waits (what is typed now would not be in the drafts), and Cancel
// stops waiting, the user still signed in.
QMessageBox* showSignOutDraftsSaving(QWidget* over, std::function<void()> cancelled) {
    auto* box = new QMessageBox(QMessageBox::Information, kvm::localized(QStringLiteral("alert.logout.title")),
                                kvm::localized(QStringLiteral("alert.logout.drafts.saving")), QMessageBox::Cancel,
                                over);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    if (QAbstractButton* cancel = box->button(QMessageBox::Cancel))
        cancel->setText(kvm::localized(QStringLiteral("common.cancel")));
    QObject::connect(box, &QMessageBox::finished, box, [cancelled = std::move(cancelled)] { cancelled(); });
    box->show();
    return box;
}

// Some drafts did not reach the service: the session stays, and says why.
void tellSignOutDraftsNotSaved(QWidget* over, const QStringList& titles) {
    auto* box = new QMessageBox(QMessageBox::Warning, kvm::localized(QStringLiteral("alert.logout.title")),
                                kvm::localized(QStringLiteral("alert.logout.drafts.failed")).arg(signOutMailLines(titles)),
                                QMessageBox::Ok, over);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(over ? Qt::WindowModal : Qt::ApplicationModal);
    box->open();
}

}  // namespace

void AppShell::signOut(QWidget* over) {
    if (!ui_ || account_.isNull()) return;
    if (!signOutQuestion_) {
        SignOutQuestion::Hooks hooks;
        hooks.openMails = [] {
            std::vector<SignOutQuestion::OpenMail> mails;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* compose = qobject_cast<compose::ComposeWindow*>(widget);
                if (!compose || !compose->isVisible()) continue;
                const QPointer<compose::ComposeWindow> window(compose);
                SignOutQuestion::OpenMail mail;
                mail.title = compose->windowTitle();
                mail.hasChanges = [window](std::function<void(bool)> answer) {
                    if (!window) return answer(false);
                    window->controller().hasChangesToKeep(std::move(answer));
                };
                mail.saveDraft = [window](std::function<void(bool)> answer) {
                    if (!window) return answer(true);
                    window->controller().saveDraftBeforeSignOut(std::move(answer));
                };
                mails.push_back(std::move(mail));
            }
            return mails;
        };
        hooks.unsent = [this] {
            SignOutQuestion::Unsent unsent;
            if (account_.isNull()) return unsent;
            auto folders = WANFolderModule::GetInstance();
            auto mail = WANMailModule::GetInstance();
            if (folders && mail) {
                const WANFolder outbox = folders->getFolderWithType(account_, kSignOutOutboxFolderType);
                if (!outbox.isNull()) unsent.outboxMails = mail->readMailCountsInFolder(outbox, account_);
            }
            if (mail) {
                for (const WANMail& draft : mail->unsentDrafts(account_)) unsent.drafts << draft.subject();
                unsent.mailChanges = mail->unsentMailChangeCount(account_);
            }
            if (auto contacts = WANContactModule::GetInstance())
                unsent.contactChanges = contacts->unsentChangeCount(account_);
            if (auto calendar = WANCalendarModule::GetInstance())
                unsent.eventChanges = calendar->unsentChangeCount(account_);
            return unsent;
        };
        hooks.ask = [this](const SignOutQuestion::Question& question,
                           std::function<void(SignOutQuestion::Answer)> answered) {
            askSignOutQuestion(signOutOver_ ? signOutOver_.data() : shownWindow(), question, std::move(answered));
        };
        hooks.saving = [this](bool saving) {
            if (!saving) {
                // Closed without a word: the run has ended already.
                if (QWidget* box = std::exchange(signOutSaving_, nullptr)) {
                    box->disconnect();
                    box->close();
                }
                return;
            }
            signOutSaving_ = showSignOutDraftsSaving(signOutOver_ ? signOutOver_.data() : shownWindow(), [this] {
                signOutSaving_ = nullptr;
                if (signOutQuestion_) signOutQuestion_->abandon();
            });
        };
        hooks.signOut = [this] {
            if (ui_) ui_->logout(true);
        };
        hooks.notSaved = [this](const QStringList& titles) {
            tellSignOutDraftsNotSaved(signOutOver_ ? signOutOver_.data() : shownWindow(), titles);
        };
        signOutQuestion_ = std::make_unique<SignOutQuestion>(std::move(hooks));
    }
    if (signOutQuestion_->isRunning()) {
        // Asked again while the drafts upload: what it waits for comes forward.
        if (signOutSaving_) {
            signOutSaving_->raise();
            signOutSaving_->activateWindow();
        }
        return;
    }
    signOutOver_ = over;
    signOutQuestion_->start();
}

void AppShell::endSession() {
    const WANAccount account = account_;
    // A question still open about this session asks nothing more.
    if (signOutQuestion_) signOutQuestion_->abandon();
    // The windows of the account go first, so that nothing reads its
    // databases while they are removed.
    for (QMainWindow* window : {static_cast<QMainWindow*>(window_.data()), static_cast<QMainWindow*>(navigator_.data())}) {
        if (!window) continue;
        window->hide();
        window->deleteLater();
    }
    window_ = nullptr;
    navigator_ = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The account's unsent mails go with its data: no question asked.
        if (auto* compose = qobject_cast<compose::ComposeWindow*>(widget)) {
            compose->hide();
            compose->deleteLater();
        }
        // The account's mails in reading windows of their own go too.
        if (auto* reader = qobject_cast<kvm::DetachedReaderWindow*>(widget)) {
            reader->hide();
            reader->deleteLater();
        }
    }
    // So do the other windows opened apart (event and contact editors,
    // previews).
    biz::DissociateWindowManager::shared().closeAll();
    if (preferences_) {
        preferences_->hide();
        preferences_->deleteLater();
    }
    if (feedback_) feedback_->close();
    // Through the status item, which knows it is gone and shows it again
    // at the next sign-in; both badges go with the session.
    if (statusItem_) statusItem_->stop();
    if (auto mail = WANMailModule::GetInstance()) mail->removeAllSendStatusListeners();
    // The folders' row ids belong to the data about to go, and so do the
    // calendar's lists and the context's account; nothing of the session
    // answers the next one.
    mailsession::FolderTypeRidMap::shared().resetAllMap();
    if (calendarReminders_) calendarReminders_->setSourceModel(nullptr);
    if (!account.isNull()) {
        calendarui::KVMCalendarSQLModelCache::sharedCache().logoutForAccount(account);
        KVMWebViewURLCache::forgetAccount(account.email());
    }
    if (sdkContext_) endSessionContext(*sdkContext_);
    if (appContextData_) appContextData_->clear();
    if (accounts_ && !account.isNull()) {
        clearingData_ = true;
        accounts_->clearData(account, this, [this] {
            clearingData_ = false;
            for (const auto& then : std::exchange(afterDataCleared_, {})) then();
        });
    }
}

void AppShell::whenDataCleared(std::function<void()> then) {
    if (!clearingData_) {
        QTimer::singleShot(0, this, std::move(then));
        return;
    }
    // A clearing that never answers holds the sign-out no longer.
    auto once = std::make_shared<std::function<void()>>(std::move(then));
    const auto run = [once] {
        if (auto then = std::exchange(*once, {})) then();
    };
    afterDataCleared_.push_back(run);
    QTimer::singleShot(10000, this, [run] {
        zorvel::Logger::warning("shell: the account's data was not cleared within 10 s of the sign-out");
        run();
    });
}

void AppShell::relaunchAfterSignOut() {
    relaunching_ = true;
    // The next process must find the account gone, or it would sign it in
    // again: it starts once the data is cleared, and 0.5 s after this one
    // ends (the relaunch's own wait).
    whenDataCleared([this] {
        QStringList arguments{QStringLiteral("--settings"), options_.settingsFile};
        if (relaunchSaysSessionEnded_) arguments << QStringLiteral("--session-ended");
        if (relaunch(arguments)) {
            zorvel::Logger::info("shell: signed out; the program starts again");
            emit finished(0);
            return;
        }
        zorvel::Logger::error("shell: the program did not start again after the sign-out; the login window is shown here");
        relaunching_ = false;
        returnToLogin();
        if (std::exchange(relaunchSaysSessionEnded_, false)) showSessionEnded();
    });
}

void AppShell::showSessionEnded() {
    if (!login_) return;
    auto* box = new QMessageBox(QMessageBox::Warning, login_->windowTitle(),
                                kvm::localized(QStringLiteral("login.session.expired")), QMessageBox::Ok, login_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void AppShell::endSessionContext(SDKContext& context) {
    kvm::MailRecallRelay::shared().attach(nullptr);
    context.endSession();
}

void AppShell::returnToLogin() {
    account_ = WANAccount();
    mailSynced_ = false;
    zorvel::Logger::info("shell: signed out; the login window is shown");
    showLogin();
}

}  // namespace biz
