#pragma once
// Local stand-in of the store's rating prompt. It counts uses and days since the first use of
// the current version in "<documents>/Services/rating.json" and, once both limits are reached,
// asks the prompt handler (the app's, if any) to show the prompt. No network.

#include <QDateTime>
#include <QString>
#include <functional>

namespace nm {

class RatingPrompt {
public:
    struct Configuration {
        QString appID;
        int daysUntilPrompt = 2;
        int usesUntilPrompt = 2;
        int significantEventsUntilPrompt = -1; // -1: events are not counted
        double timeBeforeReminding = 2;        // days
        bool debug = false;
    };
    // The delegate's one callback: the user chose to rate.
    using DidOptToRate = std::function<void()>;

    static RatingPrompt &shared();
    static void resetShared(); // tests

    void configure(const Configuration &configuration, const QString &version, DidOptToRate delegate);
    bool isConfigured() const { return configured_; }
    const Configuration &configuration() const { return configuration_; }

    // A launch / a return to the foreground counts one use; the prompt shows when due and allowed.
    void appLaunched(bool canPromptForRating);
    void appEnteredForeground(bool canPromptForRating);
    bool ratingConditionsHaveBeenMet() const;

    // Shows the prompt; the default does nothing (the stand-in has no store page to open).
    void setPromptHandler(std::function<void()> handler) { promptHandler_ = std::move(handler); }
    // The user's answers to a shown prompt.
    void userDidChooseRate();
    void userDidChooseRemindLater();
    void userDidDecline();

    // Clock for tests.
    static void setNowForTesting(std::function<QDateTime()> now);

private:
    RatingPrompt() = default;
    void countUse(bool canPrompt);
    void load();
    void save() const;

    bool configured_ = false;
    Configuration configuration_;
    QString version_;
    DidOptToRate delegate_;
    std::function<void()> promptHandler_;
    QDateTime firstUse_;
    QDateTime remindFrom_;
    int uses_ = 0;
    bool declined_ = false;
    bool rated_ = false;
};

} // namespace nm
