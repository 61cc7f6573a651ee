// `bridge::Start`: puts the core's platform thread "main" on the Qt event
// loop. Called once on the GUI thread after the application object exists
// and before the core is started; work the headless loop still held is run
// first, so nothing posted before is lost. `bridge::Stop` gives "main" back
// to the headless loop (tests, and the application before its object goes).
#pragma once

namespace bridge {

void Start();
void Stop();

}  // namespace bridge
