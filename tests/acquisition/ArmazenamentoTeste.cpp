// Storage of fuelings: exactly once, at a free second of the nozzle, under the
// right sequence number, and nothing half-stored when the database refuses.
#include "BancadaAquisicao.h"

#include "Conexao.h"
#include "Erro.h"
#include "Transacao.h"

#include <QChar>

namespace {
// A carriage return built from its code, used to join the parts of the expected dialog text the
// same way the message under test separates them.
QString Cr()
{
    return QString(QChar(13));
}

// Nozzle 001 answers at concentrator address 004, which the concentrator
// writes as 04.
const QString Bico001 = QStringLiteral("04");
}  // namespace

using Armazenamento = TesteAquisicao;

// Three readings of nozzle 001 all stamped 10:00:00: the first keeps its second and each later one
// takes the next free second, so IDs 1, 2 and 3 land at 10:00:00, 10:00:01 and 10:00:02, all under
// sequence 0.
TEST_F(Armazenamento, AbastecimentosNoMesmoSegundoAvancamSegundosInteiros)
{
    for (qint32 id : {1, 2, 3}) Aquisicao->ProcessaAbastecimento(Registro(Bico001, QStringLiteral("10:00:00"), id));

    const QList<QVariantList> esperado = {
        {1, 0, QStringLiteral("10:00:00"), QStringLiteral("001")},
        {2, 0, QStringLiteral("10:00:01"), QStringLiteral("001")},
        {3, 0, QStringLiteral("10:00:02"), QStringLiteral("001")},
    };
    EXPECT_EQ(Abastecimentos(), esperado);
    // The activity log shows the time as stored, not as read.
    ASSERT_EQ(Atividade().size(), 3);
    // The third line carries 10:00:02, the second it was moved to, although its record said
    // 10:00:00.
    EXPECT_TRUE(Atividade().at(2).startsWith(QStringLiteral(" 08/12/2023   10:00:02   001   ")));
    // No transaction may be left open after a successful store.
    EXPECT_EQ(Aquisicao->CnBralvex->TransacoesAtivas(), 0);
    EXPECT_TRUE(Erros().isEmpty());
}

// Only a clash on the same nozzle and the same date moves a time: address 05 is nozzle 002 and the
// third record is dated 09/12/2023, so all three keep 10:00:00.
TEST_F(Armazenamento, OutroBicoOuOutraDataNaoMudaAHora)
{
    Aquisicao->ProcessaAbastecimento(Registro(Bico001, QStringLiteral("10:00:00"), 1));
    Aquisicao->ProcessaAbastecimento(Registro(QStringLiteral("05"), QStringLiteral("10:00:00"), 2));
    Aquisicao->ProcessaAbastecimento(
        Registro(Bico001, QStringLiteral("10:00:00"), 3, 10.0, 5.0, QStringLiteral("09/12/2023")));

    const QList<QVariantList> esperado = {
        {1, QStringLiteral("10:00:00"), QStringLiteral("001"), QDate(2023, 12, 8)},
        {2, QStringLiteral("10:00:00"), QStringLiteral("002"), QDate(2023, 12, 8)},
        {3, QStringLiteral("10:00:00"), QStringLiteral("001"), QDate(2023, 12, 9)},
    };
    QList<QVariantList> linhas = Abastecimentos(QStringLiteral("Id, Hora, CodBico, Data"));
    // The Data column comes back as a date-time, so only its date part is compared.
    for (auto& l : linhas) l[3] = l[3].toDateTime().date();
    EXPECT_EQ(linhas, esperado);
}

// The second 23:59:59 reading finds the day's last second taken and wraps to 00:00:00, while Data
// stays 8 December instead of rolling over to the next day.
TEST_F(Armazenamento, UltimoSegundoDoDiaOcupadoVoltaAMeiaNoiteNaMesmaData)
{
    Aquisicao->ProcessaAbastecimento(Registro(Bico001, QStringLiteral("23:59:59"), 1));
    Aquisicao->ProcessaAbastecimento(Registro(Bico001, QStringLiteral("23:59:59"), 2));

    QList<QVariantList> linhas = Abastecimentos(QStringLiteral("Id, Hora, Data"));
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(linhas[1][1].toString(), QStringLiteral("00:00:00"));
    EXPECT_EQ(linhas[1][2].toDateTime().date(), QDate(2023, 12, 8));
}

