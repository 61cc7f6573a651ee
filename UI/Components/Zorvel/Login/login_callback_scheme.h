// The scheme an OAuth provider sends the browser back to at the end of a
// sign-in ("quenrakclientmacv1://..."). The web engine follows a redirect
// to a scheme, and shows it to the page's navigation handling, only when it
// knows the scheme, which it learns only before the application object
// exists: every program with the login's web step registers it first thing
// in main. Nothing ever serves it: the login's page stops the navigation.
#pragma once

namespace zorvel {

// Registers the OAuth callback scheme (path syntax). Call once,
// before QApplication is made.
void registerLoginCallbackScheme();

}  // namespace zorvel
