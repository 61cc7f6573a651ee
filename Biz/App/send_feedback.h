// The main window's feedback on outgoing mail: the header's progress bar
// follows the bytes sent and the sending icon beside it loops (each cycle
// moves it 8 px and fades it out in 0.4 s, then puts it back after 0.1 s and
// starts again 0.1 s later) until the batch ends; each finished send shows a
// toast over the content. While more mails of the batch wait the toast
// shows at once; the batch's last one stops the loop (the running cycle
// finishes), waits 3 s, then the bar fades out (1 s) and the toast shows.
// Timed steps run on the interface's clock.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStringList>

#include "bridge/mail/wan_mail_module.h"

namespace biz {

class SendFeedback final : public WANMailSendStatusListener {
public:
    static constexpr qint64 kLastToastDelayMs = 3000;
    static constexpr qint64 kFadeMs = 1000;
    static constexpr qint64 kIconCycleMs = 400;
    static constexpr qint64 kIconPauseMs = 100;
    static constexpr int kIconShift = 8;

    // `icon` (may be null) is the sending icon, hidden until a send runs.
    SendFeedback(QProgressBar* progress, QWidget* context, QObject* parent = nullptr, QLabel* icon = nullptr);

    void onMailSendProgressUpdate(const QString& mailId, qint64 currentBytes, qint64 totalBytes, qint32 index,
                                  qint32 waitings) override;
    void onMailSendComplete(const QString& mailId, bool isDraft, qint32 index, qint32 waitings) override;
    void onMailSendFailure(const QString& mailId, bool isDraft, qint32 index, qint32 waitings) override;

    // How many toasts were shown, and the latest one's text: nothing more is
    // kept, however many mails a long run sends.
    qint64 toastCount() const { return toastCount_; }
    const QString& lastToast() const { return lastToast_; }
    // Whether the icon's loop runs, and its cycles so far.
    bool iconAnimating() const { return startingAnimation_; }
    qint64 iconCycles() const { return iconCycles_; }

private:
    void startIconAnimation();
    void iconCycle();
    void iconCycleEnded();
    void placeIcon(int shift, qreal opacity);
    void finished(bool success, bool draft, qint32 index, qint32 waitings);
    void toast(bool success, const QString& text);

    QPointer<QProgressBar> progress_;
    QPointer<QWidget> context_;
    QPointer<QLabel> icon_;
    bool startingAnimation_ = false;
    bool stopAnimation_ = false;
    qint64 iconCycles_ = 0;
    qint64 toastCount_ = 0;
    QString lastToast_;
};

}  // namespace biz
