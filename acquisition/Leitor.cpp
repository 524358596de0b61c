// How the reader keeps every fueling: see Leitor.h.
#include "Leitor.h"

#include "Armazenamento.h"

#include "ArquivosLog.h"
#include "Concentrador.h"
#include "Conexao.h"
#include "Consulta.h"
#include "AbastecimentoLido.h"
#include "Erro.h"
#include "Lacuna.h"
#include "Pendentes.h"
#include "Quarentena.h"
#include "Registros.h"
#include "Transacao.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

namespace {
const QString ArquivoDiario = QStringLiteral("DiarioZentroq");
const QString ArquivoPendentes = QStringLiteral("PendentesZentroq");

// Why storing a fueling failed, as far as keeping it goes. The same cause
// has the same name, which is what "told once per cause" compares.
enum class TTipoCausa {
    Passageira,  // held and tried again until it passes, however long that is
    Limitada,    // held and tried again for PrazoRecusa, then quarantined
    Definitiva,  // quarantined at once
};
struct TCausa {
    TTipoCausa Tipo;
    QString Nome;
};

TCausa Classifica(const std::exception& e)
{
    if (const auto* definitivo = dynamic_cast<const EErroDefinitivo*>(&e))
        return {TTipoCausa::Definitiva, definitivo->Causa()};
    const auto* erro = dynamic_cast<const EErro*>(&e);
    if (!erro)
        return {TTipoCausa::Passageira, QStringLiteral("falta de recursos do sistema")};
    switch (erro->Natureza()) {
    case TNaturezaErro::Inacessivel:
        return {TTipoCausa::Passageira, QStringLiteral("banco de dados inacessível")};
    case TNaturezaErro::Bloqueio:
        return {TTipoCausa::Passageira, QStringLiteral("registro bloqueado por outro programa")};
    case TNaturezaErro::Recusa:
        if (TConexao::FalhaDeArmazenamento(*erro))
            return {TTipoCausa::Passageira, QStringLiteral("erro de entrada/saída no banco de dados")};
        return {TTipoCausa::Limitada, QStringLiteral("recusado pelo banco de dados")};
    case TNaturezaErro::Outra:
        break;
    }
    // A file of the program's own (the day's activity log, the error log)
    // that the system would not write: a full disk, a folder that vanished,
    // a directory in the file's place, a stale network share. Whoever looks
    // after the PC mends it, and the sale waits for that, not in quarantine.
    if (erro->ErroSistema() != 0)
        return {TTipoCausa::Passageira, QStringLiteral("erro ao gravar arquivo: ")
                                            + QString::fromLocal8Bit(std::strerror(erro->ErroSistema()))};
    // Nobody foresaw it: neither held for ever nor dropped at once.
    return {TTipoCausa::Limitada, QStringLiteral("erro ao gravar o abastecimento")};
}

TEntradaDiario EntradaLida(const TEntradaDiario& original, const TAbastecimento& r)
{
    TEntradaDiario e = original;
    e.Tipo = TEntradaDiario::TTipo::Normal;
    e.Abastecimento = r;
    e.Relido = true;
    return e;
}
}  // namespace

TLeitor::TLeitor(TLigacoes ligacoes) : L(std::move(ligacoes))
{
    CarregaDiario();
}

void TLeitor::Le()
{
    if (HaRetidos())
        AtendeRetido();
    else
        ColheAbastecimento();
}

void TLeitor::CarregaDiario()
{
    const QDir dados(L.PastaDados);
    Diario_ = std::make_unique<TDiario>(dados.filePath(ArquivoDiario));
    if (L.PastaOcupada)
        return;  // another program's journal: not ours to read or cut
    for (const QString& p : Diario_->Carrega()) L.Logs->Anota(p);

    // The list earlier versions kept beside the program of fuelings to read
    // again after a database outage: its IDs become journal entries, in its
    // order, and the list goes once they are all in the journal.
    TPendentes antigos(QDir(L.PastaPrograma).filePath(ArquivoPendentes));
    if (QFile::exists(antigos.Arquivo())) {
        for (const QString& p : antigos.Carrega()) L.Logs->Anota(p);
        try {
            for (const TPendente& p : antigos.Lista()) Diario_->RegistraId(p.Id, p.Sequencia);
            if (!QFile::remove(antigos.Arquivo()))
                L.Logs->Anota(QStringLiteral("Não foi possível apagar o arquivo de abastecimentos pendentes ")
                      + antigos.Arquivo());
            else if (!antigos.Vazia())
                L.Logs->Anota(QStringLiteral("%1 abastecimento(s) pendente(s) de %2 passam para o diário e serão relidos do "
                                     "concentrador")
                          .arg(antigos.Lista().size())
                          .arg(antigos.Arquivo()));
        } catch (const EErro& e) {
            L.Logs->Anota(e.Mensagem());
        }
    }

    // A crash may have come after the commit and before the mark.
    for (const TEntradaDiario& e : Diario_->Abertas()) AVerificar_.insert(e.Numero);
    if (!Diario_->Vazio())
        L.Logs->Anota(QStringLiteral("%1 abastecimento(s) do diário serão gravados antes de novos abastecimentos")
                  .arg(Diario_->Abertas().size()));
}

