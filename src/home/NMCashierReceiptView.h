#pragma once
// The cash register's receipt under the home header: the mouth (slot) at its top and the day
// pager coming out of it, with room for the bottom bar. This is the plain frame the pager needs
// now; the entrance animation, the mouth's opening and closing and the bottom bar are added here
// later (isAnimating stays false until then).

#include <QPointer>
#include <QWidget>

namespace nm {

class NMRecycleView;

class NMCashierReceiptView : public QWidget {
    Q_OBJECT
public:
    // Top of the pager below the receipt's top edge (the mouth lip overlaps it).
    static constexpr int kPagerTop = 6;

    NMCashierReceiptView(const QRect &frame, NMRecycleView *receiptView, QWidget *bottomMenuBar,
                         QWidget *parent = nullptr);

    NMRecycleView *receiptView() const { return pager_; }
    QWidget *bottomMenuBar() const { return bottomMenuBar_; }
    QWidget *mouthLip() const { return lip_; }
    void updateSubviewsLayout();

    // YES from the preparation of the entrance until the receipt is in place.
    static bool isAnimating();
    static void setIsAnimating(bool animating);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    NMRecycleView *pager_;
    QPointer<QWidget> bottomMenuBar_;
    QWidget *lip_;
};

} // namespace nm
