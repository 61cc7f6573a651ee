#include "Infrastructure/Shell/url_router.h"  // moved below the screens
