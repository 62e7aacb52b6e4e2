#pragma once
// The storage side of the category screens: the name check of the editor, creating a category,
// saving an edited one (rename with its records, order entry and rename hooks in one write
// transaction), counting and soft-deleting a category with its records. Reads run on the
// calling thread's database; save and delete, whose work grows with the book, are handed to the
// background worker and answer on the GUI thread.

#include "NMCategoryModel.h"

#include <QString>
#include <functional>
#include <optional>

class NMCategoryEditing {
public:
    NMCategoryEditing() = delete;

    static constexpr int kMaxTitleLength = 10;

    enum class TitleCheck {
        Valid,
        Empty,     // nothing left after trimming: the field shakes
        TooLong,   // more than 10 UTF-16 units: the field shakes
        Invalid,   // a separator or the reserved prefix inside: the field shakes, toast
        Duplicate, // another category (or one of its own tags) has it: the screen shakes, toast
    };

    // The text without the tag separators "," and "，" and Unicode white space at its ends.
    static QString trimmedName(const QString &text);
    // Checks a name (trimmed first) for a category of way. editing is the edited category (none for a
    // new one); a name equal to its unchanged display title passes the character checks.
    static TitleCheck checkTitle(const QString &name, qint64 way, const std::optional<NMCategoryModel> &editing);

    // The title to store for an edited category: its own key while the name is its unchanged
    // display title, else the name.
    static QString storedTitleFor(const NMCategoryModel &category, const QString &name);

    // Stores a new category of "DEFAULT" and puts it first in its way's order. None when the
    // write failed.
    static std::optional<NMCategoryModel> createCategory(const QString &title, const QString &hex,
                                                         const QString &iconName, qint64 way);

    // Saves an edited category on the calling thread's database: title, colour ("#" + hex), icon
    // and way; on a real rename also the records showing the old title (or a built-in key), the
    // order entry of orderWay and the rename hooks, all in one transaction. False (nothing
    // written) when it failed.
    static bool saveCategoryHere(const QString &primaryID, const QString &name, const QString &hex,
                                 const QString &iconName, qint64 way, qint64 orderWay);
    // The same on the background worker; done(ok) follows on the GUI thread.
    static void saveCategory(const QString &primaryID, const QString &name, const QString &hex, const QString &iconName,
                             qint64 way, qint64 orderWay, std::function<void(bool ok)> done);

    // Live records of the category (0 when it cannot be read).
    static int liveRecordCount(const QString &primaryID);

    // Flags the category and every record linked to it as deleted and takes its title out of
    // its way's order, in one transaction on the calling thread's database. False (nothing
    // written) when it failed or the category is unknown.
    static bool deleteCategoryHere(const QString &primaryID);
    // The same on the background worker; done(ok) follows on the GUI thread.
    static void deleteCategory(const QString &primaryID, std::function<void(bool ok)> done);
};
