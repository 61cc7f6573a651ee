/*
 * Builds the window in which one contact is created or edited, and carries what was typed there to
 * storage. ContactEditForm::build() sorts the contact and its extension fields into ten sections;
 * rebuildRows() shows them as one flat list, and the row widgets write each change back into the
 * form by flat index. save() adds the header fields, has contactEditResult() check and convert the
 * form, and hands the result to the Writer, which bridgeWriter() connects to the contact and
 * folder modules. contactWriteBlocks() then decides whether a refusal goes back to the window or
 * out as a notification. The flat index is what ties widgets to form, so a change in the number of
 * rows must be followed by rebuildRows().
 */
#include "UI/Contacts/contact_editor.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionMenuItem>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "Infrastructure/Shell/dissociate_window_manager.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Contacts/contact_folder_list.h"
#include "UI/Contacts/contact_list.h"
#include "UI/Contacts/contact_localization.h"
#include "UI/Components/Common/kvm_small_views.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/nsview_wanex.h"
#include "UI/Mail/Compose/compose_window.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "bridge/contact/wan_contact_module.h"
#include "bridge/mail_common/wan_folder_module.h"

namespace kvm {

namespace {

// Row types run from 0 to 11: 0 is the e-mail, 1 the mobile and 11 the remark. None of the three
// is an extension type, so removeRow() leaves them in place.
constexpr int kRemarkType = 11;

// An extension row's type is its kind plus 2, so kinds 1 to 8 become types 3 to 10; a date row,
// kind 4, has type 6. The code that saves a row or looks up its labels subtracts the 2 again.
bool extensionType(int type) { return type >= 3 && type <= 10; }

// Names and values in the contact screens' text colour; the line under the
// header and the one over the footer.
const QColor kContactEditTextColor(60, 59, 79);
const QColor kHeaderLineColor(227, 232, 235);
const QColor kFooterLineColor(178, 181, 184);

// A line one pixel high, painted as the widget's background. The palette colour shows because
// autoFillBackground is set; without it the frame would stay transparent.
QFrame* editorLine(const QColor& color, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette fill = line->palette();
    fill.setColor(QPalette::Window, color);
    line->setPalette(fill);
    return line;
}

}  // namespace

// The tags double as the keys under which fields are stored; KVMContactLocalization turns them
// into the labels shown. The outer list is 8 long whatever the file holds, which
// contactRowTemplate() relies on when it indexes it.
const QList<QStringList>& contactRowTemplates() {
    // Read once: an array of 8 arrays of tags, kind 1 to 8 (e-mail, phone,
    // address, date, work, instant messaging, community, home).
    static const QList<QStringList> templates = [] {
        QList<QStringList> out(8);
        QFile file(QStringLiteral(":/contacts/Contact.plist"));
        const QJsonDocument document =
            file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()) : QJsonDocument();
        // A file that is missing or no JSON array gives an empty array here: the error is logged
        // and all 8 lists stay empty. With 7 or 9 lists the error is logged too, but those within
        // the first 8 are still used. Tags that are not strings are skipped.
        const QJsonArray kinds = document.array();
        if (kinds.size() != 8) {
            zorvel::Logger::error("[ERROR]==>Contact.plist does not hold 8 lists of row tags");
        }
        for (qsizetype kind = 0; kind < out.size() && kind < kinds.size(); ++kind) {
            for (const QJsonValue& tag : kinds[kind].toArray()) {
                if (tag.isString()) out[kind].append(tag.toString());
            }
        }
        return out;
    }();
    return templates;
}

// Kinds count from 1, the lists from 0. A kind out of range gives an empty list, and callers take
// the first tag with value(0), which answers an empty string for an empty list instead of failing.
QStringList contactRowTemplate(int kind) {
    if (kind < 1 || kind > 8) return {};
    return contactRowTemplates()[kind - 1];
}

