#pragma once
// A row of the appearance screen: its title (16 points in from the left, in the common text
// colour) and the pick mark (48 x 48, its right edge 16 points inside the row's, centred
// vertically). The row is clear and does not highlight; a click anywhere on it is the row's
// click (the mark takes none).

#include <QAbstractButton>

namespace nm {

class Label;
class NMPickMarkButton;

class NMAppearanceCell : public QAbstractButton {
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("NMAppearanceCell");
    static constexpr int kRowHeight = 54;

    explicit NMAppearanceCell(QWidget *parent = nullptr);

    Label *textLabel() const { return textLabel_; }
    NMPickMarkButton *pickButton() const { return pickButton_; }

    QSize sizeHint() const override { return {375, kRowHeight}; }

protected:
    void paintEvent(QPaintEvent *) override {}
    void resizeEvent(QResizeEvent *) override;

private:
    Label *textLabel_ = nullptr;
    NMPickMarkButton *pickButton_ = nullptr;
};

} // namespace nm
