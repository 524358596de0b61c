#pragma once
#include <QString>

// The one version text: the main window's title and --version show the same.
inline QString VersaoZentroq()
{
    return QStringLiteral("v15.08da");
}

// The release the package carries (the build's project version): what an
// upgrade compares, beside the title's text that the operators know.
inline QString VersaoPacote()
{
    return QStringLiteral(ZENTROQ_VERSAO_PACOTE);
}
