#pragma once
// The app's book for the fuzz targets that write into one.

namespace nmfuzz {

// Opens the app's book in the documents folder (after setUpFolders()); traps when it cannot.
void openBook();
// Deletes every object of the book and every stored picture.
void emptyBook();

} // namespace nmfuzz
