#pragma once
// The record detail card: one record drawn large over the theme's background. The head
// (category icon, tag, amount, day, time) stays at the top; the photo and the remark scroll in
// a vertical scroll view under a blurred top bar that fades in as the content moves up; three
// large buttons (delete, edit, cancel) sit at the bottom centre. The first drag of content
// taller than the card (a mouse drag or the wheel) puts three small twins of the buttons into
// the top bar for good; they click their large twins.
//
// Arrangements: the start position (final places, head 24 points lower, everything
// transparent; the remark 50 points lower after setLayout), the end position (everything in
// place and opaque), and the buttons' shown and dismissed positions. The screen's
// transitions animate between them; the card itself only draws and moves. On the pad the card
// is pushed plainly: its head is held at fixed distances from the card's edges and nothing
// fades or moves; photo and remark follow the card's size.

#include "NMHomeFlowCellLayout.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;

namespace nm {

class Label;
class NMFlowDetailImageView;
class NMScrollView;

class NMFlowDetailContentView : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kLargeButtonSize = 40;
    static constexpr qreal kSmallButtonSize = 30;
    static constexpr qreal kHeadShift = 24;
    static constexpr qreal kRemarkShift = 50;

    explicit NMFlowDetailContentView(QWidget *parent = nullptr);
    ~NMFlowDetailContentView() override;

    // Shows the layout's record and puts the card in its start position.
    void setLayout(const NMHomeFlowCellLayoutPtr &layout);
    const NMHomeFlowCellLayoutPtr &layout() const { return layout_; }

    void setSubviewsStartPosition();
    void setSubviewsToEndPosition();
    // Whether the card is in its end position (head in place and opaque).
    bool isInEndPosition() const { return endPosition_; }

    // The large buttons spring in from below one after another (0.3, 0.5, 0.7 s) / drop below
    // the card (0.25 s after 0.1 s).
    void showMenu();
    void didmissMenu();
    void setMenuElemetsToShowPosition();
    void setMenuElemetsToDismissPosition();
    // Where a large button sits when shown / dismissed (card coordinates).
    QRectF largeButtonFrame(int index, bool shown) const;

    // Pad: photo and remark laid out again for the card's size (after every resize and turn).
    void orientationDidChange();

    // light: the interface is light. Re-colours the buttons and dims the photo at night.
    void dayOrNightUpdate(bool light);

    QLabel *iconImageView() const { return icon_; }
    Label *tagLabel() const { return tag_; }
    Label *numberLabel() const { return number_; }
    Label *dayLabel() const { return day_; }
    Label *timeLabel() const { return time_; }
    NMScrollView *scrollView() const { return scroll_; }
    NMFlowDetailImageView *thumbImageView() const { return thumb_; }
    Label *remarkLabel() const { return remark_; }
    QAbstractButton *deleteButton() const { return large_[0]; }
    QAbstractButton *editButton() const { return large_[1]; }
    QAbstractButton *cancelButton() const { return large_[2]; }
    QList<QAbstractButton *> smallButtons() const;
    QWidget *topMenu() const { return topMenu_; }
    QWidget *blurView() const { return blur_; }
    QWidget *dimView() const { return dim_; }
    bool topMenuIsShowed() const { return topMenuIsShowed_; }
    // The head views, back to front (icon, amount, day, tag, time, then the small buttons).
    QList<QWidget *> headViews() const;

    void setDidTapImageHanlder(std::function<void(QWidget *)> handler) { didTapImageHanlder_ = std::move(handler); }

    // The size the card lays itself out for: the window's on the phone, its own on the pad
    // (the window's when it has none yet).
    QSizeF sizeForLayout() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QAbstractButton *createAButtonWithImageNamed(const QString &imageName, bool shouldShowCornerRadius,
                                                 QWidget *parent);
    void updateImageViewFrame(const QSize &imagePixels);
    // Photo, scroll view and remark for the record shown.
    void layoutContent();
    // The pad's head: icon and tag at the top left, amount, time and day at the right, in place
    // and opaque from the start.
    void placePadHead();
    void scrollViewDidScroll();
    void showTopMenu();
    void fixTagLabel();
    void placeHead();
    void placeButtons();
    void placeSmallButtons();
    void setHeadShift(qreal shift, qreal alpha);
    void setBlurAlpha(qreal alpha);
    void didTapImage();

    NMHomeFlowCellLayoutPtr layout_;
    QLabel *icon_ = nullptr;
    Label *tag_ = nullptr;
    Label *number_ = nullptr;
    Label *day_ = nullptr;
    Label *time_ = nullptr;
    NMScrollView *scroll_ = nullptr;
    NMFlowDetailImageView *thumb_ = nullptr;
    Label *remark_ = nullptr;
    QWidget *topMenu_ = nullptr;
    QWidget *blur_ = nullptr;
    QPointer<QWidget> dim_;
    std::array<QAbstractButton *, 3> large_{};
    std::array<QAbstractButton *, 3> small_{};
    std::array<qreal, 3> shown_{}; // per large button: 0 dismissed, 1 shown
    QRectF iconFrame_, tagFrame_, numberFrame_, dayFrame_, timeFrame_;
    QRectF remarkFrame_;
    qreal headShift_ = 0;
    qreal remarkShift_ = 0;
    qreal smallShift_ = 20;
    bool endPosition_ = false;
    bool topMenuIsShowed_ = false;
    bool hasRemark_ = false;
    std::function<void(QWidget *)> didTapImageHanlder_;
};

} // namespace nm
