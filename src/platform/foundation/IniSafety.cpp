#include "IniSafety.h"

#include "KeptAside.h"
#include "SaveFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace nm {

namespace {

// Whether a value or list element that may begin at j could read as a variant other than
// text, a number or bytes: blanks and quotes before it skipped, an escape that may spell '@'
// or an unknown '@' form.
bool mayStartUnsafe(const QByteArray &text, qsizetype j)
{
    static const char *const harmless[] = {"@@", "@ByteArray(", "@String(", "@Invalid()", "@Rect(", "@Size(", "@Point("};
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || text[j] == '"'))
        ++j;
    if (j >= text.size())
        return false;
    // A hexadecimal, octal or unknown escape may spell '@'; the simple ones do not.
    if (text[j] == '\\')
        return j + 1 >= text.size() || text[j + 1] == '\0' || !std::strchr("abfnrtv\"'?\\;,=", text[j + 1]);
    if (text[j] != '@')
        return false;
    const QByteArray rest = text.mid(j, 12);
    for (const char *prefix : harmless)
        if (rest.startsWith(prefix))
            return false;
    return true;
}

} // namespace

bool iniMayHoldUnsafeValue(const QByteArray &text)
{
    // QSettings starts a value after '=' and a list element after ',' outside double quotes
    // (its own bytes values are quoted whole when they hold one of ",;="); an escaped quote
    // does not count. A line break inside quotes does not end its line, so a line that ends
    // inside quotes is refused: every line then starts outside them, alone as in the file.
    bool quoted = false;
    bool escaped = false;
    bool start = true;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (start && mayStartUnsafe(text, i))
            return true;
        start = false;
        if (i == text.size())
            break;
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            if (quoted)
                return true;
            escaped = false;
            start = true;
            continue;
        }
        if (escaped) {
            escaped = false;
            continue;
        }
        if (c == '\\')
            escaped = true;
        else if (c == '"')
            quoted = !quoted;
        else if (c == '=' || c == ',')
            start = !quoted;
    }
    return false;
}

QByteArray iniWithoutUnsafeValues(const QByteArray &text, int *dropped)
{
    // A kept line ends outside quotes, so its places where a value may start are the same
    // alone as in the whole text (a line break is one of them): the kept lines together hold
    // none either.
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

namespace {

// Moves the file at path aside under a dated name that holds no file yet ("Nummo.conf" to
// "Nummo-20261214-093005.conf"): a file kept earlier is never replaced. The name, or empty.
QString moveAside(const QString &path)
{
    const QString aside = keptAsideName(path, freeKeptAsideSuffix(QDateTime::currentDateTime(), {path}));
    KeptAsideMoves moves;
    return moves.move(path, aside) ? aside : QString();
}

} // namespace

bool makeSettingsFileSafe(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return !file.exists();
    const QString name = QFileInfo(path).fileName();
    // Read one byte past the limit, so a file that grew since its size was asked is caught too.
    const QByteArray bytes = file.size() > kMaxSettingsFileBytes ? QByteArray() : file.read(kMaxSettingsFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        qWarning("Nummo: the settings file %s could not be read", qPrintable(name));
        return false;
    }
    const bool tooLarge = file.size() > kMaxSettingsFileBytes || bytes.size() > kMaxSettingsFileBytes;
    file.close();
    if (tooLarge) {
        if (const QString aside = moveAside(path); !aside.isEmpty()) {
            qWarning("Nummo: the settings file %s is larger than %lld KiB; it was moved aside to %s",
                     qPrintable(name), kMaxSettingsFileBytes / 1024, qPrintable(QFileInfo(aside).fileName()));
            return true;
        }
        qWarning("Nummo: the settings file %s is larger than %lld KiB and could not be moved aside",
                 qPrintable(name), kMaxSettingsFileBytes / 1024);
        return false;
    }
    if (!iniMayHoldUnsafeValue(bytes))
        return true;
    int dropped = 0;
    const QByteArray kept = iniWithoutUnsafeValues(bytes, &dropped);
    if (replaceFileContents(path, kept, file.permissions())) {
        qWarning("Nummo: the settings file %s held values that could not be read safely (lines dropped: %d)",
                 qPrintable(name), dropped);
        return true;
    }
    if (const QString aside = moveAside(path); !aside.isEmpty()) {
        qWarning("Nummo: the settings file %s could not be read safely; it was moved aside to %s", qPrintable(name),
                 qPrintable(QFileInfo(aside).fileName()));
        return true;
    }
    qWarning("Nummo: the settings file %s could not be read safely", qPrintable(name));
    return false;
}

} // namespace nm
