#pragma once
// A scripted concentrator: hands out queued fuelings one per call, answers a
// fixed status text and records read by ID, logs every call, and can be told
// to fail. Header-only, so any test that links the program's concentrator
// code can use it.
#include "Concentrador.h"
#include "Erro.h"
#include "Registros.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

class TConcentradorRoteiro : public TConcentrador {
public:
    // Fuelings waiting at the concentrator, first out first; an empty queue
    // answers with a record whose flag says "nothing waiting".
    QList<TAbastecimento> Fila;
    QList<TAbastecimentoFid> FilaFid;
    // Records kept by ID for the read-back call.
    QMap<qint32, TAbastecimento> PorId;
    QString Status;
    // Every call, by name, in order.
    QStringList Chamadas;
    // When set, the next fueling or status call raises this message once.
    QString ErroLeitura;
    QString ErroStatus;
    // The read-back of these IDs fails every time with the message given.
    QMap<qint32, QString> ErroPorId;
    // Runs inside every fueling read, e.g. to look at the window mid-tick.
    std::function<void()> AoLer;
    // Runs inside every status read, e.g. to move a clock on while it waits.
    std::function<void()> AoLerStatus;

    void GetLeAbastecimento(TAbastecimento& Reg) override
    {
        Chamadas << QStringLiteral("GetLeAbastecimento");
        if (AoLer)
            AoLer();
        Falha(ErroLeitura);
        Reg = Fila.isEmpty() ? TAbastecimento{} : Fila.takeFirst();
    }
    void GetLeAbastecimentoFID(TAbastecimentoFid& Reg) override
    {
        Chamadas << QStringLiteral("GetLeAbastecimentoFID");
        if (AoLer)
            AoLer();
        Falha(ErroLeitura);
        Reg = FilaFid.isEmpty() ? TAbastecimentoFid{} : FilaFid.takeFirst();
    }
    void FLeRegistro(qint32 Id, TAbastecimento& Reg) override
    {
        Chamadas << QStringLiteral("FLeRegistro %1").arg(Id);
        Falha(ErroLeitura);
        if (ErroPorId.contains(Id))
            throw EErro(ErroPorId.value(Id));
        Reg = PorId.value(Id, TAbastecimento{});
    }
    void GetLeStatus(QString& S) override
    {
        Chamadas << QStringLiteral("GetLeStatus");
        if (AoLerStatus)
            AoLerStatus();
        Falha(ErroStatus);
        S = Status;
    }
    bool InicializaSerial(quint8 Porta) override
    {
        Chamadas << QStringLiteral("InicializaSerial %1").arg(Porta);
        return true;
    }
    void PCarregaDllConcentrador() override { Chamadas << QStringLiteral("PCarregaDllConcentrador"); }
    void FinalizaSerial() override { Chamadas << QStringLiteral("FinalizaSerial"); }
    void AcertaDataHora() override { Chamadas << QStringLiteral("AcertaDataHora"); }

    int Conta(const QString& chamada) const { return int(Chamadas.count(chamada)); }

    // A present fueling as the concentrator fills it.
    static TAbastecimento Abastecimento(const QString& bicoHexa, const QString& data, const QString& hora,
                                        double litros, double precoUnit, double valor, qint32 id,
                                        double encerrante = 1000.0)
    {
        TAbastecimento r{};
        Preenche(r, bicoHexa, data, hora, litros, precoUnit, valor, id, encerrante);
        return r;
    }
    static TAbastecimentoFid AbastecimentoFid(const QString& bicoHexa, const QString& data, const QString& hora,
                                              double litros, double precoUnit, double valor, qint32 id,
                                              const QString& fid, double encerrante = 1000.0)
    {
        TAbastecimentoFid r{};
        Preenche(r, bicoHexa, data, hora, litros, precoUnit, valor, id, encerrante);
        r.DefineFid(fid);
        return r;
    }

private:
    static void Falha(QString& erro)
    {
        if (erro.isEmpty())
            return;
        const QString mensagem = erro;
        erro.clear();
        throw EErro(mensagem);
    }
    template <class R>
    static void Preenche(R& r, const QString& bicoHexa, const QString& data, const QString& hora, double litros,
                         double precoUnit, double valor, qint32 id, double encerrante)
    {
        r.DefinePresente(true);
        r.DefineBico(bicoHexa);
        r.DefineData(data);
        r.DefineHora(hora);
        r.Litragem = litros;
        r.DefinePrecoUnit(precoUnit);
        r.DefineValor(valor);
        r.Id = id;
        r.Encerrante = encerrante;
    }
};
