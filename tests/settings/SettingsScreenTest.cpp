// The settings screen: the rows and their actions, the summary of the book, the pickers and
// the mail hand-off.

#include "LockTestSupport.h"

#include "ColorExtensions.h"
#include "Database.h"
#include "Glossmer.h"
#include "MailComposer.h"
#include "NMCacheManager.h"
#include "NMCategoryModel.h"
#include "NMCurrencyPickerController.h"
#include "NMDatabase.h"
#include "NMLanguagePickerController.h"
#include "NMRecordStore.h"
#include "NMSettingCell.h"
#include "NMSettingController.h"
#include "NMSettingFooterView.h"
#include "NMSettingProxy.h"
#include "NMSettingSectionHeader.h"
#include "NMSingleRecordModel.h"
#include "NMSwitch.h"
#include "NMWeekStartsOnPickerController.h"
#include "PopupController.h"
#include "PopupExtensions.h"
#include "WidgetRendering.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

using namespace nm;
using Target = nm::NMSettingProxy::Target;

namespace {

// canSendMail returns available; compose records each mail and reports success at once.
class FakeMail : public MailComposer {
public:
    bool available = true;
    std::vector<Mail> mails;
    bool canSendMail() const override { return available; }
    // done is called only when one is given.
    void compose(const Mail &mail, std::function<void(bool)> done) override
    {
        mails.push_back(mail);
        if (done)
            done(true);
    }
};

// Takes the URLs that QDesktopServices would open, through the open slot registered as handler;
// the slot needs Q_OBJECT, hence the moc include at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

class SettingsScreenTest : public locktest::SettingsBookTest {
protected:
    void SetUp() override
    {
        SettingsBookTest::SetUp();
        // The fixture keeps a raw pointer while the unique_ptr is moved to MailComposer, so mailer
        // stays usable until TearDown sets the shared composer to null.
        auto mail = std::make_unique<FakeMail>();
        mailer = mail.get();
        MailComposer::setShared(std::move(mail));
        // mailto and https URLs go to urls.open instead of a mail client or browser, so tests can
        // check the fallback.
        QDesktopServices::setUrlHandler("mailto", &urls, "open");
        QDesktopServices::setUrlHandler("https", &urls, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler("mailto");
        QDesktopServices::unsetUrlHandler("https");
        // An empty address undoes any setSupportEmailForTesting a test made.
        NMSettingProxy::setSupportEmailForTesting(QString());
        MailComposer::setShared(nullptr);
        SettingsBookTest::TearDown();
    }
    // One expense of the food category on 1 January 2026.
    static bool storeFoodRecord(const char *number)
    {
        auto food = NMCategoryModel::create("nm_tag_food", NMCategoryModel::kWayCost, "#e0861a");
        // A failed category save or record add returns false, which the caller asserts on.
        if (!food.saveOrUpdate())
            return false;
        NMSingleRecordModel record;
        record.categoryModel = food;
        record.categoryTitle = food.title;
        record.number = number;
        record.dayStr = "20260101";
        record.accountName = "DEFAULT";
        record.createdTime = QDateTime::currentDateTime();
        return NMRecordStore().actionAddRecord(record);
    }
    // Pushes settings without animation and runs idle work so its rows exist before any lookup.
    NMSettingController *openSettings()
    {
        auto *settings = new NMSettingController;
        nav->pushViewController(settings, false);
        idle();
        return settings;
    }
    // Waits until the summary has been computed again.
    void waitForSummary(NMSettingFooterView *summary, int before)
    {
        // Events are processed inside the wait so the computation's queued results can reach the
        // view; the wait's result is ignored, so a timeout shows up in the caller's next check.
        nmtest::waitUntil([&] {
            QCoreApplication::processEvents();
            return summary->computations() > before;
        });
    }
    // Reads the proxy's data list at each call and collects the row keys of every section with
    // that name; an unknown name gives an empty list.
    QStringList keysOfSection(const NMSettingProxy &proxy, const QString &name)
    {
        QStringList keys;
        for (const QVariant &s : proxy.dataList())
            if (s.toMap().value("name").toString() == name)
                for (const QVariant &r : s.toMap().value("list").toList())
                    keys << r.toMap().value("text").toString();
        return keys;
    }
    FakeMail *mailer = nullptr;
    UrlCatcher urls;
};

TEST_F(SettingsScreenTest, EachRowKeyReachesItsTargetInTheOrderedTest)
{
    const std::pair<const char *, Target> cases[] = {
        {"icloud_backup", Target::ICloud},        {"finger_lock", Target::Switch},
        {"sound_effect", Target::Switch},         {"special_effects", Target::Switch},
        {"impact_feedback", Target::Switch},      {"currency", Target::Currency},
        {"theme", Target::Theme},                 {"category", Target::Category},
        {"icon_picker", Target::IconPicker},      {"appearance", Target::Appearance},
        {"change_passcode", Target::ChangePasscode}, {"week_starts_on", Target::WeekStartsOn},
        {"share", Target::Share},                 {"feedback", Target::Feedback},
        {"comment_on_appStore", Target::Review},  {"language", Target::Language},
        {"erase_device", Target::EraseDevice},    {"export_csv", Target::ExportCSV},
        {"erase_iCloud", Target::EraseICloud},    {"update_icloud_old_to_new", Target::UpdateICloud},
        {"help", Target::Help},                   {"about", Target::About},
        {"no_such_row", Target::None},
    };
    // Every row key maps to its target, and an unknown key maps to None.
    for (const auto &[key, target] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(NMSettingProxy::targetForKey(key), target);
    }
    // The resource keeps the positions the screen relies on.
    NMSettingProxy proxy;
    ASSERT_GE(proxy.numberOfSections(), 2);
    EXPECT_EQ(proxy.row(0, 0).value("text"), "icloud_backup");
    EXPECT_EQ(proxy.dataList().at(1).toMap().value("name"), "common");
    EXPECT_EQ(proxy.row(1, 0).value("text"), "finger_lock");
    // An out-of-range section gives zero rows and an empty row map rather than failing.
    EXPECT_EQ(proxy.numberOfRows(99), 0);
    EXPECT_TRUE(proxy.row(99, 0).isEmpty());

    // "change_passcode" follows the passcode state at each query.
    EXPECT_FALSE(keysOfSection(proxy, "common").contains("change_passcode"));
    // With a passcode set, the key is second in "common", right after the lock row; clearing the
    // passcode with an empty string takes it out again.
    ASSERT_TRUE(NMUserDefaults::setPasscode("482915"));
    const QStringList common = keysOfSection(proxy, "common");
    ASSERT_GE(common.size(), 2);
    EXPECT_EQ(common.at(1), "change_passcode");
    ASSERT_TRUE(NMUserDefaults::setPasscode(QString()));
    EXPECT_FALSE(keysOfSection(proxy, "common").contains("change_passcode"));
}

TEST_F(SettingsScreenTest, TheScreenShowsTheRowsAndItsSwitchesActAtOnce)
{
    auto *settings = openSettings();
    ASSERT_NE(settings->cellForKey("sound_effect"), nullptr);
    // Rows of screens not in the app are there but inert; a tap on them does nothing.
    for (const char *key : {"theme", "erase_device", "erase_iCloud", "update_icloud_old_to_new"}) {
        SCOPED_TRACE(key);
        ASSERT_NE(settings->cellForKey(key), nullptr);
        EXPECT_TRUE(settings->cellForKey(key)->isInert());
    }
    // Currency has a screen, so its row is live.
    EXPECT_FALSE(settings->cellForKey("currency")->isInert());
    // Renders both themes half a second after each switch, then returns to the day theme so the
    // checks below run in it.
    for (const ThemeVersion version : {ThemeVersion::Normal, ThemeVersion::Night}) {
        ThemeManager::sharedInstance().setThemeVersion(version);
        step(0.5);
        nmtest::renderToPng(window.get(), version == ThemeVersion::Night ? "settings_night" : "settings_day");
    }
    ThemeManager::sharedInstance().setThemeVersion(ThemeVersion::Normal);

    NMSwitch *sound = settings->cellForKey("sound_effect")->switchView();
    ASSERT_NE(sound, nullptr);
    const bool before = NMUserDefaults::soundEffectEnabled();
    // The switch acts at once: one tap and a second of animation flip the stored sound setting.
    sound->handleTapSwitch();
    step(1.0);
    EXPECT_EQ(NMUserDefaults::soundEffectEnabled(), !before);

    // The lock switch opens the set screen; a stored passcode shows "change_passcode" after
    // the status notification.
    NMSwitch *lock = settings->cellForKey("finger_lock")->switchView();
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(lock->on());
    lock->handleTapSwitch();
    step(1.0);
    idle();
    EXPECT_EQ(QString(nav->topViewController()->metaObject()->className()), "nm::NMPwdSettingController");
    // The set screen is popped without any digits, so it stores nothing; the passcode is then set
    // directly.
    nav->popViewController(false);
    idle();
    ASSERT_TRUE(NMUserDefaults::setPasscode("482915"));
    NotificationCenter::defaultCenter().post(QStringLiteral("kPasscodeStatusChangedNotification"));
    ASSERT_NE(settings->cellForKey("change_passcode"), nullptr);
    EXPECT_TRUE(settings->cellForKey("finger_lock")->switchView()->on());
}

TEST_F(SettingsScreenTest, TheSummaryCountsTitledRecordsInExactCents)
{
    auto *settings = openSettings();
    NMSettingFooterView *summary = settings->summary();
    // Waits for the first computation before reading the empty book: zero days, zero entries and a
    // sum ending in 0.00.
    waitForSummary(summary, 0);
    EXPECT_EQ(summary->infoLabel()->text(),
              QStringLiteral("0 %1 . 0 %2").arg(NMLocalizedString("days"), NMLocalizedString("entries")));
    EXPECT_TRUE(summary->sumLabel()->text().endsWith("0.00"));

    auto food = NMCategoryModel::create("nm_tag_food", NMCategoryModel::kWayCost, "#e0861a");
    ASSERT_TRUE(food.saveOrUpdate());
    // Two food expenses of 0.10 and 0.20 on one day, a food income of 1000000000.05 on another,
    // and an income of 77 with no category that the summary leaves out.
    struct Row {
        std::optional<NMCategoryModel> category;
        const char *number;
        bool positive;
        const char *day;
    } rows[] = {
        {food, "0.10", false, "20260101"},   {food, "0.20", false, "20260101"},
        {food, "1000000000.05", true, "20260102"}, {std::nullopt, "77", true, "20260104"},
    };
    NMRecordStore store;
    for (const Row &r : rows) {
        NMSingleRecordModel record;
        record.categoryModel = r.category;
        record.categoryTitle = r.category ? r.category->title : QString();
        record.number = r.number;
        record.positive = r.positive;
        record.dayStr = r.day;
        record.accountName = "DEFAULT";
        record.createdTime = QDateTime::currentDateTime();
        ASSERT_TRUE(store.actionAddRecord(record));
    }
    const int before = summary->computations();
    // This post only makes the summary count again; the wait compares against the count taken just
    // before it.
    NotificationCenter::defaultCenter().post(QStringLiteral("kNMDidEraseLocalAllDataCompleteNotification"));
    waitForSummary(summary, before);
    // Figures are whole cents: 1000000000.05 becomes 100000000005 and 0.10 plus 0.20 becomes
    // exactly 30; days are 2 because both expenses share one day.
    const NMSettingSummary figures = NMSettingFooterView::figures();
    EXPECT_EQ(figures.days, 2);
    EXPECT_EQ(figures.entries, 3);
    EXPECT_EQ(figures.incomeCents, 100000000005);
    EXPECT_EQ(figures.expenseCents, 30);
    EXPECT_EQ(summary->infoLabel()->text(),
              QStringLiteral("2 %1 . 3 %2").arg(NMLocalizedString("days"), NMLocalizedString("entries")));
    // Grouped as every other money text (and as the popover's totals).
    EXPECT_EQ(summary->sumLabel()->text(), NMCacheManager::sharedInstance().currencySymbol() + "999,999,999.75");

    // A currency change only redraws.
    const int computed = summary->computations();
    NMCacheManager::sharedInstance().setObject("€", NMCacheManager::currencySymbolCachedKey());
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kCurrencyDidChangeNotification));
    idle();
    EXPECT_TRUE(summary->sumLabel()->text().startsWith("€"));
    // An unchanged computation count shows the new symbol came from redrawing the stored figures.
    EXPECT_EQ(summary->computations(), computed);
}

