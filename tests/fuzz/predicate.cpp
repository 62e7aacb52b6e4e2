// The object database's predicate format with its arguments: a text either compiles or is
// refused as a bad predicate; a compiled one either renders with the arguments or refuses them;
// a rendered one binds every value (no quote reaches the SQL) and runs without an SQL error.

#include "Database.h"
#include "FuzzSupport.h"
#include "NMCategoryModel.h"
#include "NMDatabase.h"
#include "NMSingleRecordModel.h"
#include "Predicate.h"

#include <QDateTime>
#include <QRegularExpression>

using namespace nm::db;

namespace {

// Opened once in LLVMFuzzerInitialize and shared by every input; check dereferences it without a
// null test.
Database *db = nullptr;

// Builds one argument from the reader. The first byte picks one of ten kinds by its value mod 10;
// for example, byte 23 gives 3, a bool taken from the low bit of the next byte.
QVariant argument(nmfuzz::Reader &in, int depth = 0)
{
    switch (in.byte() % 10) {
    case 0: return QVariant(in.i64());
    case 1: return QVariant(in.f64());
    case 2: return QVariant(QString::fromUtf8(in.until('\0')));
    case 3: return QVariant(bool(in.byte() & 1));
    case 4: return QVariant();
    case 5: {
        QStringList list;
        // From zero to four strings, each read up to a NUL.
        for (int n = in.byte() % 5; n > 0; --n)
            list << QString::fromUtf8(in.until('\0'));
        return list;
    }
    // The remainder keeps the millisecond count within ±4·10^14, about ±12,700 years around 1970.
    case 6: return QVariant(QDateTime::fromMSecsSinceEpoch(in.i64() % 400000000000000LL, Qt::UTC));
    case 7: return QVariant(in.until('\0'));
    case 8: return QVariant(int(in.u32()));
    default: {
        QVariantList list;
        // At depth 2 the list stays empty, so lists nest at most two levels below the top one,
        // with up to three items each.
        if (depth < 2)
            for (int n = in.byte() % 4; n > 0; --n)
                list << argument(in, depth + 1);
        return list;
    }
    }
}

// The same text goes two ways: compiled against T's schema here, and run as a filter through the
// object query. The checks require both ways to agree. A text refused at compile or at render must
// make the query report BadPredicate with count 0. A rendered one must give SQL that holds only
// identifiers and placeholders, and run.
template <class T> void check(const QString &text, const QVariantList &arguments)
{
    const ClassSchema &schema = T::schema();
    DbError compileError;
    const auto predicate = Predicate::compile(schema, text, &compileError);
    DbError runError;
    // Runs before the branches, so every branch can check runError against what compile and render
    // said.
    const int count = db->objects<T>().filterWithArguments(text, arguments).count(&runError);
    if (!predicate) {
        NM_FUZZ_CHECK(compileError.code == DbError::BadPredicate && !compileError.message.isEmpty());
        NM_FUZZ_CHECK(runError.code == DbError::BadPredicate && count == 0);
        return;
    }
    QString sql;
    std::vector<BoundValue> values;
    DbError renderError;
    if (!predicate->render(arguments, sql, values, &renderError)) {
        NM_FUZZ_CHECK(renderError.code == DbError::BadPredicate);
        NM_FUZZ_CHECK(runError.code == DbError::BadPredicate && count == 0);
        return;
    }
    // Only quoted plain identifiers and placeholders: no literal, no second statement.
    static const QRegularExpression identifier(QStringLiteral("\"[A-Za-z_][A-Za-z0-9_]*\""));
    // Once every quoted identifier is removed, no quote or semicolon may be left, so text from the
    // input can reach the statement only as a bound value.
    QString bare = sql;
    bare.remove(identifier);
    NM_FUZZ_CHECK(!bare.contains(QLatin1Char('\'')) && !bare.contains(QLatin1Char('"')) && !bare.contains(QLatin1Char(';')));
    // One placeholder per bound value; a `?` cannot hide inside an identifier, because the pattern
    // allows only letters, digits and underscores there.
    NM_FUZZ_CHECK(sql.count(QLatin1Char('?')) == qsizetype(values.size()));
    for (const BoundValue &v : values) {
        const int type = v.value.typeId();
        // Only null, integer, real, text or blob may be bound, so bools, dates, ints and lists
        // given as arguments must reach the SQL as one of these kinds.
        NM_FUZZ_CHECK(v.value.isNull() || type == QMetaType::LongLong || type == QMetaType::Double
                      || type == QMetaType::QString || type == QMetaType::QByteArray);
    }
    // A rendered predicate is SQL the database runs.
    if (runError)
        std::fprintf(stderr, "predicate \"%s\" rendered as \"%s\" fails: %s\n", qPrintable(text), qPrintable(sql),
                     qPrintable(runError.message));
    NM_FUZZ_CHECK(!runError);
    // A filtered count can never exceed the unfiltered count of the same class.
    NM_FUZZ_CHECK(count >= 0 && count <= db->objects<T>().count());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const QString root = nmfuzz::setUpFolders();
    nmfuzz::ensureApplication();
    DbError error;
    // The book lives under the fuzz root; without it every check would dereference a null
    // database.
    db = Database::open(NMDatabase::configurationAt(root + QStringLiteral("/book.sqlite")), &error);
    if (!db)
        nmfuzz::fail("the book opens", __FILE__, __LINE__);
    // A few objects, so that conditions meet rows.
    NMCategoryModel food = NMCategoryModel::create(QStringLiteral("Food"), 1, QStringLiteral("#FF0000"));
    NMSingleRecordModel lunch;
    lunch.categoryModel = food;
    lunch.number = QStringLiteral("12.50");
    lunch.dayStr = QStringLiteral("20240305");
    lunch.accountName = QStringLiteral("DEFAULT");
    lunch.md5 = QStringLiteral("r1");
    lunch.createdTime = QDateTime(QDate(2024, 3, 5), QTime(12, 0));
    // Both objects go in one write block; if it fails, the run stops before any input is tried.
    if (!db->write([&] {
            db->addOrUpdate(food);
            db->addOrUpdate(lunch);
        }))
        nmfuzz::fail("the book takes its first objects", __FILE__, __LINE__);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    nmfuzz::Reader in(data, size);
    // First byte even: the records class; odd: the categories class.
    const bool records = in.byte() % 2 == 0;
    const QString text = QString::fromUtf8(in.until('\0'));
    QVariantList arguments;
    // At most eight arguments, stopping early when the input runs out.
    for (int i = 0; i < 8 && !in.atEnd(); ++i)
        arguments << argument(in);
    if (records)
        check<NMSingleRecordModel>(text, arguments);
    else
        check<NMCategoryModel>(text, arguments);
    return 0;
}
