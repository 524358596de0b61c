/*
 * Turns every dialog and face event of the unattended service into log lines, listener calls and
 * immediate answers. Mostra builds one log line per dialog, answers it at once, and holds back
 * repeats of the same line, writing them later with a count. The callbacks set through
 * DefineSituacao and DefineOuvintes each receive their own part of what the core reports.
 */
#include "DialogosServico.h"

#include "Erro.h"

TDialogosServico::TDialogosServico(std::function<void(const QString&)> registra, std::function<bool()> fimPedido)
    : Registra_(std::move(registra)), FimPedido_(std::move(fimPedido))
{
}

// Line breaks and runs of blanks collapse to single spaces, so "Banco\r\n  ausente" becomes
// "[serviço] <title>: Banco ausente"; only a Yes/No box gets the answer appended.
QString TDialogosServico::Linha(TTipoDialogo tipo, const QString& texto, TBotoesDialogo botoes, bool resposta)
{
    const QString nome = TituloDialogo(tipo);
    // One message, one line: the box's line breaks become spaces.
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
        .replace(QChar('\r'), QChar(' '))
        .replace(QChar('\n'), QChar(' '));
    t = t.simplified();
    QString linha = QStringLiteral("[serviço] %1: %2").arg(nome, t);
    if (botoes == TBotoesDialogo::SimNao)
        linha +=
            resposta ? QStringLiteral(" - resposta do serviço: Sim") : QStringLiteral(" - resposta do serviço: Não");
    return linha;
}

// Unlike Linha, keeps the line breaks (normalized to \n) for a window that shows the text as a box
// would.
QString TDialogosServico::TextoAviso(const QString& texto, TBotoesDialogo botoes, bool resposta)
{
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
    t = t.trimmed();
    if (botoes == TBotoesDialogo::SimNao)
        t += resposta ? QStringLiteral(" — respondida pelo serviço: Sim")
                      : QStringLiteral(" — respondida pelo serviço: Não");
    return t;
}

bool TDialogosServico::Mostra(TTipoDialogo tipo, const QString&, const QString& texto, TBotoesDialogo botoes)
{
    // Only a Yes/No box can get No, and only once a stop is requested; every other box is answered
    // true.
    const bool resposta = botoes == TBotoesDialogo::SimNao ? !(FimPedido_ && FimPedido_()) : true;
    const QString linha = Linha(tipo, texto, botoes, resposta);
    // The timer restarts only when a line is written, so a question every 7 s is written once,
    // counted about 85 times, then written again with that count after ten minutes.
    if (linha == Ultima_ && DesdeUltima_.isValid() && DesdeUltima_.elapsed() < IntervaloRepeticaoMs) {
        ++Repeticoes_;
        return resposta;
    }
    // A notice repeated within the interval is not sent again either: an
    // attached window shows one, as the log has one line.
    if (Aviso_)
        Aviso_(TextoAviso(texto, botoes, resposta));
    // A different line first writes how often the previous one was held back.
    if (Repeticoes_ > 0 && linha != Ultima_)
        Registra(QStringLiteral("[serviço] a mensagem anterior repetiu-se mais %1 vez(es)").arg(Repeticoes_));
    Registra(Repeticoes_ > 0 && linha == Ultima_
                 ? linha + QStringLiteral(" (repetida mais %1 vez(es) desde a última linha)").arg(Repeticoes_)
                 : linha);
    Ultima_ = linha;
    Repeticoes_ = 0;
    DesdeUltima_.start();
    return resposta;
}

void TDialogosServico::Registra(const QString& linha)
{
    // The error log copies every line to the service's standard error (the
    // system journal), before it tries to write the file.
    try {
        // A failing log write is dropped, so the dialog still gets its answer.
        if (Registra_)
            Registra_(linha);
    } catch (const EErro&) {
    }
}

void TDialogosServico::Estado(const TEstado& estado)
{
    if (Situacao_)
        Situacao_(estado.Situacao);
    if (Estado_)
        Estado_(estado);
}

void TDialogosServico::LinhaAtividade(const QString& linha)
{
    if (Linha_)
        Linha_(linha);
}

void TDialogosServico::Mensagem(const TMensagem& m)
{
    // Application messages take TDialogos's error path; the rest become an Ok box whose answer is
    // discarded.
    if (m.Tipo == TMensagem::TTipo::Aplicacao)
        Erro(m.Texto);
    else
        Mostra(m.DialogoTipo, m.Titulo, m.Texto, TBotoesDialogo::Ok);
}

void TDialogosServico::Pergunta(const QString& texto, std::function<void(bool)> responde)
{
    responde(PerguntaInformando(texto));
}
