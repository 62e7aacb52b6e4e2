#pragma once
// Identities of records and categories: upper-case hexadecimal MD5 digests, salted with the
// application salt (a build setting).

#include <QString>

class Encryption {
public:
    // MD5 of the text's UTF-8 bytes as 32 upper-case hexadecimal digits.
    static QString md5(const QString &text);
    // md5() of the salt followed by the text.
    static QString md5EncryptWithString(const QString &text);
    // A fresh identity: the current moment and a new UUID text through the salt.
    static QString newIdentity();
    // Whether a text is an identity (32 digits 0-9 A-F); checked before a name touches a path.
    static bool isIdentity(const QString &text);
    static QString salt();
};
