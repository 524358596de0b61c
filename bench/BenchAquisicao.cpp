// What the database side of a polling tick costs: one fueling through intake
// and storage, on an empty table and on one that holds years of fuelings,
// and one status pass; each beside the bare statement it is built on, on the
// same connection, measured in turns.
#include "Acrescimo.h"
#include "AmbienteTeste.h"
#include "BancoTeste.h"
#include "Comparacao.h"
#include "ConcentradorRoteiro.h"
#include "ConfereEncerrantes.h"
#include "Conexao.h"
#include "Consulta.h"
#include "DialogosRoteiro.h"
#include "Erro.h"
#include "Aquisicao.h"
#include "Relogio.h"
#include "Transacao.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

// The demo station's nozzles at the concentrator.
const char* const BicosDemo[] = {"04", "05", "06", "07", "08", "09", "0A", "0B", "44", "45", "46"};

// New fuelings go far past anything stored, and under a sequence number of
// their own, as on a station whose IDs have gone round many times.
constexpr int SequenciaDoPosto = 500;

std::runtime_error Falha(const QString& texto)
{
    return std::runtime_error(texto.toStdString());
}

// The acquisition core wired to one station database as start-up leaves it, with a
// scripted concentrator.
class TPosto {
public:
    explicit TPosto(std::unique_ptr<TBancoTeste> banco) : Banco(std::move(banco))
    {
        if (!Pasta.isValid())
            throw Falha(QStringLiteral("temporary folder"));
        Banco->Executa(QStringLiteral("update ParaPosto set SequenciaAbast = %1").arg(SequenciaDoPosto));
        TAmbiente a = AmbienteDeTeste(Relogio, Dialogos, Pasta.path(), Pasta.path());
        a.MostraErroAplicacao = [this](const QString& m) { Erros << m; };
        Aquisicao = std::make_unique<TAquisicao>(a);
        Banco->ConfiguraConexao(*Aquisicao->CnBralvex);
        Aquisicao->CnBralvex->Abre();
        Aquisicao->AbreParametros();
        auto c = std::make_unique<TConcentradorRoteiro>();
        Conc = c.get();
        Aquisicao->Concentrador = std::move(c);
    }

    // The next fueling, at a moment and ID nobody has used, on the nozzles in turn.
    TAbastecimento ProximoRegistro()
    {
        const QDateTime quando = QDateTime(QDate(2030, 1, 1), QTime(0, 0)).addSecs(qint64(Feitos) * 37);
        const double litros = 10.0 + (Feitos % 50);
        const TAbastecimento r = TConcentradorRoteiro::Abastecimento(
            QString::fromLatin1(BicosDemo[Feitos % std::size(BicosDemo)]), quando.date().toString("dd/MM/yyyy"),
            quando.time().toString("hh:mm:ss"), litros, 5.89, litros * 5.89, Feitos % 9998 + 1, 1000 + Feitos);
        ++Feitos;
        return r;
    }

    void Abastece() { Aquisicao->ProcessaAbastecimento(ProximoRegistro()); }

    // What went wrong while measuring, if anything: every fueling stored, no
    // error shown or logged.
    QString Conferencia()
    {
        if (!Dialogos.Mostrados.isEmpty())
            return Dialogos.Mostrados.first().Texto;
        const int guardados =
            Banco->Valor(QStringLiteral("select count(*) from MvAbast where Sequencia = %1").arg(SequenciaDoPosto))
                .toInt();
        if (guardados != Feitos)
            return QStringLiteral("%1 fuelings handed over, %2 stored").arg(Feitos).arg(guardados);
        return QString();
    }

    std::unique_ptr<TBancoTeste> Banco;
    QTemporaryDir Pasta;
    TRelogioFixo Relogio{QDateTime(QDate(2030, 1, 1), QTime(8, 0))};
    TDialogosRoteiro Dialogos;
    QStringList Erros;
    std::unique_ptr<TAquisicao> Aquisicao;
    TConcentradorRoteiro* Conc = nullptr;
    int Feitos = 0;
};

// One INSERT into MvAbast with its fifteen values, prepared once, in
// auto-commit on the core's own connection: the least a fueling can cost.
class TInsercaoNua {
public:
    explicit TInsercaoNua(TConexao& conexao) : Cn(conexao) {}

