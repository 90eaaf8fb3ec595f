#include "system/Failure.h"

#include <cstring>

Failure Failure::ofErrno(const QString& reason, int error)
{
    return {reason, error};
}

QString Failure::text() const
{
    if (error == 0)
        return reason;
    return reason + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}
