#pragma once
// One cell of the category grid: a rounded card with the category's icon and title, blue
// (expense) or green (income) with white content while selected, and an empty, untouchable
// slot when it pads the last page.

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

class NMCategoryCell : public QWidget {
    Q_OBJECT
public:
    explicit NMCategoryCell(QWidget *parent = nullptr);

    // Icon by image name (drawn as a template in the cell's content colour) and title.
    void setImage(const QString &imageName, const QString &text);
    QString imageName() const { return imageName_; }
    QString text() const { return text_; }

    bool isIncome() const { return isIncome_; }
    void setIsIncome(bool income);
    bool isPlaceholder() const { return isPlaceholder_; }
    void setIsPlaceholder(bool placeholder);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    // The card's colour and the icon and title colour now.
    QColor cardColor() const;
    QColor contentColor() const;
    QRectF cardRect() const;

    // The titles of the cell's row, its own among them: the row's titles share one size, the
    // largest at which each fits (so a long title does not stand small beside large ones).
    void setRowTitles(const QStringList &titles);
    QStringList rowTitles() const { return rowTitles_; }

    // The title as painted in a width: from pixelSize down to kMinTitleSize until it fits,
    // then elided.
    struct TitleFit {
        QFont font;
        QString text;
    };
    static constexpr int kMinTitleSize = 10;
    static constexpr qreal kTitleInset = 2;
    static TitleFit fitTitle(const QString &text, int pixelSize, qreal width);

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    // The size the row's titles share at this base size and width.
    int rowTitleSize(int pixelSize, qreal width) const;

    QString imageName_;
    QString text_;
    QStringList rowTitles_;
    // rowTitleSize's last answer and what it was asked for.
    mutable struct {
        int pixelSize = 0;
        qreal width = -1;
        int size = 0;
    } rowSize_;
    bool isIncome_ = false;
    bool isPlaceholder_ = false;
    bool selected_ = false;
};
