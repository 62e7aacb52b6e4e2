#pragma once
// Follows the stored objects of a few classes of the book on the main thread, whoever wrote
// them (a screen, or the sync engine applying the cloud's changes on the background worker),
// and hands its owner one gathered change per burst: it waits for a short pause without
// changes (never longer than a second after the first one) and holds back while the first
// sync pass fills the book behind its blocking toast or the book is being erased. The owner's handler may refuse (return
// false) while it is busy; the change is then kept and offered again shortly after.
//
//   monitor_ = new NMBookChangeMonitor({&NMSingleRecordModel::schema()}, this);
//   monitor_->setHandler([this](const NMBookChangeMonitor::Change &c) { return reload(c); });

#include "ClassSchema.h"
#include "NotificationToken.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

namespace nm {

class NMBookChangeMonitor : public QObject {
    Q_OBJECT
public:
    struct Change {
        QSet<QString> classes; // class names that changed
        QSet<QString> keys;    // primary keys touched (empty when `many`)
        bool many = false;     // too many keys to list
        bool touches(const QString &className) const { return classes.contains(className); }
        bool touchesKey(const QString &key) const { return many || keys.contains(key); }
    };
    using Handler = std::function<bool(const Change &)>;

    static constexpr int kQuietMs = 150;
    static constexpr int kLongestWaitMs = 1000;
    static constexpr int kRetryMs = 300;
    static constexpr int kMaxKeys = 2000;

    NMBookChangeMonitor(const std::vector<const db::ClassSchema *> &classes, QObject *parent = nullptr);
    ~NMBookChangeMonitor() override;

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    bool hasPendingChange() const { return !pending_.classes.isEmpty(); }
    // Offers the gathered change now (when there is one and the first sync is not filling).
    void flush();

private:
    void noteChange(const QString &className, const db::ChangeSet &changes);
    void schedule(int ms);

    std::vector<db::NotificationToken> tokens_;
    Handler handler_;
    Change pending_;
    QTimer timer_;
    qint64 firstPendingAt_ = 0;
};

} // namespace nm
