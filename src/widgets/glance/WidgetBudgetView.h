#pragma once
// The budget tile: the ring of the spent share, centred on the tile background; or, when the
// figures cannot be read, a note that says so in its place.

#include "TimelineEntries.h"
#include "WidgetData.h"

#include <QWidget>

namespace nm {

class ProgressBar;
class UnreadableNote;

class WidgetBudgetView : public QWidget {
    Q_OBJECT
public:
    explicit WidgetBudgetView(QWidget *parent = nullptr);

    // Shows entry; the period comes from figures (one reading of the suite), not from the entry.
    void setEntry(const BudgetEntry &entry, const WidgetFigures &figures);
    const BudgetEntry &entry() const { return entry_; }
    void setDark(bool dark);
    bool isDark() const { return dark_; }
    ProgressBar *progressBar() const { return bar_; }
    UnreadableNote *unreadableNote() const { return note_; }
    bool isUnreadable() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BudgetEntry entry_;
    bool dark_ = false;
    ProgressBar *bar_;
    UnreadableNote *note_;
};

} // namespace nm
