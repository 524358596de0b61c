// The quarantine replay: once an integrator has mended what made the
// database refuse a fueling (a trigger, a missing row, a full table), the
// quarantined fuelings go through the same intake as the polling's, with
// the same content check before each one, and nothing of the concentrator.
//
// Safe against a kill at any moment: the quarantine file is replaced only
// once, at the end, by a rename; a fueling committed before that stays
// listed and the next replay's content check finds it stored.
#include "Aquisicao.h"
#include "CodigoBico.h"

#include "Conexao.h"
#include "Consulta.h"
#include "AbastecimentoLido.h"
#include "Erro.h"
#include "Quarentena.h"
#include "Transacao.h"

TSaida TAquisicao::IniciaReprocesso(QString& erro)
{
    if (PastaOcupada_) {
        erro = TravaDados_.Mensagem();
        return TSaida::OutraInstancia;
    }
    try {
        ConfiguraBanco();
    } catch (const EErro& e) {
        erro = e.Mensagem();
        return TSaida::Configuracao;
    }
    if (!TentaAbrirBanco()) {
        erro = QStringLiteral("Impossível conectar ao banco de dados: ") + UltimoErroBanco_;
        return TSaida::FalhaInicio;
    }
    try {
        AbreParametros();
    } catch (const std::exception& e) {
        erro = Mensagem(e);
        return TSaida::FalhaInicio;
    }
    return TSaida::Ok;
}

QString TAquisicao::ReprocessaEntrada(const TEntradaDiario& e, bool& jaGravado)
{
    jaGravado = false;
    if (e.Tipo == TEntradaDiario::TTipo::SoId)
        return QStringLiteral("só o ID do abastecimento foi guardado: capture-o pelo ID (\"Capturar Abast.\")");
    const TAbastecimentoLido& d = e.Abastecimento;
    TArmazenamento::TTentativa tentativa;
    // A record taken with its tag is stored with it, whatever the program's
    // switch says today.
    tentativa.ComFid = e.Tipo == TEntradaDiario::TTipo::Fid;
    // The fueling had its activity line when it came; the storage writes no
    // error line of its own either, the replay says what happened.
    tentativa.ComAtividade = true;
    tentativa.Retentativa = true;
    tentativa.Reprocessando = true;
    TArmazenamento& armazenamento = *Armazenamento_;

    try {
        if (armazenamento.JaGravado(d)) {
            jaGravado = true;
            return QString();
        }
        const TFormatos& f = Ambiente.Formatos;
        // The intake drops these without a word; out of the quarantine they
        // would be lost.
        if (IntakeIgnora(d, f))
            return QStringLiteral("registro sem litros ou sem preço unitário");
        const QString codigo = TCodigoBico::DoHexa(d.Bico).Texto();
        if (!armazenamento.LocalizaBico(codigo))
            return QStringLiteral("nenhum bico com CodConcentrador %1 na tabela Bombas").arg(codigo);
        // The concentrator's numbering has come round to this ID again since:
        // the storage would take it for a numbering restart and move the
        // sequence of every fueling after it.
        if (armazenamento.ExisteIdSequencia(d.Id))
            return QStringLiteral(
                       "o ID %1 já está gravado na Sequencia %2 com outro abastecimento (a numeração do "
                       "concentrador passou de novo por ele); grave-o manualmente na sequência em que ele "
                       "veio")
                .arg(d.Id)
                .arg(armazenamento.SequenciaAtual());
        armazenamento.Intake(d, tentativa);
    } catch (const std::exception& x) {
        try {
            CancelaTransacao(*CnBralvex);
        } catch (const std::exception&) {
        }
        return TLeitor::NomeCausa(x) + QStringLiteral(": ") + Mensagem(x);
    }
    Passo("confirmado");
    return QString();
}

TAquisicao::TReprocesso TAquisicao::ReprocessaQuarentena(const std::function<bool()>& parar)
{
    TReprocesso r;
    const QList<QByteArray> linhas = Armazenamento_->Quarentena().Linhas();
    QList<QByteArray> ficam;
    auto fica = [&](const QByteArray& linha, const QString& aviso) {
        ficam << linha;
        ++r.EmQuarentena;
        r.Avisos << aviso;
        Anota(QStringLiteral("Reprocessamento da quarentena: ") + aviso);
    };
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        if (parar && parar()) {
            const qsizetype resto = linhas.size() - i;
            ficam << linhas.mid(i);
            r.EmQuarentena += int(resto);
            const QString aviso = QStringLiteral("interrompido: %1 abastecimento(s) não foram tentados").arg(resto);
            r.Avisos << aviso;
            Anota(QStringLiteral("Reprocessamento da quarentena ") + aviso);
            break;
        }
        const QByteArray& linha = linhas.at(i);
        const QString texto = QString::fromUtf8(linha);
        QString problema;
        const std::optional<TQuarentena::TLida> lida = TQuarentena::Le(texto, &problema);
        if (!lida) {
            fica(linha,
                 QStringLiteral("linha %1 ilegível (%2); mantida como está: %3").arg(i + 1).arg(problema, texto));
            continue;
        }
        bool jaGravado = false;
        const QString causa = ReprocessaEntrada(lida->Entrada, jaGravado);
        const QString descricao = TQuarentena::Descreve(lida->Entrada);
        if (causa.isEmpty()) {
            ++r.Retomados;
            if (!jaGravado)
                ++r.Gravados;
            Anota(QStringLiteral("Reprocessamento da quarentena: abastecimento %1 %2")
                      .arg(descricao, jaGravado ? QStringLiteral("já estava gravado; sai da quarentena sem ser "
                                                                 "gravado de novo")
                                                : QStringLiteral("gravado")));
            continue;
        }
        fica(TQuarentena::ComMotivo(texto, causa).toUtf8(),
             QStringLiteral("abastecimento %1 continua em quarentena. Motivo: %2").arg(descricao, causa));
    }
    if (ficam != linhas)
        Armazenamento_->Quarentena().Reescreve(ficam);
    Passo("concluido");
    return r;
}
