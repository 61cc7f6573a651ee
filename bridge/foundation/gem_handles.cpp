#include "bridge/foundation/gem_handles.h"

#include "bridge/foundation/border.h"
#include "gem/connection.h"
#include "gem/context.h"
#include "gem/sql_query.h"

GemSQLQuery& GemSQLQuery::bindValue(const QVariant& value) {
    if (!imp_) return *this;
    switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            imp_->bind(static_cast<int64_t>(value.toLongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            // Numbers bind as integers: 2.7 binds 2.
            imp_->bind(bridge::truncatedToInt64(value.toDouble()));
            break;
        case QMetaType::QString:
            imp_->bind(bridge::toStd(value.toString()));
            break;
        default:
            break;
    }
    return *this;
}

bool GemSQLQuery::next() { return imp_ && imp_->next(); }

bool GemSQLQuery::execute() { return imp_ && imp_->execute(); }

// Read as the whole integer: a 64-bit value whose low 32 bits are 0 is
// still true.
bool GemSQLQuery::boolValueAtIndex(quint16 index) { return imp_ && imp_->int64ValueAtIndex(index) != 0; }

qint32 GemSQLQuery::int32ValueAtIndex(quint16 index) { return imp_ ? imp_->int32ValueAtIndex(index) : 0; }

qint64 GemSQLQuery::int64ValueAtIndex(quint16 index) { return imp_ ? imp_->int64ValueAtIndex(index) : 0; }

double GemSQLQuery::doubleValueAtIndex(quint16 index) { return imp_ ? imp_->doubleValueAtIndex(index) : 0.0; }

QString GemSQLQuery::stringValueAtIndex(quint16 index) {
    if (!imp_) return QStringLiteral("");
    return bridge::columnToQString(imp_->stringValueAtIndex(index));
}

GemReadConnection::GemReadConnection(std::shared_ptr<gem::ReadConnection> connection)
    : GemConnection(connection), read_(std::move(connection)) {}

GemSQLQuery GemReadConnection::queryWithSQL(const QString& sql) const {
    if (!read_) return GemSQLQuery();
    return GemSQLQuery(read_->query(bridge::toStd(sql)));
}

GemReadWriteConnection::GemReadWriteConnection(std::shared_ptr<gem::ReadWriteConnection> connection)
    : GemReadConnection(connection), write_(std::move(connection)) {}

GemSQLQuery GemReadWriteConnection::queryWithSQL(const QString& sql) const {
    if (!write_) return GemSQLQuery();
    return GemSQLQuery(write_->query(bridge::toStd(sql)));
}

GemContext::GemContext() : imp_(std::make_shared<gem::Context>()) {}

bool GemContext::setDBPath(const QString& path) {
    if (!imp_) return false;
    return imp_->setDBPath(bridge::toStd(path), gem::KeyProvider()).usable();
}

namespace {
gem::Context::ReadFunction readJob(GemContext::ReadBlock block) {
    return [block = std::move(block)](const std::shared_ptr<gem::ReadConnection>& connection) {
        if (block) block(GemReadConnection(connection));
    };
}
gem::Context::WriteFunction writeJob(GemContext::WriteBlock block) {
    return [block = std::move(block)](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
        if (block) block(GemReadWriteConnection(connection));
    };
}
}  // namespace

bool GemContext::executeReadAndWait(const ReadBlock& block) { return imp_ && imp_->executeReadAndWait(readJob(block)); }

bool GemContext::executeRead(ReadBlock block) { return imp_ && imp_->executeRead(readJob(std::move(block))); }

bool GemContext::executeReadWriteAndWait(const WriteBlock& block) {
    return imp_ && imp_->executeReadWriteAndWait(writeJob(block)).committed();
}

void GemContext::executeReadWrite(WriteBlock block) {
    if (imp_) imp_->executeReadWrite(writeJob(std::move(block)));
}