TEST_F(Armazenamento, Id9999GravadoNaSequenciaAntigaEOSeguinteNaNova)
{
    DefineParametro(QStringLiteral("SequenciaAbast"), 12);
    // The times are 10:00:48, 10:00:49, 10:00:01 and 10:00:02 (ID modulo 50), all distinct, so no
    // second is moved and only the sequence is under test.
    for (qint32 id : {9998, 9999, 1, 2})
        Aquisicao->ProcessaAbastecimento(
            Registro(Bico001, QStringLiteral("10:00:%1").arg(id % 50, 2, 10, QChar('0')), id));

    // ID 9999 closes sequence 12 and is stored under it; the increment to 13 then applies to IDs 1
    // and 2.
    const QList<QVariantList> esperado = {
        {9998, 12},
        {9999, 12},
        {1, 13},
        {2, 13},
    };
    EXPECT_EQ(Abastecimentos(QStringLiteral("Id, Sequencia")), esperado);
    // The increment is written to ParaPosto, not only kept in memory.
    EXPECT_EQ(Banco->Valor(QStringLiteral("select SequenciaAbast from ParaPosto")).toInt(), 13);
    // The settings row is read again for the number.
    EXPECT_EQ(Aquisicao->SequenciaAtual(), 13);

    // SEQ and ID columns of the activity log.
    const QStringList atividade = Atividade();
    ASSERT_EQ(atividade.size(), 4);
    // The last three columns are the sequence padded to three digits, the ID padded to four and
    // the concentrator address.
    EXPECT_TRUE(atividade[1].endsWith(QStringLiteral("012  9999   004")));
    EXPECT_TRUE(atividade[2].endsWith(QStringLiteral("013  0001   004")));

    // The settings row read again still carries the columns the tick reads:
    // the nozzles' status is still published.
    Conc->Status = QStringLiteral("B");
    // One concentrator tick after the sequence change: status B must reach statusbico of the pumps
    // on concentrator 004.
    Aquisicao->LeConcentradorTimer();
    EXPECT_EQ(Banco->Valor(QStringLiteral("select statusbico from Bombas where codconcentrador = '004'")).toString(),
              QStringLiteral("B"));
}

TEST_F(Armazenamento, IncrementoDesfeitoNaoImpedeOProximo)
{
    // An increment whose transaction never commits must not leave the
    // cached number ahead of the database.
    DefineParametro(QStringLiteral("SequenciaAbast"), 3);
    // The increment runs inside a transaction that is then rolled back, so ParaPosto keeps 3.
    IniciaTransacao(*Aquisicao->CnBralvex);
    Aquisicao->IncrementaSequencia();
    CancelaTransacao(*Aquisicao->CnBralvex);
    ASSERT_EQ(Banco->Valor(QStringLiteral("select SequenciaAbast from ParaPosto")).toInt(), 3);

    // ID 9999 must therefore still go under 3 and the following ID 1 under 4; a cached number left
    // at 4 would have stored 9999 under 4.
    Aquisicao->ProcessaAbastecimento(Registro(Bico001, QStringLiteral("10:00:00"), 9999));
    Aquisicao->ProcessaAbastecimento(Registro(Bico001, QStringLiteral("10:00:01"), 1));

    const QList<QVariantList> esperado = {{9999, 3}, {1, 4}};
    EXPECT_EQ(Abastecimentos(QStringLiteral("Id, Sequencia")), esperado);
    EXPECT_EQ(Banco->Valor(QStringLiteral("select SequenciaAbast from ParaPosto")).toInt(), 4);
    // No dialog is shown, since neither store is refused.
    EXPECT_TRUE(Dialogos.Mostrados.isEmpty());
}

