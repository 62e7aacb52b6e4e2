#pragma once
// A row of the tag picker: a swipe cell showing a tag's display title on as many lines as it
// needs, with a thin separator along the bottom. A tap on the row (not a swipe) reports
// through tapped().

#include "Label.h"
#include "NMSwipeCell.h"

class NMTagCell : public nm::NMSwipeCell {
    Q_OBJECT
public:
    explicit NMTagCell(QWidget *parent = nullptr);

    nm::Label *titleLabel() const { return titleLabel_; }
    // Shows the display title of a tag (a built-in key appears localised).
    void configureCellWithTitle(const QString &title);
    QString title() const { return title_; }

    // Reorder mode shows a drag handle at the right edge.
    void setReordering(bool on);
    bool isReordering() const { return reordering_; }

signals:
    void tapped(NMTagCell *cell);

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    nm::Label *titleLabel_ = nullptr;
    QWidget *separator_ = nullptr;
    QString title_;
    bool reordering_ = false;
};
