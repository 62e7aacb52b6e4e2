/*
 * Builds the fixed-size today view and keeps it filled. A horizontal row holds two
 * caption-over-amount columns, the unreadable note and the round cost button, in that order.
 * reloadData is the one refill path, reached from the constructor, the suite watcher's changed
 * signal and each show. It takes one WidgetFigures load, turns the two stored texts into display
 * texts with today's key, switches between the columns and the note, then recolours. A theme
 * change only recolours, through applyColors, which colours window, captions, amounts, note and
 * button from one dark flag.
 */
#include "TodayViewController.h"

#include "AppLauncher.h"
#include "CostButton.h"
#include "DayFigures.h"
#include "PhoneWindow.h"
#include "ShrinkingLabel.h"
#include "SuiteWatcher.h"
#include "ThemeManager.h"
#include "UnreadableNote.h"
#include "WidgetColors.h"
#include "WidgetData.h"
#include "WidgetStrings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nm {

namespace {

// Fallback handed to storedText, so a figure the suite does not hold still shows a zero amount
// instead of an empty label.
const QString kMissingText = QStringLiteral("$0.00");
// The scheme the app treats as a request for record entry; didTapCost passes it to the launcher
// unchanged.
const QString kCostUrl = QStringLiteral("Nummo.todayWidget://cost");

QLabel *makeCaption(const QString &key, QWidget *parent)
{
    auto *caption = new QLabel(WidgetStrings::text(key), parent);
    QFont font = caption->font();
    // A pixel size, not a point size, so the caption keeps its height inside the fixed 380 by 110
    // view.
    font.setPixelSize(13);
    caption->setFont(font);
    return caption;
}

ShrinkingLabel *makeAmount(const QString &name, QWidget *parent)
{
    auto *label = new ShrinkingLabel(parent);
    label->setObjectName(name);
    QFont font = appFont(26);
    font.setWeight(QFont::Medium);
    label->setTextFont(font);
    return label;
}

// A caption over its amount.
QVBoxLayout *figureColumn(QLabel *caption, ShrinkingLabel *amount)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    // Equal stretches above and below centre the caption and amount vertically in the row's
    // height.
    column->addStretch();
    column->addWidget(caption);
    column->addWidget(amount);
    column->addStretch();
    return column;
}

} // namespace

TodayViewController::TodayViewController(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(WidgetStrings::text(QStringLiteral("today_view_displayname")));
    setFixedSize(kWidth, kHeight);
    // Without auto-fill the Window colour that applyColors sets would not paint the background.
    setAutoFillBackground(true);

    todayCaption_ = makeCaption(QStringLiteral("today_balance"), this);
    monthCaption_ = makeCaption(QStringLiteral("month_balance"), this);
    expenseOfTodayLabel_ = makeAmount(QStringLiteral("expenseOfTodayLabel"), this);
    expenseOfMonthLabel_ = makeAmount(QStringLiteral("expenseOfMonthLabel"), this);

    costButton_ = new CostButton(this);
    costButton_->setObjectName(QStringLiteral("costButton"));
    costButton_->setToolTip(WidgetStrings::text(QStringLiteral("cost")));
    costButton_->setAccessibleName(WidgetStrings::text(QStringLiteral("cost")));
    connect(costButton_, &QAbstractButton::clicked, this, &TodayViewController::didTapCost);

    note_ = new UnreadableNote(14, Qt::AlignLeft | Qt::AlignVCenter, this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(16);
    // Layout indices matter: the columns are items 0 and 1 and the note item 2, the indices
    // reloadData restretches; the button, item 3, never stretches.
    row->addLayout(figureColumn(todayCaption_, expenseOfTodayLabel_), 1);
    row->addLayout(figureColumn(monthCaption_, expenseOfMonthLabel_), 1);
    row->addWidget(note_);
    row->addWidget(costButton_, 0, Qt::AlignVCenter);
    row_ = row;

    watcher_ = new SuiteWatcher(this);
    connect(watcher_, &SuiteWatcher::changed, this, &TodayViewController::reloadData);
    // The desktop's appearance, as the theme manager follows it.
    connect(&ThemeManager::sharedInstance(), &ThemeManager::themeVersionChanged, this,
            [this] { applyColors(WidgetColors::desktopIsDark()); });
    // Sets the note's and columns' visibility before the first show, so isUnreadable already
    // answers right after construction.
    reloadData();
}

QString TodayViewController::widgetStringForKey(const WidgetFigures &figures, const QString &key)
{
    return figures.storedText(key, kMissingText);
}

bool TodayViewController::isUnreadable() const
{
    // isHidden rather than isVisible: a child of a view not yet shown is never visible, but is
    // hidden only after reloadData hid it.
    return !note_->isHidden();
}

void TodayViewController::reloadData()
{
    // One load serves both texts and the unreadable flag, so they cannot come from two different
    // readings of the suite.
    const WidgetFigures figures = WidgetData::load();
    // Today's key is Gregorian in ASCII digits, as the app writes the day part, whatever the
    // device's calendar or digits.
    const TodayViewTexts texts = todayViewTexts(widgetStringForKey(figures, QString::fromLatin1(kTodayExpenseKey)),
                                                widgetStringForKey(figures, QString::fromLatin1(kMonthExpenseKey)),
                                                todayKey());
    expenseOfTodayLabel_->setText(texts.today);
    expenseOfMonthLabel_->setText(texts.month);
    const bool unreadable = figures.isUnreadable();
    for (QWidget *figure : std::initializer_list<QWidget *>{todayCaption_, monthCaption_, expenseOfTodayLabel_,
                                                            expenseOfMonthLabel_})
        figure->setVisible(!unreadable);
    // The note takes the columns' room.
    row_->setStretch(0, unreadable ? 0 : 1);
    row_->setStretch(1, unreadable ? 0 : 1);
    // For example readable gives stretches 1, 1, 0: the two columns split the width equally and
    // the hidden note gets none; unreadable gives 0, 0, 1.
    row_->setStretch(2, unreadable ? 1 : 0);
    note_->setVisible(unreadable);
    applyColors(WidgetColors::desktopIsDark());
}

void TodayViewController::applyColors(bool dark)
{
    // Starts from the current palette so roles not set here keep their values.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, WidgetColors::wdBackgroundColor(dark));
    palette.setColor(QPalette::WindowText, WidgetColors::wbMainGreen(dark));
    setPalette(palette);
    for (QLabel *caption : {todayCaption_, monthCaption_})
        caption->setPalette(palette);
    for (ShrinkingLabel *amount : {expenseOfTodayLabel_, expenseOfMonthLabel_})
        amount->setColor(WidgetColors::wbMainText(dark));
    note_->setColors(WidgetColors::wbMainGreen(dark), WidgetColors::wbMainText(dark));
    // The button's mark takes the background colour, so the "+" reads as cut out of the green
    // disc.
    costButton_->setColors(WidgetColors::wbMainGreen(dark), WidgetColors::wdBackgroundColor(dark));
}

void TodayViewController::didTapCost()
{
    AppLauncher::startApp({kCostUrl});
}

void TodayViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Refills on every show, so figures written while the view was hidden appear at once.
    reloadData();
}

} // namespace nm
