/*
 * Parses a .strings table into a key-to-value hash. One Parser walks the decoded text with a
 * single cursor, pos_, alternating skipSpaceAndComments and readToken for key, '=', value and ';'.
 * The first error stops parsing, and fail turns the cursor position into a line number. parse
 * picks UTF-16 or UTF-8 from the leading bytes and passes the text to parseText, and readFile
 * feeds the whole file to parse.
 */
#include "NMStringsFileReader.h"

#include <QFile>
#include <QStringDecoder>

namespace {

class Parser {
public:
    explicit Parser(const QString &text) : s_(text) {}

    // Each round consumes one entry or returns at end of text, so empty or comment-only text gives
    // an empty table. A repeated key keeps the last value because QHash::insert overwrites.
    std::optional<NMStringsFileReader::Table> run(QString *error)
    {
        NMStringsFileReader::Table table;
        while (true) {
            if (!skipSpaceAndComments())
                return fail(error, "unterminated comment");
            if (atEnd())
                return table;
            QString key, value;
            if (!readToken(key))
                return fail(error, "expected a key");
            if (!skipSpaceAndComments())
                return fail(error, "unterminated comment");
            if (peek() == QLatin1Char(';')) { // "key"; stands for "key" = "key";
                ++pos_;
                table.insert(key, key);
                continue;
            }
            if (peek() != QLatin1Char('='))
                return fail(error, "expected '='");
            ++pos_;
            if (!skipSpaceAndComments())
                return fail(error, "unterminated comment");
            if (!readToken(value))
                return fail(error, "expected a value");
            if (!skipSpaceAndComments())
                return fail(error, "unterminated comment");
            if (peek() != QLatin1Char(';'))
                return fail(error, "expected ';'");
            ++pos_;
            table.insert(key, value);
        }
    }

private:
    bool atEnd() const { return pos_ >= s_.size(); }
    QChar peek() const { return atEnd() ? QChar() : s_[pos_]; }

    std::optional<NMStringsFileReader::Table> fail(QString *error, const char *what) const
    {
        if (error) {
            const int line = int(s_.left(pos_).count(QLatin1Char('\n'))) + 1;
            *error = QStringLiteral("line %1: %2").arg(line).arg(QLatin1String(what));
        }
        return std::nullopt;
    }

    bool skipSpaceAndComments()
    {
        while (!atEnd()) {
            const QChar c = s_[pos_];
            if (c.isSpace()) {
                ++pos_;
            } else if (c == QLatin1Char('/') && pos_ + 1 < s_.size() && s_[pos_ + 1] == QLatin1Char('*')) {
                const qsizetype end = s_.indexOf(QLatin1String("*/"), pos_ + 2);
                if (end < 0)
                    return false;
                pos_ = end + 2;
            } else if (c == QLatin1Char('/') && pos_ + 1 < s_.size() && s_[pos_ + 1] == QLatin1Char('/')) {
                const qsizetype end = s_.indexOf(QLatin1Char('\n'), pos_);
                pos_ = end < 0 ? s_.size() : end + 1;
            } else {
                break;
            }
        }
        return true;
    }

    static bool isBareChar(QChar c)
    {
        // Only ASCII letters and digits plus these five marks count, so a space, '=' or ';' ends
        // an unquoted token.
        return (c.unicode() < 128 && c.isLetterOrNumber()) || QStringLiteral("_.-$:/").contains(c);
    }

    bool readHex(int digits, uint &out)
    {
        // With too few characters left the cursor stays put. Otherwise it advances even when the
        // digits are not hex, and toUInt's ok decides the result.
        if (pos_ + digits > s_.size())
            return false;
        bool ok = false;
        out = s_.mid(pos_, digits).toUInt(&ok, 16);
        pos_ += digits;
        return ok;
    }

    // An unquoted token must have at least one bare character, so '@' where a key belongs fails. A
    // quoted token fails if the text ends before its closing quote. out is appended to, so it must
    // start empty.
    bool readToken(QString &out)
    {
        if (peek() != QLatin1Char('"')) {
            const qsizetype start = pos_;
            while (!atEnd() && isBareChar(s_[pos_]))
                ++pos_;
            out = s_.mid(start, pos_ - start);
            return !out.isEmpty();
        }
        ++pos_;
        while (!atEnd()) {
            const QChar c = s_[pos_++];
            if (c == QLatin1Char('"'))
                return true;
            if (c != QLatin1Char('\\')) {
                out.append(c);
                continue;
            }
            if (atEnd())
                return false;
            const QChar e = s_[pos_++];
            switch (e.unicode()) {
            case 'n': out.append(QLatin1Char('\n')); break;
            case 't': out.append(QLatin1Char('\t')); break;
            case 'r': out.append(QLatin1Char('\r')); break;
            case '0': out.append(QChar(0)); break;
            case 'u':
            case 'U': {
                uint code = 0;
                if (!readHex(4, code))
                    return false;
                out.append(QChar(char16_t(code)));
                break;
            }
            default: out.append(e); break; // \" \\ \' and any other character stand for themselves
            }
        }
        return false;
    }

    // Refers to the caller's text, which parseText keeps alive for the whole run() call.
    const QString &s_;
    qsizetype pos_ = 0;
};

} // namespace

std::optional<NMStringsFileReader::Table> NMStringsFileReader::parseText(const QString &text, QString *errorMessage)
{
    return Parser(text).run(errorMessage);
}

std::optional<NMStringsFileReader::Table> NMStringsFileReader::parse(const QByteArray &data, QString *errorMessage)
{
    QString text;
    // The two leading bytes choose little- or big-endian UTF-16 and are dropped before decoding.
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(data.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = decoder.decode(data.mid(2));
        if (decoder.hasError())
            return std::nullopt;
    } else {
        QStringDecoder decoder(QStringConverter::Utf8);
        // A leading UTF-8 byte-order mark is stripped so that it does not become part of the first
        // key.
        text = decoder.decode(data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data);
        if (decoder.hasError()) {
            if (errorMessage)
                *errorMessage = QStringLiteral("not UTF-8");
            return std::nullopt;
        }
    }
    return parseText(text, errorMessage);
}

std::optional<NMStringsFileReader::Table> NMStringsFileReader::readFile(const QString &path, QString *errorMessage)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorMessage)
            *errorMessage = QStringLiteral("cannot open %1").arg(path);
        return std::nullopt;
    }
    return parse(file.readAll(), errorMessage);
}
