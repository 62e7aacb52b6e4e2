// What another launch hands over: the second-launch message as it arrives on the socket, and
// the arguments and URLs in it. A message that is read re-encodes to exactly the bytes taken;
// the device option accepts only pad or phone; the action is "New" or nothing; a
// URL's variable is a part of the URL.

#include "DeviceOption.h"
#include "FuzzSupport.h"
#include "NMURLParser.h"
#include "SingleInstance.h"

#include <QBuffer>
#include <QDataStream>

namespace {

void checkArguments(const QStringList &arguments)
{
    const nm::DeviceOption device = nm::parseDeviceOption(arguments);
    // A second reading: every "--device" value, in order, until the first that is refused.
    std::optional<QString> refused;
    nm::DeviceProfile::Idiom last = nm::DeviceProfile::Idiom::Phone;
    for (qsizetype i = 0; i < arguments.size() && !refused; ++i) {
        std::optional<QString> value;
        if (arguments[i] == QLatin1String("--device"))
            value = i + 1 < arguments.size() ? arguments[++i] : QString();
        else if (arguments[i].startsWith(QLatin1String("--device=")))
            value = arguments[i].mid(9);
        if (!value)
            continue;
        if (*value == QLatin1String("pad"))
            last = nm::DeviceProfile::Idiom::Pad;
        else if (*value == QLatin1String("phone"))
            last = nm::DeviceProfile::Idiom::Phone;
        else
            refused = value;
    }
    NM_FUZZ_CHECK(device.ok == !refused.has_value());
    if (device.ok)
        NM_FUZZ_CHECK(device.idiom == last && device.message.isEmpty());
    else
        NM_FUZZ_CHECK(device.message.contains(QLatin1String("pad or phone")));

    const QString action = nm::launchActionFromArguments(arguments);
    NM_FUZZ_CHECK(action.isEmpty() || action == QLatin1String("New"));

    for (const QString &url : arguments) {
        const NMURLParser parser(url);
        for (const QString &name : arguments.mid(0, 8)) {
            const QString value = parser.valueForVariable(name);
            if (!value.isNull())
                NM_FUZZ_CHECK(url.contains(name + QLatin1Char('=') + value));
        }
    }
}

void checkMessage(const QByteArray &bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        nmfuzz::fail("a buffer opens", __FILE__, __LINE__);
    qint64 start = 0;
    for (int messages = 0; messages < 16; ++messages) {
        const auto arguments = nm::readLaunchMessage(&buffer);
        if (!arguments) {
            NM_FUZZ_CHECK(buffer.pos() >= start);
            break;
        }
        const qint64 end = buffer.pos();
        NM_FUZZ_CHECK(end > start && end <= bytes.size());
        QByteArray encoded;
        QDataStream out(&encoded, QIODevice::WriteOnly);
        out << *arguments;
        NM_FUZZ_CHECK(encoded == bytes.mid(start, end - start));
        checkArguments(*arguments);
        start = end;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    nmfuzz::setUpFolders();
    nmfuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkMessage(bytes);
    // The same bytes as a command line, one argument a line.
    checkArguments(QString::fromUtf8(bytes).split(QLatin1Char('\n')));
    return 0;
}
