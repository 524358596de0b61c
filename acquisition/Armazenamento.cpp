// Storing one fueling in MvAbast. Two rules of the station database are kept
// here: a fueling is its concentrator ID within a sequence number (how often
// the IDs passed 9999), and one nozzle never has two fuelings at the same
// date and time, so a later one moves on by whole seconds.
//
// A fueling is the same fueling when its ID, nozzle, date, volume, value and
// totalizer are, and it was stored at its own time or moved on by no more
// than the free-second search can move it. That tells a fueling stored
// already from a concentrator whose numbering started again, even where the
// concentrator reports no totalizer and sells the same litres hours later.
#include "Armazenamento.h"
#include "CodigoBico.h"

#include "ArquivosLog.h"

#include "ArquivosLog.h"
#include "Conexao.h"
#include "Texto.h"
#include "Transacao.h"

#include <QCoreApplication>
#include "Consulta.h"
#include "AbastecimentoLido.h"
#include "Erro.h"
#include "Texto.h"

#include <QDate>
#include <QDir>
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

const QString SqlLinhasId = QStringLiteral(
    "Select Sequencia, CodBico, Data, Hora, Litragem, Valor, EncerranteFinal From MvAbast Where Id = :PID");

const QStringList SqlBico = {
    QStringLiteral("Select Bombas.CodBico,"),
    QStringLiteral("    Bombas.CodTanque,"),
    QStringLiteral("    Bombas.Descricao DescricaoBico,"),
    QStringLiteral("    Bombas.CodConcentrador,"),
    QStringLiteral("    Tanques.CodTanque Grade,"),
    QStringLiteral("    Produto.CodProd,"),
    QStringLiteral("    Produto.Descricao DescricaoProduto"),
    QStringLiteral("From  Bombas"),
    QStringLiteral("Inner Join Tanques On Tanques.CodTanque = Bombas.CodTanque"),
    QStringLiteral("Inner Join Produto On Produto.CodProd = Tanques.CodProd"),
    QStringLiteral("Where Bombas.CodConcentrador = :PConcentrador"),
};

// The tag the concentrator reports when no tag was presented.
const QString FidVazio = QStringLiteral("0000000000000000");

bool MesmoNumero(const QVariant& guardado, double valor)
{
    return !guardado.isNull() && std::fabs(guardado.toDouble() - valor) < 1e-6;
}

// What a fueling is compared by.
struct TConteudo {
    QString CodBico;
    QDate Data;
    QTime Hora;  // the concentrator's, before any move
    double Litros, Valor, Encerrante;
};

// A stored row with a given ID.
struct TLinha {
    int Sequencia;
    QString CodBico;
    QDate Data;
    QString Hora;
    QVariant Litros, Valor, Encerrante;
};

QList<TLinha> LinhasDoId(TConexao* conexao, qint32 id)
{
    TConsulta q;
    q.setObjectName(QStringLiteral("LinhasId"));
    q.DefineConexao(conexao);
    q.DefineSql(SqlLinhasId);
    q.ParametroInteiro(QStringLiteral("PID"), id);
    q.Abre();
    QList<TLinha> linhas;
    for (q.Primeiro(); !q.Eof(); q.Proximo())
        linhas << TLinha{q.Campo(QStringLiteral("Sequencia")).toInt(), q.Campo(QStringLiteral("CodBico")).toString(),
                         q.Campo(QStringLiteral("Data")).toDate(),     q.Campo(QStringLiteral("Hora")).toString(),
                         q.Campo(QStringLiteral("Litragem")),          q.Campo(QStringLiteral("Valor")),
                         q.Campo(QStringLiteral("EncerranteFinal"))};
    return linhas;
}

// The row was stored for a fueling of this date and time: at that second or
// moved on by the free-second search, which past midnight wraps around and
// keeps the date.
bool MesmoMomento(const TLinha& l, const TConteudo& c, const TFormatos& f)
{
    if (l.Data != c.Data || !c.Hora.isValid())
        return false;
    QTime guardada;
    try {
        guardada = f.LeHora(l.Hora);
    } catch (const EErro&) {
        return false;  // a time another program wrote in its own way
    }
    int segundos = c.Hora.secsTo(guardada);
    if (segundos < 0)
        segundos += 24 * 60 * 60;
    return segundos <= TArmazenamento::MaiorDeslocamentoHora;
}

