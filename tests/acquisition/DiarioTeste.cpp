// The journal of handed-over fuelings, the quarantine file and the gap in
// the concentrator's numbering, each on its own.
#include "Diario.h"
#include "Erro.h"
#include "Imutavel.h"
#include "Lacuna.h"
#include "Quarentena.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <ostream>

namespace {

// A present fueling with a totalizer. Its value is litros × 5.9, so 20 litres give 118.0, the
// figure the quarantine tests expect.
TAbastecimento Normal(qint32 id, const QString& bico = QStringLiteral("0A"), double litros = 20.0)
{
    TAbastecimento r{};
    r.DefinePresente(true);
    r.Id = id;
    r.DefineBico(bico);
    r.DefineData(QStringLiteral("08/12/2023"));
    r.DefineHora(QStringLiteral("14:05:33"));
    r.Litragem = litros;
    r.DefineValor(litros * 5.9);
    r.DefinePrecoUnit(5.9);
    r.Encerrante = 1234.5;
    return r;
}

// An FID record on nozzle 05 with fixed amounts. Its totalizer is left at the value-initialised
// default.
TAbastecimentoFid ComFid(qint32 id, const QString& fid)
{
    TAbastecimentoFid r{};
    r.DefinePresente(true);
    r.Id = id;
    r.DefineBico(QStringLiteral("05"));
    r.DefineData(QStringLiteral("08/12/2023"));
    r.DefineHora(QStringLiteral("14:05:33"));
    r.Litragem = 10.0;
    r.DefineValor(59.0);
    r.DefinePrecoUnit(5.9);
    r.DefineFid(fid);
    return r;
}

// The IDs of the open entries, in the journal's order rather than by ID.
QList<qint32> Ids(const TDiario& d)
{
    QList<qint32> ids;
    for (const TEntradaDiario& e : d.Abertas()) ids << e.Id;
    return ids;
}

QByteArray Conteudo(const QString& arquivo)
{
    QFile f(arquivo);
    // A missing file and an empty file read alike here.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Grava(const QString& arquivo, const QByteArray& dados)
{
    QFile f(arquivo);
    // ASSERT_TRUE only leaves this helper; the calling test goes on after a failure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dados);
}

class Diario : public ::testing::Test {
protected:
    QTemporaryDir Pasta;
    // Members initialise in declaration order, so Pasta exists before its path is taken.
    QString Arquivo = Pasta.filePath(QStringLiteral("DiarioZentroq"));
};

TEST_F(Diario, EntradasAbertasSobrevivemAoReinicioEAsConcluidasNao)
{
    {
        TDiario d(Arquivo);
        // A journal file that does not exist loads without any problem.
        EXPECT_TRUE(d.Carrega().isEmpty());
        // Registra hands back the entry's number, which Conclui takes later.
        const quint64 a = d.Registra(Normal(10));
        d.Registra(ComFid(11, QStringLiteral("1234567890ABCDEF")));
        // An entry with an ID and sequence 3 but no fueling.
        d.RegistraId(7, 3);
        d.Conclui(a);
        // The open entries keep their registration order: 11 before 7, with the concluded 10 gone.
        EXPECT_EQ(Ids(d), (QList<qint32>{11, 7}));
    }
    TDiario d(Arquivo);
    EXPECT_TRUE(d.Carrega().isEmpty());
    ASSERT_EQ(Ids(d), (QList<qint32>{11, 7}));
    const TEntradaDiario& fid = d.Abertas()[0];
    EXPECT_EQ(fid.Tipo, TEntradaDiario::TTipo::Fid);
    EXPECT_EQ(fid.Abastecimento.Fid, QStringLiteral("1234567890ABCDEF"));
    EXPECT_EQ(fid.Abastecimento.Bico, QStringLiteral("05"));
    EXPECT_DOUBLE_EQ(fid.Abastecimento.Valor, 59.0);
    const TEntradaDiario& soId = d.Abertas()[1];
    EXPECT_EQ(soId.Tipo, TEntradaDiario::TTipo::SoId);
    EXPECT_EQ(soId.Sequencia, 3);
    // The result is 11, not the 7 registered after it.
    EXPECT_EQ(d.UltimoId(), 11);
    // A new entry after the restart gets a number of its own. (Taken before
    // it: the new entry may move the open entries the references point at.)
    const quint64 numeroFid = fid.Numero;
    const quint64 numeroSoId = soId.Numero;
    const quint64 novo = d.Registra(Normal(12));
    EXPECT_NE(novo, numeroFid);
    EXPECT_NE(novo, numeroSoId);
}

// A kill may come at any byte of an append: whatever prefix of the last line
// reached the disk, the journal reads without complaint, holds every entry
// before it, and the entry itself only when its line is whole.
TEST_F(Diario, AppendCortadoEmQualquerByteELidoSemQueixa)
{
    // The file's bytes after the first append and after the second. The cuts below fall anywhere
    // between them.
    QByteArray antes, depois;
    {
        TDiario d(Arquivo);
        d.Carrega();
        d.Registra(Normal(20));
        antes = Conteudo(Arquivo);
        d.Registra(Normal(21, QStringLiteral("0B"), 33.0));
        depois = Conteudo(Arquivo);
    }
    ASSERT_TRUE(depois.startsWith(antes));
    for (qsizetype n = antes.size(); n <= depois.size(); ++n) {
        Grava(Arquivo, depois.left(n));
        TDiario d(Arquivo);
        const QStringList problemas = d.Carrega();
        EXPECT_TRUE(problemas.isEmpty()) << n << ": " << problemas.join(QChar('\n')).toStdString();
        // Only a cut that drops at most the final byte keeps entry 21. Every shorter prefix of its
        // line is ignored without a problem.
        const QList<qint32> esperado = n >= depois.size() - 1 ? QList<qint32>{20, 21} : QList<qint32>{20};
        ASSERT_EQ(Ids(d), esperado) << "cortado em " << n;
        // The torn line is gone from the file: what comes next is whole.
        d.Registra(Normal(22));
        TDiario outro(Arquivo);
        EXPECT_TRUE(outro.Carrega().isEmpty()) << n;
        EXPECT_EQ(Ids(outro).size(), esperado.size() + 1) << n;
    }
}

// The torn line stays when the start-up's rewrite fails (a folder nobody
// may create files in): what is appended after it still stands on its own.
TEST_F(Diario, LinhaRasgadaQueNaoPodeSerCortadaNaoEngoleAProxima)
{
    {
        TDiario d(Arquivo);
        d.Carrega();
        d.Registra(Normal(20));
    }
    QFile f(Arquivo);
    ASSERT_TRUE(f.open(QIODevice::Append));
    // An incomplete line with no line ending, as a kill during an append would leave it.
    f.write("A 2 N P 0102");
    f.close();
    {
        // With the folder immutable, the load cannot write its cleaned copy. Systems that refuse
        // this skip the test.
        TImutavel pasta(Pasta.path());
        if (!pasta.Ok())
            GTEST_SKIP() << "sem permissão para tornar a pasta imutável";
        TDiario d(Arquivo);
        const QStringList problemas = d.Carrega();
        // The only problem reported is the failed rewrite.
        ASSERT_EQ(problemas.size(), 1);
        EXPECT_TRUE(problemas[0].contains(QStringLiteral("Não foi possível gravar o diário")))
            << problemas[0].toStdString();
        d.RegistraId(21, -1);
        d.Registra(Normal(22));
    }
    TDiario d(Arquivo);
    const QStringList problemas = d.Carrega();
    // The torn line stays in the file, yet 21 and 22 each read as entries of their own. The torn
    // text is reported as the one problem.
    EXPECT_EQ(Ids(d), (QList<qint32>{20, 21, 22})) << problemas.join(QChar('\n')).toStdString();
    ASSERT_EQ(problemas.size(), 1);
    EXPECT_TRUE(problemas[0].contains(QStringLiteral("A 2 N P 0102"))) << problemas[0].toStdString();
}

// What a kill during a rewrite leaves beside the journal goes at the next
// load; other files that merely look alike stay.
TEST_F(Diario, TemporarioDeReescritaInterrompidaApagadoNaCarga)
{
    // These cases show which names are removed: the journal's name, a dot, and exactly six letters
    // or digits. Names with a different suffix length, a non-alphanumeric character or another
    // prefix stay.
    const QStringList sobra{QStringLiteral("DiarioZentroq.a1B2c3"), QStringLiteral("DiarioZentroq.ZZZZZZ")};
    const QStringList ficam{QStringLiteral("DiarioZentroq.bak"), QStringLiteral("DiarioZentroq.a1B2c3d"),
                            QStringLiteral("DiarioZentroq.a1-2c3"), QStringLiteral("QuarentenaZentroq.a1B2c3"),
                            QStringLiteral("xDiarioZentroq.a1B2c3")};
    for (const QString& nome : sobra + ficam) Grava(Pasta.filePath(nome), "A 1 N P\n");
    TDiario d(Arquivo);
    EXPECT_TRUE(d.Carrega().isEmpty());
    for (const QString& nome : sobra) EXPECT_FALSE(QFile::exists(Pasta.filePath(nome))) << nome.toStdString();
    for (const QString& nome : ficam) EXPECT_TRUE(QFile::exists(Pasta.filePath(nome))) << nome.toStdString();
}

TEST_F(Diario, LinhaEstragadaNoMeioEAvisadaEAsOutrasFicam)
{
    {
        TDiario d(Arquivo);
        d.Carrega();
        d.Registra(Normal(30));
        d.Registra(Normal(31));
        d.Registra(Normal(32));
    }
    QByteArray dados = Conteudo(Arquivo);
    // The change lands ten bytes past the newline that opens the second entry. Flipping that
    // character between '0' and '1' corrupts only entry 31.
    const qsizetype segunda = dados.indexOf("\nA 2 ") + 10;
    dados[segunda] = dados[segunda] == '0' ? '1' : '0';
    Grava(Arquivo, dados);
    TDiario d(Arquivo);
    const QStringList problemas = d.Carrega();
    ASSERT_EQ(problemas.size(), 1);
    EXPECT_TRUE(problemas[0].contains(QStringLiteral("inválida"))) << problemas[0].toStdString();
    // The damaged entry is dropped and the entries on either side are kept.
    EXPECT_EQ(Ids(d), (QList<qint32>{30, 32}));
}

// The disk that is full refuses the journal: the caller learns it before the
// intake begins, and nothing half-written is left to read.
TEST_F(Diario, DiscoCheioLevantaErroENaoGuardaAEntrada)
{
    // Every write to /dev/full fails as a full disk. The failed Registra keeps no entry and does
    // not move UltimoId.
    TDiario d(QStringLiteral("/dev/full"));
    EXPECT_THROW(d.Registra(Normal(40)), EErro);
    EXPECT_TRUE(d.Vazio());
    EXPECT_EQ(d.UltimoId(), 0);

    TDiario semPasta(Pasta.filePath(QStringLiteral("nao-existe/DiarioZentroq")));
    try {
        semPasta.Registra(Normal(41));
        FAIL() << "sem erro";
    } catch (const EErro& e) {
        // The error message names the path that could not be written.
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("nao-existe/DiarioZentroq"))) << e.what();
    }
}

