/*
 * Exercises TConsulta: opening and walking a result set, binding typed parameters, error messages,
 * and a cached edit mode whose changes reach the table only through AplicaAtualizacoes. The
 * Consulta fixture builds each query as a child of Dono, already wired to Banco's connection on
 * the demo data. Atualizacoes adds helpers for the single ParaPosto row. Its edit cycle is Edita
 * or Insere, then DefineCampo, then Posta, then AplicaAtualizacoes with the table name. Writes are
 * checked through Banco->Valor or Banco->Linhas, not through the query's own cache.
 */
#include "BancoTeste.h"
#include "Consulta.h"
#include "Erro.h"
#include "Formatos.h"
#include "Transacao.h"

#include <gtest/gtest.h>

namespace {

class Consulta : public TesteComBancoDemo {
protected:
    // The query is owned by Dono, so Qt deletes it with the fixture. The returned reference
    // therefore stays valid for the whole test, and a test may create several queries.
    TConsulta& Nova(const QString& sql)
    {
        auto* q = new TConsulta(&Dono);
        q->DefineConexao(&Banco->Conexao());
        q->DefineSql(sql);
        return *q;
    }
    QObject Dono;
};

TEST_F(Consulta, PercorreAsLinhasECampoIgnoraMaiusculas)
{
    TConsulta& q = Nova(
        QStringLiteral("Select CodBico, Descricao DescricaoBico From Bombas Where CodBico <= '003' Order By CodBico"));
    q.Abre();
    EXPECT_TRUE(q.Ativa());
    // Codes 001 to 003 give three rows.
    EXPECT_EQ(q.RecordCount(), 3);
    QStringList codigos;
    // The field is asked for in lower case while the SQL says CodBico, and lookup still finds it.
    for (q.Primeiro(); !q.Eof(); q.Proximo()) codigos << q.Campo(QStringLiteral("codbico")).toString();
    EXPECT_EQ(codigos, (QStringList{QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003")}));
    // Past the end the last row stays current, as the callers expect.
    EXPECT_EQ(q.Campo(QStringLiteral("DESCRICAOBICO")).toString(), QStringLiteral("Bico 03 Gasolina Aditivada"));
    // A name that is not among the selected columns throws instead of giving a null.
    EXPECT_THROW(q.Campo(QStringLiteral("Preco")), EErro);

    q.Fecha();
    EXPECT_FALSE(q.Ativa());
    // Once closed, the query throws on any field read.
    EXPECT_THROW(q.Campo(QStringLiteral("CodBico")), EErro);
}

TEST_F(Consulta, SemLinhasEstaVaziaENoFim)
{
    TConsulta& q = Nova(QStringLiteral("Select CodBico From Bombas Where CodConcentrador = :PConcentrador"));
    // No demo nozzle has concentrator code 255, so the result is empty.
    q.ParametroTexto(QStringLiteral("PConcentrador"), QStringLiteral("255"));
    q.Abre();
    EXPECT_TRUE(q.Vazio());
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.RecordCount(), 0);
    // On an empty result a known field gives null, unlike an unknown name, which throws. Edita
    // throws because there is no row to edit.
    EXPECT_TRUE(q.Campo(QStringLiteral("CodBico")).isNull());
    EXPECT_THROW(q.Edita(), EErro);
}

TEST_F(Consulta, ParametrosDeCadaTipoChegamAoBanco)
{
    TConsulta& q = Nova(QStringLiteral(
        "INSERT into mvabast(mvabast.Data, mvabast.Hora, mvabast.CodBico, mvabast.Combustivel, mvabast.Litragem,"
        " mvabast.CodFid, mvabast.Id, mvabast.Sequencia, mvabast.Emitido)"
        " Values(:PData, :PHora, :PCodBico, :PCombustivel, :PLitragem, :PCodFid, :PId, :PSequencia, :PEmitido)"));
    // A date parameter is stored as midnight of that day, as the read-back of l[0] shows.
    q.ParametroData(QStringLiteral("PData"), QDate(2023, 12, 8));
    q.ParametroTexto(QStringLiteral("PHora"), QStringLiteral("10:00:00"));
    q.ParametroTexto(QStringLiteral("pcodbico"), QStringLiteral("001"));  // names ignore letter case
    q.ParametroTexto(QStringLiteral("PCombustivel"), QStringLiteral("Óleo Diesel S10"));
    q.ParametroReal(QStringLiteral("PLitragem"), 20.125);
    // ParametroNulo stores SQL null, checked through l[4].
    q.ParametroNulo(QStringLiteral("PCodFid"));
    q.ParametroInteiro(QStringLiteral("PId"), 9999);
    q.ParametroInteiro(QStringLiteral("PSequencia"), 3);
    q.ParametroTexto(QStringLiteral("PEmitido"), QString());  // empty text, not null
    EXPECT_EQ(q.Executa(), 1);

    // Linhas returns each row's values in SELECT order, so l[0] to l[7] follow the column list
    // above.
    const auto linhas = Banco->Linhas(
        QStringLiteral("SELECT Data, Hora, Combustivel, Litragem, CodFid, Id, Sequencia, Emitido FROM MvAbast"));
    ASSERT_EQ(linhas.size(), 1);
    const QVariantList& l = linhas.first();
    EXPECT_EQ(l[0].toDateTime(), QDateTime(QDate(2023, 12, 8), QTime(0, 0)));
    EXPECT_EQ(l[1].toString(), QStringLiteral("10:00:00"));
    EXPECT_EQ(l[2].toString(), QStringLiteral("Óleo Diesel S10"));
    EXPECT_DOUBLE_EQ(l[3].toDouble(), 20.125);
    EXPECT_TRUE(l[4].isNull());
    EXPECT_EQ(l[5].toInt(), 9999);
    EXPECT_EQ(l[6].toInt(), 3);
    EXPECT_FALSE(l[7].isNull());
    EXPECT_EQ(l[7].toString(), QString());

    // A date-time parameter finds the row by date and time.
    TConsulta& busca = Nova(QStringLiteral("Select Id From MvAbast Where Data = :PData And Hora = '10:00:00'"));
    // A date-time at midnight matches the value that ParametroData stored earlier.
    busca.ParametroDataHora(QStringLiteral("PData"), QDateTime(QDate(2023, 12, 8), QTime(0, 0)));
    busca.Abre();
    EXPECT_EQ(busca.RecordCount(), 1);
}

// A text parameter is a counted string of any length the engine takes,
// the empty one included (a fueling without a loyalty card stores one).
TEST_F(Consulta, TextoDeQualquerTamanhoChegaIntacto)
{
    struct Caso {
        const char* nome;
        QString texto;
    };
    // 32765 is the width of the cast below, the longest text expected to come back whole.
    const Caso casos[] = {
        {"vazio", QString()},
        {"um_caractere", QStringLiteral("x")},
        {"acentuado", QStringLiteral("Óleo Diesel S10 - Ação çã")},
        {"maior_aceito", QString(32765, u'a')},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TConsulta& q = Nova(QStringLiteral("Select Cast(:PTexto As VarChar(32765)) Texto From Rdb$Database"));
        q.ParametroTexto(QStringLiteral("PTexto"), c.texto);
        q.Abre();
        ASSERT_EQ(q.RecordCount(), 1);
        // The empty case must come back as empty text, not as null.
        EXPECT_FALSE(q.Campo(QStringLiteral("Texto")).isNull());
        EXPECT_EQ(q.Campo(QStringLiteral("Texto")).toString(), c.texto);
    }
    TConsulta& longo = Nova(QStringLiteral("Select Cast(:PTexto As VarChar(32765)) Texto From Rdb$Database"));
    // 32766 characters is one more than the cast allows, and Abre must throw.
    longo.ParametroTexto(QStringLiteral("PTexto"), QString(32766, u'a'));
    EXPECT_THROW(longo.Abre(), EErro);
}

TEST_F(Consulta, DoisPontosDentroDeTextoNaoSaoParametro)
{
    TConsulta& q =
        Nova(QStringLiteral("Select ':PNao' Texto, CodBico From Bombas -- :PComentario\n"
                            "Where CodConcentrador = :PCod /* :POutro */ And CodBico <> :PCod"));
    EXPECT_EQ(q.NomesDosParametros(), (QStringList{QStringLiteral("PCod"), QStringLiteral("PCod")}));
    q.ParametroTexto(QStringLiteral("PCod"), QStringLiteral("004"));
    q.Abre();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Campo(QStringLiteral("Texto")).toString().trimmed(), QStringLiteral(":PNao"));
    // Concentrator 004 belongs to nozzle 001, and the second condition does not exclude it.
    EXPECT_EQ(q.Campo(QStringLiteral("CodBico")).toString(), QStringLiteral("001"));
}

TEST_F(Consulta, ErrosTrazemOTextoDoBanco)
{
    // A parameter left unbound makes Abre fail, and the message must name it.
    TConsulta& semValor = Nova(QStringLiteral("Select * From Bombas Where CodBico = :PCodBico"));
    try {
        semValor.Abre();
        FAIL() << "sem erro";
    } catch (const EErro& e) {
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("PCodBico"))) << e.what();
    }