TEST_F(Armazenamento, OMesmoAbastecimentoLidoDuasVezesERecusadoEDesfeito)
{
    const TAbastecimento r = Registro(Bico001, QStringLiteral("10:00:00"), 7, 12.345, 5.899);
    // The first store succeeds; the second, with identical content, is refused by the database.
    Aquisicao->ProcessaAbastecimento(r);

    // The operator must see the main window before the error dialog opens.
    Face.Limpa();
    // A reference, so the lambda reads the count of window requests at the moment the dialog is
    // shown rather than when the lambda was set up.
    const int& pedidosDeJanela = Face.Janelas;
    QList<int> pedidosAntesDoDialogo;
    Dialogos.AoMostrar = [&](const TDialogoMostrado&) { pedidosAntesDoDialogo << pedidosDeJanela; };
    QString levantado;
    try {
        // The refusal also reaches the caller as an EErro, whose message is checked below.
        Aquisicao->ProcessaAbastecimento(r);
    } catch (const EErro& e) {
        levantado = e.Mensagem();
    }

    // The second attempt leaves nothing behind: still one row and no open transaction.
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast")), 1);
    EXPECT_EQ(Aquisicao->CnBralvex->TransacoesAtivas(), 0);

    // The database's own text ends every message of the chain.
    const QStringList erros = Erros();
    ASSERT_EQ(erros.size(), 1);
    const QString prefixoLog = QStringLiteral(
        "Erro ao tentar gravar o abastecimento:  Sequencia: 0 Data: 08/12/2023 Hora: 10:00:00 Bico: 001 Erro: ");
    // The log line states sequence, date, time and nozzle, then the database's own text after the
    // fixed prefix.
    ASSERT_TRUE(erros[0].startsWith(prefixoLog)) << erros[0].toStdString();
    // Whatever follows the fixed prefix is the database's cause, reused below to build the
    // expected dialog and exception texts.
    const QString causa = erros[0].mid(prefixoLog.size());
    EXPECT_FALSE(causa.isEmpty());

    // The refused fueling still shows in the activity log.
    const QStringList atividade = Atividade();
    ASSERT_EQ(atividade.size(), 2);
    // The activity line is written before the store is tried, so the refused copy repeats the
    // first line exactly.
    EXPECT_EQ(atividade[0], atividade[1]);

    // The chain is the outer message, then the storing step's message, then the database's cause,
    // with no separator between the first two.
    const QString cadeia =
        QStringLiteral("Erro ao Gravar o AbastecimentoErro ao tentar gravar o abastecimento ") + causa;
    ASSERT_EQ(Dialogos.Mostrados.size(), 1);
    EXPECT_EQ(Dialogos.Mostrados[0].Tipo, TTipoDialogo::Erro);
    // The dialog frames the chain with a carriage return on each side, between a lead-in and an
    // instruction to restart the connection program.
    EXPECT_EQ(Dialogos.Mostrados[0].Texto,
              QStringLiteral("Ocorreu um erro ao realizar a leitura do abastecimento:") + Cr() + cadeia + Cr()
                  + QStringLiteral("Feche o sistema de conexão com o concentrador e o reinicie novamente!"));
    EXPECT_EQ(levantado, QStringLiteral("Erro ao tentar gravar o abastecimento ") + cadeia);
    // Exactly one window request had been counted when the dialog opened, counting from the reset
    // by Face.Limpa.
    EXPECT_EQ(pedidosAntesDoDialogo, QList<int>{1});
}

