#include "UI/Components/Zorvel/H5/locked_page_settings.h"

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
    settings.setAttribute(S::DnsPrefetchEnabled, false);
    settings.setAttribute(S::ScreenCaptureEnabled, false);
    settings.setAttribute(S::FullScreenSupportEnabled, false);
    settings.setAttribute(S::HyperlinkAuditingEnabled, false);
    settings.setAttribute(S::FocusOnNavigationEnabled, false);
    settings.setAttribute(S::ErrorPageEnabled, false);
    settings.setAttribute(S::PlaybackRequiresUserGesture, true);
    settings.setAttribute(S::WebRTCPublicInterfacesOnly, true);
}

}  // namespace zorvel
