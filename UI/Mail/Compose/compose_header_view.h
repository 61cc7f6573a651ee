// The compose header's widget: the sender row, the three recipient rows
// (To, Cc, Bcc; token fields sharing one completion source), the subject
// field, the Bcc expand button and the add-attachment buttons (a text
// button and an arrow that opens the attachment menu). It is the token
// fields' delegate and hands every decision to its `ComposeHeaderController`.
//
// The compose window fills the rows itself (`setTokens`), reads the
// subject, focuses a field, and may fill and show the sender pop-up
// (`senderPopUp`, hidden at first); it sets the composer and the
// delegate. GUI thread.
#pragma once

#include <QVariantList>
#include <QWidget>
#include <memory>
#include <vector>

#include "UI/Components/Common/MTTokenField/mt_token_field_tokens.h"
#include "UI/Mail/Compose/compose_header_controller.h"

class MTTokenField;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QFrame;

namespace compose {

class ComposeHeaderWidget final : public QWidget, public ComposeHeaderViewSurface, public MTTokenFieldDelegate {
    Q_OBJECT

public:
    // From the bottom of the last address field shown to the subject's baseline.
    static constexpr int kSubjectBaselineGap = 42;

    explicit ComposeHeaderWidget(QWidget* parent = nullptr, ComposeHeaderEnvironment environment = {},
                                 std::shared_ptr<AttendeeSearchSeams> searches = nullptr);
    ~ComposeHeaderWidget() override;

    ComposeHeaderController& controller() { return *controller_; }

    // ---- what the compose window calls
    // The presenter the fields commit to (null: none).
    void setMailComposer(const std::shared_ptr<WANMailComposer>& composer);
    void setDelegate(ComposeHeaderViewControllerDelegate* delegate) { controller_->setDelegate(delegate); }
    // Turns text typed but not yet a token into tokens, then writes the
    // subject to the composer.
    void bindData();
    QString subject() const { return subjectText(); }
    // Sets the subject field without reporting a change.
    void setSubject(const QString& subject);
    // Shows these tokens in a row (0 To, 1 Cc, 2 Bcc; others: nothing).
    void setTokens(int type, const std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>& tokens);
    void setTokens(int type, const QVariantList& tokens);
    void showCCAndBCC() { controller_->showCCAndBCC(); }
    void focusToField();
    void focusSubject();
    void setPreferredTokenFieldWidth(int width);

    // The field of a recipient type (0 To, 1 Cc, 2 Bcc); null for others.
    MTTokenField* tokenField(int type) const;
    MTTokenField* toTokenField() const { return to_; }
    MTTokenField* ccTokenField() const { return cc_; }
    MTTokenField* bccTokenField() const { return bcc_; }
    QLineEdit* subjectTextField() const { return subject_; }
    QLabel* subjectLabel() const { return subjectTitle_; }
    QComboBox* senderPopUp() const { return sender_; }
    QToolButton* expandCCBCCButton() const { return expand_; }
    QPushButton* addAttachmentButton() const { return addAttachment_; }
    QToolButton* addAttachmentEXButton() const { return addAttachmentEx_; }
    bool isBccRowShown() const;
    // Where the subject field's baseline lies below its top.
    int subjectBaselineOffset() const;

    // The attachment menu the arrow button opens (made on each press).
    QMenu* makeAttachmentMenu(QWidget* parent);

    // ---- ComposeHeaderViewSurface
    void setBccRowShown(bool shown) override;
    void setExpandButtonOn(bool on) override;
    QString subjectText() const override;
    void showNotice(const QString& text) override;

    // ---- MTTokenFieldDelegate
    std::optional<QString> displayStringForRepresentedObject(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<QString> valueStringForRepresentedObject(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<QColor> colorForToken(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<QColor> titleColorForToken(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<QVariantList> shouldAddTokens(MTTokenFieldTokens&, const QVariantList&, int) override;
    bool didRemoveTokens(MTTokenFieldTokens&, const QVariantList&) override;
    bool willChangeTokens(MTTokenFieldTokens&, const QVariantList&) override;
    bool didChangeTokens(MTTokenFieldTokens&, const QVariantList&) override { return true; }
    std::optional<QMenu*> menuForToken(MTTokenFieldTokens&, const QVariant&, int) override;
    bool didPressedToken(MTTokenFieldTokens&, const QVariant&, QPointF) override;
    std::optional<QVariant> representedObjectForEditingString(MTTokenFieldTokens&, const QString&) override;
    std::optional<QString> pasteStringForRepresentedObject(MTTokenFieldTokens&, const QVariant&) override;
    std::optional<bool> isValidObject(MTTokenFieldTokens&, const QVariant&) override;

    // The last notice shown (tests read it).
    const QString& lastNotice() const { return lastNotice_; }

private:
    int typeOf(const MTTokenFieldTokens& tokens) const;
    MTTokenField* makeTokenField(bool emailAttachments);

    std::unique_ptr<ComposeHeaderController> controller_;
    QComboBox* sender_ = nullptr;
    QLabel* toTitle_ = nullptr;
    QLabel* ccTitle_ = nullptr;
    QLabel* bccTitle_ = nullptr;
    QLabel* subjectTitle_ = nullptr;
    MTTokenField* to_ = nullptr;
    MTTokenField* cc_ = nullptr;
    MTTokenField* bcc_ = nullptr;
    QFrame* ccSeparator_ = nullptr;
    QFrame* bccSeparator_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QToolButton* expand_ = nullptr;
    QPushButton* addAttachment_ = nullptr;
    QToolButton* addAttachmentEx_ = nullptr;
    QString lastNotice_;
};

}  // namespace compose
