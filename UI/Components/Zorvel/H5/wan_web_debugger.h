// The "debug" object of our pages: `print` writes what the page hands it to
// the log, an element as its id and inner HTML (the bootstrap reads those in
// the page, since a node cannot cross). GUI thread.
#pragma once

#include <QString>
#include <QVariant>

#include "UI/Components/Zorvel/H5/bridge_page_host.h"

namespace zorvel {

class WANWebDebugger final : public BridgeObject {
    Q_OBJECT
public:
    explicit WANWebDebugger(QObject* parent = nullptr);
    ~WANWebDebugger() override;

public slots:
    void print(const QVariant& value);
    void printElement(const QString& idName, const QString& innerHTML);
};

}  // namespace zorvel