// Section 0 holds the e-mail and the mobile, sections 1 to 8 the fields of the kind with that
// number, section 9 the remark. A null contact gives the same layout with empty values: without
// fields that makes six rows, namely e-mail, mobile, one blank row each for kinds 3, 4 and 8, and
// the remark.
ContactEditForm ContactEditForm::build(const WANContact& contact, const QList<WANBadKeyValue>& fields) {
    ContactEditForm form;
    form.sections.resize(10);
    bool companyTaken = false;
    bool titleTaken = false;
    QList<WANBadKeyValue> shown;
    for (const WANBadKeyValue& field : fields) {
        // The first company name and the first title of kind 5 fill the header; later ones become
        // ordinary rows. With companyName "A" and then companyName "B", the header shows A and
        // section 5 gets a row with B. The two flags make sure that a second value neither
        // replaces the first nor is lost.
        if (field.flag() == 5 && field.key() == QLatin1String("companyName") && !companyTaken) {
            companyTaken = true;
            form.company = field.value();
        } else if (field.flag() == 5 && field.key() == QLatin1String("title") && !titleTaken) {
            titleTaken = true;
            form.jobTitle = field.value();
        } else if (field.flag() >= 1 && field.flag() <= 8) {
            shown.append(field);
        } else {
            // Flags outside 1 to 8 have no section. They are kept aside so that
            // contactEditResult() can write them back; a field dropped here would be missing from
            // the list handed to the writer.
            form.hidden.append(field);
        }
    }
    form.name = contact.isNull() ? QString() : contact.name();
    form.sections[0].append({QStringLiteral("email"), contact.isNull() ? QString() : contact.email(), 0, 0});
    form.sections[0].append({QStringLiteral("mobile"), contact.isNull() ? QString() : contact.mobile(), 1, 0});
    for (const WANBadKeyValue& field : shown) {
        const int flag = static_cast<int>(field.flag());
        // The flag is a valid section index because only flags 1 to 8 were put in `shown`. Fields
        // of one kind keep the order in which they came.
        form.sections[flag].append({field.key(), field.value(), flag + 2, flag});
    }
    // Address, date and home offer a blank row when the contact has none. Left empty, it is not
    // saved, because contactEditResult() skips extension rows without text.
    for (int kind : {3, 4, 8}) {
        if (form.sections[kind].isEmpty()) form.sections[kind].append({contactRowTemplate(kind).value(0), {}, kind + 2, kind});
    }
    form.sections[9].append({QStringLiteral("remark"), contact.isNull() ? QString() : contact.remark(), kRemarkType, 9});
    return form;
}

// The order of the sections defines the flat index that locateRow() resolves, so both must walk
// them alike. The remark's section comes last, and rebuildRows() counts on that when it gives the
// last row its greater height.
QList<ContactEditRow> ContactEditForm::rows() const {
    QList<ContactEditRow> all;
    for (const auto& section : sections) all.append(section);
    return all;
}

namespace {

// The section and position of the flat row `index`.
bool locateRow(const QList<QList<ContactEditRow>>& sections, int index, int& section, int& position) {
    // The index is reduced by the size of each section passed. With section sizes 2, 0, 0, 1, 1,
    // index 3 becomes 1 after section 0, stays 1 through the two empty ones, becomes 0 after
    // section 3 and so names position 0 of section 4. A negative index, or one past the end,
    // answers false and leaves the outputs as they were.
    if (index < 0) return false;
    for (int s = 0; s < sections.size(); ++s) {
        if (index < sections[s].size()) {
            section = s;
            position = index;
            return true;
        }
        index -= int(sections[s].size());
    }
    return false;
}

}  // namespace

// The new row goes to the end of its kind's section, not to the end of the list, so the rows of
// later sections move down by one and their flat indexes change. It starts with the kind's first
// tag and no value.
void ContactEditForm::addRow(int kind) {
    if (kind < 1 || kind > 8) return;
    sections[kind].append({contactRowTemplate(kind).value(0), {}, kind + 2, kind});
}

// Takes away extension rows only; for the e-mail, the mobile, the remark or an index out of range
// nothing happens. The rows behind the removed one move up, so indexes held by widgets are stale
// until rebuildRows() has run.
void ContactEditForm::removeRow(int index) {
    int s = 0, p = 0;
    if (locateRow(sections, index, s, p) && extensionType(sections[s][p].type)) sections[s].removeAt(p);
}

// Leaves the number of rows alone, so the text widgets can call it on each change without the rows
// being made again. An index out of range is ignored.
void ContactEditForm::setValue(int index, const QString& value) {
    int s = 0, p = 0;
    if (locateRow(sections, index, s, p)) sections[s][p].value = value;
}

void ContactEditForm::setTitle(int index, const QString& title) {
    int s = 0, p = 0;
    if (locateRow(sections, index, s, p)) sections[s][p].title = title;
}