TEST_F(Diario, ConcluidasSaoCompactadasEOUltimoIdFica)
{
    qint32 id = 9990;
    {
        TDiario d(Arquivo);
        d.Carrega();
        for (int i = 0; i < 400; ++i) {
            // Each entry is concluded right away, and the ID advances by Lacuna::Seguinte on each
            // turn.
            d.Conclui(d.Registra(Normal(id)));
            id = Lacuna::Seguinte(id);
        }
        d.Registra(Normal(id), false);
        d.Registra(Normal(5), true);  // read back by ID: not the newest handed over
        // After 400 appends the file stays within TamanhoCompactacao plus 2048 bytes, so concluded
        // entries are compacted away.
        EXPECT_LE(QFileInfo(Arquivo).size(), TDiario::TamanhoCompactacao + 2048);
    }
    TDiario d(Arquivo);
    EXPECT_TRUE(d.Carrega().isEmpty());
    // The last handed-over ID survives the compaction, and ID 5, read back by ID, does not replace
    // it.
    EXPECT_EQ(d.UltimoId(), id);
    EXPECT_EQ(Ids(d), (QList<qint32>{id, 5}));
    // Concluding removes the entry, so index 0 names the next open entry on the second call.
    d.Conclui(d.Abertas()[0].Numero);
    d.Conclui(d.Abertas()[0].Numero);
    TDiario vazio(Arquivo);
    vazio.Carrega();
    EXPECT_TRUE(vazio.Vazio());
    EXPECT_EQ(vazio.UltimoId(), id);
    // With nothing open, the file shrinks below 200 bytes yet still keeps UltimoId.
    EXPECT_LT(QFileInfo(Arquivo).size(), 200);
}

