/*
 * Finds the desktop applications that can open a file and starts one of them on it. A file name or
 * extension is turned into a MIME type, which is matched against the mimeapps.list files and then
 * against the types the .desktop entries declare; the result lists the associated applications
 * first. Launching reads the chosen entry again and turns its Exec line into an argument list.
 * Nothing is cached, so each lookup reads the folders afresh. The overloads taking folders and
 * list files expect them most important first.
 */
#include "UI/Components/Common/xdg_applications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

namespace kvm::attachment {

namespace {

// One group of a key file: keys to raw values.
using Group = QHash<QString, QString>;

// A file that can't be opened gives no groups, the same as an empty one. Values stay raw, with
// their escapes. A translated key such as "Name[de]" is a key of its own, so "Name" gives the
// untranslated value.
QHash<QString, Group> readKeyFile(const QString& path) {
    QHash<QString, Group> groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return groups;
    QTextStream in(&file);
    QString current;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            current = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Drops lines without "=", with an empty key, or before the first group header. The split
        // is at the first "=", so "Exec=env A=b prog" keeps "env A=b prog" as its value.
        if (eq <= 0 || current.isEmpty()) continue;
        const QString key = line.left(eq).trimmed();
        // The first value of a key wins within a group.
        if (!groups[current].contains(key)) groups[current].insert(key, line.mid(eq + 1).trimmed());
    }
    return groups;
}

QStringList listValue(const QString& value) {
    QStringList out;
    // Lists usually end in a semicolon: "text/plain;text/html;" gives two items, not an empty
    // third.
    for (const QString& part : value.split(u';', Qt::SkipEmptyParts)) out << part.trimmed();
    return out;
}

// The value of a string key with the format's escapes undone.
QString unescapeValue(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // Stepping past the escaped character keeps it from starting an escape itself: two
        // backslashes and an "n" give one backslash and "n", not a line break. Unknown escapes
        // lose just their backslash, and a lone one at the end is kept.
        const QChar next = value[++i];
        if (next == u's') out += u' ';
        else if (next == u'n') out += u'\n';
        else if (next == u't') out += u'\t';
        else if (next == u'r') out += u'\r';
        else out += next;
    }
    return out;
}

// Folders holding applications, most important first.
QStringList applicationFolders() { return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation); }

// mimeapps.list files, most important first.
QStringList mimeAppsFiles() {
    QStringList out;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        out << folder + QStringLiteral("/mimeapps.list");
    }
    // The application folders come after the configuration folders, so associations found there
    // have less weight.
    for (const QString& folder : applicationFolders()) out << folder + QStringLiteral("/mimeapps.list");
    return out;
}

// What is kept of a .desktop file. An unusable entry is kept too, since its id must still hide
// those of less important folders.
struct Entry {
    QString path;
    QString name;
    QStringList types;
    bool usable = false;
};

// Desktop id to entry, the first folder's entry for each id.
QHash<QString, Entry> allEntries(const QStringList& folders, QStringList* order) {
    // The hash has no order of its own, so `order`, which must not be null, records the ids as
    // they are found.
    QHash<QString, Entry> entries;
    for (const QString& folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The id of applications/foo/bar.desktop is foo-bar.desktop.
            QString id = QDir(folder).relativeFilePath(path);
            id.replace(u'/', u'-');
            // Tested before the file is read and whatever the first entry holds: a user's copy
            // with Hidden=true thereby removes the system's application of that id.
            if (entries.contains(id)) continue;
            const Group group = readKeyFile(path).value(QStringLiteral("Desktop Entry"));
            Entry entry;
            entry.path = path;
            entry.name = unescapeValue(group.value(QStringLiteral("Name")));
            entry.types = listValue(group.value(QStringLiteral("MimeType")));
            entry.usable = group.value(QStringLiteral("Type")) == QLatin1String("Application") &&
                           !group.value(QStringLiteral("Exec")).isEmpty() &&
                           group.value(QStringLiteral("Hidden")) != QLatin1String("true") && !entry.name.isEmpty();
            entries.insert(id, entry);
            order->append(id);
        }
    }
    return entries;
}

}  // namespace

namespace {

// Collects ids from the association lists, then from the entries' own declarations, and only at
// the end maps them to applications. An id keeps its first place, so the order of `ids` is the
// order of preference.
QList<DesktopApplication> applicationsForType(const QMimeType& type, const QStringList& folders,
                                              const QStringList& mimeApps) {
    QStringList names{type.name()};
    // The type itself comes first, then its more general ancestors, so within one list file an
    // application for the exact type precedes one for a parent type.
    names << type.allAncestors();
    names.removeAll(QString());

    QStringList order;
    const QHash<QString, Entry> entries = allEntries(folders, &order);
    QStringList ids;
    QSet<QString> removed;
    for (const QString& file : mimeApps) {
        const auto groups = readKeyFile(file);
        for (const QString& name : names) {
            for (const char* group : {"Default Applications", "Added Associations"}) {
                for (const QString& id : listValue(groups.value(QString::fromLatin1(group)).value(name))) {
                    if (!removed.contains(id) && !ids.contains(id)) ids << id;
                }
            }
            // Read after this name's defaults and additions, so a removal does not undo them. It
            // blocks what comes later: if the first file removes an id, neither a later file nor
            // the entry's own MimeType brings it in.
            for (const QString& id : listValue(groups.value(QStringLiteral("Removed Associations")).value(name))) {
                removed.insert(id);
            }
        }
    }
    // Goes by folder order, not by how exact the match is; these ids follow those the list files
    // gave.
    for (const QString& id : order) {
        const Entry& entry = entries[id];
        for (const QString& name : names) {
            if (entry.types.contains(name) && !ids.contains(id) && !removed.contains(id)) ids << id;
        }
    }
    QList<DesktopApplication> out;
    for (const QString& id : ids) {
        const auto found = entries.constFind(id);
        // List files may name applications that are not installed, and these have no entry here.
        if (found == entries.cend() || !found->usable) continue;
        out.append({found->name, found->path});
    }
    return out;
}

}  // namespace

