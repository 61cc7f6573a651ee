// The one QApplication of the web views' test programs: offscreen, a fixed
// font, the application's URL scheme registered before it, and the engine's
// sandbox off when the tests run as root (the engine refuses to start
// otherwise; the program itself keeps its sandbox).
#pragma once

#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QSignalSpy>
#include <QTest>
#include <QVariant>
#include <memory>
#include <QUrl>
#include <QWebEnginePage>

#include "UI/Components/Zorvel/H5/kvm_inline_image_url_protocol.h"
#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"
#include "UI/Components/Zorvel/Login/login_callback_scheme.h"
#include "tests/UI/ui_test_app.h"

namespace quenrak::test {

inline QApplication& webApp() {
    static QApplication* const app = [] {
        if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        zorvel::registerQuenrakUrlScheme();
        zorvel::registerInlineImageUrlSchemes();
        zorvel::registerLoginCallbackScheme();
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return &uiApp();
    }();
    return *app;
}

struct WebAppFirst {
    WebAppFirst() { webApp(); }
};

// Loads `url` (or, with `html`, that text under `url` as its base) and
// waits for the load to end; its result, false on time-out.
inline bool loadAndWait(QWebEnginePage& page, const QUrl& url, const QString* html = nullptr,
                        int timeoutMs = 20000) {
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    if (html) {
        page.setHtml(*html, url);
    } else {
        page.load(url);
    }
    if (!finished.wait(timeoutMs)) return false;
    return finished.takeFirst().at(0).toBool();
}

// Runs `script` in the page's `world` and waits up to five seconds for its
// answer (an invalid value without one; a late answer is dropped).
inline QVariant runScriptAndWait(QWebEnginePage& page, const QString& script, quint32 world) {
    struct Answer {
        QVariant value;
        bool given = false;
    };
    auto answer = std::make_shared<Answer>();
    page.runJavaScript(script, world, [answer](const QVariant& value) {
        answer->value = value;
        answer->given = true;
    });
    // A script the page never answers gives an invalid value, which the
    // caller's check reports.
    if (!QTest::qWaitFor([&] { return answer->given; }, 5000)) return QVariant();
    return answer->value;
}

}  // namespace quenrak::test
