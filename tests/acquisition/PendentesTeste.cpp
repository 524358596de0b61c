// The pending list's file and the recognition of a lost connection, without
// a server: what a restart reads back, what a garbled file costs, and which
// client errors count as "the database cannot be reached".
#include "Conexao.h"
#include "Erro.h"
#include "Pendentes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace {

void Escreve(const QString& arquivo, const QByteArray& texto)
{
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto);
}

TEST(Pendentes, MudancasChegamAoArquivoEOReinicioAsRele)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("PendentesZentroq"));
    TPendentes a(arquivo);
    EXPECT_TRUE(a.Carrega().isEmpty());  // no file: nothing pending, nothing to say
    a.Adiciona({12, -1});
    a.Adiciona({9999, 3});
    a.Adiciona({12, -1});  // the same fueling once
    a.Adiciona({12, 4});   // the same ID in another sequence is another fueling

    TPendentes b(arquivo);
    EXPECT_TRUE(b.Carrega().isEmpty());
    EXPECT_EQ(b.Lista(), (QList<TPendente>{{12, -1}, {9999, 3}, {12, 4}}));

    b.Remove({9999, 3});
    b.Remove({12, -1});
    TPendentes c(arquivo);
    c.Carrega();
    EXPECT_EQ(c.Lista(), (QList<TPendente>{{12, 4}}));
    c.Remove({12, 4});
    EXPECT_FALSE(QFile::exists(arquivo));
}

TEST(Pendentes, LinhasEstragadasSaoAvisadasComSeuTextoEORestoFica)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("PendentesZentroq"));
    Escreve(arquivo, "# comentario\n17;2\r\nlixo\n18\n19;x\n-1;0\n10000;0\n20;-2\n\n  21 ; 0 \n\x01\xff;;\n");
    TPendentes p(arquivo);
    const QStringList problemas = p.Carrega();
    EXPECT_EQ(p.Lista(), (QList<TPendente>{{17, 2}, {21, 0}}));
    ASSERT_EQ(problemas.size(), 7);
    EXPECT_EQ(problemas[0], QStringLiteral("Linha inválida no arquivo de abastecimentos pendentes ignorada: \"lixo\""));
    EXPECT_TRUE(problemas[2].endsWith(QStringLiteral("\"19;x\"")));
}

TEST(Pendentes, ArquivoQueNaoPodeSerGravadoLevantaErroMasAEntradaFica)
{
    QTemporaryDir pasta;
    // A folder where the file should be: it can be neither replaced nor read.
    const QString arquivo = pasta.filePath(QStringLiteral("PendentesZentroq"));
    ASSERT_TRUE(QDir().mkpath(arquivo + QStringLiteral("/x")));
    TPendentes p(arquivo);
    EXPECT_EQ(p.Carrega().size(), 1);
    EXPECT_THROW(p.Adiciona({5, -1}), EErro);
    EXPECT_EQ(p.Lista(), (QList<TPendente>{{5, -1}}));
}

struct CasoErro {
    const char* Nome;
    QList<qint64> Codigos;  // the engine's status codes, outermost first
    TNaturezaErro Natureza;
};
void PrintTo(const CasoErro& c, std::ostream* os)
{
    *os << c.Nome;
}

class Classificacao : public ::testing::TestWithParam<CasoErro> {};

TEST_P(Classificacao, SeparaServidorAusenteDeBloqueioEDeRecusa)
{
    const CasoErro c = GetParam();
    EXPECT_EQ(TConexao::Classifica(c.Codigos), c.Natureza);
    const EErro erro(QStringLiteral("texto qualquer"), TConexao::Classifica(c.Codigos), c.Codigos, -902);
    EXPECT_EQ(TConexao::FalhaDeConexao(erro), c.Natureza == TNaturezaErro::Inacessivel);
    // Passed on under a new text, the error still says what it was.
    const EErro repassado(QStringLiteral("Erro ao Gravar o Abastecimento") + erro.Mensagem(), erro);
    EXPECT_EQ(repassado.Natureza(), c.Natureza);
    EXPECT_EQ(repassado.Codigos(), c.Codigos);
    EXPECT_EQ(repassado.SqlCode(), -902);
}

// The status vectors as the client reported them when the server was killed,
// absent, or answering and refusing.
INSTANTIATE_TEST_SUITE_P(
    Casos, Classificacao,
    ::testing::Values(
        CasoErro{"LeituraDaConexao", {335544726}, TNaturezaErro::Inacessivel},  // net_read_err
        CasoErro{"EscritaNaConexao", {335544727}, TNaturezaErro::Inacessivel},  // net_write_err
        CasoErro{
            "ServidorAusente", {335544721, 335544722}, TNaturezaErro::Inacessivel},  // network_error, net_connect_err
        CasoErro{"ConexaoEncerrada", {335544856}, TNaturezaErro::Inacessivel},       // att_shutdown
        CasoErro{"ConexaoPerdida", {335544741}, TNaturezaErro::Inacessivel},         // lost_db_connection
        CasoErro{"SenhaErrada", {335544472}, TNaturezaErro::Recusa},                 // login
        CasoErro{"ArquivoAusente", {335544344, 335544734, 335544344}, TNaturezaErro::Recusa},  // io_error...
        CasoErro{"ChaveRepetida", {335544665, 335545072}, TNaturezaErro::Recusa},              // unique_key_violation
        CasoErro{"Conversao", {335544334}, TNaturezaErro::Recusa},                             // convert_error
        CasoErro{"TempoDeBloqueio",
                 {335544345, 335544510, 335544878},
                 TNaturezaErro::Bloqueio},  // lock_conflict, lock_timeout
        CasoErro{"Conflito", {335544336, 335544451, 335544878}, TNaturezaErro::Bloqueio},  // deadlock, update_conflict
        // No code at all: an error of the program's own.
        CasoErro{"SemCodigo", {}, TNaturezaErro::Outra}),
    [](const ::testing::TestParamInfo<CasoErro>& i) { return std::string(i.param.Nome); });

}  // namespace