    TConsulta& tabela = Nova(QStringLiteral("Select * From NaoExiste"));
    try {
        tabela.Abre();
        FAIL() << "sem erro";
    } catch (const EErro& e) {
        // The engine reports the unknown table name in upper case.
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("NAOEXISTE"))) << e.what();
    }

    TConsulta& repetido = Nova(QStringLiteral("Insert Into Bombas (CodBico) Values ('001')"));
    try {
        repetido.Executa();
        FAIL() << "sem erro";
    } catch (const EErro& e) {
        // Code 001 already exists, so the message must carry the primary key's name, compared
        // without regard to case.
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("PK_BOMBAS"), Qt::CaseInsensitive)) << e.what();
    }
}

TEST_F(Consulta, AbrirComAConexaoFechadaConecta)
{
    // The connection is closed first, so Abre must reconnect by itself. The demo sequence starts
    // at 0.
    Banco->Conexao().Fecha();
    TConsulta& q = Nova(QStringLiteral("Select SequenciaAbast From ParaPosto"));
    q.Abre();
    EXPECT_TRUE(Banco->Conexao().Conectado());
    EXPECT_EQ(q.Campo(QStringLiteral("SequenciaAbast")).toInt(), 0);
}

TEST_F(Consulta, LocalizaPorValorExato)
{
    TConsulta& q = Nova(QStringLiteral("Select CodBico, PrecoVenda From Bombas Order By CodBico"));
    q.Abre();
    EXPECT_TRUE(q.Localiza(QStringLiteral("CodBico"), QStringLiteral("007")));
    // Registro counts from zero, so 007, the seventh code in order, is at 6.
    EXPECT_EQ(q.Registro(), 6);
    // Matching is exact: "07" finds nothing and the current row stays at 6.
    EXPECT_FALSE(q.Localiza(QStringLiteral("CodBico"), QStringLiteral("07")));
    EXPECT_EQ(q.Registro(), 6) << "a failed search does not move";
}

