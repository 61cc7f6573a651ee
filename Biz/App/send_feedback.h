// The main window's feedback on outgoing mail: the header's progress bar
// follows the bytes sent; each finished send shows a toast over the
// content. While more mails of the batch wait the toast shows at once; the
// batch's last one waits 3 s, then the bar fades out (1 s) and the toast
// shows. Timed steps run on the interface's clock.
#pragma once

#include <QPointer>
#include <QProgressBar>
#include <QStringList>

#include "bridge/mail/wan_mail_module.h"

namespace biz {

class SendFeedback final : public WANMailSendStatusListener {
public:
    static constexpr qint64 kLastToastDelayMs = 3000;
    static constexpr qint64 kFadeMs = 1000;

    SendFeedback(QProgressBar* progress, QWidget* context, QObject* parent = nullptr);

    void onMailSendProgressUpdate(const QString& mailId, qint64 currentBytes, qint64 totalBytes, qint32 index,
                                  qint32 waitings) override;
    void onMailSendComplete(const QString& mailId, bool isDraft, qint32 index, qint32 waitings) override;
    void onMailSendFailure(const QString& mailId, bool isDraft, qint32 index, qint32 waitings) override;

    // How many toasts were shown, and the latest one's text: nothing more is
    // kept, however many mails a long run sends.
    qint64 toastCount() const { return toastCount_; }
    const QString& lastToast() const { return lastToast_; }

private:
    void finished(bool success, bool draft, qint32 index, qint32 waitings);
    void toast(bool success, const QString& text);

    QPointer<QProgressBar> progress_;
    QPointer<QWidget> context_;
    qint64 toastCount_ = 0;
    QString lastToast_;
};

}  // namespace biz
