/*
 * Turns a mail's send events into a filling progress bar, a looping icon fade and a closing toast.
 * Progress events show the bar and start the icon's loop; completion and failure both go through
 * `finished`, which toasts at once while more mails wait and otherwise also winds down the bar and
 * icon. The steps are timed by the UI clock, and two flags carry the loop's state: one says it
 * runs, the other asks it to stop at its next check.
 */
#include "Biz/App/send_feedback.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_main_notify_view.h"
#include "UI/Components/Common/kvm_ui_clock.h"

namespace biz {

SendFeedback::SendFeedback(QProgressBar* progress, QWidget* context, QObject* parent, QLabel* icon)
    : WANMailSendStatusListener(parent), progress_(progress), context_(context), icon_(icon) {
    if (!icon_) return;
    icon_->setAccessibleName(kvm::localized(QStringLiteral("mail.send.progress")));
    icon_->hide();
}

// Without an opacity effect on the icon only the margin changes, so `iconCycle` installs the
// effect before it calls this.
void SendFeedback::placeIcon(int shift, qreal opacity) {
    if (!icon_) return;
    icon_->setContentsMargins(shift, 0, 0, 0);
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(icon_->graphicsEffect())) effect->setOpacity(opacity);
}

void SendFeedback::startIconAnimation() {
    // Progress arrives many times per mail, and this keeps a single loop running. A stop already
    // requested stays in force; progress after the loop has ended starts a new one.
    if (startingAnimation_) return;
    startingAnimation_ = true;
    stopAnimation_ = false;
    iconCycle();
}

void SendFeedback::iconCycle() {
    ++iconCycles_;
    if (icon_) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(icon_->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(icon_);
            icon_->setGraphicsEffect(effect);
        }
        icon_->show();
        placeIcon(kIconShift, 1.0);
        auto* fade = new QPropertyAnimation(effect, "opacity", effect);
        fade->setDuration(int(kIconCycleMs));
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // The clock, not the animation's end, drives the loop, so it goes on even without an icon.
    kvm::uiClock().schedule(kIconCycleMs, this, [this] { iconCycleEnded(); });
}

void SendFeedback::iconCycleEnded() {
    // A stop is acted on only here and after the second pause, so a fade under way runs to its
    // end.
    if (stopAnimation_) {
        placeIcon(0, 1.0);
        if (icon_) icon_->hide();
        startingAnimation_ = false;
        stopAnimation_ = false;
        return;
    }
    kvm::uiClock().schedule(kIconPauseMs, this, [this] {
        placeIcon(0, 1.0);
        kvm::uiClock().schedule(kIconPauseMs, this, [this] {
            // Stopped during the pause: the icon rests where it is put back.
            if (stopAnimation_) {
                if (icon_) icon_->hide();
                startingAnimation_ = false;
                stopAnimation_ = false;
                return;
            }
            iconCycle();
        });
    });
}

void SendFeedback::onMailSendProgressUpdate(const QString&, qint64 currentBytes, qint64 totalBytes, qint32, qint32) {
    if (!progress_ || totalBytes <= 0) return;
    // Removing the effect deletes it together with its child animation, so a bar faded by an
    // earlier send is opaque again.
    progress_->setGraphicsEffect(nullptr);
    progress_->show();
    // 512 of 2048 bytes gives 25.
    progress_->setValue(int(float(currentBytes) * 100.0f / float(totalBytes)));
    startIconAnimation();
}

void SendFeedback::onMailSendComplete(const QString&, bool isDraft, qint32 index, qint32 waitings) {
    finished(true, isDraft, index, waitings);
}

void SendFeedback::onMailSendFailure(const QString&, bool isDraft, qint32 index, qint32 waitings) {
    finished(false, isDraft, index, waitings);
}

void SendFeedback::finished(bool success, bool draft, qint32 index, qint32 waitings) {
    const QString text = kvm::localized(success ? QLatin1String(draft ? "mail.draft.save.sucess" : "mail.send.success")
                                                : QLatin1String(draft ? "mail.draft.save.fail" : "mail.send.fail"));
    // `index` counts from zero: with three waiting, 0 and 1 only toast, while 2 goes on to the
    // closing steps.
    if (index < waitings - 1) {
        toast(success, text);
        return;
    }
    if (startingAnimation_) stopAnimation_ = true;
    kvm::uiClock().schedule(kLastToastDelayMs, this, [this, success, text] {
        if (progress_) {
            auto* fade = new QGraphicsOpacityEffect(progress_);
            progress_->setGraphicsEffect(fade);
            auto* animation = new QPropertyAnimation(fade, "opacity", fade);
            animation->setDuration(int(kFadeMs));
            animation->setStartValue(1.0);
            animation->setEndValue(0.0);
            animation->start();
            kvm::uiClock().schedule(kFadeMs, progress_, [bar = progress_] {
                if (!bar) return;
                bar->hide();
                bar->setGraphicsEffect(nullptr);
            });
        }
        toast(success, text);
    });
}

void SendFeedback::toast(bool success, const QString& text) {
    // The count and text are recorded even when there is no widget to show the toast over.
    ++toastCount_;
    lastToast_ = text;
    if (!context_) return;
    if (success) {
        KVMMainNotifyView::showSucessNotifyWithMsg(text, context_, QPointF(94, 24));
    } else {
        KVMMainNotifyView::showFailNotifyWithMsg(text, context_, QPointF(94, 24));
    }
}

}  // namespace biz
