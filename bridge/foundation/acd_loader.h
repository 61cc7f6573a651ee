// `WANACDLoader`: fills the class-name registry once per process with the
// wrappers of the rows the list models deliver, so that their rows reach the
// screens as record types. Later bridges add their classes here.
#pragma once

class WANACDLoader {
public:
    // Once per process; later calls do nothing. Any thread.
    static void loadClassMap();
};
