#pragma once
// The widget figures: on resigning active the app sums the current month's live records of
// the account "DEFAULT" into today's and the month's income, expense and net, and writes them
// as display-ready texts into the app-group suite, then asks the widgets to reload. Then come
// the budget figures of today's period (budget, rest, spent share and the period's caption) and
// a second reload request; without a budget object those keys keep their values.
//
// Writes go through one serial queue and each is one batch, so two quick resigns never
// interleave: the later write, budget batch included, starts after the earlier one was handed
// to the suite.

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

class NMBudgetInfo;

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
    // The budget batch of the figures and the symbol; empty without a budget object.
    static QVariantMap budgetFigures(const NMBudgetInfo &info, const QString &currencySymbol);
    // One whole write for the moment and the symbol, on the calling thread and its connection
    // to the default database: the amounts, a reload request, the budget batch and a second
    // request. The queue runs this.
    static void write(const QDateTime &now, const QString &currencySymbol);

    ~NMWidgetDataWriter();

private:
    NMWidgetDataWriter();
    SerialQueue &queue();
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace nm
