#pragma once
// A row of the app icon picker: the icon's preview (44 x 44, rounded 8, 16 points in from the
// left), its name (10 points right of the preview) and the pick mark (48 x 48, 16 points in
// from the right) that shows "icon_picked" when selected and "icon_unpicked" otherwise. The
// mark takes no clicks; the screen moves it between rows itself. All parts are centred
// vertically; the cell keeps no item.

#include <QAbstractButton>
#include <QImage>
#include <QWidget>

namespace nm {

class IconPickItem;
class Label;

class IconToggleCollectionCell : public QWidget {
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("IconToggleCollectionCell");
    static constexpr double kRowHeight = 74;

    explicit IconToggleCollectionCell(QWidget *parent = nullptr);

    QWidget *appIconView() const { return iconView_; }
    QImage appIconImage() const;
    // The name label (the property is called so although it holds the label).
    Label *appIconName() const { return name_; }
    QAbstractButton *pickButton() const { return pick_; }

    void setItem(const IconPickItem &item);

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QWidget *iconView_ = nullptr;
    Label *name_ = nullptr;
    QAbstractButton *pick_ = nullptr;
};

} // namespace nm
