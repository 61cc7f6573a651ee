// The contact editor: the rows of a new and of a stored contact, the
// validation table and its first failing row, the fields written back
// (both "companyName" fields, a kind the form does not show), typed text
// kept across row changes, and the window kept open, contents and all,
// when the local write is refused.
#include <gtest/gtest.h>

#include <algorithm>

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_small_views.h"
#include "UI/Contacts/contact_editor.h"
#include "UI/Contacts/contact_list.h"
#include "UI/Contacts/contact_localization.h"
#include "tests/UI/ui_test_app.h"

namespace {

using namespace kvm;

WANBadKeyValue field(int kind, const QString& key, const QString& value) {
    WANMutableBadKeyValue f;
    f.setFlag(kind);
    f.setKey(key);
    f.setValue(value);
    return f;
}

QStringList describe(const QList<ContactEditRow>& rows) {
    QStringList out;
    for (const auto& row : rows) out << QStringLiteral("%1:%2").arg(row.type).arg(row.title);
    return out;
}

TEST(ContactEditForm, ANewContactShowsTheFixedRowsAndBlankAddressDateAndHome) {
    const ContactEditForm form = ContactEditForm::build(WANContact(), {});
    EXPECT_EQ(describe(form.rows()), (QStringList{"0:email", "1:mobile", "5:homeAddress", "6:birthday",
                                                  "10:homepage", "11:remark"}));
}

// The label tags come from the bundled templates: 8 kinds, each offering
// at least its default tag, and every tag a field with a shown label.
TEST(ContactEditForm, EveryTemplateTagHasALabel) {
    const QList<QStringList>& templates = contactRowTemplates();
    ASSERT_EQ(templates.size(), 8);
    for (int kind = 1; kind <= 8; ++kind) {
        const QStringList tags = contactRowTemplate(kind);
        EXPECT_FALSE(tags.isEmpty()) << kind;
        for (const QString& tag : tags) {
            const QString key = KVMContactLocalization::localizationForKey(tag);
            EXPECT_NE(key, tag) << tag.toStdString();
            EXPECT_NE(KVMContactLocalization::label(tag), key) << tag.toStdString();
        }
    }
    EXPECT_TRUE(contactRowTemplate(0).isEmpty());
    EXPECT_TRUE(contactRowTemplate(9).isEmpty());
}

TEST(ContactEditForm, TheHeaderTakesTheFirstWorkFieldsAndTheRestAreRows) {
    WANMutableContact stored;
    stored.setName(QStringLiteral("Bob"));
    const QList<WANBadKeyValue> fields{field(5, "companyName", "Quenrak"), field(5, "companyName", "Side Co"),
                                       field(5, "title", "Lead"), field(2, "homePhone", "555"),
                                       field(9, "custom", "kept")};
    const ContactEditForm form = ContactEditForm::build(stored, fields);
    EXPECT_EQ(form.company, QStringLiteral("Quenrak"));
    EXPECT_EQ(form.jobTitle, QStringLiteral("Lead"));
    EXPECT_EQ(describe(form.rows()), (QStringList{"0:email", "1:mobile", "4:homePhone", "5:homeAddress",
                                                  "6:birthday", "7:companyName", "10:homepage", "11:remark"}));
    // Saved untouched: both company names and the kind-9 field go back.
    const ContactEditResult result = contactEditResult(stored, form, QDate(2026, 12, 29));
    ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    QStringList written;
    for (const auto& f : result.fields) written << QStringLiteral("%1:%2=%3").arg(f.flag()).arg(f.key(), f.value());
    EXPECT_EQ(written, (QStringList{"5:companyName=Quenrak", "5:title=Lead", "2:homePhone=555",
                                    "5:companyName=Side Co", "9:custom=kept"}));
    EXPECT_EQ(result.contact.groupName(), QStringLiteral("B"));
    EXPECT_EQ(result.contact.displayName(), QStringLiteral("Bob"));
}

TEST(ContactEditForm, ValidationByRowTheFirstFailingRowDecides) {
    const QDate today(2026, 12, 29);
    const auto email = localized(QStringLiteral("alert.contact.email.invalid"));
    const auto mobile = localized(QStringLiteral("alert.contact.mobile.invalid"));
    const auto date = localized(QStringLiteral("alert.contact.date.invalid")).arg(QStringLiteral("2026-12-29"));
    const auto name = localized(QStringLiteral("alert.contact.username.invalid"));
    const struct {
        const char* name;
        const char* email;
        const char* mobile;
        const char* birthday;
        QString error;
    } cases[] = {
        {"Ann", "", "", "", {}},
        {"   ", "ann@x.org", "", "", name},
        {"Ann", "ann@", "", "", email},
        {"Ann", "ann@x.org", "13800001111", "", {}},
        {"Ann", "", "12800001111", "", mobile},
        {"Ann", "", "1380000111", "", mobile},
        {"Ann", "", "", "2026-02-30", date},
        {"Ann", "", "", "2026/01/02", date},
        {"Ann", "", "", "2026-01-02", {}},
        {"Ann", "bad", "12", "x", email},  // e-mail comes first
    };
    for (const auto& c : cases) {
        ContactEditForm form = ContactEditForm::build(WANContact(), {});
        form.name = QString::fromLatin1(c.name);
        form.setValue(0, QString::fromLatin1(c.email));
        form.setValue(1, QString::fromLatin1(c.mobile));
        form.setValue(3, QString::fromLatin1(c.birthday));
        EXPECT_EQ(contactEditResult(WANContact(), form, today).error, c.error) << c.name << "|" << c.email << "|"
                                                                               << c.mobile << "|" << c.birthday;
    }
}

TEST(ContactEditForm, TypedTextStaysWhenRowsComeAndGo) {
    ContactEditForm form = ContactEditForm::build(WANContact(), {});
    form.addRow(1);  // an e-mail row, after mobile
    form.setValue(2, QStringLiteral("second@x.org"));
    form.setValue(3, QStringLiteral("Main Street 1"));
    form.removeRow(4);  // the birthday row
    form.removeRow(0);  // the primary e-mail cannot go
    EXPECT_EQ(describe(form.rows()), (QStringList{"0:email", "1:mobile", "3:workEmail", "5:homeAddress",
                                                  "10:homepage", "11:remark"}));
    EXPECT_EQ(form.rows()[2].value, QStringLiteral("second@x.org"));
    EXPECT_EQ(form.rows()[3].value, QStringLiteral("Main Street 1"));
}

struct Writes {
    int calls = 0;
    bool update = false;
    WANMutableContact contact;
    QList<WANMutableBadKeyValue> fields;
    std::function<void()> written;
    std::function<void(const WANError&)> failed;
};

ContactEditor::Writer writer(Writes& w) {
    ContactEditor::Writer out;
    out.write = [&w](const WANMutableContact& c, const QList<WANMutableBadKeyValue>& f, bool update, QObject*,
                     std::function<void()> written, std::function<void(const WANError&)> failed) {
        ++w.calls;
        w.contact = c;
        w.fields = f;
        w.update = update;
        w.written = std::move(written);
        w.failed = std::move(failed);
    };
    return out;
}

TEST(ContactEditor, ARefusedWriteKeepsTheWindowAndWhatWasTyped) {
    quenrak::test::uiApp();
    Writes w;
    ContactEditor editor(WANContact(), QStringLiteral("New contact"), writer(w));
    editor.show();
    editor.nameField()->setText(QStringLiteral("Ruth Quill"));
    editor.rowFields()[0]->setText(QStringLiteral("ruth@example.org"));
    editor.save();
    ASSERT_EQ(w.calls, 1);
    EXPECT_FALSE(w.update);
    EXPECT_EQ(w.contact.email(), QStringLiteral("ruth@example.org"));
    EXPECT_FALSE(editor.saveButton()->isEnabled());  // one write at a time
    editor.save();
    EXPECT_EQ(w.calls, 1);
    w.failed(WANError(1, QStringLiteral("no folder to write into"), QString()));
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.lastAlert(), QStringLiteral("no folder to write into"));
    EXPECT_EQ(editor.nameField()->text(), QStringLiteral("Ruth Quill"));
    EXPECT_EQ(editor.rowFields()[0]->text(), QStringLiteral("ruth@example.org"));
    EXPECT_TRUE(editor.saveButton()->isEnabled());
}

