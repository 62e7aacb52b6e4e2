// The string-table reader: a text is a whole table or refused with a reason. A table written
// back with escapes reads as the same table, and the same bytes read the same way twice.

#include "FuzzSupport.h"
#include "NMStringsFileReader.h"

#include <QStringList>

namespace {

QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case 0: out += QLatin1String("\\0"); break;
        default:
            if (c.isSurrogate())
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('"');
}

QString written(const NMStringsFileReader::Table &table)
{
    QStringList keys = table.keys();
    keys.sort();
    QString text = QStringLiteral("/* written back */\n");
    for (const QString &key : keys)
        text += quoted(key) + QStringLiteral(" = ") + quoted(table.value(key)) + QStringLiteral(";\n");
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const auto table = NMStringsFileReader::parse(bytes, &error);
    QString errorAgain;
    const auto again = NMStringsFileReader::parse(bytes, &errorAgain);
    NM_FUZZ_CHECK(table.has_value() == again.has_value());
    if (!table) {
        // Refused as a whole, with a reason.
        NM_FUZZ_CHECK(!error.isEmpty() && error == errorAgain);
        return 0;
    }
    NM_FUZZ_CHECK(*table == *again);
    QString rewrittenError;
    const auto rewritten = NMStringsFileReader::parseText(written(*table), &rewrittenError);
    NM_FUZZ_CHECK(rewritten.has_value());
    NM_FUZZ_CHECK(*rewritten == *table);
    return 0;
}
