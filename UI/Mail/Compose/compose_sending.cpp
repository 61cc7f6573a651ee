// Sending, saving to the server, the local autosave and their tips.
//
// The local copy of the content lives in the presenter's composing folder
// (with its encrypted backup) and, sealed, in the program's temporary
// folder: the window writes no clear-text copy of the mail anywhere.
#include <QDateTime>
#include <QRegularExpression>
#include <utility>

#include "UI/Mail/Compose/compose_window_controller.h"
#include "Infrastructure/Shell/tmp_content.h"

namespace compose {

namespace {

constexpr int64_t kComposeBigUploadingCode = 3;

}  // namespace

void ComposeWindowController::sendButtonClick() {
    if (closed_ || closing_ || busy_) return;
    if (!views_.header.subject().isEmpty()) {
        startSend();
        return;
    }
    views_.prompts.askEmptySubject([guard = std::weak_ptr<bool>(alive_), this](bool confirmed) {
        auto a = guard.lock();
        if (!a || !*a || !confirmed || closed_ || closing_) return;
        startSend();
    });
}

void ComposeWindowController::startSend() {
    if (busy_) return;
    views_.window.setSendEnabled(false);
    isSavingDraft_ = false;
    doSendMail();
}

void ComposeWindowController::doSendMail() {
    views_.header.bindData();
    gatherBody(guarded([this] {
        if (!gatheredReadable_) {
            // Nothing goes out without the body the user wrote.
            views_.editor.resumeAutoSave();
            views_.window.setSendEnabled(true);
            showAlert(0, QStringLiteral("mail.compose.error.body.unreadable"), false);
            return;
        }
        if (hasLocalAddress(gatheredBody_) || gatheredUncarried_) {
            views_.editor.resumeAutoSave();
            views_.window.setSendEnabled(true);
            showAlert(0, QLatin1String(gatheredUncarried_ ? "mail.compose.error.picture.missing"
                                                          : "mail.compose.error.local.address"), false);
            return;
        }
        sendAfterMentionCheck();
    }));
}

bool ComposeWindowController::hasLocalAddress(const QString& body) {
    // As an attribute's value (a picture's or a link's address) or in a
    // style's url(), quoted or not.
    static const QRegularExpression address(
        QStringLiteral(R"((?:=|url\()\s*["']?\s*quenrak:)"), QRegularExpression::CaseInsensitiveOption);
    return body.contains(address);
}

void ComposeWindowController::gatherBody(std::function<void()> next) {
    if (busy_) return;
    busy_ = true;
    views_.editor.pauseAutoSave();
    const std::weak_ptr<bool> guard = alive_;
    auto live = [guard] {
        auto a = guard.lock();
        return a && *a;
    };
    views_.editor.ensureInlineImages([this, live, next = std::move(next)](const QStringList& cids) mutable {
        if (!live()) return;
        gatheredUncarried_ = false;
        for (const QString& cid : cids) {
            const QString withScheme = cid.startsWith(QLatin1String("cid:")) ? cid : QStringLiteral("cid:") + cid;
            if (uncarriedPictures_.contains(withScheme)) gatheredUncarried_ = true;
        }
        if (auto list = attachments()) {
            list->UpdateInlineAttachments(cids);
        }
        views_.editor.processAtContent([this, live, next = std::move(next)](const auto& mentions) mutable {
            if (!live()) return;
            if (mentions) addAtRecipients(*mentions);
            views_.editor.getPrepareSendBody(false, true, [this, live, next = std::move(next)](const auto& body) {
                if (!live()) return;
                busy_ = false;
                gatheredBody_ = body ? body->body : QString();
                gatheredReadable_ = body.has_value();
                // An unread body leaves the presenter the last one it kept.
                if (presenter_ && body)
                    presenter_->SetMailBody(body ? body->body : QString(), body ? body->isFullbody : false, true);
                next();
            });
        });
    });
}

void ComposeWindowController::sendAfterMentionCheck() {
    if (!presenter_) return;
    const bool warn = environment_.showAtMentionWarning ? environment_.showAtMentionWarning() : true;
    if (warn && !atMentionedRecipients_.empty() && !autoSendAfterBigAttachmentUpload_) {
        views_.prompts.askAtMention([guard = std::weak_ptr<bool>(alive_), this](bool confirmed, bool ignoreTicked) {
            auto a = guard.lock();
            if (!a || !*a || closed_) return;
            if (!confirmed) {
                // Nothing goes out: the editor keeps saving what is typed.
                views_.editor.resumeAutoSave();
                return;
            }
            if (ignoreTicked && environment_.setShowAtMentionWarning) environment_.setShowAtMentionWarning(false);
            if (presenter_) presenter_->Send(1.0f);
        });
        return;
    }
    presenter_->Send(1.0f);
}

void ComposeWindowController::saveDocument() {
    if (closed_ || closing_) return;
    shouldClose_ = false;
    source_.automaticlySaveDraftToServer = true;
    saveDraftToServer();
}

void ComposeWindowController::toggleAutoSave() {
    if (closed_ || closing_) return;
    shouldClose_ = false;
    saveDraftToServer(true);
}

void ComposeWindowController::saveDraftToServer(bool quiet) {
    if (!presenter_ || busy_) return;
    gatherBody(guarded([this, quiet] {
        if (!presenter_) return;
        // A draft is checked as a send is: the service never gets a body
        // with an address only this program can open.
        if (gatheredUncarried_ || (gatheredReadable_ && hasLocalAddress(gatheredBody_))) {
            shouldClose_ = false;
            views_.editor.resumeAutoSave();
            if (!quiet)
                showAlert(0, QLatin1String(gatheredUncarried_ ? "mail.compose.error.picture.missing"
                                                              : "mail.compose.error.local.address"), false);
            return;
        }
        isSavingDraft_ = true;
        const std::weak_ptr<bool> guard = alive_;
        auto post = environment_.post;
        auto resume = [guard, post, this] {
            post([guard, this] {
                if (auto a = guard.lock(); a && *a && !closed_) views_.editor.resumeAutoSave();
            });
        };
        presenter_->Save(shouldClose_, {}, resume, [resume](const WANError&) { resume(); });
    }));
}

void ComposeWindowController::saveDraftBeforeSignOut(std::function<void(bool saved)> done) {
    if (closed_ || closing_ || !presenter_) {
        done(true);
        return;
    }
    saveForSignOut(owe(std::move(done)), kSaveBusyTries);
}

void ComposeWindowController::saveForSignOut(const OwedAnswer& answer, int triesLeft) {
    if (closed_ || closing_ || !presenter_) {
        disown(answer);
        pay(answer, true);
        return;
    }
    // A save or send being gathered (the periodic save) ends first.
    if (busy_) {
        environment_.clock.after(kBusyRetryMs,
                                 guarded([this, answer, triesLeft] { saveForSignOut(answer, triesLeft); }));
        return;
    }
    gatherBody(guarded([this, answer, triesLeft] {
        if (!presenter_ || gatheredUncarried_ || (gatheredReadable_ && hasLocalAddress(gatheredBody_))) {
            views_.editor.resumeAutoSave();
            if (presenter_)
                showAlert(0, QLatin1String(gatheredUncarried_ ? "mail.compose.error.picture.missing"
                                                              : "mail.compose.error.local.address"), false);
            disown(answer);
            pay(answer, false);
            return;
        }
        // The window stays until the service has answered: a refused draft
        // keeps its text on the screen. The answer stays owed meanwhile, so
        // that a window closed before the service answered (its presenter
        // and the save's ends go with it) still answers. The upload is not
        // kept for the network's return: signing out would delete it.
        shouldClose_ = false;
        isSavingDraft_ = true;
        const std::weak_ptr<bool> guard = alive_;
        auto post = environment_.post;
        presenter_->SaveOrFailOffline(
            true,
            [post, guard, answer, this] {
                post([guard, answer, this] {
                    auto a = guard.lock();
                    const bool live = a && *a;
                    if (live) disown(answer);
                    pay(answer, true);
                    if (live) closeAfterCompletion();
                });
            },
            [post, guard, answer, triesLeft, this](const WANError& error) {
                const qint64 code = error.code();
                post([guard, answer, triesLeft, code, this] {
                    auto a = guard.lock();
                    if (!a || !*a) return pay(answer, false);
                    // The periodic save to the service still runs: this
                    // one waits for it.
                    if (!closed_ && code == kSaveBusyCode && triesLeft > 0) {
                        environment_.clock.after(kBusyRetryMs, guarded([this, answer, triesLeft] {
                            saveForSignOut(answer, triesLeft - 1);
                        }));
                        return;
                    }
                    disown(answer);
                    if (!closed_) views_.editor.resumeAutoSave();
                    pay(answer, false);
                });
            });
    }));
}

void ComposeWindowController::cancelAutoSend() {
    views_.window.hideAutoSendTip();
    autoSendAfterBigAttachmentUpload_ = false;
    views_.window.setSendEnabled(true);
}

void ComposeWindowController::tryAutoSend() {
    if (!autoSendAfterBigAttachmentUpload_ || !presenter_ || closed_ || closing_) return;
    if (isSavingDraft_) {
        if (presenter_->canSaveDraftToServer()) saveDraftToServer();
    } else if (presenter_->isSendable()) {
        sendButtonClick();
    }
}

// ---- presenter callbacks

void ComposeWindowController::onSendableChanged(bool sendable) { views_.window.setSendEnabled(sendable); }

void ComposeWindowController::onComposeComplete() {
    views_.window.hideAutoSendTip();
    if (!shouldClose_ && isSavingDraft_) return;
    closeAfterCompletion();
}

void ComposeWindowController::closeAfterCompletion() {
    if (closing_ || closed_) return;
    closing_ = true;
    views_.window.animateClose(guarded([this] { windowWillClose(); }));
}

void ComposeWindowController::onComposeFailure(int32_t code, const QString& message) {
    // A refused send keeps nothing from the editor's saves: they go on.
    if (!isSavingDraft_) views_.editor.resumeAutoSave();
    if (code == kComposeBigUploadingCode) {
        views_.window.showAutoSendTip(isSavingDraft_);
        autoSendAfterBigAttachmentUpload_ = true;
        if (!isSavingDraft_) views_.window.setSendEnabled(false);
        return;
    }
    showAlert(code, message, code == 0 || code == 1 || code == 2);
}

void ComposeWindowController::showAlert(int64_t code, const QString& message, bool withSuggestion) {
    ComposeAlert alert;
    alert.domain = QString::fromLatin1(kErrorDomain);
    alert.code = code;
    alert.description = text(message);
    if (withSuggestion) {
        switch (code) {
        case 0: alert.suggestion = text(QStringLiteral("mail.compose.error.no.recipient.suggest")); break;
        case 1: alert.suggestion = text(QStringLiteral("mail.compose.error.recipient.invalid.suggest")); break;
        case 2: alert.suggestion = text(QStringLiteral("mail.compose.error.attachment.toolarge.suggest")); break;
        default: break;
        }
    }
    views_.prompts.showAlert(alert);
}

void ComposeWindowController::onSaveDraftBegin() { showAutoSaveTip(); }

void ComposeWindowController::onSaveDraftFinish(bool success) {
    hideAutoSaveTipLater();
    if (!success) return;
    QString tip = text(QStringLiteral("mail.compose.savedraft.tip"));
    const QString time = environment_.clock.now().toString(QStringLiteral("HH:mm:ss"));
    if (tip.contains(QStringLiteral("%@")))
        tip.replace(tip.indexOf(QStringLiteral("%@")), 2, time);
    else if (tip.contains(QStringLiteral("%1")))
        tip = tip.arg(time);
    else
        tip += QLatin1Char(' ') + time;
    views_.window.showSavedDraftTip(tip);
}

void ComposeWindowController::showAutoSaveTip() { views_.window.setAutoSaveTipVisible(true); }

void ComposeWindowController::hideAutoSaveTipLater() {
    environment_.clock.after(kHideTipMs, guarded([this] { views_.window.setAutoSaveTipVisible(false); }));
}

// ---- the local autosave

void ComposeWindowController::saveDraft(const QString& content, bool isFullBody) {
    editorDraftHanded_ = true;
    contentChanged_ = content != currentContent_;
    currentContent_ = content;
    if (presenter_) presenter_->SetMailDraft(content, isFullBody);
}

void ComposeWindowController::onAutoSaveBegin() {
    ++autoSaveCount_;
    // A copy of what the editor last handed over, beside the presenter's
    // own save; nothing reads it back (an empty body writes nothing).
    if (environment_.saveTmpContent) {
        environment_.saveTmpContent(QStringLiteral("composing_mail"), currentContent_);
    } else {
        biz::saveTmpContent(QStringLiteral("composing_mail"), currentContent_);
    }
    // A save made before the body was ever typed in (a subject or a
    // recipient changed) would keep an empty body, and the mail would come
    // back without the signature it showed: the editor hands over what it
    // shows, which the presenter saves again.
    if (editorContentShown_ && !editorDraftHanded_ && !closed_ && !closing_) {
        editorDraftHanded_ = true;
        views_.editor.saveDraftNow([] {});
    }
}

void ComposeWindowController::onAutoSaveSuccess() {
    ++localSavesWritten_;
    for (auto& waiter : std::exchange(localSaveWaiters_, {})) waiter();
}

void ComposeWindowController::saveLocallyNow(std::function<void()> done) {
    if (!presenter_ || closed_ || closing_) {
        done();
        return;
    }
    contentChanged_ = false;
    const uint64_t written = localSavesWritten_;
    views_.editor.saveDraftNow(guarded([this, done, written] {
        // An unchanged body is not saved again: what it holds is saved.
        if (contentChanged_ && presenter_ && localSavesWritten_ == written) {
            localSaveWaiters_.push_back(done);
        } else {
            done();
        }
    }));
}

void ComposeWindowController::autoSaveTipChecker() {
    if (autoSaveCount_ == 0) return;
    autoSaveCount_ = 0;
    showAutoSaveTip();
    hideAutoSaveTipLater();
}

}  // namespace compose
