// `WANACDLoader`: fills the class-name registry once per process with the
// wrappers of the account and folder rows the list models deliver, so that
// they reach the screens as record types. The mail, calendar and contact
// bridges register their own rows beside it (Biz/App/real_core.cpp).
#pragma once

class WANACDLoader {
public:
    // Once per process; later calls do nothing. Any thread.
    static void loadClassMap();
};