TEST(ContactEditor, TheReportedWriteAnnouncesTheContactAndCloses) {
    quenrak::test::uiApp();
    Writes w;
    ContactEditor editor(WANContact(), QStringLiteral("New contact"), writer(w));
    editor.show();
    editor.nameField()->setText(QStringLiteral("Ruth Quill"));
    QSignalSpy posted(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo);
    editor.save();
    ASSERT_EQ(w.calls, 1);
    EXPECT_TRUE(editor.isVisible());  // not before the write is reported
    w.written();
    EXPECT_FALSE(editor.isVisible());
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted[0][0].toString(), QString::fromLatin1(kAddContactNotification));
    EXPECT_EQ(posted[0][1].toMap().value(kSelectedContactKey).value<WANContact>().name(), QStringLiteral("Ruth Quill"));
}

TEST(ContactEditor, AnInvalidRowAlertsAndWritesNothing) {
    quenrak::test::uiApp();
    Writes w;
    ContactEditor editor(WANContact(), QStringLiteral("New contact"), writer(w));
    editor.nameField()->setText(QStringLiteral("Ruth"));
    editor.rowFields()[1]->setText(QStringLiteral("12345"));
    editor.save();
    EXPECT_EQ(w.calls, 0);
    EXPECT_EQ(editor.lastAlert(), localized(QStringLiteral("alert.contact.mobile.invalid")));
    quenrak::test::saveScreenshot(editor.grab().toImage(), QStringLiteral("contact-editor-invalid.png"));
}

