// `WANError`: the error of every failure the bridge answers, a value of
// code, message and domain. A default-made error is invalid and stands for
// "no error" (a core error given as null becomes it), so that a screen's
// completion can test `isValid()` instead of a pointer. A value rather than
// a handle on the core error: the core's errors do not change, so their
// three fields are the whole of one, and a value crosses queued answers and
// threads without keeping a core object alive.
#pragma once

#include <QMetaType>
#include <QString>
#include <cstdint>
#include <exception>
#include <memory>

#include "ZorvelSDK-Depends/zorvel_gen/error.h"

class WANError {
public:
    WANError() = default;
    WANError(qint64 code, QString message, QString domain);

    // Null gives the invalid error.
    static WANError fromCore(const std::shared_ptr<zorvel_gen::Error>& error);
    // What every bridge entry answers when the core throws: code -1, the
    // exception's text, domain "exception".
    static WANError fromException(const std::exception& exception);
    static WANError fromUnknownException();

    bool isValid() const { return valid_; }
    // Named as Qt's value types name theirs (code, message) for the errorCode and errorMsg properties.
    qint64 code() const { return code_; }
    const QString& message() const { return message_; }
    const QString& domain() const { return domain_; }

    bool operator==(const WANError& other) const = default;

private:
    bool valid_ = false;
    qint64 code_ = 0;
    QString message_;
    QString domain_;
};

Q_DECLARE_METATYPE(WANError)

namespace bridge {
inline constexpr char kExceptionDomain[] = "exception";
}  // namespace bridge
