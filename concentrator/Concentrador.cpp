/*
 * Default bodies for every operation. Reads leave their outputs untouched, commands do nothing,
 * opening the serial port reports success and the unit price reads zero.
 */
#include "Concentrador.h"

void TConcentrador::GetLeStatus(QString&) {}
void TConcentrador::FGetStStatusBico(QString& Status)
{
    // The one default that writes: the text is replaced, not appended to.
    Status = QStringLiteral("F");
}
void TConcentrador::FBloqueiaBico(const QString&) {}
void TConcentrador::FLiberaBico(const QString&) {}
void TConcentrador::GetLeVisualizacao(void*) {}
void TConcentrador::GetLeAbastecimento(TAbastecimento&) {}
void TConcentrador::GetLeAbastecimentoFID(TAbastecimentoFid&) {}
void TConcentrador::ConsultaEncerrante(const QString&, TLeituraEncerrante*) {}
void TConcentrador::FLeRegistro(qint32, TAbastecimento&) {}
void TConcentrador::LerEncerrante(qint32, const QString&) {}
void TConcentrador::AlteraPrecoBico(const QString&, quint8, double) {}
void TConcentrador::PCarregaDllConcentrador() {}
bool TConcentrador::InicializaSerial(quint8)
{
    return true;
}
double TConcentrador::PrecoUnitario(const QString&)
{
    return 0.0;
}
void TConcentrador::FinalizaSerial() {}
void TConcentrador::AcertaDataHora() {}
TConcentrador::~TConcentrador() = default;
