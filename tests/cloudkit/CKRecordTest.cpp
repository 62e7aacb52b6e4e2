/*
 * Unit tests of the record value types, with no container or network. They cover zone and record
 * IDs compared by name and owner, the typed value wrapper and its numeric conversions, and the
 * tracking of changed keys, including keys set to an explicit null. They also check the binary
 * encode/decode round trip of records and server change tokens. Truncated, foreign or oversized
 * input must decode to an empty optional, never to a record.
 */
#include "CKRecord.h"
#include "CKServerChangeToken.h"

#include <QDataStream>
#include <gtest/gtest.h>

using namespace nm;

TEST(CKRecordZoneIDTest, DefaultsToCurrentUserAndComparesByNameAndOwner)
{
    CKRecordZoneID zone(QStringLiteral("NMSingleRecordModelsZone"));
    // A zone made from a name alone takes the default owner, so it equals a zone that names that
    // owner explicitly.
    EXPECT_EQ(zone.ownerName(), QStringLiteral("__defaultOwner__"));
    EXPECT_EQ(zone, CKRecordZoneID(QStringLiteral("NMSingleRecordModelsZone"), QStringLiteral("__defaultOwner__")));
    EXPECT_NE(zone, CKRecordZoneID(QStringLiteral("NMSingleRecordModelsZone"), QStringLiteral("other")));
    // A default-constructed zone ID carries the default zone name.
    EXPECT_EQ(CKRecordZoneID().zoneName(), QStringLiteral("_defaultZone"));

    // Both IDs use the same record name, but b's zone has another name, so the IDs differ. Equal
    // IDs built separately must hash equal.
    CKRecordID a(QStringLiteral("A1"), zone), b(QStringLiteral("A1"), CKRecordZoneID(QStringLiteral("x")));
    EXPECT_NE(a, b);
    EXPECT_EQ(qHash(a), qHash(CKRecordID(QStringLiteral("A1"), zone)));
    EXPECT_TRUE(CKRecordID().isEmpty());
}

TEST(CKRecordValueTest, NumbersConvertAmongThemselvesOnly)
{
    EXPECT_EQ(CKRecordValue(true).toInteger(), 1);
    EXPECT_DOUBLE_EQ(CKRecordValue(qint64(3)).toDouble(), 3.0);
    // Converting a double to an integer truncates, so 2.9 gives 2 rather than rounding to 3.
    EXPECT_EQ(CKRecordValue(2.9).toInteger(), 2);
    EXPECT_TRUE(CKRecordValue(0.5).toBool());
    // A numeric-looking string is not a number and converts to 0, so strings are never parsed into
    // numbers.
    EXPECT_FALSE(CKRecordValue("12").isNumber());
    EXPECT_EQ(CKRecordValue("12").toInteger(), 0);
    EXPECT_TRUE(CKRecordValue().isNull());
    // An empty string converted to a date-time gives a null value instead of a failure.
    EXPECT_TRUE(CKRecordValue(QString()).toDateTime().isNull());
}

TEST(CKRecordTest, RemembersChangedKeysAndExplicitNulls)
{
    CKRecord record(QStringLiteral("NMSingleRecordModel"), CKRecordID(QStringLiteral("R1")));
    ASSERT_TRUE(record.isValid());
    EXPECT_FALSE(CKRecord().isValid());

    // number is set twice but is listed once in changedKeys. remark, set to a null value, is
    // recorded as changed but holds no value.
    record.setObject(QStringLiteral("number"), "12.50");
    record.setObject(QStringLiteral("positive"), true);
    record.setObject(QStringLiteral("number"), "13");
    record.setObject(QStringLiteral("remark"), CKRecordValue());

    EXPECT_EQ(record.changedKeys(), (QStringList{"number", "positive", "remark"}));
    // allKeys holds only keys with a value, so the explicitly nulled remark is absent here.
    EXPECT_EQ(record.allKeys(), (QStringList{"number", "positive"}));
    EXPECT_TRUE(record.isExplicitNull(QStringLiteral("remark")));
    EXPECT_FALSE(record.hasValue(QStringLiteral("remark")));
    // A key that was never set is not an explicit null; only a key set to a null value is.
    EXPECT_FALSE(record.isExplicitNull(QStringLiteral("expression")));
    EXPECT_EQ(record.objectForKey(QStringLiteral("number")).toString(), QStringLiteral("13"));

    // Clearing the changed keys leaves the stored values alone, so both keys remain.
    record.clearChangedKeys();
    EXPECT_TRUE(record.changedKeys().isEmpty());
    EXPECT_EQ(record.allKeys().size(), 2);
}

