// Copies the concentrator's status letter of every position into the nozzles
// table, where the station's other programs read it.
#include "StatusBicos.h"

#include "ArquivosLog.h"

#include "CodigoBico.h"
#include "Concentrador.h"
#include "Conexao.h"
#include "Consulta.h"
#include "Erro.h"
#include "Texto.h"
#include "Transacao.h"

#include <QList>
#include <QVariant>

#include <algorithm>
#include <array>

namespace {
const QString SqlStatus = QStringLiteral(
    "UPDATE BOMBAS SET BOMBAS.statusbico = :PStatusBico Where BOMBAS.codconcentrador = :PCodConcentrador");

// Every nozzle on the concentrator with its letter; a station has a few
// dozen, and reading them all costs less than naming the ones concerned.
const QString SqlLeitura = QStringLiteral(
    "Select BOMBAS.codconcentrador, BOMBAS.statusbico From BOMBAS Where BOMBAS.codconcentrador Is Not Null");

const QString LetrasPublicadas = QStringLiteral("ABCEFLP");

constexpr int Linhas = TCodigoBico::PosicoesComCanal;
}  // namespace

TCanal TStatusBicos::CodigosDoCanal(const QString& codigo)
{
    // Only a code as the table spells it (three digits) names a position.
    int posicao = 0;
    try {
        const TCodigoBico c = TCodigoBico::DoTexto(codigo);
        if (c.Texto() == codigo)
            posicao = c.PosicaoNoCanal();
    } catch (const EErro&) {
    }
    TCanal canal;
    const auto codigos = TCodigoBico::CodigosDaPosicao(posicao);
    std::copy(codigos.begin(), codigos.end(), canal.Codigos);
    return canal;
}

TStatusBicos::TStatusBicos(TConexao* conexao, const std::unique_ptr<TConcentrador>& concentrador,
                           const TRelogio& relogio, TArquivosLog& logs, std::function<void()> silencioMudou)
    : Conexao(conexao),
      Concentrador(concentrador),
      Relogio(relogio),
      Logs(logs),
      SilencioMudou(std::move(silencioMudou))
{
}