// The columns in which the row is not this fueling, each with both values.
QStringList Diferencas(const TLinha& l, const TConteudo& c)
{
    QStringList d;
    if (l.CodBico != c.CodBico)
        d << QStringLiteral("CodBico (gravado %1, do concentrador %2)").arg(l.CodBico, c.CodBico);
    auto numero = [&d](const QString& nome, const QVariant& guardado, double valor, int casas) {
        if (!MesmoNumero(guardado, valor))
            d << QStringLiteral("%1 (gravado %2, do concentrador %3)")
                     .arg(nome,
                          guardado.isNull() ? QStringLiteral("nulo") : QString::number(guardado.toDouble(), 'f', casas),
                          QString::number(valor, 'f', casas));
    };
    numero(QStringLiteral("Litragem"), l.Litros, c.Litros, 3);
    numero(QStringLiteral("Valor"), l.Valor, c.Valor, 2);
    numero(QStringLiteral("EncerranteFinal"), l.Encerrante, c.Encerrante, 3);
    return d;
}

// The sequence this very fueling is stored under, whichever it is (ID 9999
// handed over again finds the sequence moved on since); -1 when none.
int SequenciaDoMesmo(const QList<TLinha>& linhas, const TConteudo& c, const TFormatos& f)
{
    for (const TLinha& l : linhas)
        if (MesmoMomento(l, c, f) && Diferencas(l, c).isEmpty())
            return l.Sequencia;
    return -1;
}
}  // namespace

TArmazenamento::TArmazenamento(TConexao* conexao, const TFormatos& formatos, TArquivosLog& logs,
                               const QString& pastaDados, std::function<void(const char*)> passo, QObject* pai)
    : QObject(pai),
      Conexao(conexao),
      Formatos(formatos),
      Logs(logs),
      Passo(std::move(passo)),
      Quarentena_(QDir(pastaDados).filePath(QStringLiteral("QuarentenaZentroq")))
{
    ParaPosto = new TConsulta(this);
    ParaPosto->setObjectName(QStringLiteral("ParaPosto"));
    ParaPosto->DefineSql({QStringLiteral("Select SequenciaAbast, AcertaDataConc, PortaConc, ImpreDescBico, "
                                         "UsaConcentrador, CorrigeLitragem, visualizastatusbomba"),
                          QStringLiteral("From ParaPosto")});
    SequenciaAbast = new TConsulta(this);
    SequenciaAbast->setObjectName(QStringLiteral("SequenciaAbast"));
    SequenciaAbast->DefineSql({QStringLiteral("Select SequenciaAbast From ParaPosto")});
    Bombas = new TConsulta(this);
    Bombas->setObjectName(QStringLiteral("Bombas"));
    MvAbast = new TConsulta(this);
    MvAbast->setObjectName(QStringLiteral("MvAbast"));
}

bool TArmazenamento::AbreParametrosDoPosto()
{
    LigaDataSets(this, Conexao);
    ParaPosto->Fecha();
    ParaPosto->Abre();
    SequenciaAbast->Fecha();
    SequenciaAbast->Abre();
    return !ParaPosto->Vazio();
}

QVariant TArmazenamento::Parametro(const QString& campo) const
{
    return ParaPosto->Campo(campo);
}

bool TArmazenamento::LocalizaBico(const QString& codConcentrador)
{
    Bombas->Fecha();
    Bombas->DefineSql(SqlBico);
    Bombas->ParametroTexto(QStringLiteral("PConcentrador"), codConcentrador);
    Bombas->Abre();
    return !Bombas->Vazio();
}