bool TLeitor::HaRetidos() const
{
    // A journal that failed must take a line again before anything new is
    // taken: the fueling held in memory is the only one ever outside it.
    return !Diario_->Vazio() || SoNaMemoria_.has_value() || DiarioFalhou_;
}

qint32 TLeitor::UltimoEntregue() const
{
    return UltimoForaDoDiario_.value_or(Diario_->UltimoId());
}

quint64 TLeitor::RegistraNoDiario(const TEntradaDiario& e)
{
    // The IDs a gap check found missing before this fueling go in first, so
    // that they are stored first and nothing names this one as the last
    // handed over while they are only in memory.
    while (!LacunaPendente_.isEmpty()) {
        AVerificar_.insert(Diario_->RegistraId(LacunaPendente_.first(), -1));
        LacunaPendente_.removeFirst();
    }
    return Diario_->Registra(e.Abastecimento);
}

void TLeitor::ColheAbastecimento()
{
    if (!*L.Concentrador)
        throw EErro(QStringLiteral("O concentrador não foi iniciado"));
    // Only the form of record the program reads is asked for.
    TAbastecimento normal{};
    TAbastecimentoFid comFid{};
    if (*L.UsaFid)
        (*L.Concentrador)->GetLeAbastecimentoFID(comFid);
    else
        (*L.Concentrador)->GetLeAbastecimento(normal);
    const TAbastecimentoLido entregue = *L.UsaFid ? TAbastecimentoLido(comFid) : TAbastecimentoLido(normal);
    if (!entregue.Presente)
        return;
    TEntradaDiario e;
    e.Tipo = *L.UsaFid ? TEntradaDiario::TTipo::Fid : TEntradaDiario::TTipo::Normal;
    e.Abastecimento = entregue;
    e.Id = entregue.Id;
    Passo("entregue");

    // Whatever became of 9999 (stored, dropped, quarantined), the numbering
    // wrapped here and did not start again.
    const bool aposVirada = UltimoEntregue() == Lacuna::MaiorId && e.Id != Lacuna::MaiorId;
    if (VerificaLacuna_) {
        VerificaLacuna_ = false;
        VerificaLacuna(e.Id);
    }
    try {
        e.Numero = RegistraNoDiario(e);
        UltimoForaDoDiario_.reset();
        if (aposVirada)
            AposVirada_.insert(e.Numero);
        if (DiarioFalhou_) {
            DiarioFalhou_ = false;
            L.Logs->Anota(QStringLiteral("O diário de abastecimentos voltou a ser gravado"));
        }
    } catch (const EErro& erro) {
        // Nothing new is taken from the concentrator while this one is only
        // here; should the program die meanwhile, the gap check of the next
        // start reads it back by its ID.
        e.Numero = 0;
        SoNaMemoria_ = e;
        UltimoForaDoDiario_ = e.Id;
        if (aposVirada)
            AposVirada_.insert(0);
        if (!DiarioFalhou_) {
            DiarioFalhou_ = true;
            L.Logs->Anota(erro.Mensagem() + QStringLiteral(". O abastecimento ") + TQuarentena::Descreve(e)
                  + QStringLiteral(" fica na memória; nenhum novo abastecimento será lido até o diário voltar a ser "
                                   "gravado"));
        }
    }
    Passo("diario");
    AtendeRetido();
}

