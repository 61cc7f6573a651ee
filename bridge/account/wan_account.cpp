#include "bridge/account/wan_account.h"

#include <mutex>

#include "account.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/class_registry.h"

QString WANAccount::email() const { return row_ ? bridge::toQString(row_->email()) : QStringLiteral(""); }
QString WANAccount::nickname() const { return row_ ? bridge::toQString(row_->nickname()) : QStringLiteral(""); }
QString WANAccount::username() const { return row_ ? bridge::toQString(row_->username()) : QStringLiteral(""); }
QString WANAccount::userID() const { return row_ ? bridge::toQString(row_->userID()) : QStringLiteral(""); }
QString WANAccount::masterAccount() const {
    return row_ ? bridge::toQString(row_->masterAccount()) : QStringLiteral("");
}
qint32 WANAccount::accountType() const { return row_ ? row_->accountType() : 0; }

bool WANAccount::operator==(const WANAccount& other) const {
    if (!row_ || !other.row_) return !row_ && !other.row_;
    return row_ == other.row_ || row_->email() == other.row_->email();
}

QList<WANAccount> WANAccount::fromCore(const std::vector<std::shared_ptr<wan::Account>>& rows) {
    QList<WANAccount> out;
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& row : rows) {
        if (row) out.push_back(WANAccount(row));
    }
    return out;
}

void WANAccount::registerListClass() {
    static std::once_flag once;
    std::call_once(once, [] { ACDVariantUiConvertor::registerClass<WANAccount, wan::Account>("Account"); });
}
