/*
 * Checks the database schema, the demo data and the database creation script. ChavesMvAbast
 * inserts one fueling next to an existing one to show which key combinations MvAbast refuses. The
 * Demo tests read the demo database's configuration, nozzles, tanks, products and open shift.
 * ComandosDoPrograma runs each listed statement with every parameter bound by name and fails on
 * any EErro. The last test runs the creation script through bash and checks the ini file it
 * writes, its refusal to overwrite, and its report of a missing folder.
 */
#include "BancoTeste.h"
#include "Consulta.h"
#include "Erro.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <ostream>

namespace {

// A fueling already stored: nozzle 001, 08/12/2023 10:00:00, Id 10 of sequence 0.
const QString UmAbastecimento = QStringLiteral(
    "INSERT INTO MvAbast (Data, Hora, CodBico, Id, Sequencia) VALUES ('08-DEC-2023', '10:00:00', '001', 10, 0);");

// One insert attempt. Aceito says whether the schema must accept it next to UmAbastecimento.
struct CasoChave {
    const char* Nome;
    const char* Data;
    const char* Hora;
    const char* Bico;
    int Id;
    int Sequencia;
    bool Aceito;
};
// gtest prints a parameter with this function, so failures and listings show the case name.
void PrintTo(const CasoChave& c, std::ostream* os)
{
    *os << c.Nome;
}

class ChavesMvAbast : public TesteComBanco, public ::testing::WithParamInterface<CasoChave> {
protected:
    // The counts in RecusaORepetido, 1 after a refusal and 2 after an acceptance, depend on this
    // row being present.
    QString SqlInicial() const override { return UmAbastecimento; }
};

TEST_P(ChavesMvAbast, RecusaORepetido)
{
    const CasoChave& c = GetParam();
    TConsulta q;
    q.DefineConexao(&Banco->Conexao());
    q.DefineSql(
        QStringLiteral("INSERT INTO MvAbast (Data, Hora, CodBico, Id, Sequencia) VALUES (:PData, :PHora, :PCodBico, "
                       ":PId, :PSequencia)"));
    // The text is read as day/month/year, so "09/12/2023" is 9 December.
    q.ParametroData(QStringLiteral("PData"),
                    QDate::fromString(QString::fromLatin1(c.Data), QStringLiteral("dd/MM/yyyy")));
    q.ParametroTexto(QStringLiteral("PHora"), QString::fromLatin1(c.Hora));
    q.ParametroTexto(QStringLiteral("PCodBico"), QString::fromLatin1(c.Bico));
    q.ParametroInteiro(QStringLiteral("PId"), c.Id);
    q.ParametroInteiro(QStringLiteral("PSequencia"), c.Sequencia);
    if (c.Aceito) {
        EXPECT_NO_THROW(q.Executa());
        EXPECT_EQ(Banco->Conta(QStringLiteral("SELECT * FROM MvAbast")), 2);
    } else {
        EXPECT_THROW(q.Executa(), EErro);
        EXPECT_EQ(Banco->Conta(QStringLiteral("SELECT * FROM MvAbast")), 1);
    }
}

// Two combinations must be unique: Id with Sequencia, and Data with Hora and CodBico. Repeating
// either whole combination is refused, while changing any one part of it is accepted. The lambda
// names each case after Nome.
INSTANTIATE_TEST_SUITE_P(
    Casos, ChavesMvAbast,
    ::testing::Values(CasoChave{"MesmoIdESequencia", "09/12/2023", "11:00:00", "002", 10, 0, false},
                      CasoChave{"MesmoBicoDataEHora", "08/12/2023", "10:00:00", "001", 11, 0, false},
                      CasoChave{"MesmoIdOutraSequencia", "09/12/2023", "11:00:00", "002", 10, 1, true},
                      CasoChave{"SegundoSeguinte", "08/12/2023", "10:00:01", "001", 11, 0, true},
                      CasoChave{"OutroBicoMesmaHora", "08/12/2023", "10:00:00", "002", 11, 0, true},
                      CasoChave{"MesmaHoraOutroDia", "09/12/2023", "10:00:00", "001", 11, 0, true}),
    [](const auto& info) { return std::string(info.param.Nome); });

using Esquema = TesteComBanco;

TEST_F(Esquema, TextoAcentuadoVoltaIgualEOcupaUmBytePorLetra)
{
    const QString texto = QStringLiteral("Óleo Diesel S10 ação çÇãõéÊ ü €");
    TConsulta q;
    q.DefineConexao(&Banco->Conexao());
    q.DefineSql(QStringLiteral("INSERT INTO Produto (CodProd, Descricao) VALUES ('99', :PDescricao)"));
    q.ParametroTexto(QStringLiteral("PDescricao"), texto);
    q.Executa();
    EXPECT_EQ(Banco->Valor(QStringLiteral("SELECT Descricao FROM Produto")).toString(), texto);
    // Stored as WIN1252, so the station's other programs read the same text.
    EXPECT_EQ(Banco->Valor(QStringLiteral("SELECT OCTET_LENGTH(Descricao) FROM Produto")).toInt(), texto.size());
}

class Demo : public TesteComBancoDemo {};

TEST_F(Demo, LinhaDeConfiguracao)
{
    const auto linhas =
        Banco->Linhas(QStringLiteral("Select SequenciaAbast, AcertaDataConc, PortaConc, ImpreDescBico, "
                                     "UsaConcentrador, CorrigeLitragem, visualizastatusbomba\n"
                                     "From ParaPosto"));
    ASSERT_EQ(linhas.size(), 1);
    const QVariantList& l = linhas.first();
    // The demo values: sequence 0, COM1 port, and S/N flags.
    EXPECT_EQ(l[0].toInt(), 0);
    EXPECT_EQ(l[1].toString(), QStringLiteral("N"));
    EXPECT_EQ(l[2].toString(), QStringLiteral("COM1"));
    EXPECT_EQ(l[3].toString(), QStringLiteral("N"));
    EXPECT_EQ(l[4].toString(), QStringLiteral("S"));
    EXPECT_EQ(l[6].toString(), QStringLiteral("S"));
}

TEST_F(Demo, BicosNasPosicoesDeUmAOitoEUmForaDoConcentrador)
{
    const auto bicos =
        Banco->Linhas(QStringLiteral("SELECT CodBico, CodConcentrador, PrecoVenda FROM Bombas ORDER BY CodBico"));
    // The demo has twelve nozzles, coded 001 to 012 in order, each with a positive price.
    ASSERT_EQ(bicos.size(), 12);
    int semCodigo = 0;
    QSet<QString> codigos;
    for (int i = 0; i < bicos.size(); ++i) {
        EXPECT_EQ(bicos[i][0].toString(), QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')));
        EXPECT_GT(bicos[i][2].toDouble(), 0.0);
        const QString codigo = bicos[i][1].toString();
        if (codigo.isEmpty()) {
            ++semCodigo;
            continue;
        }
        ASSERT_EQ(codigo.size(), 3) << codigo.toStdString();
        // Worked example: code "004" gives (4-3-1)%64+1 = 1, "068" gives (68-4)%64+1 = 1, and
        // "011" gives 8. Every code must land on positions 1 to 8 and appear only once.
        const int posicao = (codigo.toInt() - 3 - 1) % 64 + 1;  // p, p+64, p+128, p+192 after the offset of 3
        EXPECT_GE(posicao, 1) << codigo.toStdString();
        EXPECT_LE(posicao, 8) << codigo.toStdString();
        EXPECT_FALSE(codigos.contains(codigo)) << "repeated " << codigo.toStdString();
        codigos.insert(codigo);
    }
    // Exactly one nozzle has no concentrator code.
    EXPECT_EQ(semCodigo, 1);
}

TEST_F(Demo, CadaBicoDoConcentradorAchaTanqueEProduto)
{
    // The intake's look-up, for every code on the concentrator.
    const auto codigos =
        Banco->Linhas(QStringLiteral("SELECT CodConcentrador FROM Bombas WHERE COALESCE(CodConcentrador, '') <> ''"));
    // The 11 nozzles with a code must each join to exactly one tank and product.
    ASSERT_EQ(codigos.size(), 11);
    TConsulta q;
    q.DefineConexao(&Banco->Conexao());
    q.DefineSql(QStringList{QStringLiteral("Select Bombas.CodBico,"), QStringLiteral("    Bombas.CodTanque,"),
                            QStringLiteral("    Bombas.Descricao DescricaoBico,"),
                            QStringLiteral("    Bombas.CodConcentrador,"),
                            QStringLiteral("    Tanques.CodTanque Grade,"), QStringLiteral("    Produto.CodProd,"),
                            QStringLiteral("    Produto.Descricao DescricaoProduto"), QStringLiteral("From  Bombas"),
                            QStringLiteral("Inner Join Tanques On Tanques.CodTanque = Bombas.CodTanque"),
                            QStringLiteral("Inner Join Produto On Produto.CodProd = Tanques.CodProd"),
                            QStringLiteral("Where Bombas.CodConcentrador = :PConcentrador")});
    QSet<QString> grades;
    for (const auto& c : codigos) {
        // The query is closed before rebinding, so Abre runs again with the new code.
        q.Fecha();
        q.ParametroTexto(QStringLiteral("PConcentrador"), c[0].toString());
        q.Abre();
        ASSERT_EQ(q.RecordCount(), 1) << c[0].toString().toStdString();
        EXPECT_FALSE(q.Campo(QStringLiteral("DescricaoProduto")).toString().isEmpty());
        grades.insert(q.Campo(QStringLiteral("Grade")).toString());
    }
    EXPECT_TRUE(grades.contains(QStringLiteral("02/A")));
    EXPECT_EQ(Banco->Valor(QStringLiteral("SELECT Descricao FROM Produto WHERE CodProd = '04'")).toString(),
              QStringLiteral("Óleo Diesel S10"));
}

// Depends on the clock: the one shift with status N must start no later than now and end no
// earlier than now. Each bound is built from a date column and a separate time column.
TEST_F(Demo, TurnoAbertoCobreAgoraComNomes)
{
    TConsulta q;
    q.DefineConexao(&Banco->Conexao());
    q.DefineSql(
        QStringLiteral("SELECT MVTURNO.*, TURNOS.DESCRICAO, VENDEND.NOME FROM MVTURNO"
                       " LEFT JOIN TURNOS  ON (MVTURNO.CODTURNO    = TURNOS.CODTURNO) "
                       " LEFT JOIN VENDEND ON (MVTURNO.CODVENDEDOR = VENDEND.CODVENDEDOR) "
                       "WHERE (STATUS = :PSTATUS)  ORDER BY CODEMPRESA,DTMOVIMENTO,HRABERTURA"));
    q.ParametroTexto(QStringLiteral("PSTATUS"), QStringLiteral("N"));
    q.Abre();
    ASSERT_EQ(q.RecordCount(), 1);
    const QDateTime agora = QDateTime::currentDateTime();
    const QDateTime inicio(q.Campo(QStringLiteral("DtMovimento")).toDateTime().date(),
                           q.Campo(QStringLiteral("HrAbertura")).toDateTime().time());
    const QDateTime fim(q.Campo(QStringLiteral("DtTermino")).toDateTime().date(),
                        q.Campo(QStringLiteral("HrTermino")).toDateTime().time());
    EXPECT_LE(inicio, agora);
    EXPECT_GE(fim, agora);
    EXPECT_FALSE(q.Campo(QStringLiteral("Controle")).toString().isEmpty());
    EXPECT_FALSE(q.Campo(QStringLiteral("DESCRICAO")).toString().isEmpty());
    EXPECT_FALSE(q.Campo(QStringLiteral("NOME")).toString().isEmpty());
}

// Every statement the program issues, as written, runs against the schema.
struct CasoComando {
    const char* Nome;
    const char* Sql;
    bool Linhas;
};
void PrintTo(const CasoComando& c, std::ostream* os)
{
    *os << c.Nome;
}

class ComandosDoPrograma : public TesteComBancoDemo, public ::testing::WithParamInterface<CasoComando> {};

TEST_P(ComandosDoPrograma, RodamNoEsquema)
{
    TConsulta q;
    q.DefineConexao(&Banco->Conexao());
    q.DefineSql(QString::fromUtf8(GetParam().Sql));
    // Each name is bound by comparing it in upper case against a table of values, and any name not
    // listed gets "001". A name that occurs twice, such as PDATA, is bound once per occurrence
    // with the same value.
    for (const QString& nome : q.NomesDosParametros()) {
        const QString n = nome.toUpper();
        if (n == QStringLiteral("PDATA"))
            q.ParametroData(nome, QDate(2023, 12, 8));
        else if (n == QStringLiteral("PID") || n == QStringLiteral("PSEQUENCIA"))
            q.ParametroInteiro(nome, 1);
        else if (QStringList{"PLITRAGEM", "PVALOR", "PPRECOUNIT", "PDESCONTO", "PENCERRANTEFINAL"}.contains(n))
            q.ParametroReal(nome, 1.5);
        else if (QStringList{"PEMITIDO", "PSTATUS", "PSTATUSBICO"}.contains(n))
            q.ParametroTexto(nome, QStringLiteral("N"));
        else if (n == QStringLiteral("PCODEMPRESA"))
            q.ParametroTexto(nome, QStringLiteral("00"));
        else if (n == QStringLiteral("PHORA") || n == QStringLiteral("PHRFECHAMENTO"))
            q.ParametroTexto(nome, QStringLiteral("10:00:00"));
        else
            q.ParametroTexto(nome, QStringLiteral("001"));
    }
    try {
        if (GetParam().Linhas)
            q.Abre();
        else
            q.Executa();
    } catch (const EErro& e) {
        // The engine's message becomes the failure text.
        FAIL() << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ComandosDoPrograma,
    ::testing::Values(
        CasoComando{"ConfiguracaoDoPosto",
                    "Select SequenciaAbast, AcertaDataConc, PortaConc, ImpreDescBico, UsaConcentrador, "
                    "CorrigeLitragem, visualizastatusbomba\nFrom ParaPosto",
                    true},
        CasoComando{"Sequencia", "Select SequenciaAbast From ParaPosto", true},
        CasoComando{
            "AbastecimentoNoSegundo",
            "Select * From MvAbast      Where Data    = :PData    And   Hora    = :PHora    And   CodBico = :PCodBico",
            true},
        CasoComando{"IdSequencia",
                    "Select * From MvAbast            Where ID        = :PID         And   Sequencia = :PSequencia ",
                    true},
        CasoComando{
            "GravaAbastecimento",
            "INSERT into mvabast(mvabast.Data, mvabast.Hora, mvabast.CodBico, mvabast.Combustivel, mvabast.Litragem, "
            "mvabast.Valor,"
            " mvabast.CodProd, mvabast.CodGrade, mvabast.CodFid, mvabast.PrecoUnit, mvabast.Desconto, mvabast.Emitido,"
            " mvabast.Id, mvabast.Sequencia, mvabast.EncerranteFinal)"
            "Values(:PData, :PHora, :PCodBico, :PCombustivel, :PLitragem, :PValor, :PCodProd, :PCodGrade, :PCodFid,"
            " :PPrecoUnit, :PDesconto, :PEmitido, :PId, :PSequencia, :PEncerranteFinal)",
            false},
        CasoComando{
            "StatusDoBico",
            "UPDATE BOMBAS SET BOMBAS.statusbico = :PStatusBico Where BOMBAS.codconcentrador = :PCodConcentrador",
            false},
        CasoComando{"BicosComPreco",
                    "Select CodBico, Descricao, CodConcentrador, PrecoVenda From Bombas where "
                    "Coalesce(bombas.codconcentrador, '') <> '' Order By CodBico",
                    true},
        CasoComando{"BicosComEncerrante",
                    "Select CodBico, Descricao, CodConcentrador, EncerranteIni From Bombas Order By CodBico", true},
        CasoComando{"Encerrantes",
                    "Select * From MvEncerrantes Where CodEmpresa = :PCodEmpresa And CodTurno     = :PCodTurno And "
                    "CodBico      = :PCodBico",
                    true},
        // CODTURNO and CODVENDEDOR are also columns of the joined tables, so
        // their conditions would be ambiguous; the program never uses them.
        CasoComando{"TurnosCondicoes",
                    "SELECT MVTURNO.*, TURNOS.DESCRICAO, VENDEND.NOME FROM MVTURNO LEFT JOIN TURNOS  ON "
                    "(MVTURNO.CODTURNO    = TURNOS.CODTURNO) "
                    " LEFT JOIN VENDEND ON (MVTURNO.CODVENDEDOR = VENDEND.CODVENDEDOR) WHERE (CODEMPRESA = "
                    ":PCODEMPRESA) AND (DTMOVIMENTO = :PDATA) "
                    "AND (DTFECHAMENTO = :PDATA) AND (HRFECHAMENTO = :PHRFECHAMENTO) "
                    "AND (STATUS = :PSTATUS) AND(CONTROLE = :PCONTROLE)  ORDER BY CODEMPRESA,DTMOVIMENTO,HRABERTURA",
                    true}),
    [](const auto& info) { return std::string(info.param.Nome); });

}  // namespace

namespace {

// The script's exit code, or -1 if it did not exit normally, along with its merged output.
struct Saida {
    int Codigo;
    QString Texto;
};

// Runs scripts/criabanco from the source tree with stdout and stderr merged into one text, waiting
// up to 120 s for it to finish.
Saida CriaBanco(const QStringList& argumentos)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("bash"),
            QStringList{TBancoTeste::Fontes() + QStringLiteral("/scripts/criabanco")} + argumentos);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

TEST(CriaBanco, EscreveOCaminhoIniENuncaSobrescreve)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("posto.fdb"));
    // --caminho-ini makes the script write the ini file into the temporary folder next to the new
    // database.
    const Saida criado = CriaBanco({arquivo, QStringLiteral("--vazio"), QStringLiteral("--caminho-ini"), pasta.path()});
    ASSERT_EQ(criado.Codigo, 0) << criado.Texto.toStdString();