    void Insere()
    {
        static const QString Sql = QStringLiteral(
            "insert into MvAbast (Data, Hora, CodBico, Combustivel, Litragem, Valor, CodProd, CodGrade, CodFid, "
            "PrecoUnit, Desconto, Emitido, Id, Sequencia, EncerranteFinal) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?, ?)");
        const QDateTime quando = QDateTime(QDate(2031, 1, 1), QTime(0, 0)).addSecs(qint64(Feitas) * 37);
        Cn.Executa(Sql, {quando.date(), quando.time().toString("hh:mm:ss"),
                         QStringLiteral("%1").arg(Feitas % 11 + 1, 3, 10, QLatin1Char('0')),
                         QStringLiteral("Gasolina Comum"), 20.5, 120.75, QStringLiteral("01"), QStringLiteral("01"),
                         QVariant(QMetaType::fromType<QString>()), 5.89, 0.0, QStringLiteral("N"), Feitas % 9998 + 1,
                         SequenciaDoPosto + 1 + Feitas / 9998, 1000.0 + Feitas});
        ++Feitas;
    }

private:
    TConexao& Cn;
    int Feitas = 0;
};

// What keeping a fueling safe costs at the least beside its insert: one
// record-sized line appended to a file on the same disk and flushed to it.
class TAnexoSincronizado {
public:
    explicit TAnexoSincronizado(const QString& pasta) : Arquivo(pasta + QStringLiteral("/anexo")) {}
    void Acrescenta()
    {
        if (AcrescentaAoArquivo(Arquivo, Linha, true).Erro != 0)
            throw std::runtime_error("append failed");
    }

private:
    QString Arquivo;
    QByteArray Linha = QByteArray(300, 'x') + '\n';
};

void Confere(benchmark::State& estado, TPosto& posto)
{
    const QString erro = posto.Conferencia();
    if (!erro.isEmpty())
        estado.SkipWithError(erro.toStdString().c_str());
}

void BM_AbastecimentoContraInsercao(benchmark::State& estado)
{
    try {
        TPosto posto(std::make_unique<TBancoTeste>(TBancoTeste::Conteudo::Demo));
        TInsercaoNua nua(*posto.Aquisicao->CnBralvex);
        TAnexoSincronizado anexo(posto.Pasta.path());
        for (int i = 0; i < 30; ++i) {
            posto.Abastece();
            nua.Insere();
            anexo.Acrescenta();
        }
        bancada::TPar par("one fueling through intake+storage / bare insert + flushed append", "ProcessaAbastecimento",
                          "auto-committed prepared INSERT into MvAbast and one flushed 300-byte append", 1.5);
        for (auto _ : estado)
            par.Turno(
                estado, [&] { posto.Abastece(); },
                [&] {
                    nua.Insere();
                    anexo.Acrescenta();
                });
        par.Publica(estado);
        Confere(estado, posto);
    } catch (const std::exception& e) {
        estado.SkipWithError(e.what());
    }
}
BENCHMARK(BM_AbastecimentoContraInsercao)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);

