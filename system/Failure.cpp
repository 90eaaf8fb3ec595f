/*
 * Builds a Failure from a system error number or a caught exception, and turns it into text.
 */
#include "system/Failure.h"

#include <cstring>

Failure Failure::ofErrno(const QString& reason, int error)
{
    return {reason, error};
}

Failure Failure::ofException(const std::exception_ptr& thrown)
{
    try {
        // Rethrowing a null exception_ptr is undefined behaviour, so null skips it and gets the
        // answer at the end.
        if (thrown)
            std::rethrow_exception(thrown);
    } catch (const std::exception& error) {
        return {QString::fromLocal8Bit(error.what()), 0};
    } catch (...) {
        return {QStringLiteral("an exception of unknown type"), 0};
    }
    return {QStringLiteral("no exception"), 0};
}

QString Failure::text() const
{
    if (error == 0)
        return reason;
    return reason + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}
