// A reading pane in a window of its own: a detached pane (it follows only
// the folder; its delete closes the window), for a stored conversation or
// mail (the list's Return and double click, a notification's mail) or for
// a mail that comes as EML. While an import
// runs a white cover with a spinner hides the empty pane; a failed import
// takes the cover away and says so. Escape closes the window; closing it
// deletes it, and with it the imported temporary mail.
// GUI thread.
#pragma once

#include <QLabel>
#include <QWidget>
#include <memory>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_eml_import.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reading_pane_view.h"

class KVMSpinnerView;

namespace kvm {

class DetachedReaderWindow : public QWidget, public MailEmlImportView {
    Q_OBJECT

public:
    DetachedReaderWindow(ConversationDetailEnvironment tables = defaultConversationDetailEnvironment(),
                         ReadingPaneEnvironment pane = KVMMailTableViewController::defaultReadingPaneEnvironment(),
                         ReadingPaneActionsEnvironment actions = {}, QWidget* parent = nullptr,
                         int64_t viewMode = 0);
    ~DetachedReaderWindow() override;

    // Opens a window that imports `source` and shows the mail; it lives
    // until it closes. `import` empty: the core's import.
    static DetachedReaderWindow* openEml(const MailEmlSource& source, MailEmlImportEnvironment import = {},
                                         ConversationDetailEnvironment tables = defaultConversationDetailEnvironment());

    // The attached mail `attachmentId` (named `fileName`) of the mail
    // `mailItemId` in a window of its own: what a mail cell's attachment
    // hook for ".eml" files calls.
    static void openEmlAttachment(const QString& mailItemId, const QString& attachmentId, const QString& fileName);

    // A stored mail in a window of its own, kept under `key`: a second
    // request for the same key brings that window to the front. `viewMode`
    // 1: read-only, no actions in its bar (a contact's mail list).
    static DetachedReaderWindow* openMail(const QString& key, const WANMail& mail,
                                          ConversationDetailEnvironment tables = defaultConversationDetailEnvironment(),
                                          int64_t viewMode = 0);

    // A stored conversation in a window of its own, kept under `key` as
    // `openMail` keeps its windows.
    static DetachedReaderWindow* openSession(const QString& key, const WANSession& session,
                                             ConversationDetailEnvironment tables = defaultConversationDetailEnvironment());
    // How many windows are kept by key (each until it closes).
    static size_t keptWindowCount();

    // A stored conversation, all its mails.
    void showSession(const WANSession& session);

    // Imports and shows the mail (once).
    void importEml(MailEmlImportEnvironment import);

    KVMMailTableViewController* pane() const { return pane_; }
    QWidget* cover() const { return cover_; }
    QLabel* failureLabel() const { return failure_; }
    MailEmlImport* import() const { return import_.get(); }

    // ---- MailEmlImportView
    void setCoverShown(bool shown) override;
    void showFailure(const QString& text) override;
    void showMail(const WANMail& mail) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The window is titled as its pane, in the interface's language when
    // the mail has no subject.
    void takePaneTitle(bool noSubject);

    const int64_t viewMode_;
    KVMMailTableViewController* pane_;
    QWidget* cover_;
    KVMSpinnerView* spinner_;
    QLabel* failure_;
    std::unique_ptr<MailEmlImport> import_;
};

}  // namespace kvm
