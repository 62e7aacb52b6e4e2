#pragma once
// Reader of ".strings" string tables: "key" = "value"; entries, /* */ and // comments, the
// escapes \" \\ \n \t \r \0 \uXXXX \UXXXX, unquoted keys of letters, digits and _.-$:/.
// UTF-8 or UTF-16 with a byte-order mark.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

class NMStringsFileReader {
public:
    using Table = QHash<QString, QString>;

    // The table, or nothing when the text is not a well-formed table (errorMessage tells where).
    static std::optional<Table> parse(const QByteArray &data, QString *errorMessage = nullptr);
    static std::optional<Table> parseText(const QString &text, QString *errorMessage = nullptr);
    static std::optional<Table> readFile(const QString &path, QString *errorMessage = nullptr);
};
