/*
 * Builds and checks identities: MD5 hashing to upper-case hexadecimal, salting with a text fixed
 * at build time, and a format test that accepts what md5() produces.
 */
#include "Encryption.h"

#include "NMDateUtil.h"

#include <QCryptographicHash>
#include <QUuid>

#ifndef NM_IDENTITY_SALT
#error "NM_IDENTITY_SALT must be set by the build"
#endif

QString Encryption::salt()
{
    return QString::fromUtf8(NM_IDENTITY_SALT);
}

QString Encryption::md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

QString Encryption::md5EncryptWithString(const QString &text)
{
    return md5(salt() + text);
}

QString Encryption::newIdentity()
{
    return NMDateUtil::nm_md5WithDate(QDateTime::currentDateTime(), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

bool Encryption::isIdentity(const QString &text)
{
    // A 32-character text of 0-9 and upper-case A-F passes; lower-case hex digits fail, so a
    // digest made elsewhere must be upper-cased before it is checked.
    if (text.size() != 32)
        return false;
    for (QChar c : text) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool hex = c >= QLatin1Char('A') && c <= QLatin1Char('F');
        if (!digit && !hex)
            return false;
    }
    return true;
}