TEST_F(Armazenamento, ColunasGravadasSeguemBicoTanqueEProduto)
{
    // Nozzle 003 (address 006) draws from tank "02/A".
    Aquisicao->ProcessaAbastecimento(
        TConcentradorRoteiro::Abastecimento(QStringLiteral("06"), QStringLiteral("08/12/2023"),
                                            QStringLiteral("14:05:33"), 12.345, 5.899, 72.82, 345, 45133.075));
    // Columns taken from nozzle 003's setup: the fuel description, product 02 and grade 02A (the
    // tank with its slash removed), then litres, total, unit price, no discount, Emitido N and the
    // totalizer 45133.075.
    const QList<QVariantList> linhas =
        Abastecimentos(QStringLiteral("CodBico, Combustivel, CodProd, CodGrade, Litragem, Valor, PrecoUnit, Desconto, "
                                      "Emitido, EncerranteFinal, CodFid"));
    ASSERT_EQ(linhas.size(), 1);
    const QVariantList& l = linhas[0];
    EXPECT_EQ(l[0].toString(), QStringLiteral("003"));
    EXPECT_EQ(l[1].toString(), QStringLiteral("Gasolina Aditivada"));
    EXPECT_EQ(l[2].toString(), QStringLiteral("02"));
    EXPECT_EQ(l[3].toString(), QStringLiteral("02A"));
    EXPECT_DOUBLE_EQ(l[4].toDouble(), 12.345);
    EXPECT_DOUBLE_EQ(l[5].toDouble(), 72.82);
    EXPECT_DOUBLE_EQ(l[6].toDouble(), 5.899);
    EXPECT_DOUBLE_EQ(l[7].toDouble(), 0.0);
    EXPECT_EQ(l[8].toString(), QStringLiteral("N"));
    EXPECT_DOUBLE_EQ(l[9].toDouble(), 45133.075);
    // CodFid stays null for this plain record.
    EXPECT_TRUE(l[10].isNull());
    // Sequence 000, ID 345 padded to 0345 and concentrator address 006.
    EXPECT_EQ(Atividade(), QStringList{QStringLiteral(
                               " 08/12/2023   14:05:33   003      12,345       5,899      72,82   000  0345   006")});
}

TEST_F(Armazenamento, DescricaoDoCombustivelVemDoBicoSoComImpreDescBicoS)
{
    const struct {
        QString Valor;
        QString Combustivel;
    } casos[] = {
        {QStringLiteral("S"), QStringLiteral("Bico 01 Gasolina Comum")},
        {QStringLiteral("N"), QStringLiteral("Gasolina Comum")},
        {QStringLiteral("s"), QStringLiteral("Gasolina Comum")},
    };
    qint32 id = 1;
    for (const auto& c : casos) {
        // Only an exact upper-case S prefixes the nozzle's own label; N and lower-case s both
        // leave the plain fuel name.
        DefineParametro(QStringLiteral("ImpreDescBico"), c.Valor);
        Aquisicao->ProcessaAbastecimento(Registro(Bico001, QStringLiteral("10:00:00"), id));
        EXPECT_EQ(Banco
                      ->Valor(QStringLiteral("select Combustivel from MvAbast where Id = :PId"),
                              {{QStringLiteral("PId"), id}})
                      .toString(),
                  c.Combustivel)
            << c.Valor.toStdString();
        ++id;
    }
}

// The tag reaches the table as the station's other programs expect it: null
// when no tag applies, the tag itself otherwise, and an empty text for a
// normal record taken while tags are in use.
TEST_F(Armazenamento, TagCodeStoredAsNullTextOrEmpty)
{
    // UsaFid sets the acquisition's tag mode, RegistroFid picks the tag-bearing entry point, and a
    // null Esperado means the column must be null.
    const struct {
        bool UsaFid;
        bool RegistroFid;
        QString Fid;
        QVariant Esperado;
    } casos[] = {
        {true, true, QStringLiteral("0000000000000000"), QVariant()},
        {true, true, QStringLiteral("A1B2C3D4E5F60708"), QStringLiteral("A1B2C3D4E5F60708")},
        {true, false, QString(), QStringLiteral("")},
        {false, false, QString(), QVariant()},
    };
    qint32 id = 1;
    for (const auto& c : casos) {
        Aquisicao->UsaFid = c.UsaFid;
        // Each case gets its own second, so no clash moves a time.
        const QString hora = QStringLiteral("10:00:%1").arg(id, 2, 10, QChar('0'));
        if (c.RegistroFid)
            Aquisicao->ProcessaAbastecimentoFid(TConcentradorRoteiro::AbastecimentoFid(
                Bico001, QStringLiteral("08/12/2023"), hora, 10, 5, 50, id, c.Fid));
        else
            Aquisicao->ProcessaAbastecimento(Registro(Bico001, hora, id));
        const QList<QVariantList> l =
            Banco->Linhas(QStringLiteral("select CodFid from MvAbast where Id = :PId"), {{QStringLiteral("PId"), id}});
        ASSERT_EQ(l.size(), 1) << id;
        // Nullness is checked on its own because a null column and an empty text have to be told
        // apart here.
        EXPECT_EQ(l[0][0].isNull(), c.Esperado.isNull()) << id;
        if (!c.Esperado.isNull())
            EXPECT_EQ(l[0][0].toString(), c.Esperado.toString()) << id;
        ++id;
    }
    EXPECT_TRUE(Dialogos.Mostrados.isEmpty());
}