void TArmazenamento::Intake(const TAbastecimentoLido& d, TTentativa& t)
{
    const TFormatos& f = Formatos;
    if (IntakeIgnora(d, f))
        return;

    TAbastecimentoLido a = d;
    a.CodigoConcentrador = TCodigoBico::DoHexa(d.Bico).Texto();
    if (!LocalizaBico(a.CodigoConcentrador)) {
        Logs.RegistraErro(QStringLiteral("O sistema não encontrou nenhum bico relacionado com o concentrador ")
                          + a.CodigoConcentrador + QStringLiteral(" ID: ") + ZerosEsquerda(QString::number(d.Id), 4)
                          + QStringLiteral(" Dinheiro: ") + f.FormatoGeral(d.Valor) + QStringLiteral(" Litros: ")
                          + f.FormatoGeral(d.Litros));
        return;
    }

    a.CodBico = Bombas->Campo(QStringLiteral("CodBico")).toString();
    const bool descBico = ParaPosto->Campo(QStringLiteral("ImpreDescBico")).toString() == QStringLiteral("S");
    a.Combustivel =
        Bombas->Campo(descBico ? QStringLiteral("DescricaoBico") : QStringLiteral("DescricaoProduto")).toString();
    a.Grade = SubstituiTexto(Bombas->Campo(QStringLiteral("Grade")).toString(), QStringLiteral("/"), QString());
    a.CodProd = Bombas->Campo(QStringLiteral("CodProd")).toString();
    a.Desconto = 0;

    IniciaTransacao(*Conexao);
    Grava(a, t);
    if (Passo)
        Passo("gravado");
    ConfirmaTransacao(*Conexao);
    UltimoGravado_ = QStringLiteral("ID %1 às %2").arg(a.Id).arg(a.Hora);
    // Committed: nothing from here on may look like a failure to store it.
    try {
        t.Gravada = TVendaEncerrante{f.LeData(a.Data), a.Hora, a.CodBico, a.Id, a.Sequencia, a.Litros, a.Encerrante};
    } catch (const std::exception&) {
    }
    // A toolbar click that waited for this fueling runs now, after the commit.
    QCoreApplication::processEvents();
}

bool TArmazenamento::JaGravado(const TAbastecimentoLido& d)
{
    const TFormatos& f = Formatos;
    if (IntakeIgnora(d, f))
        return false;
    if (!LocalizaBico(TCodigoBico::DoHexa(d.Bico).Texto()))
        return false;
    const TConteudo c{Bombas->Campo(QStringLiteral("CodBico")).toString(),
                      f.LeData(d.Data),
                      f.LeHora(d.Hora),
                      d.Litros,
                      d.Valor,
                      d.Encerrante};
    const QList<TLinha> linhas = LinhasDoId(Conexao, d.Id);
    if (SequenciaDoMesmo(linhas, c, f) >= 0)
        return true;
    // Another station program may have changed the row since it was stored
    // (a value corrected, a nozzle mapped anew). Its ID within the current or
    // the sequence before, its date and its time still name this fueling;
    // storing it again would store it twice, and taking it for a numbering
    // restart would put every later fueling one sequence off.
    const int atual = SequenciaAtual();
    for (const TLinha& l : linhas) {
        if ((l.Sequencia != atual && l.Sequencia != atual - 1) || !MesmoMomento(l, c, f))
            continue;
        Logs.Anota(QStringLiteral("Abastecimento ID %1 gravado na Sequencia %2 foi alterado depois da gravação: %3")
                  .arg(d.Id)
                  .arg(l.Sequencia)
                  .arg(Diferencas(l, c).join(QStringLiteral(", "))));
        return true;
    }
    return false;
}

