/*
 * Makes Qt's own texts Brazilian Portuguese at start-up, and turns an exception that leaves an
 * event handler into one error box. The box is shown through Dialogos, titled with the program
 * file's base name, and its text always ends with a full stop.
 */
#include "Aplicacao.h"

#include "Dialogos.h"
#include "Erro.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>

bool InstalaTraducoesQt(QCoreApplication& app, QTranslator& traducao)
{
    // The translator is not installed when loading fails, and the constructor ignores the returned
    // result.
    if (!traducao.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return app.installTranslator(&traducao);
}

TAplicacao::TAplicacao(int& argc, char** argv) : QApplication(argc, argv)
{
    InstalaTraducoesQt(*this, TraducaoQt);
}

QString TAplicacao::Titulo() const
{
    return QFileInfo(applicationFilePath()).completeBaseName();
}

QString TAplicacao::TextoCaixaErro(const QString& mensagem)
{
    return mensagem.endsWith(QChar('.')) ? mensagem : mensagem + QChar('.');
}

void TAplicacao::MostraErro(const QString& mensagem)
{
    // With no Dialogos set, the message is dropped and nothing is shown.
    if (Dialogos)
        Dialogos->Mostra(TTipoDialogo::Erro, Titulo(), TextoCaixaErro(mensagem), TBotoesDialogo::Ok);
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
    // Reached only after an exception was caught, so the event counts as not handled.
    return false;
}
