#pragma once
// A small parser of URL query texts: the part after "?" split at "&" into name=value pairs.

#include <QString>
#include <QStringList>

class NMURLParser {
public:
    explicit NMURLParser(const QString &url);
    // The text after "name=", or a null text when the name is not there.
    QString valueForVariable(const QString &name) const;

private:
    QStringList variables_;
};
