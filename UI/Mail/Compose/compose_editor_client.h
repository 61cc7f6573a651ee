// "client" of the mail compose page: the page hands it the people its body
// mentions, tells it when the mentions change, and asks it for the company
// directory's department map and numbers of mailing groups and accounts.
// The directory answers come from the hooks the owner sets; without them
// the map is empty and both numbers are 0. Each answer reaches the page's
// function once.
//
// GUI thread.
#pragma once

#include <QString>
#include <QVariantList>
#include <functional>

#include "UI/Components/Zorvel/H5/bridge_page_host.h"

namespace compose {

class ComposeEditorClient final : public zorvel::BridgeObject {
    Q_OBJECT
public:
    using TextAnswer = std::function<void(const QString&)>;
    using NumberAnswer = std::function<void(qint64)>;

    using BridgeObject::BridgeObject;

    QVariantMap callbackParameters() const override;

    // The mentions the page handed over last.
    const QVariantList& lastMentions() const { return lastMentions_; }

    std::function<void()> onMentionsChanged;
    std::function<void(const QVariantList&)> onMentions;
    std::function<void(TextAnswer)> departmentMap;
    std::function<void(NumberAnswer)> mailGroupNumber;
    std::function<void(NumberAnswer)> accountNumber;

public slots:
    void addAtRecipients(const QVariantList& people);
    void atRecipientsChanged();
    void getDepartmentMapHook(int callback);
    void queryMailGroupNumHook(int callback);
    void queryAccountNumHook(int callback);

private:
    void answer(int callback, const QVariant& value);
    QVariantList lastMentions_;
};

}  // namespace compose
