/*
 * Builds the budget entry sheet: a dark value display on top, the number keypad below it, a round
 * confirm button, and a button that opens the begin-day grid. The keypad writes into the value
 * label. Confirming with the grid closed passes the chosen begin-day index and the label's text to
 * confirmDidTapHandler, then dismisses the sheet. Opening the grid hides the other contents and
 * turns the confirm button into a close glyph; pressing it then stores the grid's selection and
 * brings the contents back.
 */
#include "NMBudgetInputView.h"

#include "BouncyButton.h"
#include "ColorExtensions.h"
#include "DeviceProfile.h"
#include "FlatGlyphButton.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMBudgetBeginDayPickerView.h"
#include "NMCalculator.h"
#include "NMNumberInputView.h"
#include "NMUsefulUtil.h"
#include "PickerSetters.h"
#include "ThemeManager.h"
#include "ViewExtensions.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
// A plain view painted in a themed colour, with optional rounded top corners.
class ThemedFill : public QWidget {
public:
    ThemedFill(const ColorPicker &picker, qreal topRadius, QWidget *parent)
        : QWidget(parent), picker_(picker), radius_(topRadius)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        ThemeManager::sharedInstance().bind(this, QStringLiteral("fill"), [this](ThemeVersion) { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Only the top corners are rounded, and only for a positive radius. The colour is read at
        // paint time, so the repaint after a theme change uses the new one.
        p.fillPath(nm_roundedPath(QRectF(rect()), radius_, radius_ > 0 ? TopLeft | TopRight : 0), picker_.current());
    }

private:
    ColorPicker picker_;
    qreal radius_;
};

QSize budgetScreenSize()
{
    return DeviceProfile::current().windowSize();
}
} // namespace

NMBudgetInputView::NMBudgetInputView(QWidget *parent) : NMPopupView(parent)
{
    deletesOnRemoval = false;
    setFocusPolicy(Qt::StrongFocus);
    setupContents();
}

void NMBudgetInputView::setupContents()
{
    const QSize screen = budgetScreenSize();
    // A window 667 tall gets a keypad and a content area each 50 shorter.
    const bool small = screen.height() == 667;
    const double K = small ? 200 : 250;
    const double C = small ? 405 : 455;
    setupContentHeight(C);
    QWidget *content = contentView();
    const double W = 0.97 * screen.width();
    const double bottomInset = NMUsefulUtil::nm_safeAreaInsets().bottom();
    // The value area is what remains above the keypad, a 74 strip and the bottom safe inset. On
    // the 667 screen with no inset that is 405 - 200 - 74 = 131, and heights under 812 take off 20
    // more, giving 111.
    double A = C - K - 74 - bottomInset;
    if (screen.height() < 812)
        A -= 20;

    const ColorPicker valueColor = ColorPicker::fromRGB(0x282828, 0x181818);
    valueBackground_ = new ThemedFill(valueColor, 0, content);
    // The dark fill reaches 30 below the value area, so it shows behind the rounded top corners of
    // the pad face.
    valueBackground_->setGeometry(0, 0, int(W), int(A + 30));

    valueLabel_ = new Label(QStringLiteral("0"), content);
    valueLabel_->setObjectName(QStringLiteral("budgetValueLabel"));
    valueLabel_->setFont(nm_numberFontWithSize(52));
    valueLabel_->setTextColor(Qt::white);
    valueLabel_->setTextAlignment(Qt::AlignCenter);
    valueLabel_->setAdjustsFontSizeToFitWidth(true);
    valueLabel_->setGeometry(0, 0, int(W), int(A));

    auto *padFace = new ThemedFill(dk_popupBackgroundColor(), 25, content);
    padFace->setGeometry(0, int(A), int(W), int(C - A));
    numberKeyBoard_ = new NMNumberInputView(content);
    // The keypad starts where the value area ends, and its height includes the keypad's own top
    // offset.
    numberKeyBoard_->setGeometry(0, int(A), int(W), int(K) + NMNumberInputView::kTopOffset);
    numberKeyBoard_->bindValueLabel(valueLabel_);

    confirmButton_ = FlatGlyphButton::create(FlatGlyphButton::Check, FlatGlyphButton::Rounded,
                                             QRect(int((W - 34) / 2), int(C - 15 - bottomInset - 34), 34, 34), content);
    confirmButton_->setObjectName(QStringLiteral("budgetConfirmButton"));
    confirmButton_->setLineRadius(1);
    confirmButton_->setLineThickness(2);
    confirmButton_->setTintColor(Qt::white);
    confirmButton_->setRoundBackgroundColor(nm_mainGreenColor());
    connect(confirmButton_, &QAbstractButton::clicked, this, [this] { confirmAction(); });

    beginDayButton_ = new BouncyButton(content);
    beginDayButton_->setObjectName(QStringLiteral("budgetBeginDayButton"));
    beginDayButton_->titleLabel()->setText(Glossmer::sharedInstance().localizedStringForKey(QStringLiteral("budget_beginday")));
    beginDayButton_->titleLabel()->setTextColorPicker(ColorPicker::fromRGB(0x333333, 0xCCCCCC));
    beginDayButton_->setCornerRadius(10);
    const double titleW = beginDayButton_->titleLabel()->sizeThatFits({W, 44}).width();
    // The button is at least 44 wide; otherwise it takes the title's width plus 12 on each side.
    const double bw = std::max(44.0, titleW + 24);
    // Centred on a quarter of the width minus 15. Since geometry().bottom() is the top plus 33,
    // adding 1 and subtracting 44 levels its bottom with the confirm button's.
    beginDayButton_->setGeometry(int(W / 4 - 15 - bw / 2), confirmButton_->geometry().bottom() + 1 - 44, int(bw), 44);
    ThemeManager::sharedInstance().bind(beginDayButton_, QStringLiteral("backgroundColor"), [this](ThemeVersion v) {
        beginDayButton_->setBackgroundColor(ColorPicker::fromRGB(0xFFFFFF, 0x222222).color(v));
    });
    connect(beginDayButton_, &QAbstractButton::clicked, this, [this] { openBeginDayPicker(); });
    // Keeps the confirm button above the begin-day button created after it.
    confirmButton_->raise();
}

