#include "UI/Components/Zorvel/Login/login_callback_scheme.h"

#include <QWebEngineUrlScheme>

#include "UI/Components/Zorvel/Login/login_web_navigation.h"

namespace zorvel {

void registerLoginCallbackScheme() {
    QWebEngineUrlScheme scheme(kLoginOAuthScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Not local: a page of the web may be sent to it (the provider's
    // redirect); the page's navigation handling stops it there.
    scheme.setFlags({});
    QWebEngineUrlScheme::registerScheme(scheme);
}

}  // namespace zorvel