// Until the book has been counted the card shows no figures (no false zero, no popover);
// a card made afterwards shows the last figures from its first frame.
TEST_F(SettingsScreenTest, TheSummaryShowsNoFiguresBeforeTheyAreKnown)
{
    // One 12.50 record exists before any card is made.
    ASSERT_TRUE(storeFoodRecord("12.50"));

    auto first = std::make_unique<NMSettingFooterView>();
    first->resize(375, 84);
    // figuresKnown is not tied to one card: it is false before the first count, so first starts
    // with empty labels.
    EXPECT_FALSE(NMSettingFooterView::figuresKnown());
    EXPECT_EQ(first->sumLabel()->text(), QString());
    EXPECT_EQ(first->infoLabel()->text(), QString());
    waitForSummary(first.get(), 0);
    ASSERT_TRUE(NMSettingFooterView::figuresKnown());
    EXPECT_TRUE(first->sumLabel()->text().endsWith("12.50")) << first->sumLabel()->text().toStdString();
    EXPECT_TRUE(first->infoLabel()->text().startsWith("1 ")) << first->infoLabel()->text().toStdString();

    // second is made after the count and shows the same labels before computing anything; the wait
    // lets its own computation end before the test does.
    NMSettingFooterView second;
    EXPECT_EQ(second.sumLabel()->text(), first->sumLabel()->text());
    EXPECT_EQ(second.infoLabel()->text(), first->infoLabel()->text());
    waitForSummary(&second, 0);
}

