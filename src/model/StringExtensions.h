#pragma once
// Text helpers the app adds to its text type. A null QString stands for "no text".

#include <QFont>
#include <QString>
#include <functional>

QString nm_trim(const QString &text, const std::function<bool(QChar)> &trimCharacterSet);
QString nm_trimWhitespace(const QString &text);           // spaces and tabs
QString nm_trimWhitespaceAndNewline(const QString &text); // every white-space character

// Display title of a category key or title: a key containing "nm_tag_" gives the localised text
// of the part after it; a null key counts as "nm_tag_general"; any other text is returned as is.
QString nm_tagWithTagKey(const QString &key);
// Image name of a category key: the part after "nm_tag_" lower-cased; "general" for null.
QString nm_imageNameWithTagKey(const QString &key);

// Chained appending: nm_append(a)(b)(c); a null argument leaves the text unchanged.
struct NMAppender {
    QString text;
    NMAppender operator()(const QString &more) const { return {more.isNull() ? text : text + more}; }
    operator QString() const { return text; }
};
inline NMAppender nm_append(const QString &text) { return {text}; }

bool nm_isHexString(const QString &text); // exactly six hexadecimal digits
inline bool nm_isEmpty(const QString &text) { return text.isEmpty(); }

// Height of the text wrapped at maxWidth, rounded up plus 1; 0 for an empty text.
qreal heightForString(const QString &text, const QFont &font, qreal maxWidth);
// Width of the text on one line, rounded up plus 1; 0 for an empty text.
qreal widthForString(const QString &text, const QFont &font);
