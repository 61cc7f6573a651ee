#include "Biz/App/send_feedback.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_main_notify_view.h"
#include "UI/Components/Common/kvm_ui_clock.h"

namespace biz {

namespace {

QString sendText(const char* key, const char* english) {
    const QString name = QString::fromLatin1(key);
    const QString text = kvm::localized(name);
    return text.isEmpty() || text == name ? QString::fromUtf8(english) : text;
}

}  // namespace

SendFeedback::SendFeedback(QProgressBar* progress, QWidget* context, QObject* parent)
    : WANMailSendStatusListener(parent), progress_(progress), context_(context) {}

void SendFeedback::onMailSendProgressUpdate(const QString&, qint64 currentBytes, qint64 totalBytes, qint32, qint32) {
    if (!progress_ || totalBytes <= 0) return;
    progress_->setGraphicsEffect(nullptr);
    progress_->show();
    progress_->setValue(int(float(currentBytes) * 100.0f / float(totalBytes)));
}

void SendFeedback::onMailSendComplete(const QString&, bool isDraft, qint32 index, qint32 waitings) {
    finished(true, isDraft, index, waitings);
}

void SendFeedback::onMailSendFailure(const QString&, bool isDraft, qint32 index, qint32 waitings) {
    finished(false, isDraft, index, waitings);
}

void SendFeedback::finished(bool success, bool draft, qint32 index, qint32 waitings) {
    const QString text = success ? (draft ? sendText("mail.draft.save.sucess", "Draft saved")
                                          : sendText("mail.send.success", "Mail sent"))
                                 : (draft ? sendText("mail.draft.save.fail", "The draft was not saved")
                                          : sendText("mail.send.fail", "The mail was not sent"));
    if (index < waitings - 1) {
        toast(success, text);
        return;
    }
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
