#pragma once
// What the operator can do to the station, without a widget: change prices,
// block and release nozzles, read totalizers and record them against the
// shift, set the concentrator's clock, capture one fueling by its ID, and
// what the screens load before the operator acts. Each operation takes the
// operator's input and returns the texts the operator is to see; asking
// (confirmations, checking a typed cell) stays with whoever shows them.
#include "Formatos.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TConcentrador;
class TConexao;
class TRelogio;
struct TAbastecimento;

// What the operations work on.
struct TContextoOperacoes {
    // The operations' own connection, not the acquisition core's: their
    // transactions are theirs alone (see CriaConexaoOperacoes).
    TConexao* Conexao = nullptr;
    TConcentrador* Concentrador = nullptr;
    TFormatos Formatos;
    const TRelogio* Relogio = nullptr;  // the system clock when empty
    // true while an operation holds a transaction or the driver: a polling
    // tick in between would write the same rows or enter the same driver.
    std::function<void(bool)> SuspendePolling;
    // The intake a polled fueling goes through: returns when the record was
    // dealt with (stored or set aside) and raises when storing it failed.
    std::function<void(const TAbastecimento&)> ProcessaAbastecimento;
};

// Polling is held off for as long as one of these lives, however the work
// ends. The holds do not nest: one per piece of work.
class TPollingSuspenso {
public:
    explicit TPollingSuspenso(const TContextoOperacoes& contexto);
    ~TPollingSuspenso();
    TPollingSuspenso(const TPollingSuspenso&) = delete;
    TPollingSuspenso& operator=(const TPollingSuspenso&) = delete;

private:
    const std::function<void(bool)> Suspende_;
};

// A nozzle as the nozzles table lists it.
struct TBico {
    QString CodBico;
    QString Descricao;
    QString CodConcentrador;   // decimal text; may be empty (totalizer list only)
    double Preco = 0;          // PrecoVenda (price and block lists)
    double EncerranteIni = 0;  // totalizer list only
};

// One row of a price change: the price as the operator typed it, already
// checked to be a number above zero.
struct TPrecoNovo {
    QString CodBico;
    QString CodConcentrador;
    QString Preco;
};

struct TResultadoPrecos {
    // One "Erro ao atualizar o preco na Bomba: <code>" per nozzle the
    // concentrator did not take, in row order.
    QStringList Avisos;
    // Rows written to the table (a failed one included): the rows after
    // them were never reached.
    int Processadas = 0;
    // "Erro ao gravar as informações no banco <cause>" when the database
    // refused: nothing of this change stays in the table.
    QString Erro;
};

// What the block screen starts from, per nozzle.
enum class TBloqueio {
    Liberar,   // not reported blocked: the button releases it
    Bloquear,  // reported blocked: the button blocks it again
    // Its status position reports a block, but the position answers for
    // four codes and may mean another one: the button leaves it alone.
    Manter,
};

struct TLeituraBico {
    bool Lida = false;
    QString Final;     // "0.000" formatted; zero when the concentrator had no reading for the nozzle
    QString Mensagem;  // when not read: "Erro ao consultar o encerrante do Bico: <code>"
};

// One row of a totalizer recording, as the screen shows it.
struct TEncerranteNovo {
    QString CodBico;
    QString Inicial;
    QString Final;
    QString Saida;
};

struct TResultadoEncerrantes {
    // No open shift covers the present moment: nothing was written.
    bool SemTurno = false;
    // The Controle of the shift the readings went to; empty without one.
    QString ControleTurno;
    // What the operator is to read, in order.
    QStringList Mensagens;
};

