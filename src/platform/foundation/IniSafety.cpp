#include "IniSafety.h"

#include "SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace nm {

bool iniMayHoldUnsafeValue(const QByteArray &text)
{
    static const char *const harmless[] = {"@@", "@ByteArray(", "@String(", "@Invalid()", "@Rect(", "@Size(", "@Point("};
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i > 0 && text[i - 1] != '=' && text[i - 1] != ',' && text[i - 1] != '\n')
            continue;
        qsizetype j = i;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || text[j] == '"'))
            ++j;
        if (j >= text.size())
            continue;
        // A hexadecimal, octal or unknown escape may spell '@'; the simple ones do not.
        if (text[j] == '\\') {
            if (j + 1 >= text.size() || text[j + 1] == '\0' || !std::strchr("abfnrtv\"'?\\;,=", text[j + 1]))
                return true;
            continue;
        }
        if (text[j] != '@')
            continue;
        const QByteArray rest = text.mid(j, 12);
        bool known = false;
        for (const char *prefix : harmless)
            known = known || rest.startsWith(prefix);
        if (!known)
            return true;
    }
    return false;
}

QByteArray iniWithoutUnsafeValues(const QByteArray &text, int *dropped)
{
    // A line's places where a value may start are the same alone as in the whole text (a line
    // break is one of them), so the kept lines together hold none either.
    QByteArray kept;
    int count = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        end = end < 0 ? text.size() : end + 1;
        const QByteArray line = text.mid(start, end - start);
        if (iniMayHoldUnsafeValue(line))
            ++count;
        else
            kept += line;
        start = end;
    }
    if (dropped)
        *dropped = count;
    return kept;
}

bool makeSettingsFileSafe(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return !file.exists();
    const QByteArray bytes = file.readAll();
    const QString name = QFileInfo(path).fileName();
    if (file.error() != QFileDevice::NoError) {
        qWarning("Nummo: the settings file %s could not be read", qPrintable(name));
        return false;
    }
    file.close();
    if (!iniMayHoldUnsafeValue(bytes))
        return true;
    int dropped = 0;
    const QByteArray kept = iniWithoutUnsafeValues(bytes, &dropped);
    if (replaceFileContents(path, kept, file.permissions())) {
        qWarning("Nummo: the settings file %s held values that could not be read safely (lines dropped: %d)",
                 qPrintable(name), dropped);
        return true;
    }
    const QString aside = path + QStringLiteral(".unreadable");
    QFile::remove(aside);
    if (QFile::rename(path, aside)) {
        qWarning("Nummo: the settings file %s could not be read safely; it was moved aside", qPrintable(name));
        return true;
    }
    qWarning("Nummo: the settings file %s could not be read safely", qPrintable(name));
    return false;
}

} // namespace nm