TEST(ContactEditor, TabWalksTheFieldsInOrder) {
    quenrak::test::uiApp();
    Writes w;
    ContactEditor editor(WANContact(), QStringLiteral("New contact"), writer(w));
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    editor.activateWindow();
    editor.nameField()->setFocus();
    quenrak::test::saveScreenshot(editor.grab().toImage(), QStringLiteral("contact-editor.png"));
    QStringList walked;
    for (int i = 0; i < 10; ++i) {
        QWidget* focused = QApplication::focusWidget();
        walked << (focused ? focused->accessibleName() : QStringLiteral("(none)"));
        QTest::keyClick(focused ? focused : &editor, Qt::Key_Tab);
    }
    EXPECT_EQ(walked.mid(0, 8), (QStringList{"Name", "Company", "Job title", "Email", "Mobile", "Label of row 3",
                                             "Home address", "Delete Home address"}));
}

// The editor's header and footer as drawn: the name in 16 medium, company
// and job title in 14, all three in the contact text colour; a light line
// under the header and a darker one over the footer; the add-row button
// titled in grey 12; the save button white on blue with rounded corners;
// and the rows in their fonts and colours, each under its line.
TEST(ContactEditor, TheHeaderAndFooterAreDrawnAsTheEditorLooks) {
    quenrak::test::uiApp();
    Writes w;
    ContactEditor editor(WANContact(), QStringLiteral("New contact"), writer(w));
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QApplication::processEvents();
    const QImage shot = editor.grab().toImage().convertToFormat(QImage::Format_RGB32);
    quenrak::test::saveScreenshot(shot, QStringLiteral("contact-editor-look.png"));

    EXPECT_EQ(editor.nameField()->font().pixelSize(), 16);
    EXPECT_EQ(editor.nameField()->font().weight(), QFont::Medium);
    for (QLineEdit* field : {editor.companyField(), editor.jobTitleField()}) EXPECT_EQ(field->font().pixelSize(), 14);
    for (QLineEdit* field : {editor.nameField(), editor.companyField(), editor.jobTitleField()}) {
        EXPECT_EQ(field->palette().color(QPalette::Text), QColor(60, 59, 79)) << field->accessibleName().toStdString();
    }

    // A line runs across the window's content below the header and above
    // the footer, each in its own colour.
    const auto lineAt = [&](const QColor& color, int from, int to) {
        for (int y = from; y < to; ++y) {
            int run = 0;
            for (int x = 0; x < shot.width(); ++x) run += QColor(shot.pixel(x, y)) == color;
            if (run > shot.width() / 2) return y;
        }
        return -1;
    };
    const int headerBottom = editor.jobTitleField()->geometry().bottom();
    const int footerTop = editor.saveButton()->geometry().top();
    const int headerLine = lineAt(QColor(227, 232, 235), headerBottom, editor.rowFields()[0]->mapTo(&editor, QPoint()).y());
    EXPECT_GT(headerLine, headerBottom);
    const int footerLine = lineAt(QColor(178, 181, 184), headerLine + 1, footerTop);
    EXPECT_GT(footerLine, headerLine);

    QToolButton* addRow = editor.addRowButton();
    EXPECT_EQ(addRow->text(), localized(QStringLiteral("contact.edit.add.row")));
    EXPECT_EQ(addRow->font().pixelSize(), 12);
    // The title's darkest pixels are its colour (the others are its edges).
    const QImage add = addRow->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int darkest = 255;
    for (int y = 0; y < add.height(); ++y)
        for (int x = 0; x < add.width(); ++x) darkest = std::min(darkest, qGray(add.pixel(x, y)));
    EXPECT_NEAR(darkest, 99, 4) << "the title in grey 99";

    QPushButton* save = editor.saveButton();
    EXPECT_EQ(save->text(), localized(QStringLiteral("common.save")));
    EXPECT_EQ(save->font().pixelSize(), 16);
    editor.nameField()->setFocus();  // the save button's look without the keyboard ring
    QApplication::processEvents();
    const QImage button = save->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int blue = 0;
    int white = 0;
    for (int y = 0; y < button.height(); ++y) {
        for (int x = 0; x < button.width(); ++x) {
            const QColor c(button.pixel(x, y));
            blue += c == QColor(58, 145, 252);
            white += c == QColor(Qt::white);
        }
    }
    EXPECT_GT(blue, button.width() * button.height() / 2) << "a blue button";
    EXPECT_GT(white, 10) << "a white title";
    const QPoint corner = save->geometry().topLeft();
    EXPECT_NE(QColor(shot.pixel(corner)), QColor(58, 145, 252)) << "rounded corners";
    EXPECT_EQ(QColor(shot.pixel(corner + QPoint(4, 4))), QColor(58, 145, 252));

    // The rows: titles in 14 and grey 51, values in 14 and the text colour,
    // the remark with its grey placeholder; the rows touch, and each after
    // the first opens with a faint line, the remark's in full colour.
    const QList<QLineEdit*> fields = editor.rowFields();
    ASSERT_GE(fields.size(), 2);
    for (QLineEdit* field : fields) {
        EXPECT_EQ(field->font().pixelSize(), 14);
        EXPECT_EQ(field->palette().color(QPalette::Text), QColor(60, 59, 79));
    }
    QWidget* first = fields[0]->parentWidget();
    QWidget* second = fields[1]->parentWidget();
    EXPECT_EQ(second->y(), first->geometry().bottom() + 1) << "no space between rows";
    const auto title = first->findChild<QLabel*>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font().pixelSize(), 14);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(51, 51, 51));
    const auto* remark = editor.findChild<KVTextView*>();
    ASSERT_NE(remark, nullptr);
    EXPECT_EQ(remark->placeHolderString.text, localized(QStringLiteral("contact.edit.add.remark")));
    EXPECT_EQ(remark->placeHolderString.foregroundAt(0), QColor(153, 153, 153));
    ASSERT_FALSE(remark->placeHolderString.formats.isEmpty());
    EXPECT_EQ(remark->placeHolderString.formats.front().format.font().pixelSize(), 14);
    EXPECT_EQ(remark->font().pixelSize(), 14);

    const QImage rows = editor.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QColor faint(227, 232, 235);
    faint.setAlphaF(0.5);
    const QColor onWhite(qRound(255 * 0.5 + 227 * 0.5), qRound(255 * 0.5 + 232 * 0.5), qRound(255 * 0.5 + 235 * 0.5));
    const auto topOf = [&](QWidget* row) {
        const QPoint at = row->mapTo(&editor, QPoint(row->width() / 2, 0));
        return QColor(rows.pixel(at));
    };
    EXPECT_NE(topOf(first), onWhite);
    const QColor line = topOf(second);
    EXPECT_NEAR(line.red(), onWhite.red(), 2);
    EXPECT_NEAR(line.blue(), onWhite.blue(), 2);
    EXPECT_EQ(topOf(remark->parentWidget()), QColor(227, 232, 235));
}

