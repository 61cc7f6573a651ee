// The recovery view: the first account's safe-box mails, one 40-pixel row
// each, the chosen one shown in the reader's web view; and a body row id
// field whose button rebuilds a mail over that stored body and shows it.
// Its decisions are the `RecoveryController`'s (which see for the
// reader's source it must be given).
//
// Threads: the GUI thread.
#pragma once

#include <QWidget>
#include <memory>

#include "UI/Components/Zorvel/Recovery/recovery_controller.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace zorvel {

class KVMMailReaderView;

class KVMRecoveryViewController final : public QWidget, public RecoveryView {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 40;

    KVMRecoveryViewController(std::shared_ptr<ReaderMailSource> readerSource, RecoveryMails mails = {},
                              QWidget* parent = nullptr);
    ~KVMRecoveryViewController() override;

    const QList<WANMail>& mailList() const { return controller_->mailList(); }
    QListWidget& tableView() { return *table_; }
    QLineEdit& textField() { return *textField_; }
    QPushButton& recoveryButton() { return *button_; }
    KVMMailReaderView& webview() { return *webview_; }

    // The button.
    void onRecovery();

    // RecoveryView
    void setRows(const QStringList& rows) override;
    void showMail(const ReaderMailAddress& mail) override;

private:
    QListWidget* table_ = nullptr;
    QLineEdit* textField_ = nullptr;
    QPushButton* button_ = nullptr;
    KVMMailReaderView* webview_ = nullptr;
    std::unique_ptr<RecoveryController> controller_;
};

}  // namespace zorvel
