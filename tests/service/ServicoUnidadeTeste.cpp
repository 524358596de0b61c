// The service's small parts alone: the command line, the dialog service that
// answers for nobody, and the per-port lock.
#include "Argumentos.h"
#include "DialogosServico.h"
#include "Erro.h"
#include "Saida.h"
#include "TravaPorta.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(Argumentos, OpcoesConhecidasEDesconhecidas)
{
    struct Caso {
        const char* nome;
        QStringList args;
        bool servico, ajuda, versao, erro;
        bool estado = false;
    };
    const Caso casos[] = {
        {"nenhum", {}, false, false, false, false},
        {"servico", {"--servico"}, true, false, false, false},
        {"ajuda_curta", {"-h"}, false, true, false, false},
        {"ajuda", {"--servico", "--help"}, true, true, false, false},
        {"versao", {"--version"}, false, false, true, false},
        {"desconhecida", {"--servico", "--porta=1"}, true, false, false, true},
        {"posicional", {"posto.fdb"}, false, false, false, true},
        {"servico_de_um_traco", {"-servico"}, false, false, false, true},
        {"estado", {"--estado"}, false, false, false, false, true},
        {"estado_com_servico", {"--servico", "--estado"}, true, false, false, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const TArgumentos a = LeArgumentos(QStringList{QStringLiteral("zentroq")} + c.args);
        EXPECT_EQ(a.Servico, c.servico);
        EXPECT_EQ(a.Ajuda, c.ajuda);
        EXPECT_EQ(a.Versao, c.versao);
        EXPECT_EQ(a.Estado, c.estado);
        EXPECT_EQ(!a.Erro.isEmpty(), c.erro) << a.Erro.toStdString();
        if (c.erro)
            EXPECT_TRUE(a.Erro.contains(c.args.last()));
    }
}

TEST(Argumentos, PastasSeguemComSeusValoresParaSeremConferidas)
{
    const TArgumentos a =
        LeArgumentos({"zentroq", "--servico", "--pasta-dados", "/var/lib/zentroq", "--pasta-logs=/var/log/zentroq"});
    EXPECT_TRUE(a.Erro.isEmpty()) << a.Erro.toStdString();
    EXPECT_EQ(a.Pastas, (QStringList{"--pasta-dados", "/var/lib/zentroq", "--pasta-logs=/var/log/zentroq"}));
    // A folder option's value is never taken for an argument of its own.
    EXPECT_TRUE(LeArgumentos({"zentroq", "--pasta-dados", "--servico"}).Erro.isEmpty());
}

TEST(Argumentos, OpcoesDoToolkitFicamParaEleQuandoHaJanela)
{
    const QStringList args{"zentroq", "-platform", "offscreen", "-style=fusion", "--servico"};
    const TArgumentos a = LeArgumentos(args, true);
    EXPECT_TRUE(a.Erro.isEmpty()) << a.Erro.toStdString();
    EXPECT_TRUE(a.Servico);
    // The service has no toolkit: the same line is a mistake there.
    EXPECT_FALSE(LeArgumentos(args).Erro.isEmpty());
    EXPECT_FALSE(LeArgumentos({"zentroq", "--platform", "x"}, true).Erro.isEmpty());
}

class DialogosServico : public ::testing::Test {
protected:
    TDialogosServico Dialogos{[this](const QString& l) { Linhas << l; }, [this] { return Fim; }};
    QStringList Linhas;
    bool Fim = false;
};

TEST_F(DialogosServico, PerguntaRespondeSimAteOPedidoDeFimDepoisNao)
{
    EXPECT_TRUE(Dialogos.PerguntaInformando(
        QStringLiteral("Impossível conectar ao banco de dados. \rDeseja tentar novamente?")));
    Fim = true;
    EXPECT_FALSE(Dialogos.PerguntaInformando(
        QStringLiteral("Impossível conectar ao banco de dados. \rDeseja tentar novamente?")));
    EXPECT_EQ(Linhas, (QStringList{
                          QStringLiteral("[serviço] Informação: Impossível conectar ao banco de dados. Deseja tentar "
                                         "novamente? - resposta do serviço: Sim"),
                          QStringLiteral("[serviço] Informação: Impossível conectar ao banco de dados. Deseja tentar "
                                         "novamente? - resposta do serviço: Não"),
                      }));
    // A box with only OK passes whatever happens.
    EXPECT_TRUE(Dialogos.Mostra(TTipoDialogo::Erro, QStringLiteral("zentroq"), QStringLiteral("a\r\nb\rc"),
                                TBotoesDialogo::Ok));
    EXPECT_EQ(Linhas.last(), QStringLiteral("[serviço] Erro: a b c"));
}

TEST_F(DialogosServico, MensagemRepetidaViraUmaLinhaEUmaContagem)
{
    for (int i = 0; i < 5; ++i) Dialogos.Erro(QStringLiteral("Erro ao ler abastecimento"));
    Dialogos.Erro(QStringLiteral("outra"));
    EXPECT_EQ(Linhas, (QStringList{
                          QStringLiteral("[serviço] Erro: Erro ao ler abastecimento"),
                          QStringLiteral("[serviço] a mensagem anterior repetiu-se mais 4 vez(es)"),
                          QStringLiteral("[serviço] Erro: outra"),
                      }));
}

// An attached window shows the core's messages as notices: each question
// with the answer the service took, each message once however often the
// log counts it.
TEST_F(DialogosServico, AvisosDizemARespostaTomadaEUmaVezSo)
{
    QStringList avisos;
    Dialogos.DefineOuvintes({}, {}, [&avisos](const QString& t) { avisos << t; });
    const QString pergunta = QStringLiteral("Impossível conectar ao banco de dados. \rDeseja tentar novamente?");
    EXPECT_TRUE(Dialogos.PerguntaInformando(pergunta));
    EXPECT_TRUE(Dialogos.PerguntaInformando(pergunta));
    Fim = true;
    EXPECT_FALSE(Dialogos.PerguntaInformando(pergunta));
    Dialogos.Erro(QStringLiteral("Erro ao ler abastecimento"));
    Dialogos.Erro(QStringLiteral("Erro ao ler abastecimento"));
    EXPECT_EQ(avisos, (QStringList{
                          QStringLiteral("Impossível conectar ao banco de dados. \nDeseja tentar novamente? — "
                                         "respondida pelo serviço: Sim"),
                          QStringLiteral("Impossível conectar ao banco de dados. \nDeseja tentar novamente? — "
                                         "respondida pelo serviço: Não"),
                          QStringLiteral("Erro ao ler abastecimento"),
                      }));
}

TEST_F(DialogosServico, LogQueFalhaNaoImpedeAResposta)
{
    TDialogosServico d([](const QString&) { throw EErro(QStringLiteral("disco cheio")); }, [] { return false; });
    EXPECT_TRUE(d.Pergunta(QStringLiteral("Continuar?")));
}

// A start-up failure that only a person can mend must not be restarted by
// the unit, or the error log fills with the same failure every few seconds:
// every such status is in RestartPreventExitStatus, and no other.
TEST(UnidadeDoServico, NaoReiniciaAsFalhasQueSoUmaPessoaCorrige)
{
    QFile unidade(QStringLiteral(ZENTROQ_UNIDADE));
    ASSERT_TRUE(unidade.open(QIODevice::ReadOnly));
    QStringList listados;
    for (const QByteArray& linha : unidade.readAll().split('\n'))
        if (linha.startsWith("RestartPreventExitStatus="))
            listados = QString::fromUtf8(linha.mid(linha.indexOf('=') + 1)).split(QChar(' '), Qt::SkipEmptyParts);
    QStringList esperados;
    for (TSaida s : {TSaida::Argumentos, TSaida::Configuracao, TSaida::SemConcentrador, TSaida::PortaSerial,
                     TSaida::OutraInstancia, TSaida::Biblioteca, TSaida::SenhaDeExemplo})
        esperados << QString::number(CodigoSaida(s));
    listados.sort();
    esperados.sort();
    EXPECT_EQ(listados, esperados);
}

// The service offers the station on the system bus: the unit wants it and
// comes after it, without requiring it (the service collects without one).
TEST(UnidadeDoServico, VemDepoisDoBarramentoSemDependerDele)
{
    QFile unidade(QStringLiteral(ZENTROQ_UNIDADE));
    ASSERT_TRUE(unidade.open(QIODevice::ReadOnly));
    QStringList depois, quer, exige;
    for (const QByteArray& linha : unidade.readAll().split('\n')) {
        const QString l = QString::fromUtf8(linha).trimmed();
        const QString valor = l.mid(l.indexOf(QChar('=')) + 1);
        if (l.startsWith(QStringLiteral("After=")))
            depois << valor.split(QChar(' '), Qt::SkipEmptyParts);
        else if (l.startsWith(QStringLiteral("Wants=")))
            quer << valor.split(QChar(' '), Qt::SkipEmptyParts);
        else if (l.startsWith(QStringLiteral("Requires=")) || l.startsWith(QStringLiteral("BindsTo=")))
            exige << valor.split(QChar(' '), Qt::SkipEmptyParts);
    }
    EXPECT_TRUE(depois.contains(QStringLiteral("dbus.socket"))) << depois.join(' ').toStdString();
    EXPECT_TRUE(quer.contains(QStringLiteral("dbus.socket"))) << quer.join(' ').toStdString();
    EXPECT_FALSE(exige.contains(QStringLiteral("dbus.socket")));
    EXPECT_FALSE(exige.contains(QStringLiteral("dbus.service")));
}

TEST(TravaPorta, UmProgramaPorPorta)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    TTravaPorta primeiro, segundo, outraPorta;
    ASSERT_EQ(primeiro.Obtem(pasta.path(), 1), TTravaPorta::TResultado::Obtida);
    ASSERT_EQ(segundo.Obtem(pasta.path(), 1), TTravaPorta::TResultado::Ocupada);
    EXPECT_TRUE(segundo.Mensagem().contains(QStringLiteral("porta COM1")));
    EXPECT_TRUE(segundo.Mensagem().contains(QStringLiteral("(processo %1 ").arg(::getpid())));
    EXPECT_TRUE(segundo.Mensagem().contains(TTravaPorta::Arquivo(pasta.path(), 1)));
    EXPECT_EQ(outraPorta.Obtem(pasta.path(), 2), TTravaPorta::TResultado::Obtida);
    // Freed when the holder lets go, as when it ends.
    primeiro.Libera();
    EXPECT_EQ(segundo.Obtem(pasta.path(), 1), TTravaPorta::TResultado::Obtida);
}