void TStatusBicos::Publica(bool calaErro)
{
    if (!Concentrador)
        throw EErro(QStringLiteral("O concentrador não foi iniciado"));
    QString status;
    const QDateTime pedida = Relogio.Agora();
    Concentrador->GetLeStatus(status);
    NotaRespostaConcentrador(!status.isEmpty(), pedida);

    struct TPosicao {
        int Numero;
        QString Letra;
        TCanal Canal;
    };
    // Every tick asks the same of the table: the addresses of each position
    // are looked up once.
    static const QList<TCanal> Canais = [] {
        QList<TCanal> c;
        for (int p = 1; p <= Linhas + 1; ++p) {
            TCanal canal;
            const auto codigos = TCodigoBico::CodigosDaPosicao(p);
            std::copy(codigos.begin(), codigos.end(), canal.Codigos);
            c.append(canal);
        }
        return c;
    }();
    QList<TPosicao> posicoes;
    posicoes.reserve(status.size());
    for (int p = 1; p <= status.size(); ++p) {
        const QChar letra = status.at(p - 1);
        if (!LetrasPublicadas.contains(letra))
            continue;
        const TCanal& canal = Canais.at(std::min<int>(p, Linhas + 1) - 1);
        // A position with no nozzle addresses has nothing to publish: an
        // update with an empty address would stamp the letter on every
        // nozzle that is not on the concentrator at all.
        if (canal.Codigos[0].isEmpty())
            continue;
        posicoes.append({p, QString(letra), canal});
    }
    if (posicoes.isEmpty())
        return;

    // Only the nozzles whose letter differs from what the table holds are
    // written, all in one transaction committed once. A read-only look comes
    // first, so an idle station costs the shared server one read a tick and
    // no write at all (a transaction that may write costs a forced write at
    // its commit even when it wrote nothing). The table ends as if every
    // letter had been written: a letter another program put in its place is
    // written back.
    auto falha = [this, calaErro](int posicao, const EErro& e) {
        if (!calaErro)
            Logs.RegistraErro(QStringLiteral("Erro ao tentar gravar status do bico ")
                              + ZerosEsquerda(QString::number(posicao), 2));
        throw EErro(QStringLiteral("Erro ao tentar gravar o status do bico") + e.Mensagem(), e);
    };
    // The letter each address is to hold. The addresses of the table are
    // the three-digit texts 004 to 227; a row holds one of them when its
    // address reads the same, blanks on the right aside (the table's own
    // comparison ignores them).
    constexpr int Enderecos = 256;
    QChar letraDe[Enderecos] = {};
    for (const TPosicao& p : posicoes)
        for (const QString& codigo : p.Canal.Codigos) letraDe[codigo.toInt()] = p.Letra.at(0);
    auto endereco = [](QString codigo) {
        while (codigo.endsWith(QLatin1Char(' '))) codigo.chop(1);
        if (codigo.size() != 3)
            return -1;
        int n = 0;
        for (QChar c : codigo) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
            n = n * 10 + (c.unicode() - '0');
        }
        return n < Enderecos ? n : -1;
    };
    // The addresses where some row does not hold its letter yet.
    using TDiferentes = std::array<bool, Enderecos>;
    auto le = [&] {
        TDiferentes diferentes{};
        const TConexao::TResultado r = Conexao->Executa(SqlLeitura, {});
        for (const QVariantList& linha : r.Linhas) {
            const int e = endereco(linha.at(0).toString());
            if (e < 0 || letraDe[e].isNull())
                continue;
            const QVariant& atual = linha.at(1);
            if (atual.isNull() || atual.toString() != QString(letraDe[e]))
                diferentes[e] = true;
        }
        return diferentes;
    };
    // A transaction already open on this connection belongs to whoever
    // opened it (the operator's forms have a connection of their own, so
    // today nothing does): the pass writes inside it and leaves its end to
    // its owner.
    const bool propria = Conexao->TransacoesAtivas() == 0;
    TDiferentes diferentes{};
    try {
        if (propria) {
            diferentes = le();
            if (std::find(diferentes.begin(), diferentes.end(), true) == diferentes.end())
                return;
            IniciaTransacao(*Conexao);
        }
        // Read again inside the writing transaction: what it writes is
        // decided by what the table holds now.
        diferentes = le();
    } catch (const EErro& e) {
        if (propria) {
            try {
                CancelaTransacao(*Conexao);
            } catch (const EErro&) {
            }
        }
        falha(posicoes.first().Numero, e);
    }

    TConsulta atualiza;
    atualiza.DefineConexao(Conexao);
    atualiza.DefineSql(SqlStatus);
    int primeiraGravada = 0;
    for (const TPosicao& p : posicoes) {
        for (const QString& codigo : p.Canal.Codigos) {
            if (!diferentes[codigo.toInt()])
                continue;
            try {
                atualiza.ParametroTexto(QStringLiteral("PStatusBico"), p.Letra);
                atualiza.ParametroTexto(QStringLiteral("PCodConcentrador"), codigo);
                atualiza.Executa();
                if (!primeiraGravada)
                    primeiraGravada = p.Numero;
            } catch (const EErro& e) {
                // What was written before the failure stays written.
                if (propria) {
                    try {
                        ConfirmaTransacao(*Conexao);
                    } catch (const EErro&) {
                    }
                }
                falha(p.Numero, e);
            }
        }
    }
    if (!propria)
        return;
    try {
        ConfirmaTransacao(*Conexao);
    } catch (const EErro& e) {
        falha(primeiraGravada ? primeiraGravada : posicoes.first().Numero, e);
    }
}

void TStatusBicos::NotaRespostaConcentrador(bool respondeu, const QDateTime& pedida)
{
    // A concentrator is silent when its status reads have gone unanswered
    // both for this long and this many times in a row. Time alone would
    // count two lost frames as silence when a loaded machine spaces its
    // ticks several seconds apart; a count alone would, when a test
    // polling interval puts dozens of ticks in a second. A line that loses
    // one frame in a hundred meets neither.
    constexpr qint64 SilencioMinimoMs = 5000;
    constexpr int LeiturasSilencioMinimo = 3;

    const QDateTime agora = Relogio.Agora();
    QString linha;
    if (respondeu) {
        if (SilencioDeclarado_)
            linha = QStringLiteral("O concentrador voltou a responder depois de %1 s sem resposta")
                        .arg(SilencioDesde_.secsTo(agora));
        SilencioDesde_ = QDateTime();
        LeiturasSemResposta_ = 0;
    } else {
        // A read the concentrator leaves unanswered returns only once the
        // library has given up on it: the silence began when it was asked.
        if (!SilencioDesde_.isValid())
            SilencioDesde_ = pedida;
        ++LeiturasSemResposta_;
        if (!SilencioDeclarado_ && LeiturasSemResposta_ >= LeiturasSilencioMinimo
            && SilencioDesde_.msecsTo(agora) >= SilencioMinimoMs)
            linha = QStringLiteral("O concentrador não responde: nenhuma posição respondeu à leitura de status");
    }
    if (linha.isEmpty())
        return;
    SilencioDeclarado_ = !respondeu;
    if (SilencioMudou)
        SilencioMudou();
    // A log that cannot be written must not cost the status pass.
    Logs.Anota(linha);
}
