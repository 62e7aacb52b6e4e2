// Writes the standard old-store fixture ("NummoDB.db" and its photo files) into a folder, for
// trying the upgrade in the running app: nm_legacy_fixture_writer <documents folder>.

#include "LegacyFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    const auto expected = legacyfixture::writeStandardFixture(folder);
    std::printf("%zu records\n", expected.size());
    return expected.empty() ? 1 : 0;
}
