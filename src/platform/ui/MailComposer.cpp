/*
 * Provides a process-wide mail composer that can be replaced and by default hands mail to
 * xdg-email, plus a mailto URL builder. shared() creates the default lazily on first use.
 * setShared swaps in another composer and destroys the previous one, so a reference returned by
 * shared() must not be kept across setShared.
 */
#include "MailComposer.h"

#include "DesktopHelper.h"

#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

namespace nm {

namespace {
std::unique_ptr<MailComposer> &composerSlot()
{
    static std::unique_ptr<MailComposer> composer;
    return composer;
}
} // namespace

MailComposer &MailComposer::shared()
{
    if (!composerSlot())
        composerSlot() = std::make_unique<XdgEmailComposer>();
    return *composerSlot();
}

void MailComposer::setShared(std::unique_ptr<MailComposer> composer) { composerSlot() = std::move(composer); }

QString MailComposer::mailtoUrl(const Mail &mail)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // Recipients are joined with commas into the URL path, giving
    // mailto:a@x,b@y?subject=...&body=...
    url.setPath(mail.recipients.join(QLatin1Char(',')));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QString::fromLatin1(QUrl::toPercentEncoding(mail.subject)));
    query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(mail.body)));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

bool XdgEmailComposer::canSendMail() const
{
    // This only checks that xdg-email is found on PATH.
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-email")).isEmpty();
}

QStringList XdgEmailComposer::arguments(const Mail &mail)
{
    // Arguments are always passed in UTF-8, and empty subject, body or attachment leave out their
    // options.
    QStringList args{QStringLiteral("--utf8")};
    if (!mail.subject.isEmpty())
        args << QStringLiteral("--subject") << mail.subject;
    if (!mail.body.isEmpty())
        args << QStringLiteral("--body") << mail.body;
    if (!mail.attachmentPath.isEmpty())
        args << QStringLiteral("--attach") << mail.attachmentPath;
    // Addresses come last; one that could be read as an option is left out.
    for (const QString &to : mail.recipients)
        if (!to.isEmpty() && !to.startsWith(QLatin1Char('-')))
            args << to;
    return args;
}

void XdgEmailComposer::compose(const Mail &mail, std::function<void(bool)> done)
{
    // The executable is looked up again on each call and the result goes to runDesktopHelper
    // together with done.
    runDesktopHelper(QStandardPaths::findExecutable(QStringLiteral("xdg-email")), arguments(mail), std::move(done));
}

} // namespace nm
