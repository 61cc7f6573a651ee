// Strings two screens hand each other for the life of a session (say,
// "mailId": the mail whose content was last copied). The shell makes one
// and installs it for the screens (`installedAppContextData`); a screen
// made before, or in a test without a shell, finds none and hands nothing
// over. Main thread.
#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace biz {

class AppContextData {
public:
    // An empty optional removes the entry.
    void writeString(const std::optional<QString>& value, const QString& key) {
        if (value) values_.insert(key, *value);
        else values_.remove(key);
    }
    // At sign-out: what one session's screens handed over means nothing to the next.
    void clear() { values_.clear(); }
    std::optional<QString> readString(const QString& key) const {
        const auto found = values_.constFind(key);
        if (found == values_.constEnd()) return std::nullopt;
        return *found;
    }

private:
    QHash<QString, QString> values_;
};

// The shell's store, or null before the shell made it (and after it went).
AppContextData* installedAppContextData();
// Not owned; null uninstalls.
void installAppContextData(AppContextData* data);

}  // namespace biz
