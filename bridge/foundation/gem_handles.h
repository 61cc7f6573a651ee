// The Qt faces of the database layer: a context (`GemContext`), the
// connections its jobs run on (`GemReadConnection`, `GemReadWriteConnection`)
// and prepared statements (`GemSQLQuery`). Each is a value over one shared
// pointer to the core object (copies share it; it lives while a copy does)
// and forwards to it: no thread switch, no cache, no logic of its own.
//
// Jobs run on the queue of the connection the context picks; a statement and
// the connection it came from are used only inside that job. Failures come
// back as the core's answers (false, an empty statement, 0 or "").
//
// These are how Qt code names a database: the record wrappers
// (bridge/records, generated) read and write rows through them, and the
// live lists (`bridge::SQLListModel`) are set up with a context handle and
// bind their conditions through a statement handle. A default-made
// `GemContext` is a new database of its own; a null handle is
// `GemContext(nullptr)`.
//
// There is no base of the record wrappers that answers as an empty row: a
// record wrapper is a value, and its null value (a default-made one) is
// that row. Nor is there a per-thread connection to look up: no job leaves
// its connection on its thread, so such a lookup could only answer none.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace gem {
class Connection;
class Context;
class ReadConnection;
class ReadWriteConnection;
class SQLQuery;
}  // namespace gem

class GemSQLQuery {
public:
    // Over no statement: every read answers 0, false or "".
    GemSQLQuery() = default;
    explicit GemSQLQuery(std::shared_ptr<gem::SQLQuery> query) : imp_(std::move(query)) {}
    const std::shared_ptr<gem::SQLQuery>& toCore() const { return imp_; }
    // True over no statement (a text that did not compile).
    bool isNull() const { return !imp_; }

    // Binds the next parameter: a number or flag as a 64-bit integer (a
    // fraction is dropped), a text as UTF-8. Any other value binds nothing
    // and leaves the position to the next bind.
    GemSQLQuery& bindValue(const QVariant& value);

    bool next();
    bool execute();

    // The column of the current row (0-based); NULL reads as 0.
    bool boolValueAtIndex(quint16 index);
    qint32 int32ValueAtIndex(quint16 index);
    qint64 int64ValueAtIndex(quint16 index);
    double doubleValueAtIndex(quint16 index);
    // The column's text up to its first zero byte; NULL reads as "", bytes
    // that are not UTF-8 as a null QString.
    QString stringValueAtIndex(quint16 index);

private:
    std::shared_ptr<gem::SQLQuery> imp_;
};

class GemConnection {
public:
    GemConnection() = default;
    explicit GemConnection(std::shared_ptr<gem::Connection> connection) : obj_(std::move(connection)) {}
    const std::shared_ptr<gem::Connection>& toCore() const { return obj_; }
    bool isNull() const { return !obj_; }

private:
    std::shared_ptr<gem::Connection> obj_;
};

class GemReadConnection : public GemConnection {
public:
    GemReadConnection() = default;
    explicit GemReadConnection(std::shared_ptr<gem::ReadConnection> connection);
    const std::shared_ptr<gem::ReadConnection>& toReadCore() const { return read_; }

    // Compiles `sql` on this connection (no statement cache). A text that
    // does not compile (logged by the core) gives a query over no statement.
    // Outside values go in through `bindValue`, never into the text.
    GemSQLQuery queryWithSQL(const QString& sql) const;

protected:
    std::shared_ptr<gem::ReadConnection> read_;
};

class GemReadWriteConnection : public GemReadConnection {
public:
    GemReadWriteConnection() = default;
    explicit GemReadWriteConnection(std::shared_ptr<gem::ReadWriteConnection> connection);
    const std::shared_ptr<gem::ReadWriteConnection>& toReadWriteCore() const { return write_; }

    GemSQLQuery queryWithSQL(const QString& sql) const;

private:
    std::shared_ptr<gem::ReadWriteConnection> write_;
};

class GemContext {
public:
    using ReadBlock = std::function<void(const GemReadConnection& connection)>;
    using WriteBlock = std::function<void(const GemReadWriteConnection& connection)>;

    // A new, empty context of its own (no database yet).
    GemContext();
    explicit GemContext(std::shared_ptr<gem::Context> context) : imp_(std::move(context)) {}
    const std::shared_ptr<gem::Context>& toCore() const { return imp_; }
    bool isNull() const { return !imp_; }

    // Opens the database file without a key; true when it opened.
    bool setDBPath(const QString& path);

    // Runs `block` with a connection of the context; an empty block runs a
    // job that does nothing. The waiting forms return after it ran (true
    // when the job ran, or the transaction committed); the write forms run
    // inside the connection's transaction.
    bool executeReadAndWait(const ReadBlock& block);
    bool executeRead(ReadBlock block);
    bool executeReadWriteAndWait(const WriteBlock& block);
    void executeReadWrite(WriteBlock block);

private:
    std::shared_ptr<gem::Context> imp_;
};
