/*
 * A QApplication whose notify catches EErro and std::exception escaping any event handler. It
 * shows the message in an error box titled with the executable's base name, and the event counts
 * as not handled.
 */
#include "Aplicacao.h"

#include "Dialogos.h"
#include "Erro.h"

#include <QFileInfo>

TAplicacao::TAplicacao(int& argc, char** argv) : QApplication(argc, argv) {}

QString TAplicacao::Titulo() const { return QFileInfo(applicationFilePath()).completeBaseName(); }

QString TAplicacao::TextoCaixaErro(const QString& mensagem)
{
    // "Falha" becomes "Falha." and "Falha." stays as it is.
    return mensagem.endsWith(QChar('.')) ? mensagem : mensagem + QChar('.');
}

void TAplicacao::MostraErro(const QString& mensagem)
{
    // When Dialogos is null, the error is dropped without being shown.
    if (Dialogos) Dialogos->Mostra(TTipoDialogo::Erro, Titulo(), TextoCaixaErro(mensagem), TBotoesDialogo::Ok);
}

bool TAplicacao::notify(QObject* destino, QEvent* evento)
{
    try {
        return QApplication::notify(destino, evento);
    } catch (const EErro& e) {
        MostraErro(e.Mensagem());
    } catch (const std::exception& e) {
        MostraErro(QString::fromLocal8Bit(e.what()));
    }
    return false;
}
