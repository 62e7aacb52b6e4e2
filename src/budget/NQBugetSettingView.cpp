/*
 * Lays out the budget setting screen: a wallet icon painted a fifth of the height below the safe
 * top, then title, wrapped tip, a tappable rounded amount field and a confirm button near the
 * bottom, with a chevron back button at the top right. Taps are passed on through callbacks, the
 * field's through an event filter and the buttons' through their clicked signals. Gaps between
 * items scale with width over 375. The icon is painted in paintEvent, while resizeEvent works out
 * the same icon top so the labels sit beneath it.
 */
#include "NQBugetSettingView.h"

#include "ColorExtensions.h"
#include "FeedbackExtensions.h"
#include "FlatGlyphButton.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMIconImages.h"
#include "NMReverseChangeButton.h"
#include "NMUsefulUtil.h"
#include "PickerSetters.h"
#include "ThemeManager.h"
#include "ViewExtensions.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace nm {

namespace {
// Shared by paintEvent and resizeEvent, which must agree on the icon's size.
constexpr int kIconSide = 64;

QString settingText(const char *key)
{
    return Glossmer::sharedInstance().localizedStringForKey(QString::fromLatin1(key));
}

// The rounded amount field.
class InputField : public QWidget {
public:
    explicit InputField(QWidget *parent) : QWidget(parent)
    {
        setCursor(Qt::PointingHandCursor);
        // Repaints on theme change so the fill uses the theme's current input colour.
        ThemeManager::sharedInstance().bind(this, QStringLiteral("inputField"), [this](ThemeVersion) { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(path, nq_inputBGColorPicker().current());
    }
};
} // namespace

NQBugetSettingView::NQBugetSettingView(QWidget *parent) : QWidget(parent)
{
    dk_setBackgroundColorPicker(this, nq_viewGaryColorPicker());
    titleLabel_ = new Label(settingText("budget_amount"), this);
    titleLabel_->setFont(nm_blodFontWithSize(24));
    titleLabel_->setTextColorPicker(nq_primaryTextColorPicker());
    titleLabel_->setTextAlignment(Qt::AlignCenter);
    desLabel_ = new Label(settingText("bugget_amount_set_tip"), this);
    desLabel_->setFont(nm_normalFontWithSize(14));
    desLabel_->setTextColorPicker(nq_secondaryTextColorPicker());
    desLabel_->setNumberOfLines(0);
    desLabel_->setLineSpacing(5);
    desLabel_->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    inputTextBG_ = new InputField(this);
    inputTextBG_->setObjectName(QStringLiteral("budgetAmountField"));
    // The field's own clicks come to this view's eventFilter.
    inputTextBG_->installEventFilter(this);
    inputLabel_ = new Label(inputTextBG_);
    inputLabel_->setObjectName(QStringLiteral("budgetAmountLabel"));
    inputLabel_->setFont(nm_normalFontWithSize(18));
    inputLabel_->setTextColorPicker(nq_primaryTextColorPicker());
    inputLabel_->setTextAlignment(Qt::AlignCenter);
    nextButton_ = new NMReverseChangeButton(this);
    nextButton_->setObjectName(QStringLiteral("budgetNextButton"));
    nextButton_->titleLabel()->setText(settingText("confirm").toUpper());
    nextButton_->setCornerRadius(22);
    // Each callback is checked before the call, so an unset one makes the tap do nothing.
    connect(nextButton_, &QAbstractButton::clicked, this, [this] {
        if (didTapConfirmButtonAction)
            didTapConfirmButtonAction();
    });
    backButton_ = FlatGlyphButton::create(FlatGlyphButton::DownChevron, FlatGlyphButton::Rounded, QRect(0, 0, 20, 20), this);
    backButton_->setObjectName(QStringLiteral("budgetSettingBackButton"));
    nm_setCircleButtonColors(backButton_);
    backButton_->setHighlightedTintColor(Qt::black);
    connect(backButton_, &QAbstractButton::clicked, this, [this] {
        // Feedback is given even when no back callback is set.
        nm_popFeedback();
        if (didTapBackButton)
            didTapBackButton();
    });
}

void NQBugetSettingView::setMoneyText(const QString &text)
{
    inputLabel_->setText(text);
}

bool NQBugetSettingView::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release on the field counts; it is consumed by returning true, so the
    // field does not handle it further.
    if (watched == inputTextBG_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (moneyTextfieldBecomeFirstResponse)
            moneyTextfieldBecomeFirstResponse();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void NQBugetSettingView::resizeEvent(QResizeEvent *)
{
    const double W = width();
    const double H = height();
    const int top = NMUsefulUtil::nm_safeAresInsetsTop();
    const int bottomInset = NMUsefulUtil::nm_safeAreaInsets().bottom();
    // E.g. height 800 and safe top 44 put the icon's top at 204.
    const int iconTop = int(0.2 * H) + top;
    QSizeF s = titleLabel_->sizeThatFits({W - 32, 100});
    // The gap below the icon scales with width: 32 at width 375, 35 at width 414.
    titleLabel_->setGeometry(16, iconTop + kIconSide + int(32 * W / 375), int(W) - 32, int(std::ceil(s.height())));
    s = desLabel_->sizeThatFits({W - 64, 1000});
    // QRect bottom() is top plus height minus 1, so the +1 gives the first row below the title.
    desLabel_->setGeometry(32, titleLabel_->geometry().bottom() + 1 + int(16 * W / 375), int(W) - 64, int(std::ceil(s.height())));
    inputTextBG_->setGeometry(16, desLabel_->geometry().bottom() + 1 + int(32 * W / 375), int(W) - 32, 54);
    inputLabel_->setGeometry(inputTextBG_->rect());
    // A 44-high button 49 above the bottom inset; e.g. height 800 and inset 34 give y 673.
    nextButton_->setGeometry(32, int(H) - 49 - bottomInset - 44, int(W) - 64, 44);
    // A 20x20 button 15 from the right edge and 5 below the safe top.
    backButton_->setGeometry(int(W) - 15 - 20, top + 5, 20, 20);
}

void NQBugetSettingView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int top = NMUsefulUtil::nm_safeAresInsetsTop();
    // Same top as resizeEvent's iconTop; changing one without the other misaligns the icon and the
    // title.
    const QRect icon((width() - kIconSide) / 2, int(0.2 * height()) + top, kIconSide, kIconSide);
    p.drawPixmap(icon, NMIconImages::image(QStringLiteral("BUDGET_wallet_icon"), QSizeF(kIconSide, kIconSide),
                                           nm_mainGreenColor()));
}

} // namespace nm