// Stops at the first value that does not pass, the name first and then the rows in their flat
// order. The contact and fields are then only partly filled, so a caller must look at `error`
// before using them. `today` serves as the sample date in the date message and takes no part in
// the check.
ContactEditResult contactEditResult(const WANContact& base, const ContactEditForm& form, const QDate& today) {
    ContactEditResult result;
    // Starting from a copy of the base keeps what the form has no row for, such as the folder RID
    // that the bridge's update uses to find the folder.
    result.contact = base.isNull() ? WANMutableContact() : base.mutableCopy();
    const QString name = form.name.trimmed();
    if (name.isEmpty()) {
        result.error = localized(QStringLiteral("alert.contact.username.invalid"));
        return result;
    }
    result.contact.setName(name);
    const auto field = [](int kind, const QString& key, const QString& value) {
        WANMutableBadKeyValue f;
        f.setFlag(kind);
        f.setKey(key);
        f.setValue(value);
        return f;
    };
    const QString company = form.company.trimmed();
    const QString title = form.jobTitle.trimmed();
    // The header values go first in the list, ahead of the rows of kind 5. If the fields are read
    // back in this order, build() meets them before any further company name or title and puts
    // them in the header again. An empty header value adds no field.
    if (!company.isEmpty()) result.fields.append(field(5, QStringLiteral("companyName"), company));
    if (!title.isEmpty()) result.fields.append(field(5, QStringLiteral("title"), title));
    for (const ContactEditRow& row : form.rows()) {
        const QString text = row.value.trimmed();
        switch (row.type) {
        case 0:
            // An empty address is accepted and set as such, which is how clearing the row removes
            // it from the contact. The mobile below follows the same rule.
            if (!text.isEmpty() && !string::isValidEmailAddress(text)) {
                result.error = localized(QStringLiteral("alert.contact.email.invalid"));
                return result;
            }
            result.contact.setEmail(text);
            break;
        case 1:
            if (!text.isEmpty() && !string::isValidateMobile(text)) {
                result.error = localized(QStringLiteral("alert.contact.mobile.invalid"));
                return result;
            }
            result.contact.setMobile(text);
            break;
        case kRemarkType: result.contact.setRemark(text); break;
        default:
            if (!extensionType(row.type)) break;
            if (row.type == 3 && !text.isEmpty() && !string::isValidEmailAddress(text)) {
                result.error = localized(QStringLiteral("alert.contact.email.invalid"));
                return result;
            }
            // The text must be a real calendar date in this form: 2024-02-29 passes, 2024-02-30
            // does not. An empty date is let through and then left out below.
            if (row.type == 6 && !text.isEmpty() &&
                !QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid()) {
                result.error = localized(QStringLiteral("alert.contact.date.invalid"))
                                   .arg(today.toString(QStringLiteral("yyyy-MM-dd")));
                return result;
            }
            // Undoes the shift of the row types: a date row of type 6 is written with flag 4. The
            // row's tag becomes the key, and a row without text gives no field, so emptying a
            // value has the same effect as deleting its row.
            if (!text.isEmpty()) result.fields.append(field(row.type - 2, row.title, text));
        }
    }
    // Fields of kinds the form does not show go back as they were.
    for (const WANBadKeyValue& hidden : form.hidden) result.fields.append(field(hidden.flag(), hidden.key(), hidden.value()));
    setContactNameForms(result.contact);
    return result;
}

