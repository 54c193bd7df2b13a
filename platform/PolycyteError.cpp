/*
 * Uses the program's own QString message when the exception has one; otherwise decodes what() as
 * UTF-8.
 */
#include "PolycyteError.h"

QString ErrorText(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const EPolycyteError*>(&error))
        return own->Message();
    return QString::fromUtf8(error.what());
}
