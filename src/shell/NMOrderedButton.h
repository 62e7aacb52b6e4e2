#pragma once
// Cycles through a list of images: next() springs the old image out (alpha and scale 1 -> 0)
// and the new one in (0 -> 1). Images are inset 5 points, aspect fit.
#include <QStringList>
#include <QWidget>

namespace nm {

class NMOrderedButton : public QWidget {
    Q_OBJECT
public:
    NMOrderedButton(const QRectF &frame, const QStringList &imageNames, int index, QWidget *parent = nullptr);

    QStringList imageNames() const { return imageNames_; }
    int index() const { return index_; }
    QString currentImageName() const;
    QString animationImageName() const { return animationName_; }
    void next();
    // Painted state of the incoming image (alpha and scale 0...1).
    double currentProgress() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QStringList imageNames_;
    QString animationName_;
    int index_ = 0;
};

} // namespace nm
