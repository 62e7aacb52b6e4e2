#pragma once
// The app icon picker: three rows (green, the primary icon; blue; yellow) under the title "icon_picker". A tap moves the
// tick to the row and sets the app icon (AlternateAppIcon); the tapped row that is already
// ticked sets the same icon again.

#include "IconPickItem.h"
#include "NMBaseController.h"

#include <QList>
#include <vector>

class QScrollArea;

namespace nm {

class IconToggleCollectionCell;

class IconPickerViewController : public NMBaseController {
    Q_OBJECT
public:
    static void registerScreen();

    explicit IconPickerViewController(QObject *parent = nullptr);

    const std::vector<IconPickItem> &list() const { return list_; }
    QList<IconToggleCollectionCell *> cells() const { return cells_; }
    // A tap on row index (outside the list: nothing).
    void didSelectRow(int index);
    void setAppIconWithName(const QString &name);

protected:
    void setupSubviews() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<IconPickItem> list_;
    QList<IconToggleCollectionCell *> cells_;
    QScrollArea *table_ = nullptr;
};

} // namespace nm