TEST_F(SettingsScreenTest, TheSummaryNamesOneDayAndOneEntryInTheSingular)
{
    // The current language is kept and restored at the end, since the test switches to the first
    // available one.
    const QString language = Glossmer::sharedInstance().currentLanguage();
    ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(Glossmer::availableLanguagesArray().at(0)));
    ASSERT_TRUE(storeFoodRecord("4.50"));
    auto *settings = openSettings();
    NMSettingFooterView *summary = settings->summary();
    waitForSummary(summary, 0);
    EXPECT_EQ(summary->infoLabel()->text(), "1 day . 1 entry");
    Glossmer::sharedInstance().setLanguage(language);
}

// A section header with a note stands whole between the cards around it: its title is painted
// below the card above, in every language.
TEST_F(SettingsScreenTest, SectionHeadersWithANoteAreTallEnoughForTheirTitle)
{
    // The current language is kept and restored after every language has been checked.
    const QString language = Glossmer::sharedInstance().currentLanguage();
    for (const QString &name : Glossmer::availableLanguagesArray()) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(Glossmer::sharedInstance().setLanguage(name));
        auto *settings = openSettings();
        int noted = 0;
        // Only headers visible in the settings view with a visible note are checked, and each
        // language must show exactly one.
        for (NMSettingSectionHeader *header : settings->view()->findChildren<NMSettingSectionHeader *>()) {
            if (!header->isVisibleTo(settings->view()) || !header->desLabel() || !header->desLabel()->isVisibleTo(header))
                continue;
            ++noted;
            const QImage shot = nm_grab(header).toImage();
            // The top-left pixel is taken as the header's background colour.
            const QColor background = shot.pixelColor(0, 0);
            // The first painted row is the title's, clear of the top edge, above the note.
            int top = -1;
            // Scans rows from the top for the first pixel unlike the background; top stays -1 when
            // nothing is painted.
            for (int y = 0; y < shot.height() && top < 0; ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (shot.pixelColor(x, y) != background) {
                        top = y;
                        break;
                    }
            // Label positions are in widget units, so they are scaled by the device pixel ratio
            // before comparing with image rows.
            const qreal ratio = shot.devicePixelRatio();
            // A top above 0 means the title is clear of the upper edge; below the note's y it
            // means the title is painted above the note.
            EXPECT_GT(top, 0);
            EXPECT_LT(top, header->desLabel()->y() * ratio);
            EXPECT_GE(header->titleLabel()->y(), 0);
            // The note must end within the header's height.
            EXPECT_LE(header->desLabel()->geometry().bottom(), header->height());
        }
        EXPECT_EQ(noted, 1);
        nav->popViewController(false);
        idle();
    }
    Glossmer::sharedInstance().setLanguage(language);
}