void TArmazenamento::Grava(TAbastecimentoLido& a, TTentativa& tentativa)
{
    QString& hora = a.Hora;
    const QString& data = a.Data;
    const QString& codBico = a.CodBico;
    const qint32 id = a.Id;
    const double litros = a.Litros, valor = a.Valor, encerranteFinal = a.Encerrante;
    try {
        const TFormatos& f = Formatos;
        QTime t = f.LeHora(hora);
        // The date goes to the database as a date: a "day.month.year" text
        // bound to a date parameter arrives as NULL and matches nothing, so
        // every fueling would look free and a second one in the same second
        // would be refused by the key instead of being moved on.
        const QDate dia = f.LeData(data);

        // This very fueling stored already: refused as the same fueling,
        // which the intake's error path then finds stored. This ID stored
        // under the current sequence with another fueling: the
        // concentrator's numbering started again (its memory was reset). The
        // sequence moves on as after ID 9999, in this transaction, so the new
        // fueling is not refused as a duplicate. Not for a fueling that may
        // be stored already, though: what holds its ID was not recognised as
        // it, and moving the sequence on could store it twice.
        const TConteudo c{codBico, dia, t, litros, valor, encerranteFinal};
        const QList<TLinha> linhas = LinhasDoId(Conexao, id);
        const int gravadoEm = SequenciaDoMesmo(linhas, c, f);
        const bool mesmo = gravadoEm >= 0;
        if (!mesmo && ExisteIdSequencia(id)) {
            const int atual = SequenciaAtual();
            if (tentativa.EmConferencia) {
                QString outro;
                for (const TLinha& l : linhas)
                    if (l.Sequencia == atual)
                        outro = QStringLiteral(" (bico %1, %2 %3)").arg(l.CodBico, f.FormataData(l.Data), l.Hora);
                throw EErroDefinitivo(QStringLiteral("ID já gravado com outro abastecimento"),
                                      QStringLiteral("O ID %1 já está gravado na Sequencia %2 com outro "
                                                     "abastecimento%3; a sequência não foi avançada porque este "
                                                     "abastecimento pode já ter sido gravado")
                                          .arg(id)
                                          .arg(atual)
                                          .arg(outro));
            }
            IncrementaSequencia();
            // After a 9999 that was never stored (dropped, quarantined) this
            // is the ordinary wrap.
            if (!tentativa.SegueVirada)
                Logs.RegistraErro(QStringLiteral("Numeração do concentrador reiniciada: o ID %1 já está gravado na "
                                                 "Sequencia %2 com outro abastecimento; a sequência passa a %3")
                                      .arg(id)
                                      .arg(atual)
                                      .arg(SequenciaAtual()));
        }

        // No further than MaiorDeslocamentoHora, so that a fueling handed
        // over again is always found where this search put it.
        int movido = 0;
        while (!mesmo) {
            MvAbast->Fecha();
            MvAbast->DefineSql(SqlMesmoSegundo);
            MvAbast->ParametroData(QStringLiteral("PData"), dia);
            MvAbast->ParametroTexto(QStringLiteral("PHora"), f.FormataHora(t));
            MvAbast->ParametroTexto(QStringLiteral("PCodBico"), codBico);
            MvAbast->Abre();
            if (MvAbast->Vazio() || ExisteIdSequencia(id))
                break;
            if (++movido > MaiorDeslocamentoHora)
                throw EErroDefinitivo(QStringLiteral("nenhum segundo livre no bico"),
                                      QStringLiteral("O bico %1 já tem abastecimentos em cada segundo de %2 a %3 "
                                                     "de %4")
                                          .arg(codBico, hora, f.FormataHora(t), f.FormataData(dia)));
            // Past midnight the date stays: the fueling belongs to the day
            // the concentrator gave it.
            t = t.addSecs(1);
        }
        hora = f.FormataHora(t);

        const int sequencia = SequenciaAtual();
        // One activity line per fueling, however often it is tried.
        auto linhaAtividade = [&] {
            if (tentativa.ComAtividade)
                return;
            a.Sequencia = SequenciaAtual();
            Logs.RegistraLog(a);
            tentativa.ComAtividade = true;
        };
        {
            TConsulta insere;
            insere.setObjectName(QStringLiteral("InsereMvAbast"));
            insere.DefineConexao(Conexao);
            insere.DefineSql(SqlInsere);
            insere.ParametroData(QStringLiteral("PData"), dia);
            insere.ParametroTexto(QStringLiteral("PHora"), hora);
            insere.ParametroTexto(QStringLiteral("PCodBico"), codBico);
            insere.ParametroTexto(QStringLiteral("PCombustivel"), a.Combustivel);
            insere.ParametroReal(QStringLiteral("PLitragem"), litros);
            insere.ParametroReal(QStringLiteral("PValor"), valor);
            insere.ParametroTexto(QStringLiteral("PCodProd"), a.CodProd);
            insere.ParametroTexto(QStringLiteral("PCodGrade"), a.Grade);
            if (tentativa.ComFid && a.Fid != FidVazio)
                insere.ParametroTexto(QStringLiteral("PCodFid"), a.Fid);
            else
                insere.ParametroNulo(QStringLiteral("PCodFid"));
            insere.ParametroReal(QStringLiteral("PPrecoUnit"), a.PrecoUnit);
            insere.ParametroReal(QStringLiteral("PDesconto"), a.Desconto);
            insere.ParametroTexto(QStringLiteral("PEmitido"), QStringLiteral("N"));
            insere.ParametroInteiro(QStringLiteral("PId"), id);
            insere.ParametroInteiro(QStringLiteral("PSequencia"), sequencia);
            insere.ParametroReal(QStringLiteral("PEncerranteFinal"), encerranteFinal);
            try {
                // Stored under an earlier sequence: nothing to insert.
                if (mesmo && gravadoEm != sequencia)
                    throw EErro(
                        QStringLiteral("O abastecimento ID %1 já está gravado na Sequencia %2").arg(id).arg(gravadoEm),
                        TNaturezaErro::Recusa, {}, 0);
                insere.Executa();
                if (mesmo)
                    throw EErro(
                        QStringLiteral("O abastecimento ID %1 já está gravado na Sequencia %2").arg(id).arg(sequencia),
                        TNaturezaErro::Recusa, {}, 0);
            } catch (const EErro& e) {
                // A fueling tried again under a cause already in the error
                // log gets no line per attempt.
                if (!tentativa.Retentativa)
                    Logs.RegistraErro(QStringLiteral("Erro ao tentar gravar o abastecimento:  Sequencia: ")
                                      + QString::number(sequencia) + QStringLiteral(" Data: ") + f.FormataData(dia)
                                      + QStringLiteral(" Hora: ") + hora + QStringLiteral(" Bico: ") + codBico
                                      + QStringLiteral(" Erro: ") + e.Mensagem());
                // The operator still finds the fueling in the activity log,
                // although the intake will roll it back.
                linhaAtividade();
                throw EErro(QStringLiteral("Erro ao tentar gravar o abastecimento ") + e.Mensagem(), e);
            }
        }

        a.Sequencia = sequencia;
        linhaAtividade();
        // A 9999 out of the quarantine came round long ago: the numbering
        // has wrapped since, and moving the sequence on again would put every
        // later fueling one sequence off.
        if (id == 9999 && !tentativa.Reprocessando)
            IncrementaSequencia();
    } catch (const EErroDefinitivo& e) {
        throw EErroDefinitivo(e.Causa(), QStringLiteral("Erro ao Gravar o Abastecimento") + e.Mensagem());
    } catch (const EErro& e) {
        throw EErro(QStringLiteral("Erro ao Gravar o Abastecimento") + e.Mensagem(), e);
    } catch (const std::exception& e) {
        throw EErro(QStringLiteral("Erro ao Gravar o Abastecimento") + QString::fromLocal8Bit(e.what()));
    }
}

