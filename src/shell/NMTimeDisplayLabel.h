#pragma once
// The entry drawer's date label: a dim mark (today, or the short month name and day, with the
// year when it is not this year) followed by the time in the category colour, with a thin
// vertical bar at its right edge. It also holds the entry screen's date.

#include "AttributedText.h"

#include <QDateTime>
#include <QWidget>

namespace nm {

class Label;

class NMTimeDisplayLabel : public QWidget {
    Q_OBJECT
public:
    explicit NMTimeDisplayLabel(QWidget *parent = nullptr);

    QDateTime date() const { return date_; }
    // Stores the date and shows it; a null date keeps the text (and clears the date).
    void setDate(const QDateTime &date);
    void setDateTextWithMarkText(const QString &markText, const QString &dateText);

    Label *displayLabel() const { return displayLabel_; }
    QWidget *cornerBackgroundView() const { return bar_; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QDateTime date_;
    Label *displayLabel_;
    QWidget *bar_;
};

} // namespace nm
