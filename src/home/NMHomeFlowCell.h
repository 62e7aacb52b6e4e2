#pragma once
// One record row of the home day list: category icon, photo thumbnail, time, tag, remark and
// amount, placed from a precomputed layout on the receipt paper. Follows the theme and the
// interface language; the detail transitions hide and show its elements.

#include "NMHomeFlowCellLayout.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace nm {

class Label;

class NMHomeFlowCell : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kReuseIdentifier = "NMHomeViewControllerTableViewCellID";

    explicit NMHomeFlowCell(QWidget *parent = nullptr);

    // The paper area the layout's frames are relative to (the cell minus the receipt margins).
    QWidget *nm_contentView() const { return content_; }
    QLabel *iconImageView() const { return icon_; }
    QLabel *thumbImageView() const { return thumb_; }
    Label *dateLabel() const { return date_; }
    Label *tagLabel() const { return tag_; }
    Label *remarkLabel() const { return remark_; }
    Label *numberLabel() const { return number_; }
    QWidget *bottomLine() const { return bottomLine_; }

    const NMHomeFlowCellLayoutPtr &layout() const { return layout_; }
    // Shows a layout; a null layout changes nothing.
    void setLayout(const NMHomeFlowCellLayoutPtr &layout);
    bool isBottom() const { return isBottom_; }
    void setIsBottom(bool bottom);

    // Rewrites the tag and the time (relative times stay current).
    void updateDateLabel();
    // updateDateLabel() unless the record is gone from the database.
    void updateStatus();
    // Whether the row's record is still live in the database.
    bool recordIsValid() const;

    void hideElements();
    void showElements();
    // After a detail visit: the thumbnail and the remark fade in again (0.25 s; the thumbnail to
    // 0.35 at night).
    void fadeInThumbAndRemark();
    // Saves the elements' frames in the coordinates of the visible screen's root view.
    void calculateOriginalFrame();
    void didChangeTheme();

    // The receipt margin on each side of the paper.
    static qreal paperMargin();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QList<QWidget *> elements() const;
    void placeElements(qreal hiddenProgress);
    void setThumbAlpha(qreal alpha);
    void setElementsOpacity(qreal opacity);

    QWidget *content_;
    QLabel *icon_;
    QLabel *thumb_;
    Label *date_;
    Label *tag_;
    Label *remark_;
    Label *number_;
    QWidget *bottomLine_;
    NMHomeFlowCellLayoutPtr layout_;
    bool isBottom_ = false;
    qreal thumbAlpha_ = 1;
    qreal remarkAlpha_ = 1;
    qreal hidden_ = 0;
};

} // namespace nm