// A million fuelings, 1000 a day over 1000 days on the demo nozzles, with
// their IDs going round as the concentrator's do. Built inside the engine in
// one block, with forced writes off only while it runs; the database is
// measured with them on again, as a station runs.
std::unique_ptr<TBancoTeste> BancoComUmMilhao()
{
    auto banco = std::make_unique<TBancoTeste>(TBancoTeste::Conteudo::Demo);
    banco->Conexao().Fecha();  // the embedded engine lets one process at a time in
    const QString arquivo = banco->Caminho();
    auto executa = [](const QString& programa, const QStringList& args, const QByteArray& entrada, int limiteMs) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(programa, args);
        if (!p.waitForStarted(10000))
            throw Falha(programa + QStringLiteral(" could not be run"));
        p.write(entrada);
        p.closeWriteChannel();
        const bool terminou = p.waitForFinished(limiteMs);
        const QString saida = QString::fromUtf8(p.readAll());
        if (!terminou || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw Falha(programa + QStringLiteral(" failed: ") + saida);
    };
    const QStringList credenciais{QStringLiteral("-user"), TBancoTeste::Usuario(), QStringLiteral("-password"),
                                  TBancoTeste::Senha()};
    executa(QStringLiteral("gfix"),
            credenciais + QStringList{QStringLiteral("-write"), QStringLiteral("async"), arquivo}, {}, 60000);
    const QByteArray script = R"(SET SQL DIALECT 1;
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE d INTEGER = 0;
  DECLARE k INTEGER;
  DECLARE s INTEGER;
  DECLARE h INTEGER;
  DECLARE m INTEGER;
  DECLARE q INTEGER;
  DECLARE id INTEGER = 1;
  DECLARE seq INTEGER = 0;
  DECLARE n INTEGER = 0;
  DECLARE hora VARCHAR(8);
  DECLARE bico VARCHAR(5);
  DECLARE dia DATE;
BEGIN
  WHILE (d < 1000) DO
  BEGIN
    dia = CAST('01.01.2020' AS DATE) + d;
    k = 0;
    WHILE (k < 1000) DO
    BEGIN
      s = k * 86;
      h = (s - MOD(s, 3600)) / 3600;
      m = (MOD(s, 3600) - MOD(s, 60)) / 60;
      q = MOD(s, 60);
      hora = LPAD(h, 2, '0') || ':' || LPAD(m, 2, '0') || ':' || LPAD(q, 2, '0');
      -- dialect 1 gives MOD(k, 11) + 1 as a floating-point number: uncast, nozzle 1 would be '1.0'
      bico = LPAD(CAST(MOD(k, 11) + 1 AS INTEGER), 3, '0');
      INSERT INTO MvAbast (Data, Hora, CodBico, Combustivel, Litragem, Valor, CodProd, CodGrade, CodFid,
                           PrecoUnit, Desconto, Emitido, Id, Sequencia, EncerranteFinal)
        VALUES (:dia, :hora, :bico, 'Gasolina Comum', 20.5, 120.75, '01', '01', NULL,
                5.89, 0, 'S', :id, :seq, 1000 + :n);
      n = n + 1;
      id = id + 1;
      IF (id > 9999) THEN BEGIN id = 1; seq = seq + 1; END
      k = k + 1;
    END
    d = d + 1;
  END
END^
SET TERM ; ^
COMMIT;
)";
    executa(QStringLiteral("isql-fb"),
            {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-u"), TBancoTeste::Usuario(),
             QStringLiteral("-p"), TBancoTeste::Senha(), arquivo},
            script, 30 * 60 * 1000);
    executa(QStringLiteral("gfix"),
            credenciais + QStringList{QStringLiteral("-write"), QStringLiteral("sync"), arquivo}, {}, 60000);
    banco->Conexao().Abre();
    const int linhas = banco->Valor(QStringLiteral("select count(*) from MvAbast")).toInt();
    if (linhas != 1000000)
        throw Falha(QStringLiteral("the big table holds %1 fuelings").arg(linhas));
    return banco;
}

void BM_AbastecimentoTabelaGrande(benchmark::State& estado)
{
    try {
        std::unique_ptr<TBancoTeste> grande;
        bancada::Anota("building 1,000,000 fuelings (once per run)",
                       bancada::Cronometra([&] { grande = BancoComUmMilhao(); }));
        TPosto cheio(std::move(grande));
        TPosto vazio(std::make_unique<TBancoTeste>(TBancoTeste::Conteudo::Demo));
        for (int i = 0; i < 30; ++i) {
            cheio.Abastece();
            vazio.Abastece();
        }
        bancada::TPar par("one fueling, 1,000,000 stored / table empty", "1,000,000 fuelings stored",
                          "no fuelings stored", 1.5);
        for (auto _ : estado)
            par.Turno(
                estado, [&] { cheio.Abastece(); }, [&] { vazio.Abastece(); });
        par.Publica(estado);
        Confere(estado, cheio);
        Confere(estado, vazio);
    } catch (const std::exception& e) {
        estado.SkipWithError(e.what());
    }
}
BENCHMARK(BM_AbastecimentoTabelaGrande)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);

// The back office's totalizer report and a start-up's load of each nozzle's
// last totalizer, over the same million fuelings (1,000 days of 1,000).
void BM_EncerrantesTabelaGrande(benchmark::State& estado)
{
    try {
        std::unique_ptr<TBancoTeste> grande;
        bancada::Anota("building 1,000,000 fuelings (once per run)",
                       bancada::Cronometra([&] { grande = BancoComUmMilhao(); }));
        TConexao& cn = grande->Conexao();
        int quebras = 0;
        int bicos = 0;
        bancada::Anota("totalizer report over 1,000,000 fuelings", bancada::Cronometra([&] {
                           ConfereEncerrantes(
                               cn, {}, [&](const TQuebraEncerrante&) { ++quebras; },
                               [&](const TTotalBicoEncerrante&) { ++bicos; });
                       }));
        bancada::AnotaContagem("nozzles walked by the report", bicos);
        bancada::AnotaContagem("breaks the report named", quebras);
        // The day after the last stored one, as a start-up on the next morning.
        const QDate amanha = QDate(2020, 1, 1).addDays(1000);
        for (auto _ : estado) {
            TContinuidadeEncerrantes continuidade;
            const double s = bancada::Cronometra([&] { CarregaUltimosEncerrantes(cn, amanha, continuidade); });
            estado.SetIterationTime(s);
            if (!continuidade.Ultima(QStringLiteral("001")))
                throw Falha(QStringLiteral("the start-up load found no totalizer for nozzle 001"));
        }
    } catch (const std::exception& e) {
        estado.SkipWithError(e.what());
    }
}
BENCHMARK(BM_EncerrantesTabelaGrande)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// Every status letter the station publishes, position after position.
QString Status48()
{
    const QString letras = QStringLiteral("LPFCABE");
    QString s;
    for (int p = 0; p < 48; ++p) s += letras.at(p % letras.size());
    return s;
}

