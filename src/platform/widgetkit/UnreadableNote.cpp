/*
 * A hidden rich-text label that shows the localized unreadable title above a smaller hint. Each
 * setColors call rebuilds the HTML from both strings, escaped, with the hint two pixels smaller
 * than pixelSize_. The accessible name is set once, to the plain two-line text.
 */
#include "UnreadableNote.h"

#include "WidgetStrings.h"

namespace nm {

namespace {
QString title()
{
    return WidgetStrings::text(QStringLiteral("figures_unreadable"));
}
QString hint()
{
    return WidgetStrings::text(QStringLiteral("figures_unreadable_hint"));
}
} // namespace

UnreadableNote::UnreadableNote(int pixelSize, Qt::Alignment alignment, QWidget *parent)
    : QLabel(parent), pixelSize_(pixelSize)
{
    setObjectName(QStringLiteral("unreadableNote"));
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setAlignment(alignment);
    setAccessibleName(noteText());
    setColors(Qt::black, Qt::gray);
    hide();
}

QString UnreadableNote::noteText()
{
    return title() + QLatin1Char('\n') + hint();
}

void UnreadableNote::setColors(const QColor &titleColor, const QColor &hintColor)
{
    // With pixelSize 14, the title is 14px and the hint 12px.
    setText(QStringLiteral("<div style=\"color:%1; font-size:%2px\">%3</div>"
                           "<div style=\"color:%4; font-size:%5px; margin-top:4px\">%6</div>")
                .arg(titleColor.name(), QString::number(pixelSize_), title().toHtmlEscaped(), hintColor.name(),
                     QString::number(pixelSize_ - 2), hint().toHtmlEscaped()));
}

} // namespace nm
