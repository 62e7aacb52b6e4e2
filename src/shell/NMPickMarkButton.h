#pragma once
// The pick mark of a list row: a checkable image button that shows "icon_picked" (in the main
// green) when checked and "icon_unpicked" (in the dim text colour) otherwise, its 24-point
// mark centred. It takes no clicks: the row takes them and moves the mark itself.

#include <QAbstractButton>

namespace nm {

class NMPickMarkButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit NMPickMarkButton(QWidget *parent = nullptr);

    // The image name of the current state.
    QString imageName() const;

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace nm
