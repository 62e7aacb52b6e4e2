#pragma once
// Settings files in QSettings' INI format that another process may have written. QSettings
// reads a "@Variant(...)" value through QDataStream, whose list reader reserves room for
// whatever count the bytes claim and which nests without limit, so a few bytes end the process;
// and it decodes every value of a file (or a section) at the first look at one. A
// "@DateTime(...)" value goes the same way and may name a time zone, whose file Qt then opens
// by that name, which can wait forever. The app writes texts, numbers and bytes
// ("@ByteArray(...)") only.

#include <QByteArray>
#include <QString>

namespace nm {

// Whether QSettings could read a value of text as a variant other than those. Conservative:
// any place where a value or a list element may start (after '=' or ',' outside double quotes,
// or a line break; blanks and quotes skipped) that holds such an escape, or a backslash escape
// that may spell '@'; and any line that ends inside double quotes.
bool iniMayHoldUnsafeValue(const QByteArray &text);

// text without its lines that may hold such a value; dropped counts them.
QByteArray iniWithoutUnsafeValues(const QByteArray &text, int *dropped = nullptr);

// The largest settings file that is read. The app's own files hold a few kilobytes; QSettings
// decodes a whole file at the first look at one key and writes it whole at every change, so a
// file of this size already costs a noticeable moment.
inline constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

// Makes the settings file at path safe to hand to QSettings: a file larger than
// kMaxSettingsFileBytes is moved aside to a dated name beside it ("Nummo-20261214-093005.conf",
// never replacing a file kept earlier; one log line); a file that may hold such a value is
// written again without those lines (one log line), or, when that fails, moved aside the same
// way. False when neither worked; a missing file is safe.
bool makeSettingsFileSafe(const QString &path);

} // namespace nm
