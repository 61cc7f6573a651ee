// The feedback window, offscreen: the text and the phone number are sent
// trimmed as "<text>\n 手机:<phone>" and the window closes; a blank text
// shows the alert, sends nothing and keeps the window and its input; an
// opener brings a shown window forward with its text and makes a new one
// once it is closed.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "Biz/Feedback/feedback_window.h"
#include "UI/Components/Common/kvm_buttons.h"
#include "UI/Components/Common/kvm_small_views.h"
#include "tests/UI/ui_test_app.h"

namespace {

using biz::FeedbackWindow;

class FeedbackWindowTest : public ::testing::Test {
protected:
    quenrak::test::UiAppFirst app;
    QStringList sent;
    biz::FeedbackController::Upload upload() {
        return [this](const QString& content) { sent << content; };
    }
};

TEST_F(FeedbackWindowTest, TheTrimmedTextAndPhoneAreSentAndTheWindowCloses) {
    const struct {
        const char* text;
        const char* phone;
        const char* content;
    } cases[] = {
        {"  abc  ", " 123 ", "abc\n 手机:123"},
        {"abc", "", "abc\n 手机:"},
        {"\n  two\nlines \n", " \t ", "two\nlines\n 手机:"},
        {"abc", "not a number", "abc\n 手机:not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        sent.clear();
        FeedbackWindow window(upload());
        window.show();
        window.contentView()->setPlainText(QString::fromUtf8(c.text));
        window.textField()->setText(QString::fromUtf8(c.phone));
        QTest::mouseClick(window.commitButton(), Qt::LeftButton);
        EXPECT_EQ(sent, QStringList{QString::fromUtf8(c.content)});
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.alert(), nullptr);
    }
}

TEST_F(FeedbackWindowTest, ABlankTextShowsTheAlertSendsNothingAndKeepsTheInput) {
    for (const char* blank : {"", "   ", " \n\n \t"}) {
        SCOPED_TRACE(blank);
        sent.clear();
        FeedbackWindow window(upload());
        window.show();
        window.contentView()->setPlainText(QString::fromUtf8(blank));
        window.textField()->setText(QStringLiteral("123"));
        QTest::mouseClick(window.commitButton(), Qt::LeftButton);
        EXPECT_TRUE(sent.isEmpty());
        ASSERT_NE(window.alert(), nullptr);
        EXPECT_TRUE(window.alert()->isVisible());
        EXPECT_EQ(window.alert()->windowModality(), Qt::WindowModal);
        EXPECT_EQ(window.alert()->icon(), QMessageBox::Information);
        EXPECT_EQ(window.alert()->buttons().size(), 1);
        EXPECT_FALSE(window.alert()->informativeText().isEmpty());
        window.alert()->buttons().first()->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.contentView()->toPlainText(), QString::fromUtf8(blank));
        EXPECT_EQ(window.textField()->text(), QStringLiteral("123"));
        EXPECT_TRUE(sent.isEmpty());
    }
}

TEST_F(FeedbackWindowTest, TheOpenerKeepsOneWindowAndMakesANewOneOnceItIsClosed) {
    QPointer<FeedbackWindow> held;
    FeedbackWindow* first = FeedbackWindow::present(held, upload());
    ASSERT_TRUE(first && first->isVisible());
    first->contentView()->setPlainText(QStringLiteral("half written"));
    EXPECT_EQ(FeedbackWindow::present(held, upload()), first);
    EXPECT_EQ(first->contentView()->toPlainText(), QStringLiteral("half written"));

    first->performClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(held.isNull()) << "a closed window is gone";
    FeedbackWindow* second = FeedbackWindow::present(held, upload());
    ASSERT_TRUE(second && second->isVisible());
    EXPECT_TRUE(second->contentView()->toPlainText().isEmpty());

    // A held window that was only hidden is dropped for a new one too.
    second->hide();
    QPointer<FeedbackWindow> hidden = second;
    FeedbackWindow* third = FeedbackWindow::present(held, upload());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(hidden.isNull());
    EXPECT_TRUE(third->isVisible());
    delete third;
}

}  // namespace