// A sequence that the database refuses to raise takes the fueling with ID
// 9999 down with it.
class ArmazenamentoSequenciaLimitada : public TesteAquisicao {
protected:
    // Starts the sequence at 5 with a check that forbids any value above 5, so the increment that
    // follows ID 9999 fails inside the database.
    QString SqlInicial() const override
    {
        return QStringLiteral(
            "UPDATE ParaPosto SET SequenciaAbast = 5;\n"
            "ALTER TABLE ParaPosto ADD CONSTRAINT CK_SEQUENCIA_TESTE CHECK (SequenciaAbast <= 5);");
    }
};

TEST_F(ArmazenamentoSequenciaLimitada, IncrementoQueFalhaDesfazOAbastecimento)
{
    QString levantado;
    try {
        Aquisicao->ProcessaAbastecimento(Registro(Bico001, QStringLiteral("10:00:00"), 9999));
    } catch (const EErro& e) {
        levantado = e.Mensagem();
    }
    const QString cadeia =
        QStringLiteral("Erro ao Gravar o AbastecimentoErro ao Atualizar a Sequência de Abastecimentos.");
    // The exception chains the storing step's message with the sequence-update message.
    EXPECT_EQ(levantado, QStringLiteral("Erro ao tentar gravar o abastecimento ") + cadeia);
    ASSERT_EQ(Dialogos.Mostrados.size(), 1);
    EXPECT_TRUE(Dialogos.Mostrados[0].Texto.contains(Cr() + cadeia + Cr()));
    // The fueling row is rolled back together with the failed increment: no row, the sequence
    // still 5 in the table and in the cached number.
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast")), 0);
    EXPECT_EQ(Banco->Valor(QStringLiteral("select SequenciaAbast from ParaPosto")).toInt(), 5);
    EXPECT_EQ(Aquisicao->CnBralvex->TransacoesAtivas(), 0);
    EXPECT_EQ(Aquisicao->SequenciaAtual(), 5);
    // Logged before the increment, so the line is there although nothing is stored.
    EXPECT_EQ(Atividade().size(), 1);

    // The next fueling goes in under the unchanged number.
    Aquisicao->ProcessaAbastecimento(Registro(Bico001, QStringLiteral("10:00:05"), 1));
    // ID 1 goes in under 5, since the number never moved.
    const QList<QVariantList> esperado = {{1, 5}};
    EXPECT_EQ(Abastecimentos(QStringLiteral("Id, Sequencia")), esperado);
}

TEST_F(Armazenamento, ExisteIdSequenciaOlhaSoASequenciaAtual)
{
    // A row for ID 50 stored directly under sequence 1 while the settings row holds another
    // number.
    Banco->Executa(QStringLiteral(
        "insert into MvAbast (Data, Hora, CodBico, Id, Sequencia) values ('08-DEC-2023', '09:00:00', '001', 50, 1)"));
    EXPECT_FALSE(Aquisicao->ExisteIdSequencia(50));
    DefineParametro(QStringLiteral("SequenciaAbast"), 1);
    // Once the settings row holds 1, ID 50 is found there; ID 51 is not.
    EXPECT_TRUE(Aquisicao->ExisteIdSequencia(50));
    EXPECT_FALSE(Aquisicao->ExisteIdSequencia(51));
}