// The same letters one position further on: every position changes.
QString Status48Deslocado()
{
    const QString s = Status48();
    return s.mid(1) + s.left(1);
}

// What a pass that writes everything comes down to: one transaction of the
// 128 updates of the 32 positions that have nozzle addresses, the statement
// prepared once, each nozzle's letter changing every time.
class TAtualizacoesNuas {
public:
    explicit TAtualizacoesNuas(TConexao& conexao) : Cn(conexao) {}
    void Passa()
    {
        static const QString Sql =
            QStringLiteral("UPDATE BOMBAS SET BOMBAS.statusbico = ? Where BOMBAS.codconcentrador = ?");
        const QString letras = (Vez++ % 2) ? Status48Deslocado() : Status48();
        Cn.Inicia();
        for (int p = 1; p <= 32; ++p)
            for (int i = 0; i < 4; ++i)
                Cn.Executa(Sql, {QString(letras.at(p - 1)),
                                 QStringLiteral("%1").arg(p + 3 + 64 * i, 3, 10, QLatin1Char('0'))});
        Cn.Confirma();
    }

private:
    TConexao& Cn;
    int Vez = 0;
};

void ConferePassagem(TPosto& posto, const QString& status)
{
    posto.Conc->Status = status;
    posto.Aquisicao->PublicaStatusBicos();
    // Position 7 (nozzle 010) must hold the seventh letter of what was published.
    if (posto.Banco->Valor(QStringLiteral("select statusbico from Bombas where CodConcentrador = '010'")).toString()
        != status.mid(6, 1))
        throw Falha(QStringLiteral("the status pass did not write position 7"));
}

// A station where nothing changes: the pass only reads.
void BM_StatusSemMudanca(benchmark::State& estado)
{
    try {
        TPosto posto(std::make_unique<TBancoTeste>(TBancoTeste::Conteudo::Demo));
        ConferePassagem(posto, Status48());
        TConexao& cn = *posto.Aquisicao->CnBralvex;
        const QString select = QStringLiteral("select CodConcentrador, StatusBico from Bombas");
        auto leitura = [&] { cn.Executa(select, {}); };
        for (int i = 0; i < 20; ++i) {
            posto.Aquisicao->PublicaStatusBicos();
            leitura();
        }
        const quint64 antes = cn.TransacoesIniciadas();
        posto.Aquisicao->PublicaStatusBicos();
        bancada::AnotaContagem("transactions started by one idle status pass",
                               double(cn.TransacoesIniciadas() - antes));
        bancada::TPar par("status pass, nothing changed / one select of Bombas", "PublicaStatusBicos",
                          "select of Bombas in a read-only transaction of its own", 1.5);
        for (auto _ : estado)
            par.Turno(
                estado, [&] { posto.Aquisicao->PublicaStatusBicos(); }, leitura);
        par.Publica(estado);
        Confere(estado, posto);
    } catch (const std::exception& e) {
        estado.SkipWithError(e.what());
    }
}
BENCHMARK(BM_StatusSemMudanca)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);

// Every position changes at every pass.
void BM_StatusTudoMuda(benchmark::State& estado)
{
    try {
        TPosto posto(std::make_unique<TBancoTeste>(TBancoTeste::Conteudo::Demo));
        ConferePassagem(posto, Status48());
        ConferePassagem(posto, Status48Deslocado());
        TAtualizacoesNuas nuas(*posto.Aquisicao->CnBralvex);
        int vez = 0;
        auto passagem = [&] {
            posto.Conc->Status = (vez++ % 2) ? Status48Deslocado() : Status48();
            posto.Aquisicao->PublicaStatusBicos();
        };
        for (int i = 0; i < 6; ++i) {
            passagem();
            nuas.Passa();
        }
        bancada::TPar par("status pass, every position changed / 128 bare updates in one transaction",
                          "PublicaStatusBicos", "one transaction of 128 prepared UPDATEs", 1.3);
        for (auto _ : estado) par.Turno(estado, passagem, [&] { nuas.Passa(); });
        par.Publica(estado);
        Confere(estado, posto);
    } catch (const std::exception& e) {
        estado.SkipWithError(e.what());
    }
}
BENCHMARK(BM_StatusTudoMuda)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    return bancada::Executa(argc, argv);
}
