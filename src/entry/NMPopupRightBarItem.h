#pragma once
// Puts a widget at the right end of the navigation bar of the popup that shows a screen and
// keeps it there when the bar is resized. Without a popup (or before one exists) the widget
// stays in the screen's view at its top right.

#include <QObject>
#include <QPointer>

class QWidget;
namespace nm {
class ViewController;
}

class NMPopupRightBarItem : public QObject {
    Q_OBJECT
public:
    // Attaches item for content (again when the popup changed); returns the keeper.
    static void attach(nm::ViewController *content, QWidget *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit NMPopupRightBarItem(QWidget *item);
    void place();

    QPointer<QWidget> item_;
};
