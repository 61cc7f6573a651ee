// A reading pane for page and window tests that need no reader: the
// subject of the session or mail the list announces (`kSessionSelected`),
// as plain text. GUI thread.
#pragma once

#include <QLabel>
#include <QMetaType>

#include "Infrastructure/Shell/notification_bus.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_session.h"

namespace mailsession::test {

inline QLabel* makeSubjectReadingPane(QWidget* parent) {
    auto* pane = new QLabel(parent);
    pane->setObjectName(QStringLiteral("readingPane"));
    pane->setTextFormat(Qt::PlainText);
    pane->setAlignment(Qt::AlignCenter);
    pane->setWordWrap(true);
    QObject::connect(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo, pane,
                     [pane](const QString& name, const QVariantMap& info) {
                         if (name != QStringLiteral("kSessionSelected")) return;
                         const QVariant session = info.value(QStringLiteral("session"));
                         const QVariant mail = info.value(QStringLiteral("mail"));
                         if (session.metaType() == QMetaType::fromType<WANSession>()) {
                             pane->setText(session.value<WANSession>().subject());
                         } else if (mail.metaType() == QMetaType::fromType<WANMail>()) {
                             pane->setText(mail.value<WANMail>().subject());
                         }
                     });
    return pane;
}

}  // namespace mailsession::test
