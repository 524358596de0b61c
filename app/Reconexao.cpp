// A database that goes away in the middle of traffic. The intake's own error
// path still runs (rollback, dialog, error-log line); on top of it, a fueling
// that failed only because the server could not be reached is remembered by
// its ID and read again from the concentrator once a tick has connected
// again, so the outage loses nothing and stores nothing twice.
#include "Aquisicao.h"

#include "Concentrador.h"
#include "Conexao.h"
#include "Consulta.h"
#include "Erro.h"
#include "Pendentes.h"
#include "Registros.h"

#include <QDir>

namespace {
const QString ArquivoPendentes = QStringLiteral("PendentesZentroq");

bool Gravado(TConexao* conexao, qint32 id, int sequencia)
{
    TConsulta q;
    q.setObjectName(QStringLiteral("PendenteGravado"));
    q.DefineConexao(conexao);
    q.DefineSql(QStringLiteral("Select Id From MvAbast Where Id = :PID And Sequencia = :PSequencia"));
    q.ParametroInteiro(QStringLiteral("PID"), id);
    q.ParametroInteiro(QStringLiteral("PSequencia"), sequencia);
    q.Abre();
    return !q.Vazio();
}
}  // namespace

void TAquisicao::CarregaPendentes()
{
    Pendentes_ = std::make_unique<TPendentes>(QDir(Ambiente.PastaPrograma).filePath(ArquivoPendentes));
    const QStringList problemas = Pendentes_->Carrega();
    try {
        for (const QString& p : problemas) RegistraErro(p);
        if (!Pendentes_->Vazia())
            RegistraErro(QStringLiteral("%1 abastecimento(s) pendente(s) de uma queda anterior do banco de dados "
                                        "serão relidos do concentrador")
                             .arg(Pendentes_->Lista().size()));
    } catch (const EErro&) {
        // A log folder that cannot be written must not keep the window from
        // being built; start-up reports that folder on its own.
    }
}

void TAquisicao::NotaBancoInacessivel()
{
    if (QuedaRegistrada_) return;
    QuedaRegistrada_ = true;
    RegistraErro(QStringLiteral("Conexão com o banco de dados perdida: a leitura de abastecimentos fica suspensa "
                                "até a reconexão"));
}

void TAquisicao::RegistraPendente(qint32 id)
{
    NotaBancoInacessivel();
    // The entry being read again is still on the list.
    if (RelendoPendente_) return;
    TPendente p;
    p.Id = id;
    // Once the insert was sent, the commit may have reached the server and,
    // after an ID 9999, moved the sequence on: the check for a stored fueling
    // must then look under the number the insert used. Before that nothing
    // can be stored, and the number current at the read-back is the right one.
    p.Sequencia = SequenciaDaGravacao_;
    try {
        Pendentes_->Adiciona(p);
        RegistraErro(QStringLiteral("Banco de dados inacessível: o abastecimento ID %1 fica pendente e será relido "
                                    "do concentrador quando a conexão voltar")
                         .arg(id));
    } catch (const EErro& e) {
        RegistraErro(QStringLiteral("Abastecimento ID %1 pendente só na memória: ").arg(id) + e.Mensagem());
    }
}

bool TAquisicao::TentaReconectar()
{
    ++TentativasReconexao_;
    try {
        CnBralvex->Reconecta();
        ParaPosto->Fecha();
        ParaPosto->Abre();
        SequenciaAbast->Fecha();
        SequenciaAbast->Abre();
    } catch (const std::exception& e) {
        // One line for the first failed attempt; a long outage must not fill
        // the error log with one line a second.
        if (TentativasReconexao_ == 1)
            RegistraErro(QStringLiteral("Tentativa de reconexão ao banco de dados falhou (nova tentativa a cada "
                                        "ciclo): ")
                         + Mensagem(e));
        return false;
    }
    RegistraErro(QStringLiteral("Conexão com o banco de dados restabelecida após %1 tentativa(s)")
                     .arg(TentativasReconexao_));
    TentativasReconexao_ = 0;
    QuedaRegistrada_ = false;
    return true;
}

bool TAquisicao::AtendeBancoInacessivel()
{
    if (CnBralvex->Perdida()) {
        NotaBancoInacessivel();
        if (!TentaReconectar()) return false;
    }
    if (Pendentes_->Vazia()) return true;
    // One fueling per tick, as in normal polling; new ones wait at the
    // concentrator until the list is empty.
    RelePendente();
    return false;
}

void TAquisicao::RelePendente()
{
    const TPendente p = Pendentes_->Lista().first();
    auto remove = [&] {
        try {
            Pendentes_->Remove(p);
        } catch (const EErro& e) {
            RegistraErro(e.Mensagem());
        }
    };

    int sequencia = 0;
    int sequenciaAntes = 0;
    TAbastecimento registro{};
    try {
        sequenciaAntes = SequenciaAtual();
        sequencia = p.Sequencia >= 0 ? p.Sequencia : sequenciaAntes;
        // The commit may have reached the server before the connection died.
        if (Gravado(CnBralvex, p.Id, sequencia)) {
            RegistraErro(QStringLiteral("Abastecimento pendente ID %1 já estava gravado (Sequencia %2): não será "
                                        "gravado de novo")
                             .arg(p.Id)
                             .arg(sequencia));
            remove();
            return;
        }
        if (!Concentrador) throw EErro(QStringLiteral("O concentrador não foi iniciado"));
        RegistraErro(QStringLiteral("Relendo do concentrador o abastecimento pendente ID %1").arg(p.Id));
        Concentrador->FLeRegistro(p.Id, registro);
    } catch (const std::exception& e) {
        // Still pending: the next tick tries again.
        RegistraErro(QStringLiteral("Erro ao reler o abastecimento pendente ID %1: ").arg(p.Id) + Mensagem(e));
        return;
    }
    if (!registro.Presente()) {
        RegistraErro(QStringLiteral("O concentrador não devolveu o abastecimento pendente ID %1; ele deve ser "
                                    "capturado manualmente")
                         .arg(p.Id));
        remove();
        return;
    }

    RelendoPendente_ = true;
    try {
        ProcessaAbastecimento(registro);
    } catch (const std::exception& e) {
        RelendoPendente_ = false;
        if (CnBralvex->Perdida()) {
            RegistraErro(QStringLiteral("O abastecimento ID %1 continua pendente: ").arg(p.Id) + Mensagem(e));
            return;
        }
        // Refused by the database, not lost on the way: the intake has shown
        // it as any other refused fueling, and trying again would refuse it
        // again every second.
        RegistraErro(QStringLiteral("O abastecimento pendente ID %1 não pôde ser gravado e sai da lista de "
                                    "pendentes: ")
                         .arg(p.Id)
                     + Mensagem(e));
        remove();
        return;
    }
    RelendoPendente_ = false;
    remove();
    bool gravado = false;
    try {
        gravado = Gravado(CnBralvex, p.Id, sequenciaAntes);
    } catch (const std::exception&) {
    }
    RegistraErro(gravado ? QStringLiteral("Abastecimento pendente ID %1 relido do concentrador e gravado").arg(p.Id)
                         : QStringLiteral("Abastecimento pendente ID %1 relido do concentrador; não foi gravado (ver "
                                          "as linhas anteriores)")
                               .arg(p.Id));
}
