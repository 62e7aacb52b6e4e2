#pragma once
// Records the user confirmed that the app could not write before it quit (a save waiting for
// the check of the book at launch when the window closed): each is kept whole, as it was to be
// stored, in "<documents>/NMKeptEntries.json" (its photo in its attachment file), and saved at
// the next start once the book is found sound. Main thread only, but for discardAll(), which
// the erase calls on its own thread while no entry can be made.

#include "NMSingleRecordModel.h"

#include <QString>

class NMRecordStore;

class NMKeptEntries {
public:
    // Adds record to the file; false when it could not be written.
    static bool keep(const NMSingleRecordModel &record);
    // Saves every kept record through store (a record stored already is updated; a category
    // no longer stored is found again by its name and kind) and leaves in the file only what
    // could not be saved (a failed write, a category not in the book); returns how many were
    // saved.
    static int saveKept(NMRecordStore &store);
    // Forgets every kept record (the book they were meant for has been erased); false when the
    // file stays. Their photo files go with the records' photos.
    static bool discardAll();
    static QString filePath();
};