// The cached edit and its write-back, the way the sequence number and the
// prices are changed.
class Atualizacoes : public Consulta {
protected:
    // Reads through Banco, so it shows only what was committed.
    int Sequencia() { return Banco->Valor(QStringLiteral("SELECT SequenciaAbast FROM ParaPosto")).toInt(); }
    TConsulta& SequenciaAbast()
    {
        TConsulta& q = Nova(QStringLiteral("Select SequenciaAbast From ParaPosto"));
        q.Abre();
        return q;
    }
    // One full edit cycle: it adds 1 to the cached value and writes the row back, inside the
    // caller's transaction if one is open.
    void Incrementa(TConsulta& q)
    {
        q.Edita();
        q.DefineCampo(QStringLiteral("SequenciaAbast"), q.Campo(QStringLiteral("SequenciaAbast")).toInt() + 1);
        q.Posta();
        q.AplicaAtualizacoes(QStringLiteral("ParaPosto"));
    }
};

TEST_F(Atualizacoes, GravaDentroDaTransacaoDeQuemChamou)
{
    TConexao& cn = Banco->Conexao();
    TConsulta& q = SequenciaAbast();

    IniciaTransacao(cn);
    Incrementa(q);
    EXPECT_EQ(Sequencia(), 0) << "not committed yet";
    CancelaTransacao(cn);
    // The cache still holds 1 while the database is back at 0.
    EXPECT_EQ(Sequencia(), 0) << "a rollback takes the change back";

    // Re-reading brings the cache back to 0. Without it, the next write-back would look for a row
    // holding 1 and be refused, as in LinhaMudadaPorOutroERecusadaESemEfeito.
    q.Fecha();
    q.Abre();
    IniciaTransacao(cn);
    Incrementa(q);
    ConfirmaTransacao(cn);
    EXPECT_EQ(Sequencia(), 1);

    // The cache now holds what was written, so a second change finds its row.
    Incrementa(q);
    // The second increment, 1 to 2, needs no re-read.
    EXPECT_EQ(Sequencia(), 2);
}