struct CasoLacuna {
    const char* Nome;
    qint32 Ultimo, Novo, Limite;
    QList<qint32> Esperado;
};
void PrintTo(const CasoLacuna& c, std::ostream* os)
{
    *os << c.Nome;
}

class LacunaIds : public ::testing::TestWithParam<CasoLacuna> {};

TEST_P(LacunaIds, IdsEntreOUltimoEONovo)
{
    const CasoLacuna& c = GetParam();
    // The result holds the IDs strictly between Ultimo and Novo, at most Limite of the oldest. For
    // example, 9998 → 2 gives 9999, 1; 100 → 200 with a limit of 3 gives 101, 102, 103. A zero
    // Ultimo, an equal Novo or an ID above 9999 gives none.
    EXPECT_EQ(Lacuna::Ids(c.Ultimo, c.Novo, c.Limite), c.Esperado);
}

INSTANTIATE_TEST_SUITE_P(Casos, LacunaIds,
                         ::testing::Values(CasoLacuna{"nada_ainda", 0, 5, 50, {}}, CasoLacuna{"seguinte", 5, 6, 50, {}},
                                           CasoLacuna{"depois_de_9999_vem_1", 9999, 1, 50, {}},
                                           CasoLacuna{"tres_faltando", 5, 9, 50, {6, 7, 8}},
                                           CasoLacuna{"atravessa_9999", 9998, 2, 50, {9999, 1}},
                                           CasoLacuna{"limitada_aos_mais_antigos", 100, 200, 3, {101, 102, 103}},
                                           CasoLacuna{"mesmo_id", 7, 7, 50, {}},
                                           CasoLacuna{"id_fora_da_faixa", 10, 10000, 50, {}}),
                         [](const auto& i) { return std::string(i.param.Nome); });

