// Storing one fueling in MvAbast. Two rules of the station database are kept
// here: a fueling is its concentrator ID within a sequence number (how often
// the IDs passed 9999), and one nozzle never has two fuelings at the same
// date and time, so a later one moves on by whole seconds.
//
// A fueling is the same fueling when its ID, nozzle, date, volume, value and
// totalizer are: never its time, which this storage moves. That tells a
// fueling stored already from a concentrator whose numbering started again.
#include "Aquisicao.h"

#include "Conexao.h"
#include "Consulta.h"
#include "DadosIntake.h"
#include "Erro.h"
#include "Texto.h"

#include <QDate>
#include <cmath>
#include <QTime>

namespace {
const QString SqlMesmoSegundo = QStringLiteral(
    "Select * From MvAbast      Where Data    = :PData    And   Hora    = :PHora    And   CodBico = :PCodBico");

const QString SqlExisteId =
    QStringLiteral("Select * From MvAbast            Where ID        = :PID         And   Sequencia = :PSequencia ");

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

const QString SqlConteudoId =
    QStringLiteral("Select CodBico, Data, Litragem, Valor, EncerranteFinal, Sequencia From MvAbast Where Id = :PID");

// The tag the concentrator reports when no tag was presented.
const QString FidVazio = QStringLiteral("0000000000000000");

bool MesmoNumero(const QVariant& guardado, double valor)
{
    return !guardado.isNull() && std::fabs(guardado.toDouble() - valor) < 1e-6;
}

struct TConteudo {
    QString CodBico;
    QDate Data;
    double Litros, Valor, Encerrante;
};

bool MesmoConteudo(const TConsulta& q, const TConteudo& c)
{
    return q.Campo(QStringLiteral("CodBico")).toString() == c.CodBico
           && q.Campo(QStringLiteral("Data")).toDate() == c.Data
           && MesmoNumero(q.Campo(QStringLiteral("Litragem")), c.Litros)
           && MesmoNumero(q.Campo(QStringLiteral("Valor")), c.Valor)
           && MesmoNumero(q.Campo(QStringLiteral("EncerranteFinal")), c.Encerrante);
}

// The stored rows with this ID and what they hold; -1 when none of them is
// this fueling, otherwise the sequence it is stored under.
int SequenciaDoMesmo(TConexao* conexao, qint32 id, const TConteudo& c, int soNaSequencia = -1)
{
    TConsulta q;
    q.setObjectName(QStringLiteral("ConteudoId"));
    q.DefineConexao(conexao);
    q.DefineSql(SqlConteudoId);
    q.ParametroInteiro(QStringLiteral("PID"), id);
    q.Abre();
    for (q.Primeiro(); !q.Eof(); q.Proximo()) {
        const int sequencia = q.Campo(QStringLiteral("Sequencia")).toInt();
        if (soNaSequencia >= 0 && sequencia != soNaSequencia)
            continue;
        if (MesmoConteudo(q, c))
            return sequencia;
    }
    return -1;
}
}  // namespace

bool TAquisicao::JaGravado(const TDadosIntake& d)
{
    const TFormatos& f = Ambiente.Formatos;
    if (IntakeIgnora(d, f))
        return false;
    if (!LocalizaBico(CodigoDecimal(d.Bico, f)))
        return false;
    const TConteudo c{Bombas->Campo(QStringLiteral("CodBico")).toString(), f.LeData(d.Data), d.Litros, d.Valor,
                      d.Encerrante};
    return SequenciaDoMesmo(CnBralvex, d.Id, c) >= 0;
}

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

        // This ID already stored under the current sequence with other
        // contents: the concentrator's numbering started again (its memory
        // was reset). The sequence moves on as after ID 9999, in this
        // transaction, so the new fueling is not refused as a duplicate. The
        // same fueling twice is still refused; where the station database
        // has no key on ID and sequence, by the check after the insert.
        bool mesmo = false;
        {
            const TConteudo c{codBico, dia, litros, valor, encerranteFinal};
            const int atual = SequenciaAtual();
            if (ExisteIdSequencia(id)) {
                mesmo = SequenciaDoMesmo(CnBralvex, id, c, atual) >= 0;
                if (!mesmo) {
                    IncrementaSequencia();
                    // After a 9999 that was never stored (dropped, quarantined)
                    // this is the ordinary wrap.
                    if (!SegueVirada_)
                        RegistraErro(QStringLiteral("Numeração do concentrador reiniciada: o ID %1 já está gravado na "
                                                    "Sequencia %2 com outro abastecimento; a sequência passa a %3")
                                         .arg(id)
                                         .arg(atual)
                                         .arg(SequenciaAtual()));
                }
            }
        }

        for (;;) {
            MvAbast->Fecha();
            MvAbast->DefineSql(SqlMesmoSegundo);
            MvAbast->ParametroData(QStringLiteral("PData"), dia);
            MvAbast->ParametroTexto(QStringLiteral("PHora"), f.FormataHora(t));
            MvAbast->ParametroTexto(QStringLiteral("PCodBico"), codBico);
            MvAbast->Abre();
            if (MvAbast->Vazio() || ExisteIdSequencia(id))
                break;
            // Past midnight the date stays: the fueling belongs to the day
            // the concentrator gave it.
            t = t.addSecs(1);
        }
        hora = f.FormataHora(t);

        const int sequencia = SequenciaAtual();
        // One activity line per fueling, however often it is tried.
        auto linhaAtividade = [&] {
            if (EntradaAtual_ && ComAtividade_.contains(*EntradaAtual_))
                return;
            RegistraLog(data, hora, codBico, litros, valor, precoUnit, QString::number(SequenciaAtual()),
                        QString::number(id), codigoConcentrador);
            if (EntradaAtual_)
                ComAtividade_.insert(*EntradaAtual_);
        };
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
                if (mesmo)
                    throw EErro(
                        QStringLiteral("O abastecimento ID %1 já está gravado na Sequencia %2").arg(id).arg(sequencia),
                        TNaturezaErro::Recusa, {}, 0);
            } catch (const EErro& e) {
                // A fueling tried again under a cause already in the error
                // log gets no line per attempt.
                if (!Retentativa_)
                    RegistraErro(QStringLiteral("Erro ao tentar gravar o abastecimento:  Sequencia: ")
                                 + QString::number(sequencia) + QStringLiteral(" Data: ") + f.FormataData(dia)
                                 + QStringLiteral(" Hora: ") + hora + QStringLiteral(" Bico: ") + codBico
                                 + QStringLiteral(" Erro: ") + e.Mensagem());
                // The operator still finds the fueling in the activity log,
                // although the intake will roll it back.
                linhaAtividade();
                throw EErro(QStringLiteral("Erro ao tentar gravar o abastecimento ") + e.Mensagem(), e);
            }
        }

        linhaAtividade();
        if (id == 9999)
            IncrementaSequencia();
    } catch (const EErro& e) {
        throw EErro(QStringLiteral("Erro ao Gravar o Abastecimento") + e.Mensagem(), e);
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
    } catch (const EErro& e) {
        SequenciaAbast->CancelaAtualizacoes();
        // The engine's codes go along: a lock another program holds on the
        // settings row passes, a refusal does not.
        throw EErro(QStringLiteral("Erro ao Atualizar a Sequência de Abastecimentos."), e);
    } catch (const std::exception&) {
        SequenciaAbast->CancelaAtualizacoes();
        throw EErro(QStringLiteral("Erro ao Atualizar a Sequência de Abastecimentos."));
    }
    RecarregaParaPosto = true;
}