TEST_F(Atualizacoes, LinhaMudadaPorOutroERecusadaESemEfeito)
{
    TConsulta& q = SequenciaAbast();
    // Another writer sets 5 while the cache still holds 0.
    Banco->Executa(QStringLiteral("UPDATE ParaPosto SET SequenciaAbast = 5"));

    IniciaTransacao(Banco->Conexao());
    // The write-back looks for the row as it was read, finds none holding 0, and throws.
    EXPECT_THROW(Incrementa(q), EErro);
    CancelaTransacao(Banco->Conexao());
    EXPECT_EQ(Sequencia(), 5) << "the other program's value is not overwritten";
    EXPECT_EQ(q.AtualizacoesPendentes(), 0);
    EXPECT_EQ(q.Campo(QStringLiteral("SequenciaAbast")).toInt(), 0) << "the cache keeps the row as read";

    // Once re-read, the change goes through.
    q.Fecha();
    q.Abre();
    // After the re-read the cache holds 5, so the increment writes 6.
    Incrementa(q);
    EXPECT_EQ(Sequencia(), 6);
}

TEST_F(Atualizacoes, CompararaNulosComoNulos)
{
    // Nozzle 012 has neither a concentrator code nor a status: its row must
    // still be found by every value, nulls included.
    TConsulta& q = Nova(QStringLiteral(
        "Select CodBico, Descricao, CodConcentrador, PrecoVenda, statusbico From Bombas Order By CodBico"));
    q.Abre();
    ASSERT_TRUE(q.Localiza(QStringLiteral("CodBico"), QStringLiteral("012")));
    ASSERT_TRUE(q.Campo(QStringLiteral("CodConcentrador")).isNull());
    q.Edita();
    // With Brazilian formats "6,499" reads the comma as the decimal separator and gives 6.499.
    q.DefineCampoTexto(QStringLiteral("PrecoVenda"), QStringLiteral("6,499"), TFormatos::Brasileiros());
    q.Posta();
    ASSERT_TRUE(q.Localiza(QStringLiteral("CodBico"), QStringLiteral("001")));
    q.Edita();
    q.DefineCampo(QStringLiteral("PrecoVenda"), 5.999);
    q.Posta();
    // Two posted edits wait in the cache, and one AplicaAtualizacoes writes both.
    EXPECT_EQ(q.AtualizacoesPendentes(), 2);
    q.AplicaAtualizacoes(QStringLiteral("Bombas"));
    EXPECT_EQ(q.AtualizacoesPendentes(), 0);
    EXPECT_DOUBLE_EQ(Banco->Valor(QStringLiteral("SELECT PrecoVenda FROM Bombas WHERE CodBico = '012'")).toDouble(),
                     6.499);
    EXPECT_DOUBLE_EQ(Banco->Valor(QStringLiteral("SELECT PrecoVenda FROM Bombas WHERE CodBico = '001'")).toDouble(),
                     5.999);
    // Nozzle 002 keeps its demo price, so only the two edited rows changed.
    EXPECT_DOUBLE_EQ(Banco->Valor(QStringLiteral("SELECT PrecoVenda FROM Bombas WHERE CodBico = '002'")).toDouble(),
                     5.89);
}

