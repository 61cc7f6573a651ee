// The web container's local operations open the program's windows: a
// reply, reply all or forward opens one compose window per operation key
// and brings it to the front when asked again; a mail opens a reading
// window of its own each time; writing to someone composes to that address and name; the
// contact editor, until the contacts screen gives one, is answered as not
// available and asks nothing else.
#include <gtest/gtest.h>

#include <QStringList>

#include "Biz/App/web_container_windows.h"
#include "Infrastructure/Shell/dissociate_window_manager.h"
#include "bridge/mail/mail_class_map.h"
#include "mail.h"
#include "tests/Biz/biz_test_app.h"

namespace {

WANMail mailWithId(const std::string& id) {
    auto row = std::make_shared<wan::MutableMail>();
    row->setItemID(id);
    return WANMail(row);
}

class FakeCompose final : public kvm::SessionComposeWindows {
public:
    QObject* controllerFor(Kind kind, const WANMail& mail) override {
        calls << QStringLiteral("make %1 %2").arg(static_cast<int>(kind)).arg(mail.itemID());
        return new QObject(&windows);
    }
    void showWindow(QObject*) override { calls << QStringLiteral("show"); }
    void bringToFront(QObject*) override { calls << QStringLiteral("front"); }
    QStringList calls;
    // The windows made: they go with the fake, and with them their keys in
    // the process's window manager.
    QObject windows;
};

class FakeReading final : public kvm::SessionReadingWindows {
public:
    QObject* controllerForSession(const WANSession&) override { return nullptr; }
    QObject* controllerForMail(const WANMail& mail, bool showSession) override {
        calls << QStringLiteral("read %1 %2").arg(mail.itemID()).arg(showSession);
        return new QObject(&windows);
    }
    void showWindow(QObject*) override { calls << QStringLiteral("show"); }
    void bringToFront(QObject*) override { calls << QStringLiteral("front"); }
    QStringList calls;
    // The windows made, as above.
    QObject windows;
};

TEST(ProgramWebContainerWindows, EachLocalOperationOpensItsWindowOncePerKey) {
    quenrak::test::bizApp();
    bridge::mail::loadMailClassMap();
    auto compose = std::make_shared<FakeCompose>();
    auto reading = std::make_shared<FakeReading>();
    QStringList composed;
    auto windows = std::make_shared<ProgramWebContainerWindows>(
        compose, reading, [&](const QString& email, const QString& name) { composed << email + "|" + name; });
    zorvel::setWebContainerWindows(windows);
    zorvel::KVWebContactLocalHanlderDispatcher dispatcher;

    const WANMail mail = mailWithId("web-1");
    ASSERT_FALSE(mail.isNull());
    dispatcher.ReplayMail(mail, false);
    dispatcher.ReplayMail(mail, false);  // the open one comes to the front
    dispatcher.ReplayMail(mail, true);
    dispatcher.ForwardMail(mail);
    EXPECT_EQ(compose->calls, (QStringList{"make 0 web-1", "show", "front", "make 1 web-1", "show", "make 2 web-1",
                                           "show"}));
    dispatcher.ViewMail(mail);
    dispatcher.ViewMail(mail);
    EXPECT_EQ(reading->calls, (QStringList{"read web-1 0", "show", "read web-1 0", "show"}));
    dispatcher.WriteMail(WANAttendee());
    EXPECT_EQ(composed, QStringList{"|"});

    // No editor yet: nothing opens, twice (logged once).
    dispatcher.AddContact();
    dispatcher.EditContact(WANContact());
    QStringList edited;
    windows->contactEditor = [&](const WANContact&, const QString& title) { edited << title; };
    dispatcher.AddContact();
    EXPECT_EQ(edited.size(), 1);
    zorvel::setWebContainerWindows(nullptr);
}

}  // namespace