void TLeitor::AtendeRetido()
{
    if (SoNaMemoria_) {
        try {
            const quint64 n = RegistraNoDiario(*SoNaMemoria_);
            if (AVerificar_.remove(0))
                AVerificar_.insert(n);
            if (Recusas_.contains(0))
                Recusas_.insert(n, Recusas_.take(0));
            if (ComAtividade_.remove(0))
                ComAtividade_.insert(n);
            if (AposVirada_.remove(0))
                AposVirada_.insert(n);
            SoNaMemoria_.reset();
            UltimoForaDoDiario_.reset();
            DiarioFalhou_ = false;
            L.Logs->Anota(QStringLiteral("O diário de abastecimentos voltou a ser gravado"));
            VerificaLacuna_ = true;
        } catch (const EErro&) {
            // Still held in memory; it is tried for storage all the same.
        }
    } else if (DiarioFalhou_) {
        // Nothing is held, but a fueling stored from memory left the
        // journal's last ID behind: it goes in before anything new is taken,
        // which is also how a journal that can be written again is told.
        try {
            Diario_->AnotaUltimoId(UltimoEntregue());
            UltimoForaDoDiario_.reset();
            DiarioFalhou_ = false;
            L.Logs->Anota(QStringLiteral("O diário de abastecimentos voltou a ser gravado"));
        } catch (const EErro&) {
        }
    }
    if (!Diario_->Vazio())
        TomaEntrada(Diario_->Abertas().first());
    else if (SoNaMemoria_ && LacunaPendente_.isEmpty())
        // Not while IDs missing before it are in memory only: once this one
        // were stored, a restart would look for gaps only after it.
        TomaEntrada(*SoNaMemoria_);
}

TLeitor::TDesfecho TLeitor::TomaEntrada(const TEntradaDiario& entrada)
{
    TEntradaDiario e = entrada;
    TAbastecimentoLido d;
    if (e.Tipo == TEntradaDiario::TTipo::SoId) {
        TAbastecimento r{};
        try {
            if (!*L.Concentrador)
                throw EErro(QStringLiteral("O concentrador não foi iniciado"));
            (*L.Concentrador)->FLeRegistro(e.Id, r);
        } catch (const std::exception& x) {
            const QString causa = QStringLiteral("leitura por ID no concentrador");
            if (CausaRetencao_ != causa) {
                CausaRetencao_ = causa;
                L.Logs->Anota(QStringLiteral("Erro ao reler do concentrador o abastecimento ID %1 (nova tentativa a cada "
                                     "ciclo): ")
                          .arg(e.Id)
                      + Mensagem(x));
            }
            // Everything newer waits behind this entry: a read that keeps
            // failing (a library without the call, an ID the concentrator
            // errs on) is given up. Once one was, the next ones get a single
            // try while the reads keep failing.
            const int falhas = ++FalhasReleitura_[e.Numero];
            if (falhas < (ReleituraDesistida_ ? 1 : MaximoReleituras))
                return TDesfecho::Retido;
            ReleituraDesistida_ = true;
            L.Logs->Anota(QStringLiteral("O abastecimento ID %1 não pôde ser relido do concentrador depois de %2 "
                                 "tentativa(s); ele deve ser capturado manualmente. Último erro: ")
                      .arg(e.Id)
                      .arg(falhas)
                  + Mensagem(x));
            ConcluiEntrada(e);
            return TDesfecho::Concluido;
        }
        ReleituraDesistida_ = false;
        if (!r.Presente()) {
            L.Logs->Anota(QStringLiteral("O concentrador não devolveu o abastecimento ID %1; ele deve ser capturado "
                                 "manualmente")
                      .arg(e.Id));
            ConcluiEntrada(e);
            return TDesfecho::Concluido;
        }
        if (*L.UsaFid)
            L.Logs->Anota(QStringLiteral("Abastecimento ID %1 relido do concentrador pelo ID: a identificação (FID) não pôde "
                                 "ser recuperada e ele será gravado sem ela")
                      .arg(e.Id));
        e = EntradaLida(e, r);
        d = e.Abastecimento;
        // Read back because something went wrong around it: it may have
        // been stored already.
        AVerificar_.insert(e.Numero);
    } else {
        d = e.Abastecimento;
    }

    // While a fueling is tried again under a cause already told, the storage
    // writes no error line of its own.
    TArmazenamento::TTentativa tentativa;
    tentativa.ComFid = *L.UsaFid;
    tentativa.Retentativa = !CausaRetencao_.isEmpty() || Recusas_.contains(e.Numero);
    tentativa.SegueVirada = AposVirada_.contains(e.Numero);
    tentativa.ComAtividade = ComAtividade_.contains(e.Numero);
    // The entry may be stored already (a crash or a failure came after the
    // intake started): its ID found stored with another fueling is then no
    // restart of the numbering.
    tentativa.EmConferencia = AVerificar_.contains(e.Numero);

    try {
        if (!IntakeIgnora(d, L.Formatos))
            ConfereLegivel(d, L.Formatos);
        if (AVerificar_.contains(e.Numero) && L.Armazenamento->JaGravado(d)) {
            L.Logs->Anota(QStringLiteral("Abastecimento %1 já estava gravado: não será gravado de novo")
                      .arg(TQuarentena::Descreve(e)));
            ConcluiEntrada(e);
            return TDesfecho::Concluido;
        }
        L.Armazenamento->Intake(d, tentativa);
    } catch (const std::exception& x) {
        if (tentativa.ComAtividade)
            ComAtividade_.insert(e.Numero);
        return TrataFalha(e, &d, x);
    }
    if (tentativa.ComAtividade)
        ComAtividade_.insert(e.Numero);
    if (tentativa.Gravada && L.Gravado)
        L.Gravado(*tentativa.Gravada);
    Passo("confirmado");
    if (Recusas_.contains(e.Numero))
        L.Logs->Anota(QStringLiteral("Abastecimento %1 gravado depois de recusado").arg(TQuarentena::Descreve(e)));
    if (!CausaRetencao_.isEmpty()) {
        L.Logs->Anota(QStringLiteral("Gravação de abastecimentos retomada (%1)").arg(CausaRetencao_));
        CausaRetencao_.clear();
    }
    ConcluiEntrada(e);
    return TDesfecho::Concluido;
}

