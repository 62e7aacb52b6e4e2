#include "NMHomeHeaderView.h"

#include "FontExtensions.h"
#include "Glossmer.h"
#include "Label.h"
#include "LabelExtensions.h"
#include "NMDateUtil.h"
#include "NMUsefulUtil.h"
#include "ObjectExtensions.h"

#include <QPushButton>
#include <cmath>

namespace nm {

NMHomeHeaderView::NMHomeHeaderView(QWidget *parent) : QWidget(parent)
{
    dayLabel_ = new Label(this);
    dayLabel_->setFont(nm_blodFontWithSize(17));
    dayLabel_->setTextColor(Qt::white);

    balanceLabel_ = new Label(this);
    balanceLabel_->setFont(nm_numberFontWithSize(40));
    balanceLabel_->setTextColor(Qt::white);
    balanceLabel_->setAdjustsFontSizeToFitWidth(true);

    detailLabel_ = new Label(this);
    detailLabel_->setFont(nm_normalFontWithSize(12));
    detailLabel_->setTextColor(QColor(255, 255, 255, 200));

    returnButton_ = new QPushButton(this);
    returnButton_->setFont(nm_normalFontWithSize(12));
    returnButton_->setCursor(Qt::PointingHandCursor);
    returnButton_->setStyleSheet(QStringLiteral(
        "QPushButton{color:white;border:1px solid rgba(255,255,255,160);border-radius:11px;padding:0 10px;"
        "background:transparent;}QPushButton:pressed{background:rgba(255,255,255,60);}"));
    returnButton_->hide();
    nm_setLanguageChangedHandler(this, [this](QObject *, const QString &) { render(); });
}

void NMHomeHeaderView::resizeEvent(QResizeEvent *)
{
    const int top = NMUsefulUtil::nm_safeAresInsetsTop();
    dayLabel_->setGeometry(20, top + 10, width() - 130, 24);
    returnButton_->setGeometry(width() - 20 - 90, top + 11, 90, 22);
    balanceLabel_->setGeometry(20, top + 44, width() - 40, 48);
    detailLabel_->setGeometry(20, top + 96, width() - 40, 18);
}

void NMHomeHeaderView::updateDayWithDate(const QDateTime &date)
{
    date_ = date;
    render();
}

void NMHomeHeaderView::update(const std::optional<NMNummoModel> &model)
{
    model_ = model;
    render();
}

void NMHomeHeaderView::updateCurrency() { render(); }

void NMHomeHeaderView::render()
{
    if (date_.isValid()) {
        const bool today = !NMDateUtil::nm_isDateInDifferentDay(date_);
        dayLabel_->setText(NMDateUtil::nm_formalDateStringFromDate(date_));
        returnButton_->setText(NMLocalizedString(QStringLiteral("back_to_today")));
        returnButton_->setVisible(!today && dayLabel_->isVisible());
    }
    const double income = model_ ? model_->incomeNumber : 0, out = model_ ? model_->outNumber : 0;
    const double balance = income - out;
    const QString sign = balance < 0 ? QStringLiteral("-") : QString();
    balanceLabel_->setText(sign + nm_moneyString(NMUsefulUtil::nm_formatNumber(std::abs(balance)), true));
    detailLabel_->setText(QStringLiteral("%1 %2   %3 %4")
                              .arg(NMLocalizedString(QStringLiteral("home_income")),
                                   nm_moneyString(NMUsefulUtil::nm_formatNumber(income), true),
                                   NMLocalizedString(QStringLiteral("home_expense")),
                                   nm_moneyString(NMUsefulUtil::nm_formatNumber(out), true)));
}

void NMHomeHeaderView::hideAllSubViews()
{
    for (QWidget *w : {static_cast<QWidget *>(dayLabel_), static_cast<QWidget *>(balanceLabel_),
                       static_cast<QWidget *>(detailLabel_), static_cast<QWidget *>(returnButton_)})
        w->hide();
}

void NMHomeHeaderView::show()
{
    dayLabel_->setVisible(true);
    balanceLabel_->setVisible(true);
    detailLabel_->setVisible(true);
    render();
}

} // namespace nm