struct CasoPosterior {
    const char* Nome;
    qint32 Ultimo, Novo;
    bool Posterior;
};
void PrintTo(const CasoPosterior& c, std::ostream* os)
{
    *os << c.Nome;
}

class LacunaPosterior : public ::testing::TestWithParam<CasoPosterior> {};

TEST_P(LacunaPosterior, OMaisRecenteEOQueSeAlcancaEmMenosDeMeiaVolta)
{
    const CasoPosterior& c = GetParam();
    // In these cases 9950 → 40 counts as ahead across 9999, while 40 → 9950 does not. A zero
    // Ultimo always loses, and a zero Novo never wins.
    EXPECT_EQ(Lacuna::Posterior(c.Ultimo, c.Novo), c.Posterior);
    EXPECT_EQ(Lacuna::MaisRecente(c.Ultimo, c.Novo), c.Posterior ? c.Novo : c.Ultimo);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, LacunaPosterior,
    ::testing::Values(CasoPosterior{"adiante", 10, 130, true}, CasoPosterior{"atras", 130, 10, false},
                      CasoPosterior{"depois_de_9999", 9950, 40, true}, CasoPosterior{"antes_de_9999", 40, 9950, false},
                      CasoPosterior{"igual", 7, 7, false}, CasoPosterior{"nenhum_ainda", 0, 7, true},
                      CasoPosterior{"nenhum_gravado", 7, 0, false}),
    [](const auto& i) { return std::string(i.param.Nome); });

