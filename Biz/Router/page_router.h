#include "Infrastructure/Shell/page_router.h"  // moved below the screens