// Qt::Window makes this a window of its own even when it has a parent. Members are initialised in
// the order in which the class declares them, so rowsHolder_ has to be declared before
// rowsLayout_, which is built on it.
ContactEditor::ContactEditor(const WANContact& contact, const QString& title, Writer writer, QWidget* parent)
    : QWidget(parent, Qt::Window),
      contact_(contact),
      writer_(std::move(writer)),
      name_(new QLineEdit(this)),
      company_(new QLineEdit(this)),
      jobTitle_(new QLineEdit(this)),
      rowsHolder_(new QWidget(this)),
      rowsLayout_(new QVBoxLayout(rowsHolder_)),
      addRow_(new QToolButton(this)),
      save_(new QPushButton(this)),
      saveShortcut_(new QShortcut(this)) {
    setObjectName(QStringLiteral("ContactEditor"));
    view::setBackgroundColor(this, Qt::white);
    setWindowTitle(title);
    setAccessibleName(title);
    // The contact passed in may be a copy from elsewhere. When the writer finds a stored row, that
    // row replaces it, so the extension fields read next and the base that save() edits both
    // belong to the stored contact. Otherwise the contact is used as given.
    if (!contact_.isNull() && writer_.storedCopy) stored_ = writer_.storedCopy(contact_);
    if (!stored_.isNull()) contact_ = stored_;
    const QList<WANBadKeyValue> fields =
        (!contact_.isNull() && writer_.extendList) ? writer_.extendList(contact_) : QList<WANBadKeyValue>();
    form_ = ContactEditForm::build(contact_, fields);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    auto* header = new QHBoxLayout;
    auto* avatar = new QLabel(this);
    avatar->setFixedSize(48, 48);
    avatar->setAccessibleName(QStringLiteral("Avatar"));
    avatar->setStyleSheet(QStringLiteral("background: rgb(221,221,221); border-radius: 24px"));
    header->addWidget(avatar);
    auto* lines = new QVBoxLayout;
    const auto setUp = [](QLineEdit* edit, const QString& word, const QString& value) {
        const QString label = KVMContactLocalization::label(word);
        edit->setPlaceholderText(label);
        edit->setAccessibleName(label);
        edit->setText(value);
    };
    setUp(name_, QStringLiteral("name"), form_.name);
    setUp(company_, QStringLiteral("companyName"), form_.company);
    setUp(jobTitle_, QStringLiteral("title"), form_.jobTitle);
    name_->setFont(KVMUIConfiguration::systemFont(16, QFont::Medium));
    for (QLineEdit* field : {company_, jobTitle_}) field->setFont(KVMUIConfiguration::systemFont(14));
    for (QLineEdit* field : {name_, company_, jobTitle_}) {
        QPalette text = field->palette();
        text.setColor(QPalette::Text, kContactEditTextColor);
        field->setPalette(text);
    }
    lines->addWidget(name_);
    lines->addWidget(company_);
    lines->addWidget(jobTitle_);
    header->addLayout(lines, 1);
    layout->addLayout(header);
    layout->addSpacing(12);
    layout->addWidget(editorLine(kHeaderLineColor, this));
    rowsLayout_->setContentsMargins(0, 8, 0, 8);
    rowsLayout_->setSpacing(0);
    layout->addWidget(rowsHolder_, 1);
    layout->addWidget(editorLine(kFooterLineColor, this));
    layout->addSpacing(12);
    auto* footer = new QHBoxLayout;
    addRow_->setText(localized(QStringLiteral("contact.edit.add.row")));
    addRow_->setAccessibleName(addRow_->text());
    addRow_->setFont(KVMUIConfiguration::systemFont(12));
    addRow_->setAutoRaise(true);
    addRow_->setStyleSheet(QStringLiteral("QToolButton { color: rgb(99,99,99); }"
                                          "QToolButton::menu-indicator { image: none; width: 0; }"));
    addRow_->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(addRow_);
    for (int kind = 1; kind <= 8; ++kind) {
        // The order of the words must follow the numbering of the kinds: kind 4 takes words[3],
        // "date".
        static const char* const words[] = {"email", "phone", "address", "date", "work", "im", "community", "home"};
        menu->addAction(KVMContactLocalization::label(QString::fromLatin1(words[kind - 1])), this, [this, kind] {
            // The rows can be rebuilt at once because this menu hangs on the footer button, which
            // rebuildRows() leaves alone. Nothing typed in the rows is lost: their text is already
            // in form_.
            form_.addRow(kind);
            rebuildRows();
        });
    }
    addRow_->setMenu(menu);
    footer->addWidget(addRow_);
    footer->addStretch();
    save_->setText(localized(QStringLiteral("common.save")));
    save_->setAccessibleName(save_->text());
    save_->setDefault(true);
    save_->setFont(KVMUIConfiguration::systemFont(16));
    // White on the save blue, corners of 4; the system's blue while it is
    // pressed, and a ring while the keyboard is on it.
    save_->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgb(58,145,252); border: none;"
                                        " border-radius: 4px; padding: 6px 24px; }"
                                        "QPushButton:pressed { background: rgb(0,122,255); }"
                                        "QPushButton:focus { border: 2px solid rgb(24,96,196); padding: 4px 22px; }"
                                        "QPushButton:disabled { background: rgb(160,196,240); }"));
    connect(save_, &QPushButton::clicked, this, &ContactEditor::save);
    footer->addWidget(save_);
    layout->addLayout(footer);
    connect(saveShortcut_, &QShortcut::activated, this, &ContactEditor::save);
    // The base windows' close shortcut.
    auto* closeKey = new QShortcut(QKeySequence::Close, this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    // The shortcut was created without a key; this gives it one. It must come after saveShortcut_
    // exists.
    shortcutChanged();
    rebuildRows();
    resize(480, 620);
}

// The save key is the compose window's send key, one shortcut for both; a
// first editor stores the compose window's default (Shift+Ctrl+Return), so
// that opening this editor first does not change how a mail is sent.
void ContactEditor::shortcutChanged() {
    QSettings* settings = compose::composeProgram().settings.get();
    compose::storeDefaultSendShortcut(settings);
    saveShortcut_->setKey(compose::sendShortcut(settings));
}

void ContactEditor::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // ActivationChange comes both when the window gains and when it loses activation; the second
    // test keeps the gain. Reading the key again at that moment picks up a send shortcut changed
    // while another window was in front.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) shortcutChanged();
}