TEST_F(Armazenamento, HoraIlegivelEErroDeGravacao)
{
    QString levantado;
    try {
        // The hours "1x" cannot be read, so the store fails and neither the table nor the activity
        // log receives anything.
        Aquisicao->ProcessaAbastecimento(Registro(Bico001, QStringLiteral("1x:00:00"), 1));
    } catch (const EErro& e) {
        levantado = e.Mensagem();
    }
    EXPECT_TRUE(
        levantado.startsWith(QStringLiteral("Erro ao tentar gravar o abastecimento Erro ao Gravar o Abastecimento")))
        << levantado.toStdString();
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast")), 0);
    EXPECT_TRUE(Atividade().isEmpty());
}

// A fueling handed over a second time against one whose ID, nozzle, date,
// litres, value and totalizer are those of a stored row: the same fueling only
// when the row's time is the record's or a later one the free-second search
// could have moved it to.
struct TCasoMesmaHora {
    // Case name shown by gtest.
    const char* Nome;
    const char* Primeira;  // the stored one's time as the concentrator gave it
    bool Ocupada;          // another fueling held that second, so the stored one moved on
    // Time of the second handover of the same sale.
    const char* Segunda;
    // Whether the second handover must be refused as the same fueling.
    bool Mesmo;
};

// Lets gtest print a case by its name.
void PrintTo(const TCasoMesmaHora& c, std::ostream* os)
{
    *os << c.Nome;
}

class ArmazenamentoMesmaHora : public TesteAquisicao, public ::testing::WithParamInterface<TCasoMesmaHora> {
protected:
    // A concentrator that reports no totalizer, and a preset sale.
    static TAbastecimento Venda(qint32 id, const char* hora)
    {
        // Every call has the same nozzle, date, litres, price, total and ID; only the time varies,
        // and the totalizer is 0.
        return TConcentradorRoteiro::Abastecimento(Bico001, QStringLiteral("08/12/2023"), QString::fromLatin1(hora),
                                                   10.0, 5.0, 50.0, id, 0.0);
    }
};

TEST_P(ArmazenamentoMesmaHora, SoOMesmoMomentoEOMesmoAbastecimento)
{
    const TCasoMesmaHora& c = GetParam();
    // When Ocupada, an unrelated fueling (ID 40, 20 litres) is stored first at that second, so the
    // sale is moved one second on.
    if (c.Ocupada)
        Aquisicao->ProcessaAbastecimento(Registro(QStringLiteral("04"), QString::fromLatin1(c.Primeira), 40, 20.0));
    Aquisicao->ProcessaAbastecimento(Venda(1, c.Primeira));
    bool recusado = false;
    try {
        Aquisicao->ProcessaAbastecimento(Venda(1, c.Segunda));
    } catch (const EErro&) {
        recusado = true;
    }
    EXPECT_EQ(recusado, c.Mesmo) << Erros().join(QLatin1Char('\n')).toStdString();
    // A repeat accepted as new adds a second row with ID 1 and raises the sequence from 0 to 1; a
    // recognized duplicate leaves one row and sequence 0.
    EXPECT_EQ(Banco->Conta(QStringLiteral("select * from MvAbast where Id = 1")), c.Mesmo ? 1 : 2);
    EXPECT_EQ(Banco->Valor(QStringLiteral("select SequenciaAbast from ParaPosto")).toInt(), c.Mesmo ? 0 : 1);
    EXPECT_EQ(Aquisicao->CnBralvex->TransacoesAtivas(), 0);
}

