// Storing one fueling in MvAbast. Two rules of the station database are kept
// here: a fueling is its concentrator ID within a sequence number (how often
// the IDs passed 9999), and one nozzle never has two fuelings at the same
// date and time, so a later one moves on by whole seconds.
#include "Aquisicao.h"

#include "Conexao.h"
#include "Consulta.h"
#include "Erro.h"
#include "Texto.h"

#include <QDate>
#include <QTime>

namespace {
const QString SqlMesmoSegundo = QStringLiteral(
    "Select * From MvAbast      Where Data    = :PData    And   Hora    = :PHora    And   CodBico = :PCodBico");

const QString SqlExisteId = QStringLiteral(
    "Select * From MvAbast            Where ID        = :PID         And   Sequencia = :PSequencia ");

const QStringList SqlInsere = {
    QStringLiteral("INSERT into mvabast("),
    QStringLiteral("  mvabast.Data, mvabast.Hora, mvabast.CodBico, mvabast.Combustivel, mvabast.Litragem,"),
    QStringLiteral("  mvabast.Valor, mvabast.CodProd, mvabast.CodGrade, mvabast.CodFid, mvabast.PrecoUnit,"),
    QStringLiteral("  mvabast.Desconto, mvabast.Emitido, mvabast.Id, mvabast.Sequencia, mvabast.EncerranteFinal)"),
    QStringLiteral("Values("),
    QStringLiteral("  :PData, :PHora, :PCodBico, :PCombustivel, :PLitragem,"),
    QStringLiteral("  :PValor, :PCodProd, :PCodGrade, :PCodFid, :PPrecoUnit,"),
    QStringLiteral("  :PDesconto, :PEmitido, :PId, :PSequencia, :PEncerranteFinal)"),
};

// The tag the concentrator reports when no tag was presented.
const QString FidVazio = QStringLiteral("0000000000000000");
}  // namespace