TLeitor::TDesfecho TLeitor::TrataFalha(const TEntradaDiario& e, const TAbastecimentoLido* d, const std::exception& x)
{
    const QString mensagem = Mensagem(x);
    const TCausa causa = Classifica(x);
    // The intake's own error path, as the operator has always seen it: the
    // window, the dialog and, for the normal record, the polling's line.
    auto conta = [&] {
        L.MostraFalha(mensagem);
        if (e.Tipo != TEntradaDiario::TTipo::Fid)
            L.Logs->Anota(QStringLiteral("Erro ao ler abastecimento: Erro ao tentar gravar o abastecimento ") + mensagem);
    };
    auto desfaz = [&] {
        try {
            CancelaTransacao(*L.Conexao);
        } catch (const std::exception&) {
        }
    };

    if (causa.Tipo == TTipoCausa::Passageira) {
        // The commit may have reached the server before the failure did.
        AVerificar_.insert(e.Numero);
        if (CausaRetencao_ == causa.Nome) {
            desfaz();
            return TDesfecho::Retido;
        }
        CausaRetencao_ = causa.Nome;
        L.Logs->Anota(QStringLiteral("Abastecimento %1 retido no diário (%2): será gravado quando a causa passar. Erro: %3")
                  .arg(TQuarentena::Descreve(e), causa.Nome, mensagem));
        conta();
        return TDesfecho::Retido;
    }

    const QDateTime agora = L.Relogio->Agora();
    TRecusas& recusas = Recusas_[e.Numero];
    const bool primeira = recusas.Vezes++ == 0;
    // A clock set back does not hold the fueling longer than the bound.
    if (primeira || agora < recusas.Desde)
        recusas.Desde = agora;
    const qint64 duracao = recusas.Desde.secsTo(agora);
    if (primeira)
        conta();
    else
        desfaz();
    if (causa.Tipo == TTipoCausa::Definitiva) {
        PoeEmQuarentena(e, causa.Nome + QStringLiteral(": ") + mensagem);
        return TDesfecho::Concluido;
    }
    // A row the key refuses may be this very fueling, stored already.
    bool gravado = false;
    try {
        gravado = d && L.Armazenamento->JaGravado(*d);
    } catch (const std::exception&) {
    }
    // The refusal itself is in the error log already, as it always was.
    if (gravado) {
        ConcluiEntrada(e);
        return TDesfecho::Concluido;
    }
    // A trigger may refuse while another program closes a shift: the
    // fueling is tried again every cycle, and the ones behind it wait in
    // their order, until the refusal has lasted too long to be that.
    if (duracao < PrazoRecusa) {
        if (primeira)
            L.Logs->Anota(QStringLiteral("Abastecimento %1 retido no diário (%2): nova tentativa a cada ciclo; irá para a "
                                 "quarentena se não for gravado em %3 minutos")
                      .arg(TQuarentena::Descreve(e), causa.Nome)
                      .arg(PrazoRecusa / 60));
        return TDesfecho::Retido;
    }
    PoeEmQuarentena(e, causa.Nome + QStringLiteral(": ") + mensagem);
    return TDesfecho::Concluido;
}

