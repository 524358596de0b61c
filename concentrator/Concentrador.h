#pragma once
// The one door to the pump concentrator. Every operation has a harmless
// default, so a driver that knows only part of the device still works and a
// test double overrides just what it scripts.
#include "Registros.h"

#include <QString>
#include <QtGlobal>

class TConcentrador {
public:
    TConcentrador() = default;
    TConcentrador(const TConcentrador&) = delete;
    TConcentrador& operator=(const TConcentrador&) = delete;

    // One letter per status position ("L", "P", "F", "C", "A", "B", "E").
    virtual void GetLeStatus(QString& Status);
    virtual void FGetStStatusBico(QString& Status);
    // Bico: the station's decimal concentrator code, e.g. "010".
    virtual void FBloqueiaBico(const QString& Bico);
    virtual void FLiberaBico(const QString& Bico);
    virtual void GetLeVisualizacao(void* Buffer);
    // "Nothing waiting" is told by the record's flag, not by an error.
    virtual void GetLeAbastecimento(TAbastecimento& Reg);
    virtual void GetLeAbastecimentoFID(TAbastecimentoFid& Reg);
    virtual void ConsultaEncerrante(const QString& Bico, TLeituraEncerrante* Destino);
    virtual void FLeRegistro(qint32 Id, TAbastecimento& Reg);
    // Modo: a character code (76, "L"). The reading lands in Leitura.
    virtual void LerEncerrante(qint32 Modo, const QString& Bico);
    // Bico: already two hexadecimal digits.
    virtual void AlteraPrecoBico(const QString& Bico, quint8 Opcao, double Preco);
    virtual void PCarregaDllConcentrador();
    virtual bool InicializaSerial(quint8 Porta);
    virtual double PrecoUnitario(const QString& Bico);
    virtual void FinalizaSerial();
    virtual void AcertaDataHora();
    virtual ~TConcentrador();

    // The last totalizer reading; only LerEncerrante writes it, so a polling
    // tick between a reading and its use leaves it alone.
    TLeituraEncerrante Leitura{};
};
