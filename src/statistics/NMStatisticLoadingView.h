#pragma once
// The overlay of the statistics screen's first load: the loading indicator while the book is
// asked, and the empty face when it holds no record at all.

#include <QWidget>

namespace nm {
class NMAmazingLoadingView;
class NMEmptyFaceView;
}

class NMStatisticLoadingView : public QWidget {
    Q_OBJECT
public:
    explicit NMStatisticLoadingView(QWidget *parent = nullptr);

    nm::NMAmazingLoadingView *loadingView() const { return loading_; }
    nm::NMEmptyFaceView *emptyFace() const { return emptyFace_; }
    void start();
    void end();
    void empty();

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    nm::NMAmazingLoadingView *loading_ = nullptr;
    nm::NMEmptyFaceView *emptyFace_ = nullptr;
};
