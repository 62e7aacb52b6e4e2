#pragma once
// A row of the category list: the category icon (24 x 24, tinted dk_categoryColor) 20 points
// from the left, the title (regular 18) 15 points right of it and the drag handle "icon_drag"
// 20 points from the right, on dk_setttingBackgroundColor. A click emits clicked().

#include <QWidget>

class NMCategoryListCell : public QWidget {
    Q_OBJECT
public:
    explicit NMCategoryListCell(QWidget *parent = nullptr);

    void setIconName(const QString &name);
    QString iconName() const { return iconName_; }
    void setTitle(const QString &title);
    QString title() const { return title_; }
    // A placeholder shows only the background: the row's place while its picture is dragged.
    // The row stays visible, so that it keeps the mouse that pressed it.
    void setPlaceholder(bool placeholder);
    bool isPlaceholder() const { return placeholder_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString iconName_;
    QString title_;
    bool pressed_ = false;
    bool placeholder_ = false;
};
