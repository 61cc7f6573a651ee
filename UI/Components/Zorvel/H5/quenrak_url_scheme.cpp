/*
 * Declares the scheme's rules to the engine; host syntax means its addresses have a host but no
 * port or user.
 */
#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"

#include <QWebEngineUrlScheme>

namespace zorvel {

void registerQuenrakUrlScheme() {
    QWebEngineUrlScheme scheme(kQuenrakScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

}  // namespace zorvel
