// The unattended dialog service: one line per dialog, answered at once, so a
// scenario run can compare what the operator would have read.
#include "DialogosRegistro.h"
#include "Erro.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <ostream>

namespace {
// Reads the file as UTF-8 and drops one trailing LF before splitting on LF, so a file ending in a
// newline gives no empty last entry. A file that cannot be opened gives an empty list, which no
// expected list in these tests matches.
QStringList Linhas(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString t = QString::fromUtf8(f.readAll());
    if (t.endsWith(QChar('\n')))
        t.chop(1);
    return t.split(QChar('\n'));
}

// One parameterised case: the arguments of a single dialog and the exact line the log file must
// hold afterwards.
struct TCaso {
    const char* Nome;
    TTipoDialogo Tipo;
    const char* Titulo;
    const char* Texto;  // UTF-8, may hold CR and LF
    TBotoesDialogo Botoes;
    const char* Linha;
};
// Lets gtest show a failing parameter by its name instead of dumping the struct's bytes.
void PrintTo(const TCaso& c, std::ostream* os)
{
    *os << c.Nome;
}

// Expected lines are type, title, text and answer joined by " | ". CR is written as \r, LF as \n
// and a backslash is doubled, so the text c:\r, CR, LF, d becomes c:\\r\r\nd and can never be read
// back as a real carriage return.
const TCaso Casos[] = {
    {"informacao_com_cr", TTipoDialogo::Informacao, "",
     "Impossível conectar ao banco de dados. \rDeseja tentar novamente?", TBotoesDialogo::Ok,
     "Informacao |  | Impossível conectar ao banco de dados. \\rDeseja tentar novamente? | OK"},
    {"erro_com_titulo", TTipoDialogo::Erro, "zentroq", "Erro ao ler abastecimento.", TBotoesDialogo::Ok,
     "Erro | zentroq | Erro ao ler abastecimento. | OK"},
    // A line feed or a literal backslash-r in a text must not pass for a
    // carriage return, nor break the one-dialog-per-line rule.
    {"lf_e_barra", TTipoDialogo::Aviso, "a\nb", "c:\\r\r\nd", TBotoesDialogo::Ok,
     "Aviso | a\\nb | c:\\\\r\\r\\nd | OK"},
    {"pergunta_sem_resposta_e_nao", TTipoDialogo::Confirmacao, "", "Confirma?", TBotoesDialogo::SimNao,
     "Confirmacao |  | Confirma? | Nao"},
};

class DialogosRegistroCaso : public ::testing::TestWithParam<TCaso> {};

// Mostra returns true only for an OK-only dialog; a yes/no question with no scripted answer
// returns false and is logged as Nao.
TEST_P(DialogosRegistroCaso, UmaLinhaPorDialogo)
{
    const TCaso& c = GetParam();
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("dialogos.txt"));
    TDialogosRegistro d(arquivo);
    const bool r = d.Mostra(c.Tipo, QString::fromUtf8(c.Titulo), QString::fromUtf8(c.Texto), c.Botoes);
    EXPECT_EQ(r, c.Botoes == TBotoesDialogo::Ok);
    EXPECT_EQ(Linhas(arquivo), QStringList{QString::fromUtf8(c.Linha)});
}

// Names each instantiated test after the case's Nome, so a failure points at the case.
INSTANTIATE_TEST_SUITE_P(Casos, DialogosRegistroCaso, ::testing::ValuesIn(Casos),
                         [](const auto& i) { return std::string(i.param.Nome); });

TEST(DialogosRegistro, RespostasRoteirizadasDepoisNaoEAcrescentaAoArquivo)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("dialogos.txt"));
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("anterior\n");
    }
    // The script "S, n,S" is read as yes, no, yes, with spacing and letter case not mattering. The
    // file already holds a line, which must survive because the log appends.
    TDialogosRegistro d(arquivo, TDialogosRegistro::LeRespostas(QStringLiteral("S, n,S")));
    EXPECT_TRUE(d.Pergunta(QStringLiteral("1")));
    // An OK dialog in between takes no answer from the script.
    d.Informa(QStringLiteral("aviso"));
    EXPECT_FALSE(d.Pergunta(QStringLiteral("2")));
    // PerguntaInformando takes the third scripted answer but is logged as Informacao, with the
    // answer Sim.
    EXPECT_TRUE(d.PerguntaInformando(QStringLiteral("3")));
    // With the script used up, a further question falls back to false and is logged as Nao.
    EXPECT_FALSE(d.Pergunta(QStringLiteral("4")));
    EXPECT_EQ(Linhas(arquivo),
              (QStringList{QStringLiteral("anterior"), QStringLiteral("Confirmacao |  | 1 | Sim"),
                           QStringLiteral("Informacao |  | aviso | OK"), QStringLiteral("Confirmacao |  | 2 | Nao"),
                           QStringLiteral("Informacao |  | 3 | Sim"), QStringLiteral("Confirmacao |  | 4 | Nao")}));
}

TEST(DialogosRegistro, ArquivoQueNaoPodeSerGravadoLevantaErro)
{
    QTemporaryDir pasta;
    // The subfolder is never created, so the first write cannot open the file and raises EErro.
    TDialogosRegistro d(pasta.filePath(QStringLiteral("nao-existe/dialogos.txt")));
    EXPECT_THROW(d.Informa(QStringLiteral("perdido")), EErro);
}
}  // namespace