// GravadoNoLimite: the stored 10:00:00 is 600 seconds after 09:50:00, within the limit; 09:49:59
// is 601 seconds, beyond it. GravadoAntes: the stored time is earlier than the record, so it
// cannot be a move. MovidoParaAMeiaNoite: the row that wrapped to 00:00:00 still matches.
INSTANTIATE_TEST_SUITE_P(Casos, ArmazenamentoMesmaHora,
                         ::testing::Values(TCasoMesmaHora{"MesmaHora", "10:00:00", false, "10:00:00", true},
                                           TCasoMesmaHora{"HoraMovida", "10:00:00", true, "10:00:00", true},
                                           TCasoMesmaHora{"GravadoNoLimite", "10:00:00", false, "09:50:00", true},
                                           TCasoMesmaHora{"GravadoAlemDoLimite", "10:00:00", false, "09:49:59", false},
                                           TCasoMesmaHora{"GravadoAntes", "10:00:00", false, "10:00:01", false},
                                           TCasoMesmaHora{"HorasDepois", "10:00:00", false, "14:00:00", false},
                                           TCasoMesmaHora{"MovidoParaAMeiaNoite", "23:59:59", true, "23:59:59", true}),
                         [](const auto& info) { return std::string(info.param.Nome); });

// The limit the cases above are written for.
static_assert(TAquisicao::MaiorDeslocamentoHora == 600);

// The free-second search moves a fueling no further than the "same fueling"
// check looks for it.
class ArmazenamentoSegundosOcupados : public TesteAquisicao, public ::testing::WithParamInterface<int> {};

TEST_P(ArmazenamentoSegundosOcupados, BuscaDoSegundoLivreParaNoLimite)
{
    const int ocupados = GetParam();
    // Nozzle 001 has a fueling in each of the seconds from 10:00:00 on.
    IniciaTransacao(*Aquisicao->CnBralvex);
    TConsulta insere;
    insere.DefineConexao(Aquisicao->CnBralvex);
    insere.DefineSql(
        QStringLiteral("insert into MvAbast (Data, Hora, CodBico, Id, Sequencia) values (:PData, :PHora, "
                       "'001', :PId, 5)"));
    // Rows for IDs from 1000 on, under sequence 5, one per second from 10:00:00, all committed in
    // one transaction on the acquisition's own connection.
    for (int i = 0; i < ocupados; ++i) {
        insere.ParametroData(QStringLiteral("PData"), QDate(2023, 12, 8));
        insere.ParametroTexto(QStringLiteral("PHora"), QTime(10, 0).addSecs(i).toString(QStringLiteral("HH:mm:ss")));
        insere.ParametroInteiro(QStringLiteral("PId"), 1000 + i);
        insere.Executa();
    }
    ConfirmaTransacao(*Aquisicao->CnBralvex);

    // With 600 seconds taken, the free one is 10:10:00, exactly at the limit; with 601 the next
    // free second lies beyond it and the fueling is refused.
    const bool cabe = ocupados <= TAquisicao::MaiorDeslocamentoHora;
    bool recusado = false;
    try {
        Aquisicao->ProcessaAbastecimento(Registro(Bico001, QStringLiteral("10:00:00"), 1));
    } catch (const EErro&) {
        recusado = true;
    }
    EXPECT_EQ(recusado, !cabe);
    const QList<QVariantList> esperado = {{1, QTime(10, 0).addSecs(ocupados).toString(QStringLiteral("HH:mm:ss"))}};
    // Sequencia = 0 selects only the new fueling, not the filler rows under 5.
    EXPECT_EQ(Banco->Linhas(QStringLiteral("select Id, Hora from MvAbast where Sequencia = 0")),
              cabe ? esperado : QList<QVariantList>{});
    EXPECT_EQ(Aquisicao->CnBralvex->TransacoesAtivas(), 0);
}

INSTANTIATE_TEST_SUITE_P(Casos, ArmazenamentoSegundosOcupados,
                         ::testing::Values(TAquisicao::MaiorDeslocamentoHora, TAquisicao::MaiorDeslocamentoHora + 1),
                         [](const auto& info) {
                             return info.param > TAquisicao::MaiorDeslocamentoHora ? std::string("AlemDoLimite")
                                                                                   : std::string("NoLimite");
                         });
