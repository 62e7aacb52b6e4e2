/*
 * Sets placeholder text on either text-edit type and binds the placeholder colour through
 * ThemeManager. The bound lambda gets a theme version and writes the dimmed text colour for it
 * into the view's palette.
 */
#include "TextViewExtensions.h"

#include "ColorExtensions.h"
#include "ThemeManager.h"

#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace nm {

namespace {
template <typename T> void apply(T *view, const QString &placeholder)
{
    if (!view)
        return;
    view->setPlaceholderText(placeholder);
    // Bound under the key "placeholder"; the lambda changes only the PlaceholderText role and
    // keeps every other palette colour the view has.
    ThemeManager::sharedInstance().bind(view, QStringLiteral("placeholder"), [view](ThemeVersion v) {
        QPalette pal = view->palette();
        pal.setColor(QPalette::PlaceholderText, dk_dimTextColor().color(v));
        view->setPalette(pal);
    });
}
} // namespace

void setNm_placeholder(QTextEdit *textView, const QString &placeholder) { apply(textView, placeholder); }
void setNm_placeholder(QPlainTextEdit *textView, const QString &placeholder) { apply(textView, placeholder); }

// Tries each supported type in turn; any other widget, or null, gives an empty string.
QString nm_placeholder(const QWidget *textView)
{
    if (auto *t = qobject_cast<const QTextEdit *>(textView))
        return t->placeholderText();
    if (auto *t = qobject_cast<const QPlainTextEdit *>(textView))
        return t->placeholderText();
    return {};
}

} // namespace nm