// What an operator's form asks of the station, wherever the station runs:
// in this program (TOperacoes) or in the service the window is attached to.
// The calls and their texts are TOperacoes's, below.
class TOperacoesEstacao {
public:
    virtual ~TOperacoesEstacao() = default;
    virtual QList<TBico> BicosDoConcentrador() const = 0;
    virtual QList<TBico> BicosComEncerrantes() const = 0;
    virtual TResultadoPrecos AlteraPrecos(
        const QList<TPrecoNovo>& precos, bool desfaz = false,
        const std::function<void(const TResultadoPrecos&)>& antesDoFim = {}) const = 0;
    virtual QList<TBloqueio> LeBloqueios(const QList<TBico>& bicos) const = 0;
    virtual void AplicaBloqueios(const QList<TBico>& bicos, const QList<TBloqueio>& estados) const = 0;
    virtual TLeituraBico LeEncerrante(const QString& codConcentrador) const = 0;
    virtual TResultadoEncerrantes GravaEncerrantes(const QList<TEncerranteNovo>& linhas,
                                                   const std::function<void(const QString&)>& progresso = {}) const = 0;
    virtual QString PerguntaDataHora() const = 0;
    virtual QString AcertaDataHora() const = 0;
    virtual QString CapturaAbastecimento(const QString& textoId) const = 0;
};

class TOperacoes : public TOperacoesEstacao {
public:
    explicit TOperacoes(TContextoOperacoes contexto);

    const TContextoOperacoes& Contexto() const { return C; }

    // The nozzles attached to the concentrator (a concentrator code that is
    // not empty), by CodBico, with their prices: the price and block lists.
    QList<TBico> BicosDoConcentrador() const override;
    // Every nozzle, by CodBico, with its concentrator code and initial
    // totalizer: the totalizer list.
    QList<TBico> BicosComEncerrantes() const override;

    // Writes each price to the nozzles table and sends it to the
    // concentrator, row by row, in one transaction with polling held off.
    // A nozzle the concentrator refuses is told in Avisos and the others go
    // on; a database error undoes the whole change. `desfaz`: an invalid
    // price follows the rows given, so the change is undone after they were
    // sent. `antesDoFim` runs once every row was sent and before the commit
    // or rollback (not after a database error), polling still held off.
    TResultadoPrecos AlteraPrecos(const QList<TPrecoNovo>& precos, bool desfaz = false,
                                  const std::function<void(const TResultadoPrecos&)>& antesDoFim = {}) const override;

    // The state each nozzle starts from on the block screen, from the
    // concentrator's status text. Raises when the driver fails or a nozzle's
    // code is not a decimal number while a block is being matched.
    QList<TBloqueio> LeBloqueios(const QList<TBico>& bicos) const override;
    // Sends a block or a release to each nozzle as its state says, in order;
    // the first driver error stops there and raises.
    void AplicaBloqueios(const QList<TBico>& bicos, const QList<TBloqueio>& estados) const override;

    // Reads one nozzle's totalizer from the concentrator (its code as the
    // table stores it).
    TLeituraBico LeEncerrante(const QString& codConcentrador) const override;
    // Records every row's readings against the earliest open shift, once
    // some open shift covers the present moment; one transaction with
    // polling held off. `progresso` runs after each row with its status text.
    // A database error while looking for the shift raises.
    TResultadoEncerrantes GravaEncerrantes(const QList<TEncerranteNovo>& linhas,
                                           const std::function<void(const QString&)>& progresso = {}) const override;

    // The question asked before the concentrator's clock is set: the date
    // and the time are read at this call.
    QString PerguntaDataHora() const override;
    // Sets the concentrator's clock from this computer's; returns the
    // success text. Raises when the driver does.
    QString AcertaDataHora() const override;

    // Reads fueling `textoId` from the concentrator and hands it to the
    // intake; the text to show. Raises when the text is not a whole number.
    // Run it under a TPollingSuspenso held for the whole capture.
    QString CapturaAbastecimento(const QString& textoId) const override;

private:
    TConcentrador& Driver() const;
    QDateTime Agora() const;
    TContextoOperacoes C;
};

// A connection for the operator's operations beside the core's `principal`:
// the same database and parameters, transactions of its own, and a call the
// server does not answer given up once it has waited `semRespostaMs` (the
// core's limit; the connection's default when 0), or at once when
// `encerrando` says the program is ending, as the core gives up its own.
std::unique_ptr<TConexao> CriaConexaoOperacoes(const TConexao& principal, int semRespostaMs = 0,
                                               std::function<bool()> encerrando = {});
// Gives the operations' bound on a database that does not answer to a
// connection made elsewhere.
void LimitaEsperaOperacoes(TConexao& conexao, int semRespostaMs = 0, std::function<bool()> encerrando = {});
