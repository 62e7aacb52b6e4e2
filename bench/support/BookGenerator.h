#pragma once
// Generates a large, realistic book for benchmarks: records spread over ten years from
// 2018-01-01 with amounts, built-in categories, tags, remarks and some photos. Deterministic
// for a given seed.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace nmbench {

struct GeneratedRecord {
    QString md5;            // 32 upper-case hexadecimal characters
    QString dayStr;         // yyyyMMdd, local time
    qint64 createdTimeMs;   // milliseconds since 1970, UTC
    QString number;         // unsigned, two decimals
    bool positive;          // income
    QString categoryKey;    // built-in key, e.g. "nm_tag_food"
    QString tag;            // empty, or a tag of the category
    QString remark;
    QString expression;
    bool hasPhoto;
};

struct BookOptions {
    int records = 100000;
    int years = 10;
    unsigned seed = 20180101;
};

std::vector<GeneratedRecord> generateBook(const BookOptions &options = {});
const QStringList &builtInCategoryKeys();
// A small JPEG-sized payload standing in for a photo.
QByteArray samplePhotoBytes(int index);

} // namespace nmbench
