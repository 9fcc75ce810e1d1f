// Web pages opened through QDesktopServices.
#include "platform/shell/WebOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace shell {

void QtWebOpener::open(const QString& address)
{
    QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + address));
}

}  // namespace shell
