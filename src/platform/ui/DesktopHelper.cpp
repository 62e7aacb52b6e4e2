#include "DesktopHelper.h"

#include <QCoreApplication>
#include <QProcess>
#include <memory>

namespace nm {

void runDesktopHelper(const QString &program, const QStringList &arguments, std::function<void(bool)> done)
{
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
    // Answers once, then forgets the callback.
    const auto report = [answer](bool ok) {
        std::function<void(bool)> callback = std::move(*answer);
        *answer = nullptr;
        if (callback)
            callback(ok);
    };
    QObject *app = QCoreApplication::instance();
    if (program.isEmpty() || !app) {
        if (app)
            QMetaObject::invokeMethod(app, [report] { report(false); }, Qt::QueuedConnection);
        return;
    }
    // Owned by the application: a helper that outlives every screen still reports.
    auto *process = new QProcess(app);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process, [process, report](QProcess::ProcessError error) {
        // A crash or a failed wait ends in finished(); only a failed start ends here.
        if (error != QProcess::FailedToStart)
            return;
        report(false);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, report](int exitCode, QProcess::ExitStatus status) {
                         report(status == QProcess::NormalExit && exitCode == 0);
                         process->deleteLater();
                     });
    process->start();
}

} // namespace nm
