// Totalizers: one nozzle's reading from the concentrator, and every nozzle's
// readings recorded against the shift.
#include "Operacoes.h"

#include "CodigoBico.h"
#include "Concentrador.h"
#include "Conexao.h"
#include "Consulta.h"
#include "Erro.h"
#include "Texto.h"
#include "TransacaoOperacao.h"
#include "Turnos.h"

// Any failure of the driver call, whatever it throws, comes back as an unread result with its
// message rather than raising; Driver() raises before the try when no concentrator was started.
TLeituraBico TOperacoes::LeEncerrante(const QString& codConcentrador) const
{
    TLeituraBico r;
    const QString bico = TCodigoBico::ParaLeitura(codConcentrador);
    try {
        Driver().LerEncerrante(76, bico);
    } catch (...) {
        r.Mensagem = QStringLiteral("Erro ao consultar o encerrante do Bico: ") + codConcentrador;
        return r;
    }
    r.Lida = true;
    // The driver leaves its last reading in Leitura, so the value is taken from there and checked
    // against the code that was asked for.
    const TLeituraEncerrante leitura = C.Concentrador->Leitura;
    // A reading of another nozzle, or none, counts as zero: this system's
    // own zero, which reads back as zero under any decimal separator.
    if (!(leitura.Encerrante > 0) || leitura.TextoBico() != bico)
        r.Final = FormataMascara(QStringLiteral("0.000"), 0.0, C.Formatos);
    else
        r.Final = FormataValor(QStringLiteral("0.000"), leitura.Encerrante, C.Formatos);
    return r;
}

// Finds the shift outside the transaction, so a database error there raises to the caller; only
// the row writes and the commit are inside the handler below.
TResultadoEncerrantes TOperacoes::GravaEncerrantes(const QList<TEncerranteNovo>& linhas,
                                                   const std::function<void(const QString&)>& progresso) const
{
    TResultadoEncerrantes r;
    const TFormatos& f = C.Formatos;
    TConexao& conexao = ConexaoDe(C);
    TConsulta mvTurno;
    mvTurno.DefineConexao(&conexao);
    const QDateTime agora = Agora();
    if (!VerificaTurnoAberto(mvTurno, f.FormataData(agora.date()), f.FormataHora(agora.time()), f, nullptr,
                             r.ControleTurno)) {
        r.SemTurno = true;
        r.Mensagens =
            QStringList{TextoSemTurno, QStringLiteral("Não há turno aberto. Os encerrantes não serão gravados!")};
        return r;
    }
    // The readings go to the earliest open shift; the check above only
    // asks that some open shift covers the present moment.
    AbreMvTurno(mvTurno, QString(), QString(), QString(), QString(), QStringLiteral("N"), QString(), QString(),
                QString(), OrdemTurnos, f);
    // The first row of that listing, in OrdemTurnos order, replaces the Controle the check
    // returned.
    mvTurno.Primeiro();
    r.ControleTurno = mvTurno.Campo(QStringLiteral("Controle")).toString();

    // The transaction holds polling off from here; its destructor rolls back and releases polling
    // if anything other than EErro leaves this scope before Confirma.
    TTransacaoOperacao transacao(C);
    try {
        TConsulta mvEncerrantes;
        mvEncerrantes.DefineConexao(&conexao);
        for (const TEncerranteNovo& l : linhas) {
            // A row without a nozzle code would store a reading of nothing.
            if (l.CodBico.trimmed().isEmpty())
                continue;
            // One row per company "00", shift and nozzle: recording the same nozzle twice in a
            // shift overwrites its readings instead of adding a second row.
            mvEncerrantes.DefineSql(
                QStringLiteral("Select * From MvEncerrantes") + QStringLiteral(" Where CodEmpresa = :PCodEmpresa")
                + QStringLiteral(" And CodTurno     = :PCodTurno") + QStringLiteral(" And CodBico      = :PCodBico"));
            mvEncerrantes.ParametroTexto(QStringLiteral("PCodEmpresa"), QStringLiteral("00"));
            mvEncerrantes.ParametroTexto(QStringLiteral("PCodTurno"), r.ControleTurno);
            mvEncerrantes.ParametroTexto(QStringLiteral("PCodBico"), l.CodBico);
            mvEncerrantes.Abre();
            if (mvEncerrantes.Vazio()) {
                mvEncerrantes.Insere();
            } else {
                mvEncerrantes.Primeiro();
                mvEncerrantes.Edita();
            }
            // Taken per row, so rows of one recording may carry different times; DataLeitura gets
            // the whole moment and HoraLeitura the formatted time text.
            const QDateTime momento = Agora();
            mvEncerrantes.DefineCampoTexto(QStringLiteral("CodEmpresa"), QStringLiteral("00"), f);
            mvEncerrantes.DefineCampoTexto(QStringLiteral("CodTurno"), r.ControleTurno, f);
            mvEncerrantes.DefineCampoTexto(QStringLiteral("CodBico"), l.CodBico, f);
            mvEncerrantes.DefineCampoTexto(QStringLiteral("EncerranteIni"), l.Inicial, f);
            mvEncerrantes.DefineCampoTexto(QStringLiteral("EncerranteFim"), l.Final, f);
            mvEncerrantes.DefineCampoTexto(QStringLiteral("Saida"), l.Saida, f);
            mvEncerrantes.DefineCampo(QStringLiteral("DataLeitura"), momento);
            mvEncerrantes.DefineCampo(QStringLiteral("HoraLeitura"), f.FormataHora(momento.time()));
            mvEncerrantes.Posta();
            // Sent to the database now but kept inside the transaction, so nothing is visible to
            // others until Confirma.
            mvEncerrantes.AplicaAtualizacoes(QStringLiteral("MvEncerrantes"));
            if (progresso)
                progresso(QStringLiteral("Aguarde, gravando Encerrante do Bico: ") + l.CodBico);
        }
        // If the commit raises EErro, Confirma has already released the transaction, so the
        // Cancela below does nothing and the error text is still reported.
        transacao.Confirma();
        r.Mensagens.append(QStringLiteral("Encerrantes gravados com sucesso!"));
    } catch (const EErro& e) {
        // Nothing half-written stays, whether the rows or the commit failed.
        transacao.Cancela();
        r.Mensagens.append(QStringLiteral("Erro ao gravar as informações no banco ") + e.Mensagem());
    }
    return r;
}