TEST(Quarentena, UmaLinhaComCadaCampoOMotivoEOsBytes)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("QuarentenaZentroq"));
    TQuarentena q(arquivo);
    TDiario d(pasta.filePath(QStringLiteral("DiarioZentroq")));
    TAbastecimento r = Normal(150, QStringLiteral("0A"), 20.0);
    r.DefineData(QStringLiteral("99/99/9999"));
    r.DefineHora(QStringLiteral("25:61:00"));
    // The journal takes an impossible date and time as they are; the quarantine must record them
    // unchanged.
    d.Registra(r);
    const QDateTime quando(QDate(2023, 12, 8), QTime(14, 6, 0));
    // The carriage return in the reason comes out as a space, so each record stays on one line.
    q.Registra(d.Abertas()[0], QStringLiteral("Data inválida\rno registro"), quando);
    q.Registra(d.Abertas()[0], QStringLiteral("de novo"), quando);

    const QList<QByteArray> linhas = Conteudo(arquivo).split('\n');
    // Two records end in newlines, so the split yields a third, empty element.
    ASSERT_EQ(linhas.size(), 3);
    // trimmed() drops the carriage return of the CRLF line ending.
    const QString linha = QString::fromUtf8(linhas[0]).trimmed();
    for (const char* trecho :
         {"08/12/2023 14:06:00", "ID 150", "Bico 0A", "Data 99/99/9999", "Hora 25:61:00", "Litros 20.000",
          "Valor 118.00", "Preco 5.900", "Encerrante 1234.500", "FID -", "Motivo: Data inválida no registro"})
        EXPECT_TRUE(linha.contains(QString::fromUtf8(trecho))) << trecho << " em " << linha.toStdString();
    // The hex after "Registro N " must decode to the entry's raw record bytes.
    const QString hexa = linha.section(QStringLiteral("Registro N "), 1);
    EXPECT_EQ(QByteArray::fromHex(hexa.toLatin1()), d.Abertas()[0].Abastecimento.Bytes);
    EXPECT_EQ(TQuarentena::Descreve(d.Abertas()[0]), QStringLiteral("ID 150, bico 0A, 20.000 litros, valor 118.00"));

    TQuarentena cheia(QStringLiteral("/dev/full"));
    // A failed write raises an error rather than losing the record silently.
    EXPECT_THROW(cheia.Registra(d.Abertas()[0], QStringLiteral("x"), quando), EErro);
}

// What the replay reads back: each kind of record, its bytes and its cause.
TEST(Quarentena, LinhaLidaDeVoltaComTipoBytesEMotivo)
{
    QTemporaryDir pasta;
    TQuarentena q(pasta.filePath(QStringLiteral("QuarentenaZentroq")));
    TDiario d(pasta.filePath(QStringLiteral("DiarioZentroq")));
    TAbastecimento ilegivel = Normal(150, QStringLiteral("0A"), 20.0);
    ilegivel.DefineData(QStringLiteral("99/99/9999"));
    d.Registra(ilegivel);
    d.Registra(ComFid(151, QStringLiteral("ABCDEF0123456789")));
    d.RegistraId(152, 3);
    const QDateTime quando(QDate(2023, 12, 8), QTime(14, 6, 0));
    // Each open entry is quarantined: the normal record, the FID record and the ID-only entry.
    for (const TEntradaDiario& e : d.Abertas()) q.Registra(e, QStringLiteral("causa\rde %1").arg(e.Id), quando);

    const QList<QByteArray> linhas = q.Linhas();
    ASSERT_EQ(linhas.size(), 3);
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const TEntradaDiario& original = d.Abertas()[i];
        SCOPED_TRACE(original.Id);
        QString problema;
        // Le returns an empty result and fills the problem text when a line cannot be read.
        const auto lida = TQuarentena::Le(QString::fromUtf8(linhas[i]), &problema);
        ASSERT_TRUE(lida) << problema.toStdString();
        EXPECT_EQ(lida->Entrada.Tipo, original.Tipo);
        EXPECT_EQ(lida->Entrada.Id, original.Id);
        EXPECT_EQ(lida->Entrada.Abastecimento.Bytes, original.Abastecimento.Bytes);
        EXPECT_EQ(lida->Motivo, QStringLiteral("causa de %1").arg(original.Id));
        // Another cause, and nothing else changes.
        const QString outra = TQuarentena::ComMotivo(QString::fromUtf8(linhas[i]), QStringLiteral("nova | causa"));
        // Only the reason changes. The '|' that separates fields comes out as '?', matching a line
        // built with '?' directly.
        EXPECT_EQ(outra, TQuarentena::Linha(original, QStringLiteral("nova ? causa"), quando));
    }
}

struct CasoIlegivel {
    const char* Nome;
    void (*Altera)(QString& linha);  // what happened to a good line
    const char* Problema;
};

std::ostream& operator<<(std::ostream& o, const CasoIlegivel& c)
{
    return o << c.Nome;
}

class QuarentenaIlegivel : public ::testing::TestWithParam<CasoIlegivel> {};

