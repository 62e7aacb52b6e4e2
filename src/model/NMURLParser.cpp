/*
 * Keeps the query's pairs from the constructor and answers each lookup by a linear scan.
 */
#include "NMURLParser.h"

NMURLParser::NMURLParser(const QString &url)
{
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    if (q >= 0)
        variables_ = url.mid(q + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts);
}

QString NMURLParser::valueForVariable(const QString &name) const
{
    const QString prefix = name + QLatin1Char('=');
    for (const QString &variable : variables_) {
        // The first match wins, so in "a=1&a=2" the name a gives "1".
        if (variable.startsWith(prefix))
            return variable.mid(prefix.size());
    }
    return {};
}