void NMBudgetInputView::showWithValue(const QString &text)
{
    // Caps the entry length at 9 before the sheet shows.
    NMCalculator::setupNumberMaxLength(9);
    valueLabel_->setText(text.isEmpty() ? QStringLiteral("0") : text);
    show();
    setFocus();
}

void NMBudgetInputView::setMainContentsVisible(bool visible)
{
    for (QObject *o : contentView()->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        // The confirm button stays visible because it also closes the grid, and the grid's
        // visibility is set by openBeginDayPicker and confirmAction.
        if (!w || w == confirmButton_ || w == beginDayPicker_)
            continue;
        w->setVisible(visible);
    }
}

void NMBudgetInputView::openBeginDayPicker()
{
    // Opening while the grid is already open does nothing.
    if (gridOpen_)
        return;
    setMainContentsVisible(false);
    // The grid is made once, on first opening, at the full content height, starting on the stored
    // begin day.
    if (!beginDayPicker_) {
        const QSize screen = budgetScreenSize();
        beginDayPicker_ = new NMBudgetBeginDayPickerView(QSize(int(0.97 * screen.width()), int(contentDefaultH())),
                                                         contentView());
        beginDayPicker_->setSelectedIndex(beginDayIndex_);
    }
    beginDayPicker_->move(0, 0);
    beginDayPicker_->show();
    nm_fade(beginDayPicker_);
    // Raised above the newly shown grid, so the close glyph stays on top and reachable.
    confirmButton_->raise();
    confirmButton_->setGlyphType(FlatGlyphButton::Close, true);
    gridOpen_ = true;
}

void NMBudgetInputView::confirmAction()
{
    if (gridOpen_) {
        gridOpen_ = false;
        // Closing the grid keeps its selection as the begin day. While the grid is open, confirm
        // never reaches the handler or dismisses the sheet.
        beginDayIndex_ = beginDayPicker_->selectedIndex();
        beginDayPicker_->hide();
        setMainContentsVisible(true);
        confirmButton_->setGlyphType(FlatGlyphButton::Check, true);
        return;
    }
    if (confirmDidTapHandler)
        confirmDidTapHandler(beginDayIndex_, valueLabel_->text());
    dismiss();
}

void NMBudgetInputView::keyPressEvent(QKeyEvent *event)
{
    // Keys the keypad's sheet handling does not take go on to the popup's default handling. The
    // last argument is false while the grid is open.
    if (!NMNumberInputView::handleSheetKey(this, numberKeyBoard_, event, [this] { confirmAction(); }, !gridOpen_))
        NMPopupView::keyPressEvent(event);
}

} // namespace nm