QString TLeitor::NomeCausa(const std::exception& erro)
{
    return Classifica(erro).Nome;
}

void TLeitor::PoeEmQuarentena(const TEntradaDiario& e, const QString& motivo)
{
    try {
        L.Armazenamento->Quarentena().Registra(e, motivo, L.Relogio->Agora());
    } catch (const EErro& x) {
        // Kept in the journal: the next cycle tries again.
        const QString causa = QStringLiteral("arquivo de quarentena");
        if (CausaRetencao_ != causa) {
            CausaRetencao_ = causa;
            L.Logs->Anota(x.Mensagem() + QStringLiteral(". O abastecimento ") + TQuarentena::Descreve(e)
                  + QStringLiteral(" fica no diário"));
        }
        return;
    }
    L.Logs->Anota(QStringLiteral("Abastecimento em quarentena: %1. Motivo: %2").arg(TQuarentena::Descreve(e), motivo));
    ConcluiEntrada(e);
}

void TLeitor::ConcluiEntrada(const TEntradaDiario& e)
{
    Recusas_.remove(e.Numero);
    ComAtividade_.remove(e.Numero);
    FalhasReleitura_.remove(e.Numero);
    AposVirada_.remove(e.Numero);
    if (e.Numero == 0) {
        AVerificar_.remove(0);
        SoNaMemoria_.reset();
        Passo("concluido");
        return;
    }
    try {
        Diario_->Conclui(e.Numero);
        AVerificar_.remove(e.Numero);
    } catch (const EErro& x) {
        // Still open: the next cycle finds it stored and marks it again.
        AVerificar_.insert(e.Numero);
        if (!DiarioFalhou_) {
            DiarioFalhou_ = true;
            L.Logs->Anota(x.Mensagem());
        }
        return;
    }
    Passo("concluido");
}

void TLeitor::VerificaLacuna(qint32 novoId)
{
    // The journal's last ID can be behind what is stored (a fueling stored
    // while the journal could not be written), and what is stored behind the
    // journal (a fueling journaled but not yet stored): the later one is
    // where the concentrator was.
    qint32 ultimo = Diario_->UltimoId();
    try {
        ultimo = Lacuna::MaisRecente(ultimo, L.Armazenamento->UltimoIdGravado());
    } catch (const std::exception&) {
        // Without the database, the journal alone.
    }
    qint32 desde = ultimo;
    if (Lacuna::AtravessaVirada(ultimo, novoId)) {
        // A concentrator whose memory was reset starts again at 1 and never
        // produced the IDs after the last one, so it cannot give back the
        // first of them; after a true wrap it can. Where it cannot be asked,
        // a gap longer than any the check reads is taken for a restart.
        bool reiniciada = false;
        try {
            TAbastecimento r{};
            (*L.Concentrador)->FLeRegistro(Lacuna::Seguinte(ultimo), r);
            reiniciada = !r.Presente();
        } catch (const std::exception&) {
            reiniciada = Lacuna::Tamanho(ultimo, novoId) > MaiorLacunaRelida;
        }
        // Only the IDs of the new numbering before this one can be missing.
        if (reiniciada)
            desde = Lacuna::MaiorId;
    }
    const qint32 tamanho = Lacuna::Tamanho(desde, novoId);
    if (tamanho == 0)
        return;

    const QList<qint32> ids = Lacuna::Ids(desde, novoId, MaiorLacunaRelida);
    L.Logs->Anota(QStringLiteral("Lacuna na numeração do concentrador: o abastecimento ID %1 veio depois do ID %2; %3 "
                         "abastecimento(s) entre eles serão relidos pelo ID")
              .arg(novoId)
              .arg(ultimo)
              .arg(ids.size()));
    // Into the journal ahead of the fueling that revealed them; until the
    // journal takes them that fueling stays in memory.
    LacunaPendente_ = ids;
    if (tamanho > MaiorLacunaRelida)
        L.Logs->Anota(QStringLiteral("Lacuna maior que %1 abastecimentos: IDs %2 a %3 não foram relidos do concentrador; "
                             "capture-os manualmente")
                  .arg(MaiorLacunaRelida)
                  .arg(Lacuna::Seguinte(ids.last()))
                  .arg(novoId == 1 ? Lacuna::MaiorId : novoId - 1));
}
