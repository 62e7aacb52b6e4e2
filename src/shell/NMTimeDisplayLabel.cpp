/*
 * Shows a date as a dim mark ("Today", month and day, or month, day and year) followed by a time
 * in the number font, with a thin bar at the right edge. setDate sets the label's height by
 * fitting the text into a width of 122, and the widget is then the label's height plus 10. A theme
 * change redraws the bar and runs setDate again on the stored date, so the text colours follow the
 * theme.
 */
#include "NMTimeDisplayLabel.h"

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMDateUtil.h"
#include "ThemeManager.h"
#include "ViewExtensions.h"

#include <QPainter>
#include <QPainterPath>

namespace nm {

namespace {
// The 2 × 18 bar: a rounded line, #DDDDDD by day and #999999 by night.
class Bar : public QWidget {
public:
    explicit Bar(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        ThemeManager::sharedInstance().bind(this, QStringLiteral("bar"), [this](ThemeVersion) { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 0.5, 0.5);
        p.fillPath(path, ThemeManager::sharedInstance().isNight() ? QColor(0x99, 0x99, 0x99) : QColor(0xDD, 0xDD, 0xDD));
    }
};

QString capitalizedWords(const QString &text)
{
    // Uppercases each letter that comes first or right after whitespace: "today" becomes "Today";
    // a letter after punctuation stays as it is.
    QString out = text;
    bool start = true;
    for (QChar &c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = c.isSpace();
    }
    return out;
}
} // namespace

NMTimeDisplayLabel::NMTimeDisplayLabel(QWidget *parent) : QWidget(parent)
{
    bar_ = new Bar(this);
    displayLabel_ = new Label(this);
    displayLabel_->setAdjustsFontSizeToFitWidth(true);
    resize(135, 38);
    ThemeManager::sharedInstance().bind(this, QStringLiteral("NMTimeDisplayLabel"), [this](ThemeVersion) {
        if (date_.isValid())
            setDate(date_);
    });
}

void NMTimeDisplayLabel::resizeEvent(QResizeEvent *)
{
    // The bar sits against the right edge, centred: at height 38 its top is at (38 - 18) / 2 = 10.
    bar_->setGeometry(width() - 2, (height() - 18) / 2, 2, 18);
}

void NMTimeDisplayLabel::setDate(const QDateTime &date)
{
    date_ = date;
    // An invalid date is stored, but the text shown before stays.
    if (!date.isValid())
        return;
    // The default pattern puts a space before the time, so the mark and the time stay apart.
    QString mark, pattern = QStringLiteral(" HH:mm");
    if (!NMDateUtil::nm_isDateInDifferentDay(date)) {
        mark = capitalizedWords(NMLocalizedString(QStringLiteral("today")));
    } else {
        int year = 0, month = 0, day = 0, nowYear = 0;
        NMDateUtil::nm_getDateWithDate(date, &year, &month, &day, nullptr);
        NMDateUtil::nm_getDateWithYear(&nowYear, nullptr, nullptr, nullptr);
        const QString monthName = NMLocalizedString(NMDateUtil::nm_monthEnWith(month)).toUpper();
        if (year == nowYear) {
            // Month 3, day 5 of this year gives the month name, ".05", then " 14:30".
            mark = QStringLiteral("%1.%2").arg(monthName).arg(day, 2, 10, QLatin1Char('0'));
        } else {
            mark = QStringLiteral("%1.%2,%3").arg(monthName).arg(day, 2, 10, QLatin1Char('0')).arg(year);
            // A date in another year shows no time: the pattern is only a space.
            pattern = QStringLiteral(" ");
        }
    }
    setDateTextWithMarkText(mark, NMDateUtil::nm_dateStringFromDate(date, pattern));
    const QSizeF fitted = displayLabel_->sizeThatFits(QSizeF(122, 100));
    // x 13 plus width 122 reaches exactly the widget's width of 135.
    displayLabel_->setGeometry(13, 10, 122, int(std::ceil(fitted.height())));
    resize(135, displayLabel_->height() + 10);
}

void NMTimeDisplayLabel::setDateTextWithMarkText(const QString &markText, const QString &dateText)
{
    const ThemeVersion v = ThemeManager::sharedInstance().themeVersion();
    AttributedText text;
    // Colours are taken for the theme version current when the text is built, which is why a theme
    // change rebuilds the text.
    text.append(TextRun{markText, nm_normalFontWithSize(14), dk_dimTextColor().color(v)});
    text.append(TextRun{dateText, nm_numberFontWithSize(14), dk_categoryColor().color(v)});
    displayLabel_->setAttributedText(text);
    nm_updateContextAnimation(displayLabel_);
}

} // namespace nm
