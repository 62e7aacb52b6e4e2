#pragma once
// Amount formatting and screen geometry. Amounts use the patterns "###,##0.00" and "#####0.00":
// two decimals correctly rounded from the double's exact value, "," grouping, "." decimal point,
// a leading "-" for negative numbers, whatever the user's locale. Safe from any thread.

#include <QFont>
#include <QMargins>
#include <QSizeF>
#include <QString>
#include <optional>

class NMUsefulUtil {
public:
    static constexpr const char *kThousandsPattern = "###,##0.00";
    static constexpr const char *kDefaultPattern = "#####0.00";

    static QString nm_thousandsSeparator(std::optional<double> number);
    // A null number gives "0.00"; an empty pattern means "#####0.00".
    static QString nm_formatNumber(std::optional<double> number, const QString &positiveFormat = {});

    static QSizeF nm_sizeOfString(const QString &text, qreal width, const QFont &font);
    static QMargins nm_safeAreaInsets();
    static int nm_safeAresInsetsTop();
};