    QFile ini(pasta.filePath(QStringLiteral("caminho.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The ini must name the created file under [DATABASEESTOQUE], followed by the login lines.
    EXPECT_EQ(QString::fromUtf8(ini.readAll()),
              QStringLiteral("[DATABASEESTOQUE]\nCAMINHO=%1\nUSUARIO=SYSDBA\nSENHA=masterkey\n").arg(arquivo));
    ini.close();

    // Size and modification time are recorded so the checks below can show that the second run
    // left the file untouched.
    const qint64 tamanho = QFileInfo(arquivo).size();
    const QDateTime alterado = QFileInfo(arquivo).lastModified();
    const Saida repetido = CriaBanco({arquivo});
    EXPECT_NE(repetido.Codigo, 0);
    EXPECT_TRUE(repetido.Texto.contains(QStringLiteral("já existe"))) << repetido.Texto.toStdString();
    EXPECT_EQ(QFileInfo(arquivo).size(), tamanho);
    EXPECT_EQ(QFileInfo(arquivo).lastModified(), alterado);

    // A path whose folder does not exist must fail with a message saying so.
    const Saida semPasta = CriaBanco({pasta.filePath(QStringLiteral("nao/existe.fdb"))});
    EXPECT_NE(semPasta.Codigo, 0);
    EXPECT_TRUE(semPasta.Texto.contains(QStringLiteral("não existe"))) << semPasta.Texto.toStdString();
}

}  // namespace
