#include "Infrastructure/Shell/skeleton_page.h"  // moved below the screens
