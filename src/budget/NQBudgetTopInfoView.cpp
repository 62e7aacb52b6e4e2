/*
 * Builds the budget panel: date, total with a counting animation and pencil button, used and
 * remaining labels around a progress bar, and a horizontally dragged strip of four cards.
 * setupData reads display texts from a map by key, parses the money texts for the bar's fill and
 * over state, counts the total to its new value, then builds the cards once and sizes them.
 * layoutViews places each row by hand below the previous row's bottom. placeMoneyLabel sizes the
 * total and keeps the pencil on its right edge; it runs during layout and on each change of the
 * counting text.
 */
#include "NQBudgetTopInfoView.h"

#include "AnimationManager.h"
#include "ColorExtensions.h"
#include "CountingLabel.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "Label.h"
#include "LabelExtensions.h"
#include "NMAmount.h"
#include "NMProgressBar.h"
#include "NQBudgetIconButton.h"
#include "NQBugetInfoCard.h"
#include "PanGestureRecognizer.h"
#include "TextFitting.h"
#include "ThemeManager.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <memory>

namespace nm {

namespace {
// Paired by index: card i shows title i and the value stored under key i.
const char *kCardTitles[4] = {"budget_expense_today", "budget_expense_avg", "budget_left_avg", "budget_a_highest_expense"};
const char *kCardKeys[4] = {"todayMoneyStr", "avgMoneyStr", "todayRemainMoneyStr", "hightestCostStr"};

QString topInfoText(const char *key)
{
    return Glossmer::sharedInstance().localizedStringForKey(QString::fromLatin1(key));
}

double number(const QVariantMap &p, const char *key)
{
    // Goes through cents, so the text is parsed as a money amount before being turned into a
    // double.
    return NMAmount::toDouble(NMAmount::centsFromText(p.value(QString::fromLatin1(key)).toString()));
}

Label *secondaryLabel(qreal size, QWidget *parent)
{
    auto *l = new Label(parent);
    l->setFont(nm_normalFontWithSize(size));
    l->setTextColorPicker(nq_secondaryTextColorPicker());
    return l;
}

QSize fit(Label *l)
{
    // Measured against an effectively unbounded width, so the label is sized to its text on one
    // line.
    return l->sizeThatFits({1e6, 200}).toSize() + QSize(1, 0);
}

// The total as the money label shows a value: the currency symbol and grouped digits.
QString totalText(double value)
{
    // Each counted value is rounded to whole cents before formatting, so intermediate frames show
    // ordinary money amounts.
    return nm_moneyString(NMAmount::plainText(NMAmount::centsFromDouble(value)), true);
}

// The total's font and the smallest size it is drawn at before it is elided.
QFont totalFont() { return nm_blodFontWithSize(32); }
// Used as the lower limit when nm_fontFittingWidth shrinks the total's font.
constexpr int kMinimumTotalSize = 16;
} // namespace

NQBudgetTopInfoView::NQBudgetTopInfoView(QWidget *parent) : QWidget(parent)
{
    dateLabel_ = secondaryLabel(12, this);
    markLabel_ = secondaryLabel(14, this);
    moneyLabel_ = new CountingLabel(this);
    moneyLabel_->setObjectName(QStringLiteral("budgetTotalLabel"));
    moneyLabel_->setFont(totalFont());
    moneyLabel_->setTextAlignment(Qt::AlignLeft | Qt::AlignBottom);
    moneyLabel_->setTextColorPicker(nq_primaryTextColorPicker());
    moneyLabel_->setFormatBlock(totalText);
    // The label starts at 0, so the first setupData counts up from zero.
    moneyLabel_->showValue(0);
    // The pencil rides on the total's right edge as the count changes its text.
    moneyLabel_->setTextChangedBlock([this] {
        // The pencil is assigned only further down, so text changes before then must not place it.
        if (editButton_)
            placeMoneyLabel();
    });
    auto *edit = new NQBudgetIconButton(QStringLiteral("icon_edit"), nq_primaryTextColorPicker(), this);
    edit->setObjectName(QStringLiteral("budgetEditButton"));
    edit->setContentInsets(QMargins(4, 4, 4, 4));
    connect(edit, &QAbstractButton::clicked, this, [this] {
        if (editButtonActionHandler)
            editButtonActionHandler();
    });
    editButton_ = edit;
    progressBar_ = new NMProgressBar(this);
    progressBar_->setProgressColor(nq_mainProgressTinColor());
    progressBar_->setTrackColorPicker(nq_mainProgressTrackColorPicker());
    progressBar_->setLineWidth(10);
    usedMarkLabel_ = secondaryLabel(14, this);
    remainMarkLabel_ = secondaryLabel(14, this);
    infoScrollView_ = new QScrollArea(this);
    infoScrollView_->setObjectName(QStringLiteral("budgetCardStrip"));
    infoScrollView_->setFrameShape(QFrame::NoFrame);
    infoScrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    infoScrollView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    infoScrollView_->setStyleSheet(QStringLiteral("background: transparent;"));
    // The strip's drags never start the dismissal of the presented screens.
    infoScrollView_->setProperty("multiScrollViewsDisable", true);
    strip_ = new QWidget;
    strip_->setAttribute(Qt::WA_TranslucentBackground);
    infoScrollView_->setWidget(strip_);
    // A mostly horizontal drag moves the cards; others go on to the list.
    auto *pan = new PanGestureRecognizer(infoScrollView_);
    pan->setNm_name(QStringLiteral("budgetCardStrip"));
    // The drag begins only when it is mostly horizontal: a translation of (30, 10) begins, while
    // (5, 20) is left to the list.
    pan->shouldBegin = [pan, this](GestureRecognizer *) {
        const QPointF t = pan->translationInView(infoScrollView_);
        return std::abs(t.x()) > std::abs(t.y());
    };
    // Shared between calls of the handler, so it keeps the scroll position from the start of the
    // drag.
    auto startValue = std::make_shared<int>(0);
    pan->setHandler([pan, startValue, this](GestureRecognizer *g) {
        QScrollBar *bar = infoScrollView_->horizontalScrollBar();
        if (g->state() == GestureRecognizer::State::Began)
            *startValue = bar->value();
        if (g->isActive())
            bar->setValue(*startValue - int(std::lround(pan->translationInView(infoScrollView_).x())));
    });
    layoutViews();
}

void NQBudgetTopInfoView::resizeEvent(QResizeEvent *)
{
    layoutViews();
}

void NQBudgetTopInfoView::layoutViews()
{
    // Rows stack from the top with fixed gaps. QRect::bottom() is the last pixel inside the rect,
    // so bottom() + 1 is the first pixel below it.
    const int left = 64;
    QSize s = fit(dateLabel_);
    dateLabel_->setGeometry(left, 24, s.width(), s.height());
    s = fit(markLabel_);
    markLabel_->setGeometry(left, dateLabel_->geometry().bottom() + 1 + 6, s.width(), s.height());
    placeMoneyLabel();
    s = fit(usedMarkLabel_);
    usedMarkLabel_->setGeometry(left, moneyLabel_->geometry().bottom() + 1 + 12, s.width(), s.height());
    // The bar spans from x 64 to 64 px short of the right edge, and is 10 px tall.
    progressBar_->setGeometry(left, usedMarkLabel_->geometry().bottom() + 1 + 3, width() - 64 - left, 10);
    s = fit(remainMarkLabel_);
    // The remaining label is right-aligned to the bar's right edge, just below it.
    remainMarkLabel_->setGeometry(progressBar_->geometry().right() + 1 - s.width(), progressBar_->geometry().bottom() + 1 + 3,
                                  s.width(), s.height());
    const int stripTop = remainMarkLabel_->geometry().bottom() + 1 + 24;
    // The strip fills the panel down to 24 px above its bottom, but is never shorter than 82 px,
    // the strip's content height.
    infoScrollView_->setGeometry(0, stripTop, width(), std::max(82, height() - 24 - stripTop));
}

void NQBudgetTopInfoView::placeMoneyLabel()
{
    // As wide as the text shown now, so the pencil follows the count both ways.
    const int left = 64;
    // Leaves 40 px right of the total, enough for the 28 px pencil and its 3 px gap.
    const int room = width() - left - 40;
    // A total too wide for the panel is drawn smaller, at one size for the whole count: the
    // size its widest text (the value counted to, or the one shown) fits in.
    const QFont full = totalFont();
    const QString counted = totalText(moneyLabel_->targetValue());
    const QString shown = moneyLabel_->text();
    const QFontMetricsF fullMetrics(full);
    // The wider of the two texts at full size picks the font. When counting from "$0.00" up to a
    // large total, the target text is wider, so the font is chosen once and stays the same for the
    // whole count.
    const QString widest = fullMetrics.horizontalAdvance(counted) > fullMetrics.horizontalAdvance(shown) ? counted : shown;
    const QFont font = nm_fontFittingWidth(widest, full, room - 4, kMinimumTotalSize);
    // The font is set only when it differs, so counting ticks that keep the same font do not set
    // it again.
    if (font != moneyLabel_->font())
        moneyLabel_->setFont(font);
    const QFontMetrics fm(font);
    // The width is the larger of the label's own fit and the measured text plus 4, capped at room
    // in the geometry below.
    const int moneyW = std::max(fit(moneyLabel_).width(), fm.horizontalAdvance(moneyLabel_->text()) + 4);
    // The row keeps the full size's height, so nothing below moves; smaller text sits on its
    // bottom, by the pencil.
    moneyLabel_->setGeometry(left, markLabel_->geometry().bottom() + 1 + 6, std::min(moneyW, room),
                             QFontMetrics(full).height());
    // The 28 x 28 pencil sits 3 px right of the total, with its bottom aligned to the bottom of
    // the total's row.
    editButton_->setGeometry(moneyLabel_->geometry().right() + 1 + 3, moneyLabel_->geometry().bottom() + 1 - 28, 28, 28);
}

void NQBudgetTopInfoView::setupData(const QVariantMap &p)
{
    dateLabel_->setText(p.value(QStringLiteral("dateStr")).toString() + QLatin1Char(',') +
                        p.value(QStringLiteral("restDayStr")).toString());
    markLabel_->setText(topInfoText("budget_total"));
    usedMarkLabel_->setText(p.value(QStringLiteral("usedMoneyStr")).toString());
    remainMarkLabel_->setText(p.value(QStringLiteral("remainMoneyStr")).toString());
    const double budget = number(p, "moneyStr");
    // A budget of 1000 with 250 used gives 0.25. With 1200 used it gives 1.2, which the bar shows
    // clamped to 1 while progress_ keeps 1.2. A budget of 0 gives 0 rather than dividing by zero.
    progress_ = budget != 0 ? number(p, "usedMoneyStr") / budget : 0;
    progressBar_->setProgress(std::clamp(progress_, 0.0, 1.0));
    // A negative remaining amount marks the budget as over and switches the bar to the over color.
    over_ = number(p, "remainMoneyStr") < 0;
    progressBar_->setProgressColor(over_ ? nq_mainProgressOverColor() : nq_mainProgressTinColor());

    // The total counts to its magnitude, so a negative total is drawn without its sign.
    const double target = std::abs(budget);
    // Later loads count over 0.5 s from whatever value is shown. The first load holds at 0 for
    // 0.85 s before counting, and the QPointer skips the count if the label is destroyed during
    // that wait.
    if (dataLoaded_) {
        moneyLabel_->countFromCurrentValueTo(target, 0.5);
    } else {
        QPointer<CountingLabel> label(moneyLabel_);
        AnimationManager::shared().after(moneyLabel_, 0.85, [label, target] {
            if (label)
                label->countFromCurrentValueTo(target, 0.5);
        });
        moneyLabel_->showValue(0);
    }
    createInfoCardsIfNeeded(p);
    updateInfoCards(p);
    // Set only after the first pass, so only the first call takes the delayed count.
    dataLoaded_ = true;
    layoutViews();
}

void NQBudgetTopInfoView::createInfoCardsIfNeeded(const QVariantMap &)
{
    // The four cards are built once; later calls only refill and resize them.
    if (!infoCards_.isEmpty())
        return;
    for (int i = 0; i < 4; ++i) {
        auto *card = new NQBugetInfoCard(strip_);
        card->setObjectName(QStringLiteral("budgetCard%1").arg(i));
        card->show();
        infoCards_ << card;
    }
}

void NQBudgetTopInfoView::updateInfoCards(const QVariantMap &p)
{
    // Cards run left to right from x 16 with 16 px gaps. Each is as wide as its wider text plus
    // 17, but at least 85 px, and 80 px tall.
    int x = 16;
    for (int i = 0; i < infoCards_.size(); ++i) {
        NQBugetInfoCard *card = infoCards_[i];
        card->markLabel()->setText(topInfoText(kCardTitles[i]));
        card->moneyLabel()->setText(p.value(QString::fromLatin1(kCardKeys[i])).toString());
        const QFontMetricsF mf(card->moneyLabel()->font());
        const QFontMetricsF tf(card->markLabel()->font());
        const double w = std::max({mf.horizontalAdvance(card->moneyLabel()->text()) + 1 + 16,
                                   tf.horizontalAdvance(card->markLabel()->text()) + 1 + 16, 85.0});
        card->setGeometry(x, 0, int(std::ceil(w)), 80);
        x = card->geometry().right() + 1 + 16;
    }
    // The strip ends 16 px after the last card, and every update scrolls it back to its start.
    strip_->resize(x, 82);
    infoScrollView_->horizontalScrollBar()->setValue(0);
}

} // namespace nm
