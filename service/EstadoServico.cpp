/*
 * Reads the running service's state over the system bus for a monitoring check. ExecutaEstado
 * opens a privately named system-bus connection, calls the service's Estado method and passes the
 * returned map to AvaliaEstado for a status and to TextoEstado for the text. Termina prints that
 * text and returns the status as the exit code, so every path, failures included, ends with one
 * printed report and a TEstadoServico value. Any bus failure maps to SemServico; only the reply's
 * keys choose among the other three.
 */
#include "EstadoServico.h"

#include "Barramento.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusArgument>

#include <cstdio>

namespace {
// Long enough for a service whose event loop is in a tick waiting for its
// database; short enough for a monitoring check.
constexpr int EsperaRespostaMs = 10000;

// Writes the text unchanged to standard output and flushes it, so the report is out before the
// caller returns; the enum's underlying int becomes the exit status.
int Termina(TEstadoServico estado, const QString& texto)
{
    std::fputs(texto.toUtf8().constData(), stdout);
    std::fflush(stdout);
    return static_cast<int>(estado);
}
}  // namespace

// The order of the tests matters: a service that is not collecting reports NaoColetando even with
// fuelings held. A missing Coletando key reads as false, so an empty map gives NaoColetando. With
// Coletando true, Retidos 3 gives Retidos and Retidos 0 gives Coletando.
TEstadoServico AvaliaEstado(const QVariantMap& estado)
{
    if (!estado.value(QStringLiteral("Coletando")).toBool())
        return TEstadoServico::NaoColetando;
    if (estado.value(QStringLiteral("Retidos")).toUInt() > 0)
        return TEstadoServico::Retidos;
    return TEstadoServico::Coletando;
}

QString TextoEstado(const QVariantMap& e)
{
    const uint retidos = e.value(QStringLiteral("Retidos")).toUInt();
    QString resumo;
    switch (AvaliaEstado(e)) {
    case TEstadoServico::Coletando:
        resumo = QStringLiteral("coletando");
        break;
    case TEstadoServico::Retidos:
        resumo = QStringLiteral("coletando, %1 abastecimento(s) retido(s)").arg(retidos);
        break;
    default:
        resumo = QStringLiteral("não está coletando");
        break;
    }
    const QString ultimo = e.value(QStringLiteral("UltimoAbastecimento")).toString();
    const QString saude = e.value(QStringLiteral("Saude")).toString();
    QString t = QStringLiteral("Zentroq: %1\n").arg(resumo);
    t += QStringLiteral("Situação: %1\n").arg(e.value(QStringLiteral("Situacao")).toString());
    t += QStringLiteral("Status: %1\n").arg(e.value(QStringLiteral("Status")).toString().trimmed());
    // The health line appears only when the service sent a non-empty value; an empty last fueling
    // is shown as none today.
    if (!saude.isEmpty())
        t += QStringLiteral("Saúde: %1\n").arg(saude);
    t += QStringLiteral("Último abastecimento: %1\n")
             .arg(ultimo.isEmpty() ? QStringLiteral("nenhum hoje") : ultimo.trimmed());
    t += QStringLiteral("Retidos: %1\n").arg(retidos);
    t += QStringLiteral("Em quarentena: %1\n").arg(e.value(QStringLiteral("EmQuarentena")).toUInt());
    t += QStringLiteral("Quebras de encerrante hoje: %1\n").arg(e.value(QStringLiteral("QuebrasEncerrante")).toUInt());
    t += QStringLiteral("Versão do serviço: %1\n").arg(e.value(QStringLiteral("Versao")).toString());
    return t;
}

int ExecutaEstado(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RegistraTiposBarramento();
    const QString nome = QStringLiteral("zentroq-estado");
    // A named connection rather than the shared system-bus one, so disconnectFromBus below drops
    // only this connection; both calls must use the same name.
    QDBusConnection c = QDBusConnection::connectToBus(QDBusConnection::SystemBus, nome);
    if (!c.isConnected())
        return Termina(TEstadoServico::SemServico,
                       QStringLiteral("Zentroq: sem o barramento do sistema (%1)\n").arg(c.lastError().message()));
    QDBusMessage m = QDBusMessage::createMethodCall(Barramento::Servico, Barramento::Caminho, Barramento::Interface,
                                                    QStringLiteral("Estado"));
    const QDBusMessage r = c.call(m, QDBus::Block, EsperaRespostaMs);
    // The reply is already held in r, so the connection is dropped before the reply is inspected.
    QDBusConnection::disconnectFromBus(nome);
    // An error reply, a timeout or a reply with no arguments all end up here.
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty()) {
        const QString erro = r.errorName();
        // These two error names mean that nothing owns the service's name, which is told apart
        // from a service that exists but failed or did not answer in time.
        if (erro == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")
            || erro == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"))
            return Termina(TEstadoServico::SemServico,
                           QStringLiteral("Zentroq: o serviço não está em execução (ninguém oferece %1 no barramento "
                                          "do sistema)\n")
                               .arg(Barramento::Servico));
        return Termina(TEstadoServico::SemServico,
                       QStringLiteral("Zentroq: o serviço não respondeu (%1: %2)\n").arg(erro, r.errorMessage()));
    }
    const QVariantMap estado = qdbus_cast<QVariantMap>(r.arguments().constFirst());
    return Termina(AvaliaEstado(estado), TextoEstado(estado));
}
