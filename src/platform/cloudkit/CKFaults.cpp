/*
 * Keeps injected faults from two sources: settings and rules set in this process, and the JSON
 * file the test switch names, read again on every state() or takeError() call. One mutex guards
 * both. The file's parsed result is cached by its raw bytes, so rule use counts survive rereads of
 * an unchanged file. state() merges the file's settings over the process's own, and takeError()
 * uses up matching rules, trying this process's rules first. noteRun() logs runs only when the
 * switch was set at its first call.
 */
#include "CKFaults.h"

#include "TestSwitches.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace nm {

// Each setter changes only this process's settings; state() merges the file's settings in later.
void CKFaults::setNetworkOff(bool off) { std::lock_guard lock(mutex_); own_.networkOff = off; }
void CKFaults::setAccountStatus(std::optional<int> status) { std::lock_guard lock(mutex_); own_.accountStatus = status; }
void CKFaults::setEmptyIdentifier(bool empty) { std::lock_guard lock(mutex_); own_.emptyIdentifier = empty; }
void CKFaults::setItemLimit(int limit) { std::lock_guard lock(mutex_); own_.itemLimit = limit; }
void CKFaults::setBatchSize(int size) { std::lock_guard lock(mutex_); own_.batchSize = size; }
void CKFaults::setHoldModifies(bool hold) { std::lock_guard lock(mutex_); own_.holdModifies = hold; }
void CKFaults::setTokenExpired(bool expired) { std::lock_guard lock(mutex_); own_.tokenExpired = expired; }

void CKFaults::addError(const Rule &rule)
{
    std::lock_guard lock(mutex_);
    rules_.push_back({rule, 0});
}

void CKFaults::clear()
{
    std::lock_guard lock(mutex_);
    // Resets this process's settings and rules only; the file's rules and their use counts stay.
    own_ = State();
    rules_.clear();
}

void CKFaults::setClock(std::function<QDateTime()> clock)
{
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
}

QDateTime CKFaults::now() const
{
    // The clock is copied under the lock and called after the lock is released, so a clock that
    // calls back into this object does not block on the non-recursive mutex.
    std::function<QDateTime()> clock;
    {
        std::lock_guard lock(mutex_);
        clock = clock_;
    }
    return clock ? clock() : QDateTime::currentDateTimeUtc();
}

void CKFaults::reloadFile(std::vector<Entry> *fileEntries, State *fileState) const
{
    const QString path = TestSwitches::value("NUMMO_CLOUD_FAULTS");
    QByteArray bytes;
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    if (bytes == fileBytes_)
        return; // unchanged: keep the use counts
    // A changed file, including one that went away, drops every file rule and setting and so
    // restarts their use counts at zero.
    fileBytes_ = bytes;
    fileEntries->clear();
    *fileState = State();
    fileHasState_ = false;
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    // Invalid JSON, a top-level non-object or {} gives an empty object, and then no file setting
    // applies.
    if (o.isEmpty())
        return;
    fileHasState_ = true;
    fileState->networkOff = o.value(QStringLiteral("networkOff")).toBool();
    if (o.contains(QStringLiteral("accountStatus")))
        fileState->accountStatus = o.value(QStringLiteral("accountStatus")).toInt();
    fileState->emptyIdentifier = o.value(QStringLiteral("emptyIdentifier")).toBool();
    // The default matches State's 400, because state() reads 400 as "not set by the file".
    fileState->itemLimit = o.value(QStringLiteral("itemLimit")).toInt(400);
    fileState->batchSize = o.value(QStringLiteral("batchSize")).toInt(0);
    fileState->holdModifies = o.value(QStringLiteral("holdModifies")).toBool();
    fileState->tokenExpired = o.value(QStringLiteral("tokenExpired")).toBool();
    for (const QJsonValue &v : o.value(QStringLiteral("errors")).toArray()) {
        const QJsonObject e = v.toObject();
        Rule rule;
        rule.operation = e.value(QStringLiteral("operation")).toString();
        rule.zone = e.value(QStringLiteral("zone")).toString();
        rule.record = e.value(QStringLiteral("record")).toString();
        rule.code = e.value(QStringLiteral("code")).toInt();
        // A missing times becomes -1, which never runs out.
        rule.times = e.value(QStringLiteral("times")).toInt(-1);
        rule.perItem = e.value(QStringLiteral("perItem")).toBool();
        // Rules with a missing or zero code are left out.
        if (rule.code != 0)
            fileEntries->push_back({rule, 0});
    }
}

CKFaults::State CKFaults::state() const
{
    std::lock_guard lock(mutex_);
    reloadFile(&fileRules_, &fileState_);
    State s = own_;
    if (fileHasState_) {
        const State &f = fileState_;
        // Flags combine by OR, so the file can switch a fault on but never off. accountStatus,
        // itemLimit and batchSize from the file win only when set: present, not 400, and positive.
        // Example: this process's itemLimit 50 with no itemLimit in the file gives 50; a file
        // itemLimit of 10 gives 10.
        s.networkOff = s.networkOff || f.networkOff;
        if (f.accountStatus)
            s.accountStatus = f.accountStatus;
        s.emptyIdentifier = s.emptyIdentifier || f.emptyIdentifier;
        if (f.itemLimit != 400)
            s.itemLimit = f.itemLimit;
        if (f.batchSize > 0)
            s.batchSize = f.batchSize;
        s.holdModifies = s.holdModifies || f.holdModifies;
        s.tokenExpired = s.tokenExpired || f.tokenExpired;
    }
    return s;
}

std::optional<CKError> CKFaults::takeError(const QString &operation, const QString &zone, const QString &record,
                                           bool perItem)
{
    std::lock_guard lock(mutex_);
    reloadFile(&fileRules_, &fileState_);
    // perItem must be equal, and each non-empty field must equal the argument; empty fields match
    // anything. A match counts one use, so a rule with times 1 is spent after its first match.
    auto match = [&](Entry &entry) -> bool {
        const Rule &r = entry.rule;
        if (r.perItem != perItem)
            return false;
        if (!r.operation.isEmpty() && r.operation != operation)
            return false;
        if (!r.zone.isEmpty() && r.zone != zone)
            return false;
        if (!r.record.isEmpty() && r.record != record)
            return false;
        // times -1 never runs out, and times 0 never matches.
        if (r.times >= 0 && entry.used >= r.times)
            return false;
        ++entry.used;
        return true;
    };
    // Rules set in this process are tried before the file's. Only the first match is counted, so
    // later matching rules keep their uses.
    for (auto *list : {&rules_, &fileRules_})
        for (Entry &entry : *list)
            if (match(entry))
                return CKError(entry.rule.code);
    return std::nullopt;
}

void CKFaults::noteRun(const QString &operation, int saved)
{
    // Decided once per process, at the first call: setting the switch later does not start the
    // log, and clearing it does not stop it.
    static const bool kept = !TestSwitches::value("NUMMO_CLOUD_FAULTS").isEmpty();
    if (!kept)
        return;
    std::lock_guard lock(mutex_);
    runs_.emplace_back(operation, saved);
}

std::vector<std::pair<QString, int>> CKFaults::runs() const
{
    std::lock_guard lock(mutex_);
    return runs_;
}

} // namespace nm
