// The warning of the cloud operations panel: the name the current language's texts give the
// sync store is set in bold main colour, any other text is plain.

#include "ColorExtensions.h"
#include "FontExtensions.h"
#include "Glossmer.h"
#include "Label.h"
#include "NMiCloudOperationsView.h"

#include <gtest/gtest.h>

using namespace nm;

namespace {

class StoreNameHighlightTest : public ::testing::Test {
protected:
    void TearDown() override { Glossmer::sharedInstance().setLanguage(QStringLiteral("English")); }
};

TEST_F(StoreNameHighlightTest, TheStoreNameOfEachLanguageIsHighlightedOnce)
{
    struct Case {
        const char *language;
        const char *name;
    };
    const Case cases[] = {{"English", "cloud"}, {"简体中文", "云端"}, {"繁體中文", "雲端"}, {"日本語", "クラウド"}, {"Español", "nube"}};
    for (const Case &c : cases) {
        const QString language = QString::fromUtf8(c.language);
        ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(language));
        // The network error of every table names the store.
        const QString error = NMLocalizedString(QStringLiteral("NMCloudMessengerErrorNetwork"));
        const QString name = NMiCloudOperationsView::storeNameIn(error);
        EXPECT_EQ(name.toLower(), QString::fromUtf8(c.name)) << c.language;
        Label label;
        const AttributedText styled = NMiCloudOperationsView::highlightedDescription(error, &label);
        EXPECT_EQ(styled.string(), error);
        const int at = int(error.indexOf(name));
        const TextRun highlighted = styled.runAt(at);
        EXPECT_EQ(highlighted.text, name) << c.language;
        EXPECT_EQ(highlighted.color, nm_mainColor());
        EXPECT_EQ(highlighted.font, nm_blodFontWithSize(20));
        EXPECT_EQ(styled.lineSpacing(), 7);
        const TextRun first = styled.runAt(at == 0 ? int(name.size()) : 0);
        EXPECT_EQ(first.font, nm_normalFontWithSize(18)) << c.language;
        EXPECT_NE(first.color, nm_mainColor());
        // Line spacing only, as the other warnings.
        EXPECT_EQ(first.kerning, 0) << c.language;
        EXPECT_EQ(highlighted.kerning, 0) << c.language;
    }
}

TEST_F(StoreNameHighlightTest, TextWithoutTheNameAsAWordStaysPlain)
{
    ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(QStringLiteral("English")));
    // "cloudURL" is a setting's name, not the store.
    for (const QString &text : {NMLocalizedString(QStringLiteral("NMCloudMessengerErroriCloudAccount")),
                                QStringLiteral("Sync is paused"), QString()})
        EXPECT_TRUE(NMiCloudOperationsView::storeNameIn(text).isEmpty()) << text.toStdString();
    // Another language's name is not this one's.
    ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(QStringLiteral("Español")));
    EXPECT_TRUE(NMiCloudOperationsView::storeNameIn(QStringLiteral("The cloud cannot be reached")).isEmpty());
}

} // namespace

// The after-erase text names the setting "cloudURL" before the store: the mention the search
// found is set bold, not the "cloud" at the start of the setting's name.
TEST_F(StoreNameHighlightTest, TheMentionFoundIsHighlightedNotAnEarlierWordStartingWithIt)
{
    ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(QStringLiteral("English")));
    struct Case {
        QString text;
        QString mention; // the highlighted text starts at its first occurrence
    };
    const Case cases[] = {
        {NMLocalizedString(QStringLiteral("sync_off_after_erase")), QStringLiteral("cloud's")},
        {QStringLiteral("Set cloudURL, then the cloud syncs."), QStringLiteral("cloud syncs")},
        {QStringLiteral("Cloudy: the Cloud is away."), QStringLiteral("Cloud is")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Label label;
        const AttributedText styled = NMiCloudOperationsView::highlightedDescription(c.text, &label);
        const int at = int(c.text.indexOf(c.mention));
        ASSERT_GE(at, 0);
        const TextRun highlighted = styled.runAt(at);
        EXPECT_EQ(highlighted.text.toLower(), QStringLiteral("cloud"));
        EXPECT_EQ(highlighted.font, nm_blodFontWithSize(20));
        EXPECT_EQ(highlighted.color, nm_mainColor());
        // Nothing else is: the start of "cloudURL" (or "Cloudy") stays plain.
        const int before = int(c.text.indexOf(QStringLiteral("loud"), 0, Qt::CaseInsensitive)) - 1;
        if (before < at)
            EXPECT_EQ(styled.runAt(before).font, nm_normalFontWithSize(18));
    }
}
