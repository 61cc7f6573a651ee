// `WANAccount`: the Qt face of one account row, a value over the core's
// row (copies share it). A default-made account is null. Rows of the
// account list reach the screens as this type (class name "Account").
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <memory>
#include <vector>

namespace wan {
class Account;
}

class WANAccount {
public:
    WANAccount() = default;
    explicit WANAccount(std::shared_ptr<wan::Account> row) : row_(std::move(row)) {}

    bool isNull() const { return !row_; }
    const std::shared_ptr<wan::Account>& toCore() const { return row_; }

    QString email() const;
    QString nickname() const;
    QString username() const;
    QString userID() const;
    QString masterAccount() const;
    qint32 accountType() const;

    // Same row (by address), as the screens compare accounts.
    bool operator==(const WANAccount& other) const;

    static QList<WANAccount> fromCore(const std::vector<std::shared_ptr<wan::Account>>& rows);
    // Registers the class name "Account" of the list models.
    static void registerListClass();

private:
    std::shared_ptr<wan::Account> row_;
};

Q_DECLARE_METATYPE(WANAccount)
