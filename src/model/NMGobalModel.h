#pragma once
// Run-time state several screens share: the pending quick entry, the day selected on the home
// screen, the first-sync and erase flags, the lock's closing animation and the custom home
// background. Used on the main thread, except the two flags, which may be read and set from
// any thread, and saveCustomImage(), which runs on a background queue.

#include <QDateTime>
#include <QImage>
#include <atomic>
#include <mutex>
#include <optional>

// Posted on the main thread once the home screen moved to a new today (midnight, a change of the
// system's time zone or of the clock).
inline constexpr const char *kNMDayDidChangeNotification = "kNMDayDidChangeNotification";

class NMGobalModel {
public:
    static constexpr const char *kCustomImageFileName = "nm_custom_theme_bg.png";

    static NMGobalModel &sharedInstance();
    static void resetShared(); // tests: a fresh object, as after a relaunch

    quint64 lastShortcutItemType() const { return lastShortcutItemType_; }
    void setLastShortcutItemType(quint64 type) { lastShortcutItemType_ = type; }

    QDateTime selectedDay();
    void setSelectedDay(const QDateTime &day);

    bool isFirstSyncing() const { return isFirstSyncing_.load(); }
    void setIsFirstSyncing(bool syncing) { isFirstSyncing_.store(syncing); }
    // While the data on this device is being erased: no record is entered and no built-in
    // category made.
    bool isErasingLocalData() const { return isErasingLocalData_.load(); }
    void setIsErasingLocalData(bool erasing) { isErasingLocalData_.store(erasing); }

    bool showPosAnimationWhenPasscodeVerificationCompleted() const { return showPosAnimation_; }
    void setShowPosAnimationWhenPasscodeVerificationCompleted(bool show) { showPosAnimation_ = show; }

    // Always the current moment; the stored value is never read.
    QDateTime today() const { return QDateTime::currentDateTime(); }
    void setToday(const QDateTime &date) { today_ = date; }

    int year() const;
    int month() const;
    int day() const;
    int weekday() const; // 1 = Sunday

    // The kept picture, else the one in the documents folder (then kept); null when none.
    QImage customImage();
    // Off the main thread only (refused there: false, nothing written). Scales the picture down
    // to fit the largest window (kCustomImageMaxPoints square) at devicePixelRatio, aspect
    // kept, writes it atomically as PNG and, only when the write succeeded, hands it to the
    // main thread to be kept (queued before anything the caller queues afterwards). Returns
    // whether the write succeeded; on failure the earlier picture and file stay.
    bool saveCustomImage(const QImage &image, qreal devicePixelRatio = 1.0);
    static constexpr int kCustomImageMaxPoints = 1024;
    // The size a picture of size is stored at.
    static QSize customImageStoredSize(const QSize &size, qreal devicePixelRatio);
    static QString customImagePath();

private:
    NMGobalModel() = default;

    quint64 lastShortcutItemType_ = 0;
    std::optional<QDateTime> selectedDay_;
    std::atomic<bool> isFirstSyncing_{false};
    std::atomic<bool> isErasingLocalData_{false};
    bool showPosAnimation_ = true;
    QDateTime today_;
    std::mutex imageMutex_;
    QImage customImage_;
};
