// The small dark toast at the bottom of a content view: success and failure
// toasts (icon and message) hide themselves after 5 seconds; a loading
// toast (spinner and message) stays until `hideLoading`. A context view
// holds at most one toast; a new one replaces the old at once. Toasts are
// child widgets of their context, faded through an effect that also casts
// their shadow, and used only through the static operations. GUI thread.
#pragma once

#include <QLabel>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "UI/Components/Common/kvm_spinner_view.h"

class KVMFadingShadowEffect;

class KVMMainNotifyView : public QWidget {
public:
    static constexpr int kWidth = 171;
    static constexpr int kHeight = 48;
    static constexpr int kFadeInMs = 1500;
    static constexpr int kShownMs = 2000;
    static constexpr int kFadeOutMs = 1500;
    static constexpr int kHideLoadingMs = 1000;
    static inline const QString kSuccessIcon = QStringLiteral("common_notification_icon_sucess");
    static inline const QString kFailureIcon = QStringLiteral("common_notification_icon_failed");

    // `offset`: the toast's left edge right of the context's left edge and
    // its bottom edge above the context's bottom edge. The toast is
    // answered for inspection; callers do not keep it.
    static KVMMainNotifyView* showSucessNotifyWithMsg(const QString& msg, QWidget* context, QPointF offset);
    static KVMMainNotifyView* showFailNotifyWithMsg(const QString& msg, QWidget* context, QPointF offset);
    static KVMMainNotifyView* showNotityWithIcon(const QString& iconName, const QString& msg, QWidget* context,
                                                QPointF offset);
    static KVMMainNotifyView* showLoadingWithMsg(const QString& msg, QWidget* context, QPointF offset);
    static void hideLoading(QWidget* context);
    static KVMMainNotifyView* viewWithContext(QWidget* context);
    // Contexts with a registered toast (deleted contexts are dropped).
    static int registeredContextCount();

    QLabel* notifyIcon() const { return icon_; }
    QLabel* notifyMsgLabel() const { return label_; }
    KVMSpinnerView* progressIndicatorView() const { return spinner_; }
    double opacity() const;
    // The icon of a name: the named image, or the drawn success or failure
    // mark for those two names.
    static QImage iconImage(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KVMMainNotifyView(QWidget* context, QPointF offset);
    static KVMMainNotifyView* present(const QString& msg, QWidget* context, QPointF offset);
    void place();
    void setMessage(const QString& msg);
    int widthFor(const QString& msg) const;
    void fadeOutAndRemove(int durationMs);

    QPointF offset_;
    int width_ = kWidth;
    QPointer<QWidget> context_;
    QLabel* icon_ = nullptr;
    QLabel* label_ = nullptr;
    KVMSpinnerView* spinner_ = nullptr;
    KVMFadingShadowEffect* fade_ = nullptr;
    QString fullMessage_;
};
