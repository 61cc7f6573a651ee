// Showing a mail that comes as EML (a file the program is asked to open, or
// an .eml attachment): the core converts it into a temporary local mail,
// which a detached reading pane shows. While the import runs a cover hides
// the empty pane; once it ends the cover goes either way: the mail shows,
// or the failure text "mail.eml.import.failed" does (a cover left spinning
// would report a failed import as one still running). The temporary mail is
// deleted locally when the import's owner goes; an import still running
// then is cancelled, and a temporary mail that comes all the same is
// deleted as it arrives.
//
// GUI thread; the import answers there.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "bridge/records/wan_mail.h"

namespace kvm {

class MailEmlImportView {
public:
    virtual ~MailEmlImportView() = default;
    virtual void setCoverShown(bool shown) = 0;
    virtual void showFailure(const QString& text) = 0;
    virtual void showMail(const WANMail& mail) = 0;
};

struct MailEmlImportEnvironment {
    // Starts the conversion; exactly one of the two answers comes later.
    using Start = std::function<void(std::function<void(const WANMail& mail)> done, std::function<void()> failed)>;
    Start start;
    // Cancels the running conversion (may be empty); its answers may still
    // come.
    std::function<void()> cancel;
    std::function<void(const WANMail& mail)> deleteLocalMail;
};

// What to import.
struct MailEmlSource {
    // An EML file on disk...
    QString filePath;
    // ...or an attachment of a stored mail.
    QString mailId;
    QString attachmentId;
    QString attachmentName;

    bool isAttachment() const { return filePath.isEmpty(); }
};

// The core's import for the first account: the file's or the attachment's.
MailEmlImportEnvironment defaultMailEmlImportEnvironment(const MailEmlSource& source);

class MailEmlImport {
public:
    MailEmlImport(MailEmlImportView& view, MailEmlImportEnvironment environment);
    // Deletes the temporary mail, if one came; cancels a running import.
    ~MailEmlImport();
    MailEmlImport(const MailEmlImport&) = delete;
    MailEmlImport& operator=(const MailEmlImport&) = delete;

    void start();
    static QString failureText();

    bool isRunning() const { return running_; }
    bool failed() const { return failed_; }
    const std::optional<WANMail>& mail() const { return mail_; }

private:
    MailEmlImportView& view_;
    MailEmlImportEnvironment environment_;
    bool running_ = false;
    bool failed_ = false;
    std::optional<WANMail> mail_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kvm