TEST(CKRecordTest, EncodeDecodeKeepsEveryKindOfValue)
{
    const CKRecordZoneID zone(QStringLiteral("NMCategoryModelsZone"));
    CKRecord record(QStringLiteral("NMSingleRecordModel"), CKRecordID(QStringLiteral("ABC"), CKRecordZoneID(QStringLiteral("Z"))));
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1546300800123);
    record.setObject(QStringLiteral("b"), false);
    // 1 << 40 needs more than 32 bits, so this checks that integers keep their full 64-bit width.
    record.setObject(QStringLiteral("i"), qint64(1) << 40);
    record.setObject(QStringLiteral("d"), 1.25);
    record.setObject(QStringLiteral("s"), QStringLiteral("日本語"));
    record.setObject(QStringLiteral("t"), when);
    // The length 3 is given explicitly so the literal is not cut at its first zero byte.
    record.setObject(QStringLiteral("data"), QByteArray("\0\1\2", 3));
    record.setObject(QStringLiteral("ref"), CKReference(CKRecordID(QStringLiteral("CAT"), zone)));
    record.setObject(QStringLiteral("asset"), CKAsset(QStringLiteral("/tmp/x/ABCfirstImageAsset")));
    record.setObject(QStringLiteral("gone"), CKRecordValue());
    record.setRecordChangeTag(QStringLiteral("7"));

    auto decoded = CKRecord::decode(record.encode());
    ASSERT_TRUE(decoded.has_value());
    // Beyond equality, the changed keys, the explicit null, the date-time, the reference's zone
    // and action, and the change tag are each checked after decoding.
    EXPECT_EQ(*decoded, record);
    EXPECT_EQ(decoded->changedKeys(), record.changedKeys());
    EXPECT_TRUE(decoded->isExplicitNull(QStringLiteral("gone")));
    EXPECT_EQ(decoded->objectForKey(QStringLiteral("t")).toDateTime(), when);
    EXPECT_EQ(decoded->objectForKey(QStringLiteral("ref")).toReference().recordID().zoneID(), zone);
    // A reference built without an action decodes with Action::None.
    EXPECT_EQ(decoded->objectForKey(QStringLiteral("ref")).toReference().referenceAction(), CKReference::Action::None);
    EXPECT_EQ(decoded->recordChangeTag(), QStringLiteral("7"));

    // Bytes that are no encoded record, and an encoding cut to its first 30 bytes, both give no
    // record.
    EXPECT_FALSE(CKRecord::decode(QByteArray("garbage")).has_value());
    EXPECT_FALSE(CKRecord::decode(record.encode().left(30)).has_value());
}

TEST(CKRecordTest, AChangedKeyCountPastTheBytesIsRefusedWithoutReservingIt)
{
    // A stored row of another program: the header of a record, then four billion changed keys
    // claimed by four bytes.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The stream version is pinned so the written layout does not depend on the Qt default.
    out.setVersion(QDataStream::Qt_6_4);
    // Header fields come first, then a changed-key count of 0xFFFFFFF0 followed by a single key.
    // Decoding must refuse the count because it exceeds the bytes that remain.
    out << quint32(0x4e4d434b) << quint16(1) << QStringLiteral("NMSingleRecordModel")
        << CKRecordID(QStringLiteral("R1")) << QString() << qint64(-1) << quint32(0xFFFFFFF0) << QStringLiteral("k");
    EXPECT_FALSE(CKRecord::decode(bytes).has_value());
}

TEST(CKServerChangeTokenTest, ArchiveRoundTripsAndRefusesForeignBytes)
{
    // The token bytes include a zero and 0xff, so archiving must keep arbitrary binary data. The
    // explicit length 8 keeps the zero.
    CKServerChangeToken token(QByteArray("\x00\xff opaque", 8));
    auto back = CKServerChangeToken::unarchive(token.archivedData());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, token);
    // Raw bytes not made by archivedData, and empty input, both give no token.
    EXPECT_FALSE(CKServerChangeToken::unarchive(QByteArray("opaque")).has_value());
    EXPECT_FALSE(CKServerChangeToken::unarchive(QByteArray()).has_value());
}
