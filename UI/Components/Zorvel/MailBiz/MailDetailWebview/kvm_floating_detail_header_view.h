// The floating mail header's widget: avatar, unread dot, sender token,
// send time, security tip and the mail action bar over a white background,
// with a line under the bar. It draws what its controller decides and
// forwards presses to it; a click on the header itself never reaches the
// views behind it. GUI thread.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <memory>

#include "UI/Components/Common/MTTokenField/mt_token_field.h"
#include "UI/Components/Common/kvm_fields.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_action_buttons.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_detail_header_controller.h"

class KVMFloatingDetailHeaderView final : public QWidget,
                                          public kvm::FloatingDetailHeaderView,
                                          public MTTokenFieldDelegate {
    Q_OBJECT

public:
    static constexpr int kHeight = 64;

    explicit KVMFloatingDetailHeaderView(QWidget* parent = nullptr, kvm::FloatingHeaderRules rules = {});
    ~KVMFloatingDetailHeaderView() override;
    // A new header, set up once, owned by `parent`.
    static KVMFloatingDetailHeaderView* loadFromNib(QWidget* parent = nullptr);

    kvm::FloatingDetailHeaderController& controller() { return controller_; }
    void setDelegate(kvm::KVMFloatingDetailHeaderViewDelegate* delegate) { controller_.delegate = delegate; }

    void setMail(const WANMail& mail) { controller_.setMail(mail); }
    const WANMail& mail() const { return controller_.mail(); }
    void updateReadStatus(const WANMail& mail) { controller_.updateReadStatus(mail); }
    void setShowSegmentControl(bool show) { controller_.setShowSegmentControl(show); }
    bool showSegmentControl() const { return controller_.showSegmentControl(); }
    quint64 row() const { return controller_.row(); }
    void setRow(quint64 row) { controller_.setRow(row); }

    // The views, for the conversation table and for tests.
    QToolButton* avatarButton() const { return avatarButton_; }
    KVMDotView* unreadDotView() const { return unreadDot_; }
    MTTokenField* senderTokenField() const { return senderField_; }
    QLabel* sendTimeTextFiled() const { return sendTime_; }
    QWidget* backgroundView() const { return background_; }
    QWidget* segmentControlSepratorLine() const { return separator_; }
    KVMMailActionButtons* mailActionButtons() const { return actionButtons_; }
    QLabel* securityTipIndicator() const { return tipIndicator_; }
    QLabel* securityTipLabelView() const { return tipLabel_; }

    QSize sizeHint() const override { return QSize(640, kHeight); }

    // The view, as the controller drives it.
    void showAvatar(const WANAttendee& sender) override;
    void applyReadStyle(bool read) override;
    void setSenderTokens(const QVariantList& tokens) override;
    void redrawUnreadDot() override;
    void setSendTime(const QString& text, const QString& toolTip) override;
    void setActions(const QList<int64_t>& visible, const QList<int64_t>& invisible) override;
    void setActionButtonsHidden(bool hidden) override;
    void setSeparatorHidden(bool hidden) override;
    void setSecurityTip(bool shown, const QString& text, const QString& toolTip) override;

    // The sender token, as the token field asks for it.
    std::optional<QString> displayStringForRepresentedObject(MTTokenFieldTokens&, const QVariant& object) override;
    std::optional<QString> valueStringForRepresentedObject(MTTokenFieldTokens&, const QVariant& object) override;
    std::optional<QColor> colorForToken(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<QColor> titleColorForToken(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<QMenu*> menuForToken(MTTokenFieldTokens&, const QVariant&, int) override;
    bool didPressedToken(MTTokenFieldTokens&, const QVariant& object, QPointF position) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ActionForwarder;
    void layoutViews();

    kvm::FloatingDetailHeaderController controller_;
    std::shared_ptr<ActionForwarder> forwarder_;
    QWidget* background_;
    QToolButton* avatarButton_;
    KVMDotView* unreadDot_;
    MTTokenField* senderField_;
    QLabel* sendTime_;
    QLabel* tipIndicator_;
    QLabel* tipLabel_;
    KVMMailActionButtons* actionButtons_;
    QWidget* separator_;
    bool pressedOnBlank_ = false;
};

namespace kvm {

// The reader's single-line sender token over a clear background, in
// `font`, answering to `delegate`: how every mail header of the reader
// shows who sent the mail, so that they look alike.
void setUpSenderTokenField(MTTokenField* field, const QFont& font, MTTokenFieldDelegate* delegate);

}  // namespace kvm