// Each language's default currency is a row of the picker: its code with its own symbol (the
// full-width yen counts as the yen).
TEST_F(SettingsScreenTest, EachLanguagesDefaultCodeAndSymbolAgree)
{
    const QVariantList list = NMCurrencyPickerController::dataList();
    for (const QString &language : Glossmer::availableLanguagesArray()) {
        const QString code = NMCacheManager::defaultCurrencyCode(language);
        // Both sides are NFKC-normalised, which maps compatibility forms such as full-width signs
        // to their plain form before comparing.
        const QString symbol = NMCacheManager::defaultCurrencySymbol(language).normalized(QString::NormalizationForm_KC);
        // Rows are matched by their "short" code; a missing code fails with the language and code
        // printed.
        const auto row = std::find_if(list.begin(), list.end(),
                                      [&](const QVariant &v) { return v.toMap().value("short").toString() == code; });
        ASSERT_NE(row, list.end()) << language.toStdString() << " " << code.toStdString();
        EXPECT_EQ(row->toMap().value("symbol").toString().normalized(QString::NormalizationForm_KC), symbol)
            << language.toStdString() << " " << code.toStdString();
    }
}

TEST_F(SettingsScreenTest, PickersStoreTheirChoiceAndNotify)
{
    int currencyPosts = 0, weekPosts = 0;
    QObject observer;
    auto &center = NotificationCenter::defaultCenter();
    center.addObserver(&observer, QString::fromLatin1(kCurrencyDidChangeNotification), [&](const Notification &) { ++currencyPosts; });
    center.addObserver(&observer, QString::fromLatin1(kWeekStartsOnDayDidChangeNotification), [&](const Notification &) { ++weekPosts; });

    auto *currency = new NMCurrencyPickerController;
    currency->view()->resize(360, 380);
    const QVariantList list = NMCurrencyPickerController::dataList();
    // Keeps the index of the last row whose short code is USD, or -1 if none.
    int usd = -1;
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).toMap().value("short") == "USD")
            usd = i;
    ASSERT_GE(usd, 0);
    // The first tap only marks the row and shows its sample; nothing is stored or posted until the
    // same row is tapped again.
    currency->tapRow(usd);
    EXPECT_TRUE(currency->isTapped(usd));
    EXPECT_EQ(currency->rows().at(usd)->property("sample").toString(), "$ 1,000.00");
    EXPECT_EQ(currencyPosts, 0);
    EXPECT_TRUE(NMCacheManager::sharedInstance().objectForKey(NMCacheManager::currencyCodeCacheKey()).isNull());
    currency->tapRow(usd);
    EXPECT_EQ(currencyPosts, 1);
    EXPECT_EQ(NMCacheManager::sharedInstance().currencyCode(), "USD");
    EXPECT_EQ(NMCacheManager::sharedInstance().currencySymbol(), "$");
    delete currency;

    // Tapped row and stored value: the stored day is the row plus one, so row 0 stores 1 and row 6
    // stores 7.
    const std::pair<int, int> weekCases[] = {{1, 2}, {6, 7}, {0, 1}};
    for (const auto &[row, stored] : weekCases) {
        auto *week = new NMWeekStartsOnPickerController;
        week->view();
        week->tapRow(row);
        EXPECT_EQ(NMCacheManager::sharedInstance().weekStartsOn(), stored);
        EXPECT_EQ(NMCacheManager::sharedInstance().objectForKey(NMCacheManager::weekStartsOnCacheKey()).toInt(), stored);
        week->tapRow(99); // outside the list: nothing
        delete week;
    }
    // One post per valid tap; the out-of-range taps add none.
    EXPECT_EQ(weekPosts, 3);

    auto *language = new NMLanguagePickerController;
    language->view();
    EXPECT_EQ(language->rows().size(), Glossmer::availableLanguagesArray().size());
    const int posts = currencyPosts;
    // Choosing a language also posts one currency change.
    language->tapRow(0);
    EXPECT_EQ(currencyPosts, posts + 1);
    delete language;
    center.removeObservers(&observer);
}