namespace {

// A row label's menu item: the label, a blank and U+200D, as the row's
// label button shows it.
QString labelMenuTitle(const QString& tag) { return KVMContactLocalization::label(tag) + QStringLiteral(" \u200D"); }

// Draws a label menu's items right-aligned in (51, 51, 51), cut at the tail
// when the menu is narrower than a label; the rest of each item (its
// highlight, its check) as the application's style draws it.
class LabelMenuStyle final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // Anything but an ordinary menu item, separators included, goes to the base style
        // unchanged. The cast answers null for an option of another type, so it has to be tested
        // before menuItemType is read.
        if (element != CE_MenuItem || !item || item->menuItemType != QStyleOptionMenuItem::Normal) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The base style draws a copy without text, which gives the background, highlight and
        // check mark; the label is then drawn over it. With the text left in, it would appear
        // twice.
        QStyleOptionMenuItem bare(*item);
        bare.text.clear();
        QProxyStyle::drawControl(element, &bare, painter, widget);
        // The margin is taken from both sides: an item 120 wide leaves 96 for the label, and a
        // longer one is cut to that width with an ellipsis.
        const QRect room = item->rect.adjusted(kLabelMenuMargin, 0, -kLabelMenuMargin, 0);
        painter->save();
        painter->setFont(item->font);
        const bool lit = (item->state & State_Selected) && (item->state & State_Enabled);
        painter->setPen(lit ? item->palette.color(QPalette::HighlightedText) : kLabelMenuColor);
        painter->drawText(room, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(item->font).elidedText(item->text, Qt::ElideRight, room.width()));
        painter->restore();
    }

    static constexpr int kLabelMenuMargin = 12;
    static inline const QColor kLabelMenuColor{51, 51, 51};
};

// Shows an extension row's delete button while the pointer is over the row
// or the button has the keyboard.
class RowHover final : public QObject {
public:
    RowHover(QWidget* row, QGraphicsOpacityEffect* fade, QWidget* button) : QObject(row), fade_(fade), button_(button) {
        // The filter listens on the button here and on the row where rebuildRows() installs it.
        // Both are needed: the row reports the pointer, the button the keyboard focus. As a child
        // of the row, the filter is deleted with it.
        button->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::HoverEnter:
        case QEvent::Enter:
        case QEvent::FocusIn: fade_->setOpacity(1.0); break;
        case QEvent::HoverLeave:
        case QEvent::Leave:
        case QEvent::FocusOut:
            // One reason to show the button may end while the other still holds. Tabbing away with
            // the pointer on the row keeps it visible, and so does moving the pointer off while
            // the button has the focus. The parent is the row given to the constructor, which is
            // what makes the cast valid.
            if (!button_->hasFocus() && !static_cast<QWidget*>(parent())->underMouse()) fade_->setOpacity(0.0);
            break;
        default: break;
        }
        // The base answers false, so the events still reach the row and the button; the filter
        // only watches.
        return QObject::eventFilter(watched, event);
    }

private:
    QGraphicsOpacityEffect* fade_;
    QWidget* button_;
};

}  // namespace

// Lists the single-line fields of the rows. The header's three fields are children of the window,
// not of rowsHolder_, and the remark is a text view, so neither is among them.
QList<QLineEdit*> ContactEditor::rowFields() const { return rowsHolder_->findChildren<QLineEdit*>(); }