TEST_F(Atualizacoes, LinhaNovaEInseridaEDepoisAtualizada)
{
    const QString sql = QStringLiteral(
        "Select * From MvEncerrantes Where CodEmpresa = :PCodEmpresa"
        " And CodTurno     = :PCodTurno And CodBico      = :PCodBico");
    const TFormatos br = TFormatos::Brasileiros();
    // The first call finds no row and inserts; the second finds the row it created and edits it.
    // Either way, each field is set and the row is written back.
    auto grava = [&](const QString& fim) {
        TConsulta& q = Nova(sql);
        q.ParametroTexto(QStringLiteral("PCodEmpresa"), QStringLiteral("00"));
        q.ParametroTexto(QStringLiteral("PCodTurno"), QStringLiteral("000002"));
        q.ParametroTexto(QStringLiteral("PCodBico"), QStringLiteral("001"));
        q.Abre();
        if (q.Vazio())
            q.Insere();
        else
            q.Edita();
        q.DefineCampo(QStringLiteral("CodEmpresa"), QStringLiteral("00"));
        q.DefineCampo(QStringLiteral("CodTurno"), QStringLiteral("000002"));
        q.DefineCampo(QStringLiteral("CodBico"), QStringLiteral("001"));
        q.DefineCampoTexto(QStringLiteral("EncerranteIni"), QStringLiteral("152340,125"), br);
        q.DefineCampoTexto(QStringLiteral("EncerranteFim"), fim, br);
        // The date-time carries 250 ms, and the second call must still match the stored value when
        // it writes back.
        q.DefineCampo(QStringLiteral("DataLeitura"), QDateTime(QDate(2023, 12, 8), QTime(10, 0, 1, 250)));
        q.DefineCampo(QStringLiteral("HoraLeitura"), QStringLiteral("10:00:01"));
        q.Posta();
        q.AplicaAtualizacoes(QStringLiteral("MvEncerrantes"));
    };
    grava(QStringLiteral("152400,000"));
    grava(QStringLiteral("152410,500"));  // finds the row by its date-time too
    const auto linhas = Banco->Linhas(QStringLiteral("SELECT EncerranteFim, Saida FROM MvEncerrantes"));
    ASSERT_EQ(linhas.size(), 1);
    // "152410,500" read with Brazilian formats gives 152410.5, the second call's value.
    EXPECT_DOUBLE_EQ(linhas[0][0].toDouble(), 152410.5);
    EXPECT_TRUE(linhas[0][1].isNull()) << "an empty number text was never set";
}

TEST_F(Atualizacoes, InsercaoRecusadaNaoFicaNoCache)
{
    TConsulta& q = Nova(QStringLiteral("Select CodProd, Descricao From Produto Order By CodProd"));
    q.Abre();
    q.Insere();
    q.DefineCampo(QStringLiteral("CodProd"), QStringLiteral("01"));  // already there
    q.Posta();
    // The key 01 already exists, so the write-back is refused.
    EXPECT_THROW(q.AplicaAtualizacoes(QStringLiteral("Produto")), EErro);
    // The demo's four products remain, and the refused row is dropped from the cache.
    EXPECT_EQ(q.RecordCount(), 4);
    EXPECT_EQ(q.AtualizacoesPendentes(), 0);
}

TEST_F(Atualizacoes, CancelarEdicaoDevolveOsValores)
{
    TConsulta& q = SequenciaAbast();
    q.Edita();
    q.DefineCampo(QStringLiteral("SequenciaAbast"), 42);
    // Cancelling the edit restores the value as read and leaves nothing pending.
    q.CancelaEdicao();
    EXPECT_EQ(q.Campo(QStringLiteral("SequenciaAbast")).toInt(), 0);
    EXPECT_EQ(q.AtualizacoesPendentes(), 0);
    // After a cancel the query is no longer in edit mode, so setting a field throws.
    EXPECT_THROW(q.DefineCampo(QStringLiteral("SequenciaAbast"), 1), EErro) << "not in edit mode";
}

}  // namespace
