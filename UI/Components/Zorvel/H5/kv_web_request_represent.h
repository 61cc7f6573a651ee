// One page request of the web container (module, function, parameter JSON
// text) and the table of canned answers keyed by its request key. Nothing
// registers answers in the table in this program and nothing asks it: every
// page request goes to the account's web container module. Any thread for
// the request; the table on the GUI thread.
#pragma once

#include <QMap>
#include <QString>

namespace zorvel {

class KVWebRequestRepresent {
public:
    static KVWebRequestRepresent reprenst(const QString& module, const QString& function, const QString& params);

    // "funcName" of the parameters for a "callCommonMethod" function; the
    // function and the parameters' "storageType" for "queryMimeItems"; else
    // the function. Empty when the parameters needed do not parse.
    QString requestKey() const;

    QString module;
    QString function;
    QString params;
};

class KVWebContactRequestMock {
public:
    // Answers are text resources ("<name>.txt") under `resourceFolder`.
    explicit KVWebContactRequestMock(QString resourceFolder = QStringLiteral(":/quenrak/mock"));

    void registerMock(const KVWebRequestRepresent& request, const QString& path);
    // The registered answer's text with "&quot;" read as '"'; empty when
    // none is registered or its file is missing.
    QString response(const KVWebRequestRepresent& request) const;

    const QMap<QString, QString>& requestMap() const { return requestMap_; }

private:
    void initMock() {}

    QString resourceFolder_;
    QMap<QString, QString> requestMap_;
};

}  // namespace zorvel
