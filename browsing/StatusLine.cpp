/*
 * Builds the status bar's text from the fields that are known.
 */
#include "browsing/StatusLine.h"

#include <QStringList>

namespace StatusLine {

QString format(int position, qsizetype count, const QString& name, QSize size, int percent)
{
    if (position <= 0)
        return {};
    // The name goes in as its own field, not through arg(), so a "%1" in it stays untouched.
    QStringList fields{QStringLiteral("%1 / %2").arg(position).arg(count), name};
    if (size.isValid() && !size.isEmpty()) {
        fields.append(QStringLiteral("%1 \u00d7 %2").arg(size.width()).arg(size.height()));
        if (percent >= 0)
            fields.append(QStringLiteral("%1%").arg(percent));
    }
    return fields.join(QStringLiteral("  "));
}

} // namespace StatusLine
