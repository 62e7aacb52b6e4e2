#pragma once
// The icon picker of the category editor: the 58 category icons five a row, in a fixed order
// (the 20 built-in icons, then the 38 "icon_cate_" icons). A click hands the icon's name to
// willDismissHandler and closes; the close button closes without handing anything over. A long
// press lifts the pressed icon with a shadow until the release, which chooses nothing; the icons
// never move.

#include "NMBaseController.h"

#include <QStringList>
#include <functional>

class QScrollArea;

namespace nm {
class FlatGlyphButton;
}

class NMCategoryIconPickerController : public nm::NMBaseController {
    Q_OBJECT
public:
    explicit NMCategoryIconPickerController(QObject *parent = nullptr);

    static const QStringList &iconNameList();
    int itemsPerColumn() const { return itemsPerColumn_; }
    std::function<void(const QString &name)> willDismissHandler;

    QScrollArea *collectionView() const { return collectionView_; }
    nm::FlatGlyphButton *closeButton() const { return closeButton_; }
    // Item i's frame in the grid's content.
    QRectF itemRect(int index) const;
    // The item whose frame holds point (grid content coordinates); -1 for none.
    int indexAt(const QPointF &point) const;
    // The icon a long press holds up now (-1 when none) and the view that shows it lifted (its
    // cell with room around it for the shadow).
    int liftedIndex() const;
    QWidget *liftedView() const;
    void didSelectItem(int index);
    void dismiss();

    void setupSubviews() override;
    bool escapePressed() override;

private:
    int itemsPerColumn_ = 5;
    QScrollArea *collectionView_ = nullptr;
    nm::FlatGlyphButton *closeButton_ = nullptr;
};
