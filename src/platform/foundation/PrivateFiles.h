#pragma once
// Everything the programs write about the user's money is the user's alone: folders 0700, files
// 0600, whatever file-mode mask they were started with.

#include <QStringList>
#include <sys/types.h>

namespace nm {

// Sets the process's file-mode mask to 077, so that every file and folder made from now on is
// the user's alone: SQLite's files (its -wal and -shm take the book's mode), new files of
// QSaveFile and QSettings (0666 less the mask; an existing file keeps its mode), folders made
// by mkpath. Returns the mask before.
mode_t restrictNewFileModes();

// Makes each folder, and every folder below it, the user's alone (no rights for the group or
// others; 0755 becomes 0700); files keep their mode, since no other user can reach them
// through such a folder. Symbolic links below are not followed; a missing folder is skipped.
// One log line per given folder in which something changed.
void makeFoldersPrivate(const QStringList &folders);

// Both, for the app: new files from now on, and its folders of data, settings, shared figures
// and caches as they are.
void makeAppFilesPrivate();

} // namespace nm
