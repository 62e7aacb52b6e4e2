#pragma once
// Placeholder of text views: shown behind an empty text view in the dimmed text colour
// (dk_dimTextColor, follows the theme), hidden while it holds text.

#include <QString>

class QTextEdit;
class QPlainTextEdit;
class QWidget;

namespace nm {

void setNm_placeholder(QTextEdit *textView, const QString &placeholder);
void setNm_placeholder(QPlainTextEdit *textView, const QString &placeholder);
QString nm_placeholder(const QWidget *textView);

} // namespace nm
