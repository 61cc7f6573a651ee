// The script objects of the reader's page: "App", through which our page
// script reports the body's height, a clicked image, a part to enlarge and
// a clicked custom link; and "debug", which logs what the page hands it by
// kind, element id and length only, never the mail's text or markup.
//
// Both are bound only for the reader's page of a mail (the page policy's
// reader grant) and refuse every call otherwise.
//
// Threads: the GUI thread.
#pragma once

#include <QString>
#include <QVariant>

#include "UI/Components/Zorvel/H5/bridge_page_host.h"

namespace zorvel {

class ReaderAppObject final : public BridgeObject {
    Q_OBJECT
public:
    using BridgeObject::BridgeObject;

public slots:
    void contentHeightDidChange(const QVariant& height, const QVariant& bodyKey);
    void clickOnImage(const QString& source);
    void zoomOut(const QString& html, double width, const QString& style);
    void clickOnCustomLink(const QString& url);

signals:
    void heightReported(const QVariant& height);
    void imageClicked(const QString& source);
    void zoomOutRequested(const QString& html, double width, const QString& style);
    void customLinkClicked(const QString& url);
};

class ReaderDebugObject final : public BridgeObject {
    Q_OBJECT
public:
    using BridgeObject::BridgeObject;

    // The line `print` writes for `value`.
    static QString describe(const QVariant& value);

public slots:
    void print(const QVariant& value);
    void printElement(const QString& idName, const QString& innerHTML);
};

}  // namespace zorvel