QList<DesktopApplication> applicationsForExtension(const QString& extension) {
    return applicationsForExtension(extension, applicationFolders(), mimeAppsFiles());
}

QList<DesktopApplication> applicationsForExtension(const QString& extension, const QStringList& folders,
                                                   const QStringList& mimeApps) {
    // MatchExtension goes by the name alone, so no such file needs to exist: "pdf" is looked up as
    // "file.pdf". An unknown extension gives the general type application/octet-stream.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
    return applicationsForType(type, folders, mimeApps);
}

QList<DesktopApplication> applicationsForFile(const QString& path) {
    return applicationsForFile(path, applicationFolders(), mimeAppsFiles());
}

QList<DesktopApplication> applicationsForFile(const QString& path, const QStringList& folders,
                                              const QStringList& mimeApps) {
    // Unlike the lookup by extension, this may also read the file's content when its name does not
    // settle the type.
    return applicationsForType(QMimeDatabase().mimeTypeForFile(path), folders, mimeApps);
}

// Gives the program and its arguments, or an empty list when the line can't be used. With the file
// /tmp/x.txt, the line view "a b" %f gives view, a b and /tmp/x.txt as three arguments.
QStringList desktopExecArguments(const QString& exec, const QString& filePath) {
    // Split as the format says: double quotes group, and within them a
    // backslash escapes ", `, $ and \ .
    QStringList words;
    QString word;
    bool inQuotes = false, hasWord = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (inQuotes) {
            if (c == u'"') {
                inQuotes = false;
            } else if (c == u'\\' && i + 1 < exec.size()) {
                word += exec[++i];
            } else {
                word += c;
            }
        } else if (c == u'"') {
            // Marks a word even if nothing follows before the closing quote, so a quoted empty
            // argument is kept.
            inQuotes = hasWord = true;
        } else if (c == u' ' || c == u'\t') {
            if (hasWord) words << word;
            word.clear();
            hasWord = false;
        } else {
            word += c;
            hasWord = true;
        }
    }
    // A quote left open makes the whole line unusable; no guess is made at where it ends.
    if (inQuotes) return {};
    if (hasWord) words << word;
    if (words.isEmpty()) return {};

    QStringList out;
    bool named = false;
    for (const QString& w : words) {
        // A field code alone in its word stands for the file; elsewhere
        // codes are dropped (the file is one argument, never spliced).
        if (w == QLatin1String("%f") || w == QLatin1String("%F")) {
            out << filePath;
            named = true;
            continue;
        }
        if (w == QLatin1String("%u") || w == QLatin1String("%U")) {
            out << QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded);
            named = true;
            continue;
        }
        QString arg;
        for (qsizetype i = 0; i < w.size(); ++i) {
            if (w[i] != u'%' || i + 1 == w.size()) {
                arg += w[i];
                continue;
            }
            // Only "%%" leaves a character: "100%%" becomes "100%", while "--name=%c" becomes
            // "--name=". A single "%" at the end of a word stays as it is.
            if (w[++i] == u'%') arg += u'%';
        }
        // A word that held nothing but dropped codes, such as "%i", gives no argument; a word that
        // was empty from the start came from quotes and stays.
        if (!arg.isEmpty() || w.isEmpty()) out << arg;
    }
    if (out.isEmpty()) return {};
    // A line that does not name the file in a word of its own still gets it, as the last argument.
    if (!named) out << filePath;
    return out;
}

bool launchDesktopEntry(const QString& entryPath, const QString& filePath) {
    const Group group = readKeyFile(entryPath).value(QStringLiteral("Desktop Entry"));
    // Two layers of escaping are undone in this order: first the key file's, then the quoting of
    // Exec. Four backslashes inside quotes become two here and one after the split.
    QStringList arguments = desktopExecArguments(unescapeValue(group.value(QStringLiteral("Exec"))), filePath);
    if (arguments.isEmpty()) return false;
    const QString program = arguments.takeFirst();
    // No shell takes part: each argument reaches the program whole, spaces included. The program
    // runs on its own, in the file's folder, and the result says only whether it started.
    return QProcess::startDetached(program, arguments, QFileInfo(filePath).absolutePath());
}

}  // namespace kvm::attachment
