/*
 * Closes down a web page in two independent steps. One sets the engine's switches on a settings
 * object; the other connects to the page's signals and turns down what it asks for at run time.
 * The second hands on a single thing, the address of a link the user opened in a new window.
 */
#include "UI/Components/Zorvel/H5/locked_page_settings.h"

#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

namespace zorvel {

void lockPageSettings(QWebEngineSettings& settings) {
    using S = QWebEngineSettings;
    settings.setAttribute(S::JavascriptEnabled, false);
    settings.setAttribute(S::JavascriptCanOpenWindows, false);
    settings.setAttribute(S::JavascriptCanAccessClipboard, false);
    settings.setAttribute(S::JavascriptCanPaste, false);
    settings.setAttribute(S::PluginsEnabled, false);
    settings.setAttribute(S::LocalStorageEnabled, false);
    settings.setAttribute(S::WebGLEnabled, false);
    settings.setAttribute(S::Accelerated2dCanvasEnabled, false);
    settings.setAttribute(S::PdfViewerEnabled, false);
    settings.setAttribute(S::NavigateOnDropEnabled, false);
    settings.setAttribute(S::LocalContentCanAccessRemoteUrls, false);
    // Our scheme is a local one, so its pages' images are "local URLs" to
    // the engine; file addresses stay out through the page's policy and
    // its request filter.
    settings.setAttribute(S::LocalContentCanAccessFileUrls, true);
    settings.setAttribute(S::AllowRunningInsecureContent, false);
    settings.setAttribute(S::AllowGeolocationOnInsecureOrigins, false);
    settings.setAttribute(S::AutoLoadIconsForPage, false);
    // Looking up host names ahead of a click would send the names of a mail's links to a name
    // server when it is merely opened.
    settings.setAttribute(S::DnsPrefetchEnabled, false);
    settings.setAttribute(S::ScreenCaptureEnabled, false);
    settings.setAttribute(S::FullScreenSupportEnabled, false);
    // Turns off the `ping` attribute, which reports a click on a link to a further address.
    settings.setAttribute(S::HyperlinkAuditingEnabled, false);
    // Loading new content leaves the keyboard focus where the user has it.
    settings.setAttribute(S::FocusOnNavigationEnabled, false);
    settings.setAttribute(S::ErrorPageEnabled, false);
    // For this switch and the next, true is the strict value, unlike those above.
    settings.setAttribute(S::PlaybackRequiresUserGesture, true);
    settings.setAttribute(S::WebRTCPublicInterfacesOnly, true);
}

// Call it once for a page: a second call adds a second set of connections, and one click would be
// reported twice.
void refusePageRequests(QWebEnginePage& page, std::function<void(const QUrl&)> linkClicked) {
    // The page is both sender and context, so the connection ends with it and the captured
    // reference does not outlive it.
    QObject::connect(&page, &QWebEnginePage::featurePermissionRequested, &page,
                     [&page](const QUrl& origin, QWebEnginePage::Feature feature) {
                         page.setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                     });
    QObject::connect(&page, &QWebEnginePage::fullScreenRequested, &page,
                     [](QWebEngineFullScreenRequest request) { request.reject(); });
    QObject::connect(&page, &QWebEnginePage::registerProtocolHandlerRequested, &page,
                     [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    QObject::connect(&page, &QWebEnginePage::fileSystemAccessRequested, &page,
                     [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    // The callback is moved into the connection and lives as long as that does. A window opens
    // only if a handler gives the request a page to open in, and this one does not, so a script's
    // request ends here without effect.
    QObject::connect(&page, &QWebEnginePage::newWindowRequested, &page,
                     [linkClicked = std::move(linkClicked)](QWebEngineNewWindowRequest& request) {
                         if (request.isUserInitiated() && linkClicked) linkClicked(request.requestedUrl());
                     });
}

}  // namespace zorvel
