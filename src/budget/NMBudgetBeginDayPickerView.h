#pragma once
// The grid of the days budget periods may begin on: 1 to 28 in four rows of seven, and below
// them the calendar-month entry (index 0). The selected entry is white on a green pill that
// moves to a tapped entry.

#include <QList>
#include <QWidget>

namespace nm {

class Label;

class NMBudgetBeginDayPickerView : public QWidget {
    Q_OBJECT
public:
    explicit NMBudgetBeginDayPickerView(const QSize &size, QWidget *parent = nullptr);

    unsigned selectedIndex() const { return selectedIndex_; }
    // Selects the entry of that index without animation; an index without an entry only
    // changes the stored value.
    void setSelectedIndex(unsigned index);
    // The label of an index (0 = calendar month); null for others.
    Label *labelForIndex(unsigned index) const;
    QRect highlightRect() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    void select(Label *label, bool animated);
    void recolour();

    QList<Label *> labels_; // index 0 = the month label
    Label *selected_ = nullptr;
    unsigned selectedIndex_ = 0;
    QRectF highlight_;
};

} // namespace nm
