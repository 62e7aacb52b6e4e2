// The program users get obeys none of the switches the tests set in a program's environment:
// it holds neither their names nor the code that answers them. The test build (Nummo-test),
// which the other tests start, obeys them.

#include <QFile>
#include <gtest/gtest.h>

TEST(TestSwitches, TheShippedProgramReadsNone)
{
    QFile program(QStringLiteral(NM_SHIPPED_APP_BINARY));
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    const QByteArray bytes = program.readAll();
    ASSERT_FALSE(bytes.isEmpty());
    // Names of the switches, and what answering them prints.
    for (const char *text : {"NM_TEST_", "nummo: step", "nummo: book alert", "nummo: shut down"})
        EXPECT_FALSE(bytes.contains(text)) << text;

    QFile testProgram(QStringLiteral(NM_APP_BINARY));
    ASSERT_TRUE(testProgram.open(QIODevice::ReadOnly));
    const QByteArray testBytes = testProgram.readAll();
    for (const char *text : {"NM_TEST_STEPS", "NM_TEST_BOOK_ALERT"})
        EXPECT_TRUE(testBytes.contains(text)) << text;
}
