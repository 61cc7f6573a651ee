// The feedback window, offscreen: the text and the phone number are sent
// trimmed as "<text>\n 手机:<phone>" and the window closes; a blank text
// shows the alert, sends nothing and keeps the window and its input; an
// opener brings a shown window forward with its text and makes a new one
// once it is closed; its texts are the tables' in each language.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "Biz/Feedback/feedback_window.h"
#include "UI/Components/Common/kvm_buttons.h"
#include "UI/Components/Common/kvm_small_views.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/ui_env.h"
#include "tests/Infrastructure/Category/ui_test_env.h"
#include "tests/UI/ui_test_app.h"
#include "tests/support/capture_logger.h"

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

// The window's texts and its alert's are the language's own: none is a
// bare key, an English fallback in Chinese, or a missing key in the log.
TEST_F(FeedbackWindowTest, ItsTextsComeFromTheTablesInEachLanguage) {
    QHash<QString, QString> english;
    for (const char* language : {"en", "zh-Hans", "zh-Hant"}) {
        SCOPED_TRACE(language);
        kvm::ScopedUiEnv env(quenrak::test::fixedUiEnv(QDateTime::currentDateTimeUtc(), "UTC", language));
        quenrak::test::ScopedCaptureLogger log;
        FeedbackWindow window(upload());
        window.show();
        QTest::mouseClick(window.commitButton(), Qt::LeftButton);
        ASSERT_NE(window.alert(), nullptr);
        const std::pair<const char*, QString> shown[] = {
            {"feedback.title", window.windowTitle()},
            {"feedback.tip", window.tipTextField()->text()},
            {"feedback.phone.placeholder", window.textField()->placeholderText()},
            {"feedback.commit", window.commitButton()->text()},
            {"alert.commit.failed", window.alert()->text()},
            {"alert.feedback.content.invalid", window.alert()->informativeText()},
        };
        for (const auto& [key, text] : shown) {
            EXPECT_NE(text, QLatin1String(key));
            EXPECT_FALSE(text.isEmpty()) << key;
            if (QLatin1String(language) == QLatin1String("en")) english.insert(QLatin1String(key), text);
            else EXPECT_NE(text, english.value(QLatin1String(key))) << key << " is not translated";
        }
        window.alert()->buttons().first()->click();
        quenrak::test::CaptureLogger::flush();
        for (const auto& line : log->lines())
            EXPECT_EQ(line.message.find("Localized string for"), std::string::npos) << line.message;
    }
}

// The pressed send button is the system blue whatever the desktop's theme
// highlights in.
TEST_F(FeedbackWindowTest, ThePressedSendButtonIsTheSystemBlue) {
    const QPalette before = QApplication::palette();
    QPalette green = before;
    green.setColor(QPalette::Highlight, QColor(0, 160, 0));
    QApplication::setPalette(green);
    {
        FeedbackWindow window(upload());
        EXPECT_EQ(window.commitButton()->colors.highlightColor, QColor(0, 122, 255));
    }
    QApplication::setPalette(before);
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
