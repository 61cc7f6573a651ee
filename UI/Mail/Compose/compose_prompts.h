// The compose window's prompts: the auto-send bar shown while a mail waits
// for its big attachments, the save-as-draft sheet, and the window's
// questions, panels and alerts as window-modal dialogs (sheets).
//
// GUI thread.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "UI/Mail/Compose/compose_views.h"

class QLabel;
class QPushButton;
class QFileDialog;

namespace compose {

// A dark rounded bar with one line of text and a cancel button. Its width
// follows its texts: label and button at their fitting widths plus 60; its
// height is 30.
class AutoSendTipView final : public QWidget {
    Q_OBJECT
public:
    explicit AutoSendTipView(QWidget* parent = nullptr);

    // Chooses the sending or the draft wording; only the texts change.
    void setIsDraft(bool isDraft);
    bool isDraft() const { return isDraft_; }
    QString tipText() const;
    QString buttonTitle() const;
    QPushButton* actionButton() const { return button_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The texts of each mode.
    static QString tipKey(bool isDraft);
    static QString buttonKey(bool isDraft);

signals:
    void cancelRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_;
    QPushButton* button_;
    bool isDraft_ = false;
};

// Asks whether an unsent mail is kept as a draft: save (the default, on
// Return), cancel and don't save, ending with 1, 0 and -1001.
class ShouldSaveDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSave = 1;
    static constexpr int kCancel = 0;
    static constexpr int kDontSave = -1001;

    explicit ShouldSaveDialog(QWidget* parent = nullptr);
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* dontSaveButton() const { return dontSave_; }

private:
    QPushButton* save_;
    QPushButton* cancel_;
    QPushButton* dontSave_;
};

// The window's prompts as sheets on `window`: each opens window-modal and
// answers once when it ends (a sheet still open when the window goes
// answers nothing). The file panel is made once and reused.
class ComposeDialogPrompts final : public ComposePrompts {
public:
    explicit ComposeDialogPrompts(QWidget* window);
    ~ComposeDialogPrompts() override;

    void askEmptySubject(std::function<void(bool confirmed)> done) override;
    void askAtMention(std::function<void(bool confirmed, bool ignoreTicked)> done) override;
    void askSaveOnClose(std::function<void(SaveOnCloseAnswer)> done) override;
    void askBigAttachment(const QStringList& names, std::function<void(bool asBig)> done) override;
    void showAlert(const ComposeAlert& alert) override;
    void chooseFiles(std::function<void(const QStringList& paths)> done) override;
    void chooseImage(std::function<void(const QString& path)> done) override;

    // The sheet open now, if any (tests press its buttons).
    QDialog* currentSheet() const { return current_; }

private:
    QPointer<QWidget> window_;
    QPointer<QDialog> current_;
    QPointer<QFileDialog> filePanel_;
    QPointer<QFileDialog> imagePanel_;
};

}  // namespace compose
