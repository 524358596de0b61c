#include "Torvadanix.h"

#include "CodigoBico.h"
#include "Erro.h"
#include "Win1252.h"

#include <QByteArray>
#include <QHash>
#include <QLibrary>

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// The library stays loaded for the whole process: pointers into it are kept
// by every driver object and nothing may outlive an unload. One handle per
// file name, never freed (a station has only the one file).
QLibrary* Biblioteca(const QString& arquivo)
{
    static auto* const carregadas = new QHash<QString, QLibrary*>();
    QLibrary*& biblioteca = (*carregadas)[arquivo];
    if (!biblioteca)
        biblioteca = new QLibrary(arquivo);
    return biblioteca;
}

using TFechaSerial = void(TORVADANIX_CONVENCAO*)();
using TInicializaSerial = uint32_t(TORVADANIX_CONVENCAO*)(uint32_t);
using TSetClock = void(TORVADANIX_CONVENCAO*)(const char*);
using TLeStatus = void(TORVADANIX_CONVENCAO*)(uint8_t*);
using TLeRegistroProximo = void(TORVADANIX_CONVENCAO*)(void*);
using TConsultaEncerrante = void(TORVADANIX_CONVENCAO*)(void*, int32_t, const char*);
using TRefAltPreco = void(TORVADANIX_CONVENCAO*)(const char*, double, uint32_t, uint8_t*);
using TLeStStatus = void(TORVADANIX_CONVENCAO*)(uint8_t*);
using TLeVisualizacao = void(TORVADANIX_CONVENCAO*)(void*);
using TRefLePPL = void(TORVADANIX_CONVENCAO*)(const char*, const char**);
using TBicoHex = void(TORVADANIX_CONVENCAO*)(const char*);
using TLeRegistro = void(TORVADANIX_CONVENCAO*)(void*, int32_t);

// A text as the library takes it: 8-bit Windows-1252, zero-terminated, and
// an empty text as a null pointer. Lives until the end of the call's statement.
class TTextoC {
public:
    explicit TTextoC(const QString& texto) : Bytes(Win1252::Codifica(texto)) {}
    const char* Ptr() const { return Bytes.isEmpty() ? nullptr : Bytes.constData(); }

private:
    QByteArray Bytes;
};

constexpr char LetrasStatus[] = "LPFCABE";
constexpr int TamanhoStatus = 48;
constexpr int TamanhoStStatus = 101;
constexpr int CaracteresStStatus = 100;
constexpr int32_t ModoLeitura = 'L';

// The station's decimal code as the concentrator addresses the nozzle.
QString CodigoHex(const QString& bico)
{
    return TCodigoBico::DoTexto(bico).Hexa();
}

}  // namespace

QString TTorvadanix::NomeBibliotecaPadrao()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Torvadanix.dll");
#else
    return QStringLiteral("libTorvadanix.so");
#endif
}

TTorvadanix::TTorvadanix(TFormatos formatos, QString arquivoBiblioteca)
    : Formatos(std::move(formatos)), ArquivoBiblioteca(std::move(arquivoBiblioteca))
{
}

template <class F>
F TTorvadanix::Funcao(QFunctionPointer referencia, const char* nome) const
{
    if (!referencia) {
        throw EErro(
            QStringLiteral("A função %1 da biblioteca do concentrador não está disponível "
                           "(biblioteca %2 não carregada ou sem esta função).")
                .arg(QLatin1String(nome), BibliotecaCarregada_.isEmpty() ? ArquivoBiblioteca : BibliotecaCarregada_));
    }
    return reinterpret_cast<F>(referencia);
}

void TTorvadanix::PCarregaDllConcentrador()
{
    QLibrary* biblioteca = Biblioteca(ArquivoBiblioteca);
    if (!biblioteca->load()) {
        // Which file was looked for, and why the system refused it, is what
        // an integrator needs to mend it.
        throw EErro(QStringLiteral("Não foi possível carregar a biblioteca TORVADANIX.DLL !\r"
                                   "O concentrador pode não funcionar corretamente.\r%1")
                        .arg(biblioteca->errorString()));
    }
    Carregada = true;
    // The path the system actually loaded, which may differ from the name asked for.
    BibliotecaCarregada_ = biblioteca->fileName();

    const std::pair<const char*, QFunctionPointer*> nomes[] = {
        {"FechaSerial", &FnFechaSerial},
        {"SetClock", &FnSetClock},
        {"LeStatus", &FnLeStatus},
        {"LeAbastecimento", &FnLeAbastecimento},
        {"LeAbastecimentoFid", &FnLeAbastecimentoFid},
        {"ConsultaEncerrante", &FnConsultaEncerrante},
        {"AlteraPreco", &FnAlteraPreco},
        {"Preset", &FnPreset},
        {"LePPL", &FnLePPL},
        {"LeStringAb", &FnLeStringAb},
        {"WriteSerial", &FnWriteSerial},
        {"RefEncerrante", &FnRefEncerrante},
        {"RefAltPreco", &FnRefAltPreco},
        {"Incrementa", &FnIncrementa},
        {"CobLeSTEncerrante", &FnCobLeSTEncerrante},
        {"LeAbFix", &FnLeAbFix},
        {"LeStStatus", &FnLeStStatus},
        {"LeVisualizacao", &FnLeVisualizacao},
        {"InicializaSerial", &FnInicializaSerial},
        {"RefLePPL", &FnRefLePPL},
        {"BloqueiaBico", &FnBloqueiaBico},
        {"AutoLibera", &FnAutoLibera},
        {"LeRegistro", &FnLeRegistro},
    };
    for (const auto& [nome, referencia] : nomes) *referencia = biblioteca->resolve(nome);
}

