#pragma once
// The popup titled "appearance" where the user picks how the theme version is chosen: three
// rows, "follow_sys" (style 0, also when nothing is stored), "light" (1) and "dark" (2). A click
// stores the row's style as the skin style and posts the theme-changing notification, whose
// theme step switches the version at once; the mark moves to the row and the popup stays open.
// While the screen lives, each theme-changing notification gives the popup's bar its bold
// title in the version's colour and hides the popup's left bar item, when it has one.

#include "NMBaseController.h"
#include "NotificationCenter.h"

#include <QList>
#include <QStringList>

class QScrollArea;

namespace nm {

class NMAppearanceCell;

class NMAppearanceController : public NMBaseController {
    Q_OBJECT
public:
    static void registerScreen();

    explicit NMAppearanceController(QObject *parent = nullptr);
    ~NMAppearanceController() override;

    // The localised row titles, fetched when the view loads.
    QStringList dataList() const { return dataList_; }
    QList<NMAppearanceCell *> cells() const { return cells_; }
    QScrollArea *tableView() const { return tableView_; }
    // The row of a stored skin style: 1 "light", 2 "dark", anything else follows the system.
    static int rowForStyle(qint64 style);
    // A click on row index (outside the list: nothing).
    void didSelectRow(int index);

protected:
    void setupSubviews() override;

private:
    void themeChanging();

    QStringList dataList_;
    QList<NMAppearanceCell *> cells_;
    QScrollArea *tableView_ = nullptr;
    NotificationCenter::Token observer_ = 0;
};

} // namespace nm
