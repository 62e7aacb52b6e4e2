#pragma once
// One ranking row (44 high): the group's coloured dot, its category icon, its title, a dashed
// leader across the free space, its record count and its sum coloured for income or expense.
// All rows share one NMStatisticBarLayout so that counts and amounts line up. While a detail
// list is open the selected row shows icon and dot in its colour and the others are dimmed.

#include "NMStatisticBarLayout.h"
#include "NMStatisticBarModel.h"

#include <QWidget>

namespace nm {
class Label;
}

class NMStatisticOverviewCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit NMStatisticOverviewCell(QWidget *parent = nullptr);

    const NMStatisticBarModel &model() const { return model_; }
    void setModel(const NMStatisticBarModel &model);
    void setLayout(const NMStatisticBarLayout &layout);

    void nm_setHightlighted(bool highlighted);
    bool nm_hightlighted() const { return highlighted_; }
    void resetNormalStatus();
    // Icon and dot looks now.
    double iconAlpha() const { return iconAlpha_; }
    double dotAlpha() const { return dotAlpha_; }
    QColor iconTint() const;
    QColor dotTint() const { return model_.color; }

    bool alreadyShowAnimation = false;
    void showAnimationIfNeededWithDelay(double delay);
    // The content's offset and opacity now (entrance).
    double entranceProgress() const;

    nm::Label *tagLabel() const { return tagLabel_; }
    nm::Label *transactionCountLabel() const { return countLabel_; }
    nm::Label *numberLabel() const { return numberLabel_; }
    // Frames of the parts, in the row's coordinates.
    QRectF dotFrame() const;
    QRectF iconFrame() const;
    QRectF leaderFrame() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void layoutParts();
    void applyEntrance();

    NMStatisticBarModel model_;
    NMStatisticBarLayout layout_;
    QWidget *content_ = nullptr;
    nm::Label *tagLabel_ = nullptr;
    nm::Label *countLabel_ = nullptr;
    nm::Label *numberLabel_ = nullptr;
    bool highlighted_ = false;
    bool iconColored_ = false;
    double iconAlpha_ = 1;
    double dotAlpha_ = 1;
};