TEST_P(QuarentenaIlegivel, LinhaAlteradaNaoEhLida)
{
    // An entry built by hand, with no journal behind it, is enough for Linha and Le.
    TEntradaDiario e;
    e.Abastecimento = Normal(150);
    e.Id = 150;
    QString linha = TQuarentena::Linha(e, QStringLiteral("recusado"), QDateTime(QDate(2023, 12, 8), QTime(14, 6)));
    // The unaltered line must read, so each failure below comes only from the change.
    ASSERT_TRUE(TQuarentena::Le(linha));
    GetParam().Altera(linha);
    QString problema;
    EXPECT_FALSE(TQuarentena::Le(linha, &problema)) << linha.toStdString();
    EXPECT_TRUE(problema.contains(QString::fromUtf8(GetParam().Problema))) << problema.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, QuarentenaIlegivel,
    ::testing::Values(
        CasoIlegivel{"cortada", [](QString& l) { l.truncate(l.indexOf(QStringLiteral(" | Registro"))); },
                     "11 campos em vez de 12"},
        CasoIlegivel{"tipo_desconhecido",
                     [](QString& l) { l.replace(QStringLiteral("Registro N "), QStringLiteral("Registro X ")); },
                     "tipo de registro desconhecido: X"},
        CasoIlegivel{"bytes_a_menos", [](QString& l) { l.chop(2); }, "não são 144 bytes"},
        CasoIlegivel{"bytes_nao_hexadecimais", [](QString& l) { l[l.size() - 1] = QChar('g'); }, "não são 144 bytes"},
        CasoIlegivel{"um_byte_trocado",
                     [](QString& l) {
                         // The litres' sign and exponent (the double's last byte).
                         const qsizetype i = l.indexOf(QStringLiteral("Registro N ")) + 11 + 2 * 23;
                         // The offset skips the 11-character label and the two hex digits of each
                         // of the first 23 bytes. The flip keeps the hex valid, so only the check
                         // against the written fields catches it.
                         l[i] = l[i] == QChar('0') ? QChar('1') : QChar('0');
                     },
                     "não confere com os bytes do registro"},
        CasoIlegivel{"id_trocado", [](QString& l) { l.replace(QStringLiteral("ID 150"), QStringLiteral("ID 151")); },
                     "\"ID 151\" não confere"},
        CasoIlegivel{"id_nao_numerico", [](QString& l) { l.replace(QStringLiteral("ID 150"), QStringLiteral("ID x")); },
                     "ID não é um número"},
        CasoIlegivel{"litros_trocados",
                     [](QString& l) { l.replace(QStringLiteral("Litros 20.000"), QStringLiteral("Litros 2.000")); },
                     "\"Litros 2.000\" não confere"},
        CasoIlegivel{"sem_motivo", [](QString& l) { l.replace(QStringLiteral("Motivo: "), QStringLiteral("Causa ")); },
                     "falta o campo Motivo"}),
    [](const auto& i) { return std::string(i.param.Nome); });

TEST(Quarentena, ReescreveOArquivoInteiroComODonoEAsPermissoes)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("QuarentenaZentroq"));
    TQuarentena q(arquivo);
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The lines mix CRLF and LF, include a byte that is not UTF-8, and end with an empty line.
    f.write("um\r\ndois\nlixo \xff\r\n\r\n");
    f.close();
    ASSERT_TRUE(
        QFile::setPermissions(arquivo, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup));
    // Either line ending splits lines and empty lines are dropped, while the bytes are kept as
    // they are.
    EXPECT_EQ(q.Linhas(), (QList<QByteArray>{"um", "dois", "lixo \xff"}));

    q.Reescreve({"dois", "lixo \xff"});
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The rewrite ends every line with CRLF.
    EXPECT_EQ(f.readAll(), QByteArray("dois\r\nlixo \xff\r\n"));
    // The user bits are masked because Qt reports them for the current user. The owner and group
    // permissions must survive the rewrite.
    EXPECT_EQ(QFile::permissions(arquivo) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    // No temporary file is left beside the quarantine.
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList{QStringLiteral("QuarentenaZentroq")});

    // A folder it cannot write in: the file stays as it was.
    TQuarentena semPasta(pasta.filePath(QStringLiteral("nao-existe/QuarentenaZentroq")));
    EXPECT_THROW(semPasta.Reescreve({"x"}), EErro);
}

}  // namespace
