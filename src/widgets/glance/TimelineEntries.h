#pragma once
// The figures one tile shows, read at one moment. unreadable: the figures file could not be
// read; the tile says so instead of showing figures.

#include <QDateTime>
#include <QString>

namespace nm {

struct SimpleEntry {
    QDateTime date;
    QString cost;
    QString earn;
    bool unreadable = false;
};

struct MonthEntry {
    QDateTime date;
    QString cost;
    QString earn;
    bool unreadable = false;
};

struct BudgetEntry {
    QDateTime date;
    QString rest;
    float progress = 0;
    bool unreadable = false;
};

} // namespace nm
