#include "Infrastructure/Shell/kvm_web_view_url_cache.h"  // moved below the screens
