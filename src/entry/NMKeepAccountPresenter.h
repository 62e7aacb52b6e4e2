#pragma once
// The storage side of the entry screen: knows the page's day object, the entry date and, when
// editing, the record; on confirm it reads the entry display, refuses a zero amount (and a
// missing category) and files or rewrites the record through the day store, with the photo
// as the record's "WrenlogImageOne" attachment. Main thread only.
//
// An edit is merged into the stored record as it is at the save: only the fields whose display
// differs from what it showed when editing began (captureBaseline) are written, so a change
// another device made meanwhile to the other fields stays.

#include "NMNummoModel.h"
#include "NMSingleRecordModel.h"

#include <QDateTime>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <optional>

class NMCalculatorScreen;
class NMRecordStore;

class NMKeepAccountPresenter {
public:
    using Block = std::function<void()>;

    NMKeepAccountPresenter() = default;

    NMCalculatorScreen *screen() const { return screen_; }
    void setScreen(NMCalculatorScreen *screen) { screen_ = screen; }

    // The day object of the page; sets recordDate: now when that day is today, else that day
    // at the current hour and minute (seconds 0).
    const std::optional<NMNummoModel> &record() const { return record_; }
    void setRecord(const std::optional<NMNummoModel> &record);
    const std::optional<NMSingleRecordModel> &cellRecord() const { return cellRecord_; }
    void setCellRecord(const std::optional<NMSingleRecordModel> &record) { cellRecord_ = record; }
    // The stored date, or the current moment when none was set.
    QDateTime recordDate() const;
    void setRecordDate(const QDateTime &date)
    {
        recordDate_ = date;
        followsToday_ = false;
    }
    // The current moment as the record's date, kept current when the day changes (followsToday).
    void followToday();
    bool followsToday() const { return followsToday_; }
    bool isUpdated() const { return cellRecord_ && !cellRecord_->md5.isEmpty(); }

    // The store the actions go to (the shared day store unless set).
    NMRecordStore &store() const;
    void setStore(NMRecordStore *store) { store_ = store; }

    // Files a new record. A zero amount calls only notEqualToZeroHandler; no selected category
    // or a failed write shows the error toast; neither writes anything nor calls completion.
    void saveARecordWithCompletion(const Block &completion, const Block &notEqualToZeroHandler);
    // Rewrites cellRecord the same way; needs a day object and cellRecord, else does nothing.
    void updateARecordWithCompletion(const Block &completion, const Block &notEqualToZeroHandler);
    // Whether the display can be saved: false (after the same handler or toast as the saves)
    // for a zero amount or no selected category.
    bool checkBeforeWriting(const Block &notEqualToZeroHandler) const;
    // Notes what the display shows now as the untouched state of the edited record.
    void captureBaseline();
    // Whether the user changed any field of the display since captureBaseline().
    bool hasEdits() const;
    // What the save would store, kept whole for the next start (NMKeptEntries) instead of
    // written now: the quit came while the save waited for the book's check. False (nothing
    // kept) when there is nothing to save or the file could not be written.
    bool keepForNextStart() const;
    // The photo picker's info map of a photo picked on the screen: only such a photo is
    // written; an edit that keeps the record's photo leaves its file alone.
    void setImageInfoDict(const QVariantMap &info);
    const QVariantMap &imageInfoDict() const { return imageInfoDict_; }
    bool hasPickedPhoto() const { return photoPicked_; }

    // The amount text is zero (or not an amount).
    static bool isZeroAmount(const QString &result);

private:
    // The display's photo written as an attachment of recordName beside its current file: none
    // inside when there is no photo, none at all when the file could not be written (its path
    // then in failedFile, when given).
    std::optional<std::optional<NMCreamAsset>> storePhoto(const QString &recordName, const QString &current,
                                                          QString *failedFile = nullptr) const;
    // Sets every field the display gives on record, the photo as given.
    void fillRecord(NMSingleRecordModel &record, const std::optional<NMCreamAsset> &photo) const;
    // The display's values (not the photo) on record.
    void readDisplay(NMSingleRecordModel &record) const;
    struct Touched {
        bool amount = false, direction = false, remark = false, category = false, date = false, photo = false;
        bool any() const { return amount || direction || remark || category || date || photo; }
    };
    Touched touched(const NMSingleRecordModel &mine) const;
    // The edited fields of mine (not the photo) over stored.
    void applyEdits(NMSingleRecordModel &stored, const NMSingleRecordModel &mine, const Touched &t) const;
    bool photoTouched() const;

    QPointer<NMCalculatorScreen> screen_;
    std::optional<NMNummoModel> record_;
    std::optional<NMSingleRecordModel> cellRecord_;
    QDateTime recordDate_;
    bool followsToday_ = false;
    NMRecordStore *store_ = nullptr;
    std::optional<NMSingleRecordModel> baseline_;
    QVariantMap imageInfoDict_;
    bool photoPicked_ = false;
    bool baselineHadImage_ = false;
};
