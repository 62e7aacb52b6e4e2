#pragma once
// Mail handed to the desktop's mail client: xdg-email gets the subject, body, recipient and
// attachment as separate arguments (never a shell line). The app cannot see whether the mail
// is sent; it only learns whether the hand-off worked (xdg-email started and exited with 0).
//
//   MailComposer::shared().compose({subject, body, {recipient}, attachment}, [](bool handedOff) {});

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace nm {

class MailComposer {
public:
    struct Mail {
        QString subject;
        QString body;
        QStringList recipients;
        QString attachmentPath; // empty: none
    };
    virtual ~MailComposer() = default;
    // Whether a mail client can be handed a mail.
    virtual bool canSendMail() const = 0;
    // Hands the mail over without blocking; done (optional) gets, later on the main thread,
    // whether the hand-off worked.
    virtual void compose(const Mail &mail, std::function<void(bool handedOff)> done = {}) = 0;

    static MailComposer &shared();
    // Replaces the shared composer (tests); null restores xdg-email.
    static void setShared(std::unique_ptr<MailComposer> composer);
    // The mailto: address of a mail (for when no client can take it).
    static QString mailtoUrl(const Mail &mail);
};

class XdgEmailComposer : public MailComposer {
public:
    bool canSendMail() const override;
    void compose(const Mail &mail, std::function<void(bool handedOff)> done = {}) override;
    // The arguments given to xdg-email for a mail.
    static QStringList arguments(const Mail &mail);
};

} // namespace nm
