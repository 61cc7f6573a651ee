// What the bridge's operation tables share: the answers one operation gave
// and the thread they came on, the run over an interface's operation names,
// and a fixture with the bridge started on the test's application.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <map>

#include "bridge/foundation/error_closure.h"
#include "bridge/start.h"
#include "tests/bridge/qt_test_app.h"

namespace quenrak::test {

// Counts the answers of one operation and whether each came on the GUI
// thread; keeps the last status's code and message.
struct Heard {
    int count = 0;
    bool offGui = false;
    qint64 code = -12345;
    QString text;
    QByteArray data;
    void noteThread() { offGui = offGui || QThread::currentThread() != qtApp().thread(); }
    void note() {
        ++count;
        noteThread();
    }
    bridge::StatusBlock status() {
        return [this](qint64 c, const QString& m, const QString&) {
            code = c;
            text = m;
            note();
        };
    }
    void expectOnce(const char* operation) {
        ASSERT_TRUE(runQtUntil([&] { return count > 0; })) << operation << " did not answer";
        drainQt();
        EXPECT_EQ(count, 1) << operation;
        EXPECT_FALSE(offGui) << operation;
    }
};

// Runs `call` with a status block and expects its one answer, on the GUI
// thread, to be the failure `code` with `message`.
inline void expectOneFailure(const char* operation, const std::function<void(bridge::StatusBlock)>& call, qint64 code,
                             const QString& message) {
    Heard heard;
    call(heard.status());
    heard.expectOnce(operation);
    EXPECT_EQ(heard.code, code) << operation;
    EXPECT_EQ(heard.text, message) << operation;
}

// Runs the cases in the order of `names`; every name needs a case and
// every case a name.
inline void runTable(const QStringList& names, std::map<QString, std::function<void()>> cases) {
    for (const QString& name : names) {
        auto found = cases.find(name);
        ASSERT_NE(found, cases.end()) << name.toStdString() << " has no case";
        SCOPED_TRACE(name.toStdString());
        found->second();
        cases.erase(found);
    }
    EXPECT_TRUE(cases.empty()) << "cases for operations the interface does not have";
}

// The bridge started for each test and stopped after what it queued ran.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        bridge::Start();
    }
    void TearDown() override {
        drainQt();
        bridge::Stop();
    }
    QObject receiver;
};

}  // namespace quenrak::test
