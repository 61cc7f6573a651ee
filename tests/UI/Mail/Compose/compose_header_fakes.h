// A presenter stand-in for the compose header's tests: it keeps the three
// recipient lists the way the compose presenter does (an address already
// in a list is not appended again; a token it takes is marked appended).
#pragma once

#include <QMap>
#include <QStringList>

#include "UI/Mail/Compose/compose_header_controller.h"

namespace compose::test {

class FakeHeaderComposer final : public ComposeHeaderComposer {
public:
    WANAccount account() override { return {}; }
    void setSubject(const QString& text) override {
        subject = text;
        ++subjectWrites;
    }
    // addresses() is asked again for each token, so a repeat within one call is caught too: given
    // the same address twice, the first is appended and the second is skipped and left unmarked.
    void addAttendeeTokensAsRecipients(const QList<WANAttendeeToken>& tokens, int type) override {
        for (const auto& token : tokens) {
            if (addresses(type).contains(token.email())) continue;
            recipients[type].append(token);
            token.setIsAppend(true);
        }
    }
    void removeAttendeeTokensFromRecipients(const QList<WANAttendeeToken>& tokens, int type) override {
        // removeAll uses token equality, which looks at the address alone, so a token with another
        // name removes the entry as well. The log in removed takes every token passed in, whether
        // or not the row held it.
        for (const auto& token : tokens) recipients[type].removeAll(token);
        removed[type] += tokens;
    }
    void resetAttendeeTokens(const QList<WANAttendeeToken>& tokens, int type) override {
        // The list is taken as it comes, without the duplicate check used for adding, so any
        // filtering a test observes was done by the caller.
        recipients[type] = tokens;
        for (const auto& token : tokens) token.setIsAppend(true);
    }
    void setAtRecipients(const QList<WANAttendeeToken>& tokens) override { atRecipients = tokens; }

    QStringList addresses(int type) const {
        QStringList out;
        // value() returns an empty list for an unknown type without inserting it; operator[] would
        // add the key and upset checks on recipients.contains().
        for (const auto& token : recipients.value(type)) out.append(token.email());
        return out;
    }

    QMap<int, QList<WANAttendeeToken>> recipients;
    QMap<int, QList<WANAttendeeToken>> removed;
    QList<WANAttendeeToken> atRecipients;
    QString subject;
    // Counts writes, so a test can tell "never written" from "written with the same text".
    int subjectWrites = 0;
};

class FakeHeaderSurface final : public ComposeHeaderViewSurface {
public:
    void setBccRowShown(bool shown) override { bccShown = shown; }
    void setExpandButtonOn(bool on) override { expandOn = on; }
    QString subjectText() const override { return subject; }
    void showNotice(const QString& text) override { notices.append(text); }

    bool bccShown = false;
    bool expandOn = false;
    QString subject;
    QStringList notices;
};

}  // namespace compose::test
