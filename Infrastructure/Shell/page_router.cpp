/*
 * Turns three create addresses into calls of the editor openers handed in by the UI layer. The
 * constructor stores the openers and registers the routes; a later open passes through the router
 * to a handler, which checks that this object lives and that its opener is set.
 */
#include "Infrastructure/Shell/page_router.h"

#include <QPointer>

#include "Infrastructure/Shell/dissociate_window_manager.h"
#include "Infrastructure/Category/kvm_localized.h"

namespace biz {

namespace {

// Looked up at each opening, so the title follows the language in force then.
QString contactCreateTitle() { return kvm::localized(QStringLiteral("contact.create")); }

}  // namespace

PageRouter::PageRouter(Editors editors, UrlRouter& router, QObject* parent)
    : QObject(parent), editors_(std::move(editors)), router_(router) {
    setup();
}

void PageRouter::setup() {
    // The routes outlive this router in the table: each reaches the editors
    // only while the router that registered it lives.
    const QPointer<PageRouter> self(this);
    router_.registerURLPattern(QString::fromLatin1(kMailCreate), [self](const QVariantMap&) {
        if (self && self->editors_.compose) self->editors_.compose();
    });
    router_.registerURLPattern(QString::fromLatin1(kCalendarCreate), [self](const QVariantMap&) {
        if (!self || !self->editors_.newEvent) return;
        DissociateWindowManager::shared().addWindowController(self->editors_.newEvent());
    });
    router_.registerURLPattern(QString::fromLatin1(kContactCreate), [self](const QVariantMap&) {
        if (self && self->editors_.editContact) self->editors_.editContact(contactCreateTitle());
    });
}

}  // namespace biz