// Throws away the row widgets and makes them again from form_, which therefore has to be up to
// date first. Focus and cursor position in the old rows are not carried over. The tab order is
// chained anew from the job title through the rows to the footer.
void ContactEditor::rebuildRows() {
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        // The widgets are deleted later because this can run inside the click of a row's own
        // delete button, which must outlive its signal. The layout items, among them the stretch
        // at the end, belong to the caller once taken and can go at once.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const QList<ContactEditRow> rows = form_.rows();
    QWidget* previous = jobTitle_;
    for (int i = 0; i < rows.size(); ++i) {
        const ContactEditRow& row = rows[i];
        auto* line = new QWidget(rowsHolder_);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        // Rows 44 high; the last one (the remark) 99.
        line->setFixedHeight(i == rows.size() - 1 ? 99 : 44);
        // A line over every row but the first, the remark's in full colour.
        if (i > 0) {
            QColor top = kHeaderLineColor;
            if (row.type != kRemarkType) top.setAlphaF(0.5);
            view::addBorder(line, view::BorderTop, top);
        }
        QWidget* field = nullptr;
        if (row.type == kRemarkType) {
            auto* remark = new KVTextView(line);
            remark->setAcceptRichText(false);
            remark->setPlainText(row.value);
            remark->setFont(KVMUIConfiguration::systemFont(14));
            remark->setFrameShape(QFrame::NoFrame);
            remark->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            remark->placeHolderString =
                attributed::fromString(localized(QStringLiteral("contact.edit.add.remark")), QColor(153, 153, 153),
                                       KVMUIConfiguration::systemFont(14), Qt::AlignLeft)
                    .value_or(KVMAttributedString{});
            QPalette colours = remark->palette();
            colours.setColor(QPalette::Text, kContactEditTextColor);
            remark->setPalette(colours);
            remark->setAccessibleName(KVMContactLocalization::label(QStringLiteral("remark")));
            remark->setTabChangesFocus(true);
            remark->setFixedHeight(80);
            // The handlers keep the row's index by value, which holds until the next rebuild. The
            // connection is made after setPlainText(), so filling the widget does not write back
            // to the form.
            connect(remark, &QTextEdit::textChanged, this, [this, i, remark] { form_.setValue(i, remark->toPlainText()); });
            h->addWidget(remark);
            field = remark;
        } else {
            QString label = KVMContactLocalization::label(row.title);
            QString placeholder;
            if (extensionType(row.type)) {
                // The label: a right-aligned title whose menu offers the
                // kind's labels.
                const QStringList tags = contactRowTemplate(row.type - 2);
                // A stored tag that the list lacks gives -1, which becomes 0: the button then
                // shows the first label while form_ keeps the stored tag, and saves it, until a
                // label is chosen from the menu.
                const int at = std::max<qsizetype>(0, tags.indexOf(row.title));
                auto* labels = new QPushButton(line);
                labels->setFlat(true);
                labels->setAccessibleName(QStringLiteral("Label of row %1").arg(i + 1));
                labels->setFixedWidth(120);
                labels->setStyleSheet(QStringLiteral("QPushButton { color: rgb(51,51,51); font-size: 14px; border: none;"
                                                     " text-align: right; padding-right: 12px; }"
                                                     "QPushButton::menu-indicator { image: none; width: 0; }"));
                auto* menu = new QMenu(labels);
                auto* menuStyle = new LabelMenuStyle;
                // QWidget::setStyle() does not take ownership, so the menu is made the style's
                // parent and deletes it along with itself.
                menuStyle->setParent(menu);
                menu->setStyle(menuStyle);
                menu->setFont(KVMUIConfiguration::systemFont(14));
                menu->setMinimumWidth(labels->width());
                for (const QString& tag : tags) {
                    QAction* choice = menu->addAction(labelMenuTitle(tag));
                    connect(choice, &QAction::triggered, this, [this, i, tag] {
                        form_.setTitle(i, tag);
                        // After the menu has closed: the rows are made again.
                        QMetaObject::invokeMethod(this, [this] { rebuildRows(); }, Qt::QueuedConnection);
                    });
                }
                labels->setMenu(menu);
                labels->setText(tags.isEmpty() ? QString() : labelMenuTitle(tags[at]));
                h->addWidget(labels);
                label = tags.isEmpty() ? QString() : KVMContactLocalization::label(tags[at]);
                // The field's hint is the chosen item's title without its joiner.
                placeholder = QString(labels->text()).remove(QChar(0x200D));
                setTabOrder(previous, labels);
                previous = labels;
            } else {
                auto* title = new QLabel(label, line);
                title->setFixedWidth(120);
                title->setFont(KVMUIConfiguration::systemFont(14));
                QPalette colours = title->palette();
                colours.setColor(QPalette::WindowText, QColor(51, 51, 51));
                title->setPalette(colours);
                h->addWidget(title);
            }
            auto* edit = new QLineEdit(line);
            edit->setFont(KVMUIConfiguration::systemFont(14));
            QPalette colours = edit->palette();
            colours.setColor(QPalette::Text, kContactEditTextColor);
            edit->setPalette(colours);
            edit->setText(row.value);
            // The placeholder is still null for the e-mail and the mobile, which have no label
            // menu; their fixed label serves as the hint.
            edit->setPlaceholderText(placeholder.isNull() ? label : placeholder);
            edit->setAccessibleName(label);
            connect(edit, &QLineEdit::textChanged, this, [this, i](const QString& text) { form_.setValue(i, text); });
            h->addWidget(edit, 1);
            field = edit;
            if (extensionType(row.type)) {
                auto* remove = new QToolButton(line);
                remove->setText(QStringLiteral("\u2212"));
                remove->setAccessibleName(QStringLiteral("Delete %1").arg(label));
                remove->setAutoRaise(true);
                // Shown while the pointer is over its row (or the keyboard
                // is on it); transparent otherwise, so that the row keeps
                // its place and the button its place in the tab order.
                auto* fade = new QGraphicsOpacityEffect(remove);
                fade->setOpacity(0.0);
                remove->setGraphicsEffect(fade);
                // Without this attribute the row gets no HoverEnter and HoverLeave events for the
                // filter to act on.
                line->setAttribute(Qt::WA_Hover);
                // The row's half of the filter; the constructor has already put it on the button.
                // Destroying the row destroys the filter as well, so rebuildRows() has nothing to
                // clean up.
                line->installEventFilter(new RowHover(line, fade, remove));
                connect(remove, &QToolButton::clicked, this, [this, i] {
                    form_.removeRow(i);
                    rebuildRows();
                });
                h->addWidget(remove);
                rowsLayout_->addWidget(line);
                // `previous` is the label button by now, so Tab goes from the label to the field
                // to the delete button and on to the next row.
                setTabOrder(previous, field);
                setTabOrder(field, remove);
                previous = remove;
                // This branch has already added the row and set its tab order; running on into the
                // shared lines below would do both again.
                continue;
            }
        }
        rowsLayout_->addWidget(line);
        setTabOrder(previous, field);
        previous = field;
    }
    rowsLayout_->addStretch();
    setTabOrder(previous, addRow_);
    setTabOrder(addRow_, save_);
}