void TAquisicao::GravaAbastecimento(QString& hora, const QString& data, const QString& codBico,
                                   const QString& combustivel, const QString& codProd, const QString& grade,
                                   const QString& codFid, double litros, double valor, double precoUnit,
                                   double desconto, double encerranteFinal, qint32 id,
                                   const QString& codigoConcentrador)
{
    try {
        const TFormatos& f = Ambiente.Formatos;
        QTime t = f.LeHora(hora);
        // The date goes to the database as a date: a "day.month.year" text
        // bound to a date parameter arrives as NULL and matches nothing, so
        // every fueling would look free and a second one in the same second
        // would be refused by the key instead of being moved on.
        const QDate dia = f.LeData(data);

        for (;;) {
            MvAbast->Fecha();
            MvAbast->DefineSql(SqlMesmoSegundo);
            MvAbast->ParametroData(QStringLiteral("PData"), dia);
            MvAbast->ParametroTexto(QStringLiteral("PHora"), f.FormataHora(t));
            MvAbast->ParametroTexto(QStringLiteral("PCodBico"), codBico);
            MvAbast->Abre();
            if (MvAbast->Vazio() || ExisteIdSequencia(id)) break;
            // Past midnight the date stays: the fueling belongs to the day
            // the concentrator gave it.
            t = t.addSecs(1);
        }
        hora = f.FormataHora(t);

        const int sequencia = SequenciaAtual();
        SequenciaDaGravacao_ = sequencia;
        {
            TConsulta insere;
            insere.setObjectName(QStringLiteral("InsereMvAbast"));
            insere.DefineConexao(CnBralvex);
            insere.DefineSql(SqlInsere);
            insere.ParametroData(QStringLiteral("PData"), dia);
            insere.ParametroTexto(QStringLiteral("PHora"), hora);
            insere.ParametroTexto(QStringLiteral("PCodBico"), codBico);
            insere.ParametroTexto(QStringLiteral("PCombustivel"), combustivel);
            insere.ParametroReal(QStringLiteral("PLitragem"), litros);
            insere.ParametroReal(QStringLiteral("PValor"), valor);
            insere.ParametroTexto(QStringLiteral("PCodProd"), codProd);
            insere.ParametroTexto(QStringLiteral("PCodGrade"), grade);
            if (UsaFid && codFid != FidVazio)
                insere.ParametroTexto(QStringLiteral("PCodFid"), codFid);
            else
                insere.ParametroNulo(QStringLiteral("PCodFid"));
            insere.ParametroReal(QStringLiteral("PPrecoUnit"), precoUnit);
            insere.ParametroReal(QStringLiteral("PDesconto"), desconto);
            insere.ParametroTexto(QStringLiteral("PEmitido"), QStringLiteral("N"));
            insere.ParametroInteiro(QStringLiteral("PId"), id);
            insere.ParametroInteiro(QStringLiteral("PSequencia"), sequencia);
            insere.ParametroReal(QStringLiteral("PEncerranteFinal"), encerranteFinal);
            try {
                insere.Executa();
            } catch (const EErro& e) {
                RegistraErro(QStringLiteral("Erro ao tentar gravar o abastecimento:  Sequencia: ")
                             + QString::number(sequencia) + QStringLiteral(" Data: ") + f.FormataData(dia)
                             + QStringLiteral(" Hora: ") + hora + QStringLiteral(" Bico: ") + codBico
                             + QStringLiteral(" Erro: ") + e.Mensagem());
                // The operator still finds the fueling in the activity log,
                // although the intake will roll it back.
                RegistraLog(data, hora, codBico, litros, valor, precoUnit, QString::number(SequenciaAtual()),
                            QString::number(id), codigoConcentrador);
                throw EErro(QStringLiteral("Erro ao tentar gravar o abastecimento ") + e.Mensagem());
            }
        }

        RegistraLog(data, hora, codBico, litros, valor, precoUnit, QString::number(SequenciaAtual()),
                    QString::number(id), codigoConcentrador);
        if (id == 9999) IncrementaSequencia();
    } catch (const EErro& e) {
        throw EErro(QStringLiteral("Erro ao Gravar o Abastecimento") + e.Mensagem());
    } catch (const std::exception& e) {
        throw EErro(QStringLiteral("Erro ao Gravar o Abastecimento") + QString::fromLocal8Bit(e.what()));
    }
}

bool TAquisicao::ExisteIdSequencia(qint32 id)
{
    TConsulta q;
    q.setObjectName(QStringLiteral("ExisteIdSequencia"));
    q.DefineConexao(CnBralvex);
    q.DefineSql(SqlExisteId);
    q.ParametroInteiro(QStringLiteral("PID"), id);
    q.ParametroInteiro(QStringLiteral("PSequencia"), SequenciaAtual());
    q.Abre();
    return !q.Vazio();
}

int TAquisicao::SequenciaAtual()
{
    if (RecarregaParaPosto) {
        ParaPosto->Fecha();
        ParaPosto->Abre();
    }
    return ParaPosto->Campo(QStringLiteral("SequenciaAbast")).toInt();
}

void TAquisicao::IncrementaSequencia()
{
    try {
        // Read afresh inside the intake's transaction: after a rolled-back
        // increment the cached row would still hold the number that never
        // reached the database, and every later increment would be refused
        // as "changed by another user", losing each fueling with ID 9999.
        SequenciaAbast->Fecha();
        SequenciaAbast->Abre();
        SequenciaAbast->Edita();
        SequenciaAbast->DefineCampo(QStringLiteral("SequenciaAbast"),
                                    SequenciaAbast->Campo(QStringLiteral("SequenciaAbast")).toInt() + 1);
        SequenciaAbast->Posta();
        SequenciaAbast->AplicaAtualizacoes(QStringLiteral("ParaPosto"));
    } catch (const std::exception&) {
        SequenciaAbast->CancelaAtualizacoes();
        throw EErro(QStringLiteral("Erro ao Atualizar a Sequência de Abastecimentos."));
    }
    RecarregaParaPosto = true;
}