void TTorvadanix::GetLeStatus(QString& Status)
{
    const auto le = Funcao<TLeStatus>(FnLeStatus, "LeStatus");
    uint8_t buffer[TamanhoStatus] = {};
    le(buffer);
    QString texto;
    for (uint8_t codigo : buffer) {
        // An unknown code adds no letter: later letters move forward.
        if (codigo < sizeof LetrasStatus - 1)
            texto.append(QLatin1Char(LetrasStatus[codigo]));
    }
    Status = texto;
}

void TTorvadanix::FGetStStatusBico(QString& Status)
{
    const auto le = Funcao<TLeStStatus>(FnLeStStatus, "LeStStatus");
    uint8_t buffer[TamanhoStStatus] = {};
    le(buffer);
    Status += Win1252::Decodifica(reinterpret_cast<const char*>(buffer), CaracteresStStatus);
}

void TTorvadanix::FBloqueiaBico(const QString& Bico)
{
    const auto bloqueia = Funcao<TBicoHex>(FnBloqueiaBico, "BloqueiaBico");
    const TTextoC codigo(CodigoHex(Bico));
    bloqueia(codigo.Ptr());
}

void TTorvadanix::FLiberaBico(const QString& Bico)
{
    const auto libera = Funcao<TBicoHex>(FnAutoLibera, "AutoLibera");
    const TTextoC codigo(CodigoHex(Bico));
    libera(codigo.Ptr());
}

void TTorvadanix::GetLeVisualizacao(void* Buffer)
{
    Funcao<TLeVisualizacao>(FnLeVisualizacao, "LeVisualizacao")(Buffer);
}

void TTorvadanix::GetLeAbastecimento(TAbastecimento& Reg)
{
    Funcao<TLeRegistroProximo>(FnLeAbastecimento, "LeAbastecimento")(&Reg);
}

void TTorvadanix::GetLeAbastecimentoFID(TAbastecimentoFid& Reg)
{
    Funcao<TLeRegistroProximo>(FnLeAbastecimentoFid, "LeAbastecimentoFid")(&Reg);
}

void TTorvadanix::ConsultaEncerrante(const QString& Bico, TLeituraEncerrante* Destino)
{
    const auto consulta = Funcao<TConsultaEncerrante>(FnConsultaEncerrante, "ConsultaEncerrante");
    const TTextoC bico(Bico);
    consulta(Destino, ModoLeitura, bico.Ptr());
}

void TTorvadanix::FLeRegistro(qint32 Id, TAbastecimento& Reg)
{
    Funcao<TLeRegistro>(FnLeRegistro, "LeRegistro")(&Reg, Id);
}

void TTorvadanix::LerEncerrante(qint32 Modo, const QString& Bico)
{
    const auto consulta = Funcao<TConsultaEncerrante>(FnConsultaEncerrante, "ConsultaEncerrante");
    const TTextoC bico(Bico);
    // Leitura changes only once the library has returned.
    TLeituraEncerrante temporaria{};
    consulta(&temporaria, Modo, bico.Ptr());
    std::memcpy(static_cast<void*>(&Leitura), &temporaria, sizeof Leitura);
}

void TTorvadanix::AlteraPrecoBico(const QString& Bico, quint8 Opcao, double Preco)
{
    const auto altera = Funcao<TRefAltPreco>(FnRefAltPreco, "RefAltPreco");
    const TTextoC bico(Bico);
    uint8_t resultado = 0;  // the library may write it; nothing reads it
    altera(bico.Ptr(), Preco, Opcao, &resultado);
}

bool TTorvadanix::InicializaSerial(quint8 Porta)
{
    const uint32_t resultado = Funcao<TInicializaSerial>(FnInicializaSerial, "InicializaSerial")(Porta);
    return (resultado & 0xFFu) != 0;
}

double TTorvadanix::PrecoUnitario(const QString& Bico)
{
    const auto le = Funcao<TRefLePPL>(FnRefLePPL, "RefLePPL");
    const TTextoC bico(Bico);
    const char* texto = nullptr;
    le(bico.Ptr(), &texto);
    // The text is the library's: copy it at once, never free it. No text at
    // all reads as an empty one, which is not a number.
    const QString copia = texto ? Win1252::Decodifica(texto, static_cast<qsizetype>(std::strlen(texto))) : QString();
    return Formatos.LeNumero(copia);
}

void TTorvadanix::FinalizaSerial()
{
    Funcao<TFechaSerial>(FnFechaSerial, "FechaSerial")();
}

void TTorvadanix::AcertaDataHora()
{
    // The library takes the PC's clock by itself.
    Funcao<TSetClock>(FnSetClock, "SetClock")("AUTO");
}