bool TArmazenamento::ExisteIdSequencia(qint32 id)
{
    TConsulta q;
    q.setObjectName(QStringLiteral("ExisteIdSequencia"));
    q.DefineConexao(Conexao);
    q.DefineSql(SqlExisteId);
    q.ParametroInteiro(QStringLiteral("PID"), id);
    q.ParametroInteiro(QStringLiteral("PSequencia"), SequenciaAtual());
    q.Abre();
    return !q.Vazio();
}

int TArmazenamento::SequenciaAtual()
{
    if (RecarregaParaPosto) {
        ParaPosto->Fecha();
        ParaPosto->Abre();
    }
    return ParaPosto->Campo(QStringLiteral("SequenciaAbast")).toInt();
}

void TArmazenamento::IncrementaSequencia()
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

qint32 TArmazenamento::UltimoIdGravado()
{
    TConsulta q;
    q.setObjectName(QStringLiteral("UltimoIdGravado"));
    q.DefineConexao(Conexao);
    q.DefineSql(QStringLiteral("Select Max(Id) UltimoId From MvAbast Where Sequencia = :PSequencia"));
    q.ParametroInteiro(QStringLiteral("PSequencia"), SequenciaAtual());
    q.Abre();
    return q.Vazio() ? 0 : q.Campo(QStringLiteral("UltimoId")).toInt();
}
