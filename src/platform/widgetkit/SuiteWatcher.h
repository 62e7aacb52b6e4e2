#pragma once
// Tells when the app-group suite may hold new figures: after the suite file was written
// (debounced) and at every local midnight. The folder is watched as well as the file, since
// saving by rename replaces the file and drops a watch on it.

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <functional>

namespace nm {

class SuiteWatcher : public QObject {
    Q_OBJECT
public:
    // Watches the suite file of WidgetData::suitePath(), or filePath when given; its folder is
    // made if missing.
    explicit SuiteWatcher(QObject *parent = nullptr);
    explicit SuiteWatcher(const QString &filePath, QObject *parent = nullptr);

    QString filePath() const { return filePath_; }
    static constexpr int kDebounceMs = 150;

    // Replaces the clock that places the next midnight (tests) and re-arms it.
    void setClockForTesting(std::function<QDateTime()> now);
    // Milliseconds until the armed midnight signal.
    int midnightInterval() const { return midnight_.interval(); }

signals:
    void changed();

private:
    void watchFile();
    void armMidnight();
    void midnightPassed();

    QString filePath_;
    QFileSystemWatcher watcher_;
    QTimer debounce_;
    QTimer midnight_;
    QDate armedDate_;
    std::function<QDateTime()> now_;
};

} // namespace nm