// The long currency list scrolls as every other list: no scroll bar is painted beside it, by
// day or at night.
TEST_F(SettingsScreenTest, TheCurrencyListPaintsNoScrollBar)
{
    for (const ThemeVersion version : {ThemeVersion::Normal, ThemeVersion::Night}) {
        ThemeManager::sharedInstance().setThemeVersion(version);
        auto *currency = new NMCurrencyPickerController;
        PopupController *popup = nm_popupController(root, currency, 380);
        step(1.0);
        idle();
        // The rows must be taller in total than the view, so the list can scroll and a scroll bar
        // would have a reason to appear.
        ASSERT_GT(currency->rows().size() * NMPickerListController::kRowHeight, currency->view()->height());
        const QImage shot = nm_grab(currency->view()).toImage();
        const QColor background = dk_popupBackgroundColor().color(version);
        // The strip at the right edge holds the background and the rows' hairlines only.
        const int strip = int(12 * shot.devicePixelRatio());
        int foreign = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = shot.width() - strip; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // A pixel counts as foreign when its lightness differs from the popup background's
                // by more than 40.
                if (std::abs(c.lightness() - background.lightness()) > 40)
                    ++foreign;
            }
        EXPECT_EQ(foreign, 0) << (version == ThemeVersion::Night ? "night" : "day");
        popup->dismiss();
        step(1.0);
        idle();
    }
}

