// The once-a-second polling tick: one fueling at most, the nozzles' status
// when the station asks for it, and the searching animation.
#include "Aquisicao.h"

#include "Concentrador.h"
#include "Conexao.h"
#include "Consulta.h"
#include "Erro.h"
#include "Registros.h"

#include <QCoreApplication>
#include <QTimer>

const QString TAquisicao::TextoProcurando = QStringLiteral(" Procurando Abastecimentos");

namespace {
constexpr int PassosAnimacao = 13;

// The timer is off for the whole tick, so ticks never nest, and on again
// however the tick ends; starting it again restarts the period, so the next
// tick comes a full second after the end of this one.
class TReligaTimer {
public:
    TReligaTimer(QTimer* timer, const bool& suspenso) : Timer(timer), Suspenso(suspenso) { Timer->stop(); }
    // An operator form that holds a transaction open keeps it off until it ends.
    ~TReligaTimer()
    {
        if (!Suspenso)
            Timer->start();
    }
    TReligaTimer(const TReligaTimer&) = delete;
    TReligaTimer& operator=(const TReligaTimer&) = delete;

private:
    QTimer* Timer;
    const bool& Suspenso;
};
}  // namespace

void TAquisicao::AnimaStatus()
{
    const QString texto = TextoStatus_;
    if (!texto.startsWith(TextoProcurando))
        return;
    const QString pontos = texto.mid(TextoProcurando.size());
    if (pontos.size() > PassosAnimacao || pontos.count(QLatin1Char('.')) != pontos.size())
        return;
    const int n = pontos.size() == PassosAnimacao ? 0 : int(pontos.size()) + 1;
    DefineTextoStatus(TextoProcurando + QString(n, QLatin1Char('.')));
}

void TAquisicao::LeConcentradorTimer()
{
    // The error box of a failed tick runs its own message loop, which keeps
    // delivering ticks; a failure that persists must not open one more box
    // per second.
    if (CaixaErroAberta_)
        return;
    // An operator form's database call waits for its server and lets events
    // run meanwhile: the tick comes again once it has ended.
    if (CnBralvex->Ocupada())
        return;

    QString erro;
    bool falhou = false;
    {
        TReligaTimer religa(LeConcentrador, PollingSuspenso_);
        try {
            AnimaStatus();
            // While the database cannot be reached nothing is taken in; a
            // fueling kept from an earlier tick goes before any new one.
            if (AtendeBancoInacessivel()) {
                try {
                    Leitor_->Le();
                } catch (const std::exception& e) {
                    RegistraErro(QStringLiteral("Erro ao ler abastecimento: ") + Mensagem(e));
                }
            }

            if (!CnBralvex->Perdida()
                && Armazenamento_->Parametro(QStringLiteral("visualizastatusbomba")).toString()
                       == QStringLiteral("S")) {
                // A pass that keeps failing the same way (a trigger refusing
                // one nozzle's letter) is told once, in the error log and in
                // the error box, and once more when it passes.
                SilenciaStatus_ = !FalhaStatus_.isEmpty();
                try {
                    PublicaStatusBicos();
                    SilenciaStatus_ = false;
                    if (!FalhaStatus_.isEmpty()) {
                        FalhaStatus_.clear();
                        RegistraErro(QStringLiteral("Status dos bicos voltou a ser gravado"));
                    }
                } catch (const std::exception& e) {
                    SilenciaStatus_ = false;
                    // A server that went away is the reconnect's business,
                    // not one error box a second.
                    if (CnBralvex->Perdida()) {
                        SaudeBanco_->NotaInacessivel();
                    } else {
                        const QString mensagem = Mensagem(e);
                        if (mensagem != FalhaStatus_) {
                            FalhaStatus_ = mensagem;
                            throw;
                        }
                    }
                }
            }

            QCoreApplication::processEvents();
        } catch (const std::exception& e) {
            erro = Mensagem(e);
            falhou = true;
        }
    }
    AtualizaSaude();
    // Shown after the timer is on again, as an error leaving the tick would be.
    // A program that is ending asks nobody anything: the error log has it.
    if (falhou && Encerrando_) {
        Anota(erro);
        return;
    }
    if (falhou) {
        CaixaErroAberta_ = true;
        try {
            TMensagem m;
            m.Tipo = TMensagem::TTipo::Aplicacao;
            m.Texto = erro;
            Face_->Mensagem(m);
        } catch (...) {
            CaixaErroAberta_ = false;
            return;
        }
        CaixaErroAberta_ = false;
    }
}