// open() returns at once, so the caller goes on while the box is showing. The box blocks this
// editor alone, not the other windows, and deletes itself when closed. The text is also kept in
// lastAlert_.
void ContactEditor::alert(const QString& informative) {
    lastAlert_ = informative;
    auto* box = new QMessageBox(QMessageBox::Information, windowTitle(), localized(QStringLiteral("alert.save.failed")),
                                QMessageBox::NoButton, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setInformativeText(informative);
    box->addButton(localized(QStringLiteral("common.confirm")), QMessageBox::AcceptRole);
    box->open();
}

void ContactEditor::save() {
    // Disabling the button does not stop the shortcut, which calls this method directly; the flag
    // covers both. It is cleared when the write fails, and stays set after a success, since the
    // window then closes.
    if (saving_) return;
    // The three header fields have no change handlers, unlike the rows, so their text is fetched
    // here. Without these lines the form would still hold the values it was built with.
    form_.name = name_->text();
    form_.company = company_->text();
    form_.jobTitle = jobTitle_->text();
    ContactEditResult result = contactEditResult(contact_, form_, QDate::currentDate());
    if (!result.error.isEmpty()) {
        alert(result.error);
        return;
    }
    if (!writer_.write) return;
    saving_ = true;
    save_->setEnabled(false);
    // Taken once before the write, so that the notification sent afterwards matches the kind of
    // write that was asked for.
    const bool update = updating();
    // The window can be gone by the time an answer comes. The pointer is then null: a success is
    // still announced to the other views, but nothing of the editor is touched.
    QPointer<ContactEditor> self(this);
    const WANMutableContact written = result.contact;
    writer_.write(
        result.contact, result.fields, update, this,
        [self, written, update] {
            biz::NotificationBus::shared().post(
                QString::fromLatin1(update ? kSelectedContactNotification : kAddContactNotification),
                {{QString::fromLatin1(kSelectedContactKey), QVariant::fromValue(WANContact(written))}});
            if (self) self->close();
        },
        [self](const WANError& error) {
            // Refused before the local write: everything typed stays.
            if (!self) return;
            self->saving_ = false;
            self->save_->setEnabled(true);
            self->alert(error.message());
        });
}

// Makes the two callbacks of one write, which share a flag saying whether the local write has
// finished. A refusal before that goes to `failed`, and the editor stays open with its text; one
// after it goes out as a notification, since the editor has been told of success. Each write needs
// its own pair.
ContactWriteBlocks contactWriteBlocks(std::function<void()> written, std::function<void(const WANError&)> failed) {
    // Held by a shared pointer because the callbacks are copied and stored separately, and all
    // copies must see the same flag.
    auto done = std::make_shared<bool>(false);
    ContactWriteBlocks blocks;
    blocks.finished = [done, written = std::move(written)] {
        *done = true;
        if (written) written();
    };
    blocks.refused = [done, failed = std::move(failed)](const WANError& error) {
        if (!*done) {
            if (failed) failed(error);
            return;
        }
        // The change stays here (it is not undone behind the user's back);
        // the user hears that the service has not taken it.
        const QString text = localized(QStringLiteral("contact.save.refused"));
        // The service's reason follows the general text after a colon when there is one; with an
        // empty message the general text stands alone.
        biz::NotificationBus::shared().post(
            QStringLiteral("kMailNotificationShowFailed"),
            {{QStringLiteral("msg"), error.message().isEmpty() ? text : text + QStringLiteral(": ") + error.message()}});
    };
    return blocks;
}

ContactEditor::Writer ContactEditor::bridgeWriter() {
    Writer writer;
    // Looks for the stored row by the surest key the contact has: its RID, or without one its item
    // ID within its folder, and at last its e-mail address. Answers a null contact when a module
    // or the account is missing, or when nothing matches.
    writer.storedCopy = [](const WANContact& contact) {
        auto contacts = WANContactModule::GetInstance();
        auto folders = WANFolderModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        if (!contacts || !folders || !account) return WANContact();
        const QList<WANFolder> personal =
            folders->foldersWithTypes(*account, {kPersonalFolderType, kContactGroupType});
        const auto inFolders = [&](quint64 rid) {
            for (const WANFolder& f : personal) {
                if (f.rid() == rid) return f;
            }
            return WANFolder();
        };
        if (contact.rid() != 0) {
            const WANContact row = contacts->findContactWithRid(qint64(contact.rid()), *account);
            // A row counts only if it lies in one of the user's own contact folders. A RID that
            // leads to a row in some other folder is passed over, and the search goes on with the
            // address.
            if (!row.isNull() && !inFolders(row.folderRID()).isNull()) return row;
        } else if (!contact.itemID().isEmpty() && contact.folderRID() != 0) {
            const WANFolder folder = inFolders(contact.folderRID());
            if (!folder.isNull()) {
                const WANContact row = contacts->findContactWithItemIDInFolder(contact.itemID(), folder, *account);
                if (!row.isNull()) return row;
            }
        }
        if (contact.email().isEmpty()) return WANContact();
        return contacts->findContactWithEmailInFolders(contact.email(), personal, false, *account);
    };
    writer.extendList = [](const WANContact& contact) {
        auto contacts = WANContactModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        return contacts && account ? contacts->findExtendList(contact, *account) : QList<WANBadKeyValue>();
    };
    writer.write = [](const WANMutableContact& contact, const QList<WANMutableBadKeyValue>& fields, bool update,
                      QObject*, std::function<void()> written, std::function<void(const WANError&)> failed) {
        auto contacts = WANContactModule::GetInstance();
        auto folders = WANFolderModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        // Nothing has been written yet, so `failed` is called directly: the editor shows the
        // message and can be used again. It is called without a test, so callers have to pass one.
        if (!contacts || !folders || !account) {
            failed(WANError(1, QStringLiteral("no account"), QString()));
            return;
        }
        // The blocks outlive the window: a refusal of the queued send
        // comes once it has closed and is said all the same.
        const ContactWriteBlocks blocks = contactWriteBlocks(std::move(written), std::move(failed));
        const auto& finished = blocks.finished;
        const auto& refused = blocks.refused;
        WANMutableContact copy = contact;
        if (update) {
            const WANFolder folder = folders->folderWithFolderRid(*account, qint64(copy.folderRID()));
            // The application object is the receiver in place of the editor, whose own pointer is
            // ignored above. With the editor as receiver, a late answer could be lost when the
            // window closes.
            contacts->updateContactEx(copy, fields, folder, *account, qApp, finished, {}, refused);
            return;
        }
        // A new contact goes to the folder named "ungrouped". If there is none, the folder stays
        // null and the contact gets folder RID 0; the contact is handed on all the same.
        WANFolder ungrouped;
        for (const WANFolder& f : folders->foldersWithType(*account, kPersonalFolderType)) {
            if (f.name() == QLatin1String("ungrouped")) {
                ungrouped = f;
                break;
            }
        }
        // Set on the copy so that the contact names the same folder as the argument passed beside
        // it. An update does not come here and keeps the folder it had.
        copy.setFolderRID(ungrouped.isNull() ? 0 : ungrouped.rid());
        contacts->addContactEx(copy, fields, ungrouped, *account, qApp, finished, {}, refused);
    };
    return writer;
}

// A null contact opens an empty form for a new one. The editor has no parent and deletes itself
// when it closes, so the pointer returned is good only until then; a caller that keeps it should
// hold it in a QPointer.
ContactEditor* ContactEditor::open(const WANContact& contact) {
    const QString title = localized(contact.isNull() ? QStringLiteral("contact.create") : QStringLiteral("contact.edit"));
    auto* editor = new ContactEditor(contact, title, bridgeWriter());
    editor->setAttribute(Qt::WA_DeleteOnClose);
    biz::DissociateWindowManager::shared().addWindowController(editor);
    editor->show();
    editor->raise();
    editor->activateWindow();
    return editor;
}

}  // namespace kvm