// The PID written in the file may be a program long gone (a later holder
// that could only open the file for reading never wrote itself in): the
// message names the process the kernel says holds the lock.
TEST(TravaPorta, MensagemNomeiaQuemTemATravaEnaoOPidEscritoNoArquivo)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    TTravaPorta primeiro, segundo;
    ASSERT_EQ(primeiro.Obtem(pasta.path(), 1), TTravaPorta::TResultado::Obtida);
    QFile arquivo(TTravaPorta::Arquivo(pasta.path(), 1));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    arquivo.write("999999999\n");
    arquivo.close();
    ASSERT_EQ(segundo.Obtem(pasta.path(), 1), TTravaPorta::TResultado::Ocupada);
    EXPECT_TRUE(segundo.Mensagem().contains(QStringLiteral("processo %1 ").arg(::getpid())))
        << segundo.Mensagem().toStdString();
    EXPECT_FALSE(segundo.Mensagem().contains(QStringLiteral("999999999"))) << segundo.Mensagem().toStdString();
}

TEST(TravaPorta, PastaInexistenteNaoEOcupada)
{
    QTemporaryDir pasta;
    TTravaPorta t;
    EXPECT_EQ(t.Obtem(QDir(pasta.path()).filePath(QStringLiteral("nao/existe")), 1),
              TTravaPorta::TResultado::Indisponivel);
    EXPECT_TRUE(t.Mensagem().contains(QStringLiteral("COM1")));
}

}  // namespace
