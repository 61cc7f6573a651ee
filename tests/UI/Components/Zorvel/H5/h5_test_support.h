// Small helpers of the bridge's page tests: waiting for a script's answer
// and a loopback HTTP listener that serves one page.
#pragma once

#include <QEventLoop>
#include <QLoggingCategory>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <memory>
#include <utility>


namespace quenrak::test {

// The answer of `script` in `world`; invalid after a time-out.
inline QVariant evaluate(QWebEnginePage& page, const QString& script,
                         quint32 world = QWebEngineScript::ApplicationWorld, int timeoutMs = 10000) {
    // Shared, so that an answer after the time-out writes nowhere stale.
    auto answer = std::make_shared<std::pair<bool, QVariant>>();
    page.runJavaScript(script, world, [answer](const QVariant& value) { *answer = {true, value}; });
    (void)QTest::qWaitFor([&] { return answer->first; }, timeoutMs);
    return answer->second;
}

// Waits until `script` answers true in the application world.
inline bool waitForScript(QWebEnginePage& page, const QString& script, int timeoutMs = 10000) {
    return QTest::qWaitFor([&] { return evaluate(page, script).toBool(); }, timeoutMs);
}

// Plays a host of the web on 127.0.0.1: every request gets `html`.
class LoopbackPageServer : public QTcpServer {
public:
    explicit LoopbackPageServer(QByteArray html) : html_(std::move(html)) {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    ++requests;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(html_.size()) + "\r\n\r\n" + html_);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url(const QString& path = QStringLiteral("/")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }
    int requests = 0;

private:
    QByteArray html_;
};

// Catches the log lines of one category while it lives (its debug lines
// turned on), passing every line on as before.
class LogCatcher {
public:
    explicit LogCatcher(const char* category) : category_(category) {
        current() = this;
        QLoggingCategory::setFilterRules(QStringLiteral("%1.debug=true").arg(QLatin1String(category)));
        previous_ = qInstallMessageHandler(&LogCatcher::handle);
    }
    ~LogCatcher() {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
        current() = nullptr;
    }
    QStringList lines;

private:
    static LogCatcher*& current() {
        static LogCatcher* catcher = nullptr;
        return catcher;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        LogCatcher* self = current();
        if (self && context.category && qstrcmp(context.category, self->category_) == 0) self->lines.push_back(text);
        if (self && self->previous_) self->previous_(type, context, text);
    }
    const char* category_;
    QtMessageHandler previous_ = nullptr;
};

}  // namespace quenrak::test
