// corvane_services: puts the "Services" values one settings file holds into
// another, key by key where they stand. The settings window runs it through
// pkexec to hand the values the user changed to the daemon's file when the
// user may not write that file.
//
//   corvane_services --from /tmp/xyz/services.conf --into /etc/quelvo/quelvo.conf

#include "desktop/dialogs/settings/services_file_writer.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    const int code = TVServicesFileWriter::RunHelper(app.arguments().mid(1), error);
    if (code != 0) {
        const QByteArray text = QStringLiteral("corvane_services: %1\n").arg(error).toLocal8Bit();
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
    }
    return code;
}
