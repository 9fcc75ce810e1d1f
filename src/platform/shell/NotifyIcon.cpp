// Fitting texts into the fixed-size fields of shell requests.
#include "platform/shell/NotifyIcon.h"

namespace shell {

QString fitField(const QString& text, qsizetype field)
{
    if (text.size() < field)
        return text;
    QString fitted = text.left(field - 1);
    // Half a pair would show as a broken character.
    if (!fitted.isEmpty() && fitted.back().isHighSurrogate())
        fitted.chop(1);
    return fitted;
}

}  // namespace shell
