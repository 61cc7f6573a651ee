/*
 * Answers the compose page's calls into the program; a slot whose mayCall() check refuses does
 * nothing. Reports go on to the owner's callbacks. Questions hand the owner's hook a reply
 * function, to be called at once or later, which ends in answer(): it calls the page's function
 * and then releases it.
 */
#include "UI/Mail/Compose/compose_editor_client.h"

#include <QPointer>

namespace compose {

QVariantMap ComposeEditorClient::callbackParameters() const {
    // All three slots take the page's function as their first argument, hence position 0.
    return {{QStringLiteral("getDepartmentMapHook"), 0},
            {QStringLiteral("queryMailGroupNumHook"), 0},
            {QStringLiteral("queryAccountNumHook"), 0}};
}

void ComposeEditorClient::addAtRecipients(const QVariantList& people) {
    if (!mayCall()) return;
    // Stored before the callback, so a handler that reads lastMentions() sees the new people.
    lastMentions_ = people;
    if (onMentions) onMentions(people);
}

void ComposeEditorClient::atRecipientsChanged() {
    if (!mayCall()) return;
    if (onMentionsChanged) onMentionsChanged();
}

void ComposeEditorClient::answer(int callback, const QVariant& value) {
    if (callback <= 0) return;
    answerCallback(QPointer<BridgeObject>(this), callback, value);
    dropCallback(QPointer<BridgeObject>(this), callback);
}

void ComposeEditorClient::getDepartmentMapHook(int callback) {
    if (!mayCall()) return;
    // The directory may answer after this object is gone; the reply then does nothing.
    QPointer<ComposeEditorClient> self(this);
    auto reply = [self, callback](const QString& json) {
        if (self) self->answer(callback, json);
    };
    if (departmentMap) {
        departmentMap(reply);
    } else {
        reply(QStringLiteral("{}"));
    }
}

void ComposeEditorClient::queryMailGroupNumHook(int callback) {
    if (!mayCall()) return;
    QPointer<ComposeEditorClient> self(this);
    auto reply = [self, callback](qint64 number) {
        if (self) self->answer(callback, number);
    };
    if (mailGroupNumber) {
        mailGroupNumber(reply);
    } else {
        reply(0);
    }
}

void ComposeEditorClient::queryAccountNumHook(int callback) {
    if (!mayCall()) return;
    QPointer<ComposeEditorClient> self(this);
    auto reply = [self, callback](qint64 number) {
        if (self) self->answer(callback, number);
    };
    if (accountNumber) {
        accountNumber(reply);
    } else {
        reply(0);
    }
}

}  // namespace compose
