#pragma once
// The widget figures: on resigning active the app sums the current month's live records of
// the account "DEFAULT" into today's and the month's income, expense and net, and writes them
// as display-ready texts into the app-group suite, then asks the widgets to reload.
//
// Writes go through one serial queue and each is one batch, so two quick resigns never
// interleave: the later batch is computed after the earlier one was handed to the suite.

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace nm {

class SerialQueue;

class NMWidgetDataWriter {
public:
    struct Amount {
        QString dayStr;
        qint64 cents = 0; // unsigned, whole cents of the amount text (NMAmount)
        bool positive = false;
    };

    static NMWidgetDataWriter &shared();

    // Starts a write of the figures of now (returns at once).
    void setupWidgetData();
    // Waits until every started write has been handed to the suite and is on disk.
    void waitForWrites();
    // Quit: waits for the writes, then ends the writer thread (a later write starts a new one).
    void stop();

    // The batch for the month's records (any order), the day key of today and the symbol.
    static QVariantMap figures(const std::vector<Amount> &monthRecords, const QString &todayKey,
                               const QString &currencySymbol);
    // The month's live records of the account "DEFAULT" in the default database (any thread).
    static std::vector<Amount> monthRecords(const QString &monthPrefix);

    ~NMWidgetDataWriter();

private:
    NMWidgetDataWriter();
    SerialQueue &queue();
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace nm
