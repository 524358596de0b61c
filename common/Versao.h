#pragma once
#include <QString>

// The one version text: the main window's title and --version show the same.
inline QString VersaoZentroq()
{
    return QStringLiteral("v15.08da");
}
