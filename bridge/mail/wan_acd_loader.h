// `WANACDLoader::loadClassMap`: teaches the list models, once per process,
// which wrapper stands for a row of which table, so that the live lists of
// mails, tags, sessions, mail receivers, folders and accounts hand their
// rows to the screens as `WANMail`, `WANTag`, `WANSession`,
// `WANMailReceiver`, `WANFolder` and `WANAccount`. The shell calls it at
// start-up, before any list model is made; any later call does nothing.
// View objects (mail items, tag items, conversations, ...) are registered by
// the bridge classes that hand them out. Any thread.
#pragma once

class WANACDLoader {
public:
    static void loadClassMap();
};
