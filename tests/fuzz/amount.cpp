// The strict amount parser: a text either parses to cents that print back to the same cents,
// agreeing with a plain reading of sign, digits and two rounded decimals, or it is refused as 0.

#include "FuzzSupport.h"
#include "NMAmount.h"

#include <optional>

namespace {

constexpr qint64 kMaxCents = 9'000'000'000'000'000LL;

// A second reading of the same rules, in 128 bits: [+-]digits[.digits], at least one digit,
// surrounding blanks trimmed, the third decimal rounding half away from zero.
std::optional<__int128> expectedCents(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    __int128 whole = 0;
    int wholeDigits = 0;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i, ++wholeDigits)
        if (wholeDigits < 30)
            whole = whole * 10 + (t[i].unicode() - u'0');
    int fraction = 0, fractionDigits = 0;
    bool roundUp = false;
    if (i < t.size() && t[i] == u'.')
        for (++i; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i, ++fractionDigits) {
            const int d = t[i].unicode() - u'0';
            if (fractionDigits < 2)
                fraction += d * (fractionDigits == 0 ? 10 : 1);
            else if (fractionDigits == 2)
                roundUp = d >= 5;
        }
    if (i != t.size() || (wholeDigits == 0 && fractionDigits == 0) || wholeDigits > 16)
        return std::nullopt;
    const __int128 cents = whole * 100 + fraction + (roundUp ? 1 : 0);
    if (cents > kMaxCents)
        return std::nullopt;
    return negative ? -cents : cents;
}

void check(const QString &text)
{
    bool ok = true;
    const qint64 cents = NMAmount::centsFromText(text, &ok);
    const auto expected = expectedCents(text);
    NM_FUZZ_CHECK(ok == expected.has_value());
    if (!ok) {
        NM_FUZZ_CHECK(cents == 0);
        return;
    }
    NM_FUZZ_CHECK(__int128(cents) == *expected);
    NM_FUZZ_CHECK(cents <= kMaxCents && cents >= -kMaxCents);
    // The printed amount reads back as the same cents, never "-0.00".
    const QString plain = NMAmount::plainText(cents);
    bool again = false;
    NM_FUZZ_CHECK(NMAmount::centsFromText(plain, &again) == cents && again);
    NM_FUZZ_CHECK(plain != QLatin1String("-0.00"));
    // The grouped form differs only by its commas.
    QString grouped = NMAmount::groupedText(cents);
    NM_FUZZ_CHECK(grouped.remove(QLatin1Char(',')) == plain);
    // Through a double and back: exact while the two roundings stay under half a cent.
    if (qAbs(cents) <= (qint64(1) << 50))
        NM_FUZZ_CHECK(NMAmount::centsFromDouble(NMAmount::toDouble(cents)) == cents);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    check(QString::fromUtf8(bytes));
    check(QString::fromLatin1(bytes));
    // The quick reading of stored texts agrees with the parser on every text it takes.
    qint64 quick = 0;
    if (NMAmount::plainCents(bytes.constData(), bytes.size(), &quick)) {
        bool ok = false;
        NM_FUZZ_CHECK(NMAmount::centsFromText(QString::fromLatin1(bytes), &ok) == quick && ok && quick >= 0);
    }
    return 0;
}
