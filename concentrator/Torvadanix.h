#pragma once
// The concentrator reached through its maker's library, loaded at run time
// by file name only, so the system's ordinary search finds the copy beside
// the program (as Windows does for a DLL).
#include "Concentrador.h"
#include "ConvencaoTorvadanix.h"
#include "Formatos.h"

#include <QString>
#include <QtGlobal>

class TTorvadanix : public TConcentrador {
public:
    // "Torvadanix.dll" on Windows, "libTorvadanix.so" elsewhere.
    static QString NomeBibliotecaPadrao();

    explicit TTorvadanix(TFormatos formatos, QString arquivoBiblioteca = NomeBibliotecaPadrao());

    void GetLeStatus(QString& Status) override;
    void FGetStStatusBico(QString& Status) override;
    void FBloqueiaBico(const QString& Bico) override;
    void FLiberaBico(const QString& Bico) override;
    void GetLeVisualizacao(void* Buffer) override;
    void GetLeAbastecimento(TAbastecimento& Reg) override;
    void GetLeAbastecimentoFID(TAbastecimentoFid& Reg) override;
    void ConsultaEncerrante(const QString& Bico, TLeituraEncerrante* Destino) override;
    void FLeRegistro(qint32 Id, TAbastecimento& Reg) override;
    void LerEncerrante(qint32 Modo, const QString& Bico) override;
    void AlteraPrecoBico(const QString& Bico, quint8 Opcao, double Preco) override;
    void PCarregaDllConcentrador() override;
    bool InicializaSerial(quint8 Porta) override;
    double PrecoUnitario(const QString& Bico) override;
    void FinalizaSerial() override;
    void AcertaDataHora() override;

    // True once PCarregaDllConcentrador has loaded the library: closing the
    // program asks for the port to be closed only then.
    bool BibliotecaCarregada() const { return Carregada; }

private:
    // Raises a clear error instead of jumping through an empty reference
    // (library never loaded, or lacking the name).
    template <class F>
    F Funcao(QFunctionPointer referencia, const char* nome) const;

    TFormatos Formatos;
    QString ArquivoBiblioteca;
    bool Carregada = false;
    QString BibliotecaCarregada_;  // the file the system loaded

    // One reference per library function, empty until the library is loaded.
    QFunctionPointer FnFechaSerial = nullptr;
    QFunctionPointer FnInicializaSerial = nullptr;
    QFunctionPointer FnSetClock = nullptr;
    QFunctionPointer FnLeStatus = nullptr;
    QFunctionPointer FnLeAbastecimento = nullptr;
    QFunctionPointer FnLeAbastecimentoFid = nullptr;
    QFunctionPointer FnConsultaEncerrante = nullptr;
    QFunctionPointer FnAlteraPreco = nullptr;
    QFunctionPointer FnPreset = nullptr;
    QFunctionPointer FnLePPL = nullptr;
    QFunctionPointer FnLeStringAb = nullptr;
    QFunctionPointer FnCobLeSTEncerrante = nullptr;
    QFunctionPointer FnWriteSerial = nullptr;
    QFunctionPointer FnRefEncerrante = nullptr;
    QFunctionPointer FnRefAltPreco = nullptr;
    QFunctionPointer FnLeAbFix = nullptr;
    QFunctionPointer FnIncrementa = nullptr;
    QFunctionPointer FnLeStStatus = nullptr;
    QFunctionPointer FnLeVisualizacao = nullptr;
    QFunctionPointer FnRefLePPL = nullptr;
    QFunctionPointer FnBloqueiaBico = nullptr;
    QFunctionPointer FnAutoLibera = nullptr;
    QFunctionPointer FnLeRegistro = nullptr;
};
