/*
 * Produces the benchmark book from a seeded 64-bit Mersenne Twister. Each record draws its day,
 * time, kind, category, amount, tag, remark and photo flag in a fixed order, so equal options give
 * an equal book. builtInCategoryKeys fixes the order that the category weights and the income
 * choice index into. samplePhotoBytes makes the photo payloads.
 */
#include "BookGenerator.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <random>

namespace nmbench {

const QStringList &builtInCategoryKeys()
{
    static const QStringList keys = {
        "nm_tag_general", "nm_tag_food", "nm_tag_drinks", "nm_tag_groceries", "nm_tag_shopping",
        "nm_tag_car", "nm_tag_entertain", "nm_tag_social", "nm_tag_transport", "nm_tag_mobile",
        "nm_tag_personal", "nm_tag_computer", "nm_tag_gifts", "nm_tag_housing", "nm_tag_travel",
        "nm_tag_tickets", "nm_tag_books", "nm_tag_medical", "nm_tag_app_store", "nm_tag_transfer"};
    return keys;
}

std::vector<GeneratedRecord> generateBook(const BookOptions &options)
{
    std::mt19937_64 rng(options.seed);
    const QDate first(2018, 1, 1);
    // Ten years from 2018-01-01 span 3652 days, including two leap days, so the day draw runs from
    // 0 to 3651.
    const int days = static_cast<int>(first.daysTo(first.addYears(options.years)));
    const auto &keys = builtInCategoryKeys();
    // Everyday categories are far more common than the rest.
    std::discrete_distribution<int> category({6, 30, 10, 14, 8, 4, 5, 4, 10, 2, 3, 1, 1, 2, 1, 1, 1, 1, 1, 1});
    // Expenses have a median of about 13.46 (e to the 2.6), and income a median of about 1097 (e
    // to the 7).
    std::lognormal_distribution<double> expense(2.6, 1.0);
    std::lognormal_distribution<double> income(7.0, 0.6);
    std::uniform_int_distribution<int> day(0, days - 1);
    // Times of day run from 07:00 to 23:00 in local time, so createdTimeMs depends on the
    // process's time zone.
    std::uniform_int_distribution<int> second(7 * 3600, 23 * 3600);
    std::uniform_int_distribution<int> percent(0, 99);
    static const QStringList tags = {"Lunch", "Coffee", "Taxi", "Rent", "Gift", "Bus", "Dinner", "Fuel"};
    static const QStringList remarks = {"with friends", "weekly shop", "refund pending", "work trip",
                                        "birthday", "split bill", "月末", "café au lait"};

    std::vector<GeneratedRecord> out;
    out.reserve(options.records);
    for (int i = 0; i < options.records; ++i) {
        GeneratedRecord r;
        const QDate date = first.addDays(day(rng));
        const QDateTime when(date, QTime(0, 0).addSecs(second(rng)));
        r.dayStr = date.toString("yyyyMMdd");
        r.createdTimeMs = when.toMSecsSinceEpoch();
        r.positive = percent(rng) < 5;
        // Income comes from 5 in 100 draws. Of the values 0 to 99, 34 are multiples of 3, so 34%
        // of income goes to the last key and the rest to the first.
        r.categoryKey = r.positive ? keys.at(percent(rng) % 3 == 0 ? 19 : 0) : keys.at(category(rng));
        const double amount = r.positive ? income(rng) : expense(rng);
        // The amount is truncated to whole cents and kept between 0.01 and 99999999.99: 12.349
        // gives 1234 cents, written "12.34", and 1205 cents is written "12.05".
        const qint64 cents = std::clamp<qint64>(static_cast<qint64>(amount * 100.0), 1, 9999999999);
        r.number = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QChar('0'));
        r.expression = r.number;
        r.tag = percent(rng) < 30 ? tags.at(percent(rng) % tags.size()) : QString();
        r.remark = percent(rng) < 25 ? remarks.at(percent(rng) % remarks.size()) : QString();
        r.hasPhoto = percent(rng) < 2;
        // The record index in the hashed text makes each md5 differ from the others within one
        // book.
        const QByteArray seed = QStringLiteral("%1-%2-%3").arg(options.seed).arg(i).arg(r.createdTimeMs).toUtf8();
        r.md5 = QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Md5).toHex().toUpper());
        out.push_back(std::move(r));
    }
    // Sorted by creation time, so records reach callers in time order.
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.createdTimeMs < b.createdTimeMs; });
    return out;
}

QByteArray samplePhotoBytes(int index)
{
    // 64 KiB in which byte i is (31 × i + index) mod 256, so index 0 starts 0, 31, 62, and each
    // index shifts every byte by the same amount.
    QByteArray bytes(64 * 1024, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 31 + index) & 0xff);
    return bytes;
}

} // namespace nmbench