// An extension row's label is a menu of its kind's labels, and its delete
// button shows only while the pointer or the keyboard is on the row.
TEST(ContactEditor, TheLabelMenuRetitlesARowAndDeleteShowsOnTheRow) {
    quenrak::test::uiApp();
    Writes w;
    ContactEditor editor(WANContact(), QStringLiteral("New contact"), writer(w));
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const auto named = [&](const QString& name) {
        for (QWidget* child : editor.findChildren<QWidget*>()) {
            if (child->accessibleName() == name && child->isVisible()) return child;
        }
        return static_cast<QWidget*>(nullptr);
    };
    auto* label = qobject_cast<QPushButton*>(named(QStringLiteral("Label of row 3")));
    ASSERT_TRUE(label && label->menu());
    const QList<QAction*> choices = label->menu()->actions();
    ASSERT_GE(choices.size(), 2);
    // Each item is its label, a blank and a zero-width joiner, drawn
    // right-aligned in (51, 51, 51).
    for (QAction* choice : choices) EXPECT_TRUE(choice->text().endsWith(QStringLiteral(" \u200D"))) << choice->text().toStdString();
    EXPECT_EQ(label->text(), choices[0]->text());
    label->menu()->ensurePolished();
    label->menu()->adjustSize();
    const QImage drawn = label->menu()->grab().toImage();
    const QRect first = label->menu()->actionGeometry(choices[0]);
    int leftmost = drawn.width(), rightmost = -1;
    for (int y = first.top(); y <= first.bottom(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            if (c.red() < 120 && std::abs(c.red() - c.blue()) < 12) {
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
        }
    }
    ASSERT_GE(rightmost, 0) << "no label text drawn";
    quenrak::test::saveScreenshot(drawn, QStringLiteral("contact-editor-label-menu.png"));
    // Its right edge at the item's right margin, wherever its left falls.
    const int textWidth = QFontMetrics(label->menu()->font()).horizontalAdvance(choices[0]->text());
    EXPECT_GE(rightmost, first.right() - 20) << "the label is not right-aligned: " << leftmost << ".." << rightmost;
    EXPECT_NEAR(rightmost - leftmost, textWidth, 10);  // the blank after the label draws nothing
    const QString before = editor.form().rows()[2].title;
    // The rows are made again once the menu has closed, its actions with
    // them: what the test needs of the choice is read before.
    const QString chosen = choices[1]->text().remove(QChar(0x200D)).trimmed();
    choices[1]->trigger();
    QTest::qWait(50);
    EXPECT_NE(editor.form().rows()[2].title, before);
    QWidget* remove = named(QStringLiteral("Delete ") + chosen);
    ASSERT_TRUE(remove);
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(remove->graphicsEffect());
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->opacity(), 0.0);
    remove->setFocus();
    QTest::qWait(20);
    EXPECT_EQ(fade->opacity(), 1.0);
}

}  // namespace