TEST_F(SettingsScreenTest, FeedbackIsHandedToTheMailClientOrFallsBackToMailto)
{
    NMSettingProxy::setSupportEmailForTesting("help@example.org");
    NMSettingProxy proxy;
    // With a composer able to send, the mail goes to it and no mailto URL is opened.
    proxy.sendFeedbackEmail();
    ASSERT_EQ(mailer->mails.size(), 1u);
    EXPECT_EQ(mailer->mails[0].recipients, QStringList{"help@example.org"});
    EXPECT_EQ(mailer->mails[0].subject, "Nummo(1.0.0)");
    // The body's first line holds exactly one slash, and the body ends with the localised mail
    // text.
    EXPECT_EQ(mailer->mails[0].body.section('\n', 0, 0).count('/'), 1);
    EXPECT_TRUE(mailer->mails[0].body.endsWith(NMLocalizedString("setting_up_mail_content")));
    EXPECT_TRUE(urls.urls.isEmpty());
    // No success is claimed for a hand-off.
    EXPECT_NE(ProgressHud::shared().kind(), ProgressHud::Kind::Success);

    // When the composer cannot send, nothing new is composed; a HUD names the problem and one
    // mailto URL goes to the handler instead.
    mailer->available = false;
    proxy.sendFeedbackEmail();
    EXPECT_EQ(mailer->mails.size(), 1u);
    EXPECT_EQ(ProgressHud::shared().status(), NMLocalizedString("email_isnot_available"));
    ASSERT_EQ(urls.urls.size(), 1);
    EXPECT_EQ(urls.urls[0].scheme(), "mailto");

    // The xdg-email arguments keep every part apart.
    const QStringList args = XdgEmailComposer::arguments({"Nummo(1.0.0)", "a; rm -rf ~", {"help@example.org", "-x"}, "/tmp/f.csv"});
    EXPECT_EQ(args, (QStringList{"--utf8", "--subject", "Nummo(1.0.0)", "--body", "a; rm -rf ~", "--attach", "/tmp/f.csv",
                                 "help@example.org"}));
}

} // namespace

#include "SettingsScreenTest.moc"
