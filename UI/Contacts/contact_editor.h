// The contact editor: a window of its own in which the user creates a
// personal contact or edits one: name, company and job title at the top,
// the primary e-mail and mobile, extension fields by kind (each with its
// label menu and delete button), the remark, an add-row menu and the save
// button. Saving validates the rows (the first failing row's alert, the
// window kept), then writes the contact with its extension fields; the
// window closes once the local write is reported, and stays, contents
// kept, with "alert.save.failed" when the write is refused. Fields of
// kinds the form does not show are written back unchanged. GUI thread.
#pragma once

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "bridge/foundation/wan_error.h"
#include "bridge/records/wan_bad_key_value.h"
#include "bridge/records/wan_contact.h"
#include "bridge/records/wan_folder.h"

class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QShortcut;

namespace kvm {

// One row of the form.
struct ContactEditRow {
    QString title;  // field key or label tag
    QString value;
    int type = 0;  // 0 e-mail, 1 mobile, 3-10 extension kinds 1-8, 11 remark
    int section = 0;
};

// The label tags offered per extension kind (1 to 8), the first the default.
const QList<QStringList>& contactRowTemplates();
QStringList contactRowTemplate(int kind);

// The form's data: sections 0 to 9 of rows, the header's two work fields,
// and the fields of kinds the form does not show.
struct ContactEditForm {
    QList<QList<ContactEditRow>> sections;
    QString name;
    QString company;
    QString jobTitle;
    QList<WANBadKeyValue> hidden;

    static ContactEditForm build(const WANContact& contact, const QList<WANBadKeyValue>& fields);
    QList<ContactEditRow> rows() const;
    void addRow(int kind);
    void removeRow(int index);
    void setValue(int index, const QString& value);
    void setTitle(int index, const QString& title);
};

// What a save writes, or the alert's text.
struct ContactEditResult {
    QString error;  // empty when valid
    WANMutableContact contact;
    QList<WANMutableBadKeyValue> fields;
};
ContactEditResult contactEditResult(const WANContact& base, const ContactEditForm& form, const QDate& today);

// The blocks of one queued write: `finished` once the local write is
// done, which runs `written`; `refused` with a refusal, which before the
// local write runs `failed` (the form stays open with what was typed) and
// after it says that the service refused the change, which stays here.
struct ContactWriteBlocks {
    std::function<void()> finished;
    std::function<void(const WANError&)> refused;
};
ContactWriteBlocks contactWriteBlocks(std::function<void()> written, std::function<void(const WANError&)> failed);

class ContactEditor final : public QWidget {
    Q_OBJECT

public:
    // Where the editor writes (the contact module in the program).
    struct Writer {
        // The stored copy among the personal folders, or null.
        std::function<WANContact(const WANContact&)> storedCopy;
        std::function<QList<WANBadKeyValue>(const WANContact&)> extendList;
        // Writes; `written` runs once the local write is reported, `failed`
        // when it is refused.
        std::function<void(const WANMutableContact& contact, const QList<WANMutableBadKeyValue>& fields,
                           bool update, QObject* receiver, std::function<void()> written,
                           std::function<void(const WANError&)> failed)>
            write;
    };
    static constexpr const char* kSendShortcutKey = "values.HotKey.Compose.Send";

    ContactEditor(const WANContact& contact, const QString& title, Writer writer, QWidget* parent = nullptr);

    // A new window for the contact (null: a new contact), kept by the
    // detached-window manager until it closes.
    static ContactEditor* open(const WANContact& contact);
    static Writer bridgeWriter();

    const ContactEditForm& form() const { return form_; }
    bool updating() const { return !stored_.isNull(); }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* companyField() const { return company_; }
    QLineEdit* jobTitleField() const { return jobTitle_; }
    QPushButton* saveButton() const { return save_; }
    QToolButton* addRowButton() const { return addRow_; }
    QList<QLineEdit*> rowFields() const;
    // Saves as the button does.
    void save();
    // The alert shown last (tests read it).
    QString lastAlert() const { return lastAlert_; }
    // The save shortcut changed in the preferences.
    void shortcutChanged();

protected:
    // Coming to the front reads the save shortcut again: the preferences
    // may have changed it meanwhile.
    void changeEvent(QEvent* event) override;

private:
    void rebuildRows();
    void alert(const QString& informative);

    WANContact contact_;
    WANContact stored_;
    Writer writer_;
    ContactEditForm form_;
    QLineEdit* name_;
    QLineEdit* company_;
    QLineEdit* jobTitle_;
    QWidget* rowsHolder_;
    QVBoxLayout* rowsLayout_;
    QToolButton* addRow_;
    QPushButton* save_;
    QShortcut* saveShortcut_;
    QString lastAlert_;
    bool saving_ = false;
};

}  // namespace kvm
