// The binding against a recording library: what reaches the library, in
// which order and form, and what comes back to the caller.
#include "Erro.h"
#include "Torvadanix.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QLibrary>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>

namespace {

using TZera = void (*)();
using TChamadas = const char* (*)();
using TDefineBytes = void (*)(const void*);
using TDefineRetorno = void (*)(quint32);
using TDefinePreco = void (*)(const char*);

// The test's own view of the recording library: the same loaded copy the
// binding uses, so what one sets the other sees.
class TGravador {
public:
    // Loads by the same path the binding uses, so the recorder state set here is the state the
    // binding's calls see; a load failure throws EErro with the system's message.
    explicit TGravador(const char* arquivo) : Biblioteca(QString::fromLocal8Bit(arquivo))
    {
        if (!Biblioteca.load())
            throw EErro(Biblioteca.errorString());
    }
    template <class F>
    F Fn(const char* nome)
    {
        // Each helper resolves its function on every call; a missing name throws instead of
        // yielding a null pointer.
        auto f = reinterpret_cast<F>(Biblioteca.resolve(nome));
        if (!f)
            throw EErro(QStringLiteral("gravador sem %1").arg(QLatin1String(nome)));
        return f;
    }
    void Zera() { Fn<TZera>("GravadorZera")(); }
    QList<QByteArray> Chamadas()
    {
        // Each line ends in "\n", so splitting leaves an empty last entry, which is dropped along
        // with any other empty ones.
        QList<QByteArray> linhas = QByteArray(Fn<TChamadas>("GravadorChamadas")()).split('\n');
        linhas.removeAll(QByteArray());
        return linhas;
    }
    // The recorder copies a fixed size from this pointer (48 bytes here, 101 for StStatus), so the
    // array must be at least that long.
    void DefineStatus(const QByteArray& b) { Fn<TDefineBytes>("GravadorDefineStatus")(b.constData()); }
    void DefineStStatus(const QByteArray& b) { Fn<TDefineBytes>("GravadorDefineStStatus")(b.constData()); }
    // Passes the struct's address, and the recorder copies its 16 bytes raw.
    void DefineLeitura(const TLeituraEncerrante& l) { Fn<TDefineBytes>("GravadorDefineLeitura")(&l); }
    void DefineRegistro(const TAbastecimento& r) { Fn<TDefineBytes>("GravadorDefineRegistro")(&r); }
    void DefineRegistroFid(const TAbastecimentoFid& r) { Fn<TDefineBytes>("GravadorDefineRegistroFid")(&r); }
    void DefineRetornoSerial(quint32 r) { Fn<TDefineRetorno>("GravadorDefineRetornoSerial")(r); }
    void DefinePreco(const char* t) { Fn<TDefinePreco>("GravadorDefinePreco")(t); }

private:
    QLibrary Biblioteca;
};

QByteArray Ponteiro(const void* p)
{
    char b[32];
    // Uses the same %p format as the recorder, so addresses recorded there match the text built
    // here.
    std::snprintf(b, sizeof b, "%p", p);
    return b;
}

TLeituraEncerrante Leitura(const QString& bico, double valor, char resto = 'Z')
{
    TLeituraEncerrante l;
    // Filling with resto first makes the bytes outside the nozzle text and the double known, so
    // byte comparisons check everything the library copied.
    std::memset(&l, resto, sizeof l);
    l.DefineBico(bico);
    l.Encerrante = valor;
    return l;
}

bool Iguais(const TLeituraEncerrante& a, const TLeituraEncerrante& b)
{
    // Compares all 16 bytes raw, including the pattern left by Leitura.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class Torvadanix : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears what earlier tests recorded before the driver loads; loading itself records
        // nothing.
        Gravador.Zera();
        Driver.PCarregaDllConcentrador();
    }
    // Declared before Driver, so it is constructed first, and a missing recorder library throws
    // before the driver exists.
    TGravador Gravador{GRAVADOR_COMPLETO};
    TTorvadanix Driver{TFormatos::Brasileiros(), QStringLiteral(GRAVADOR_COMPLETO)};
};

TEST_F(Torvadanix, CarregaEChamaCadaFuncaoComSeusArgumentos)
{
    EXPECT_TRUE(Driver.BibliotecaCarregada());
    EXPECT_TRUE(Gravador.Chamadas().isEmpty());  // loading calls nothing

    TAbastecimento reg{};
    TAbastecimentoFid fid{};
    TLeituraEncerrante destino{};
    char visualizacao[32];
    // The calls below cover each forwarding method once, plus edge arguments: a negative id, the
    // largest 32-bit id and a null view buffer.
    Driver.InicializaSerial(3);
    Driver.AcertaDataHora();
    Driver.GetLeAbastecimento(reg);
    Driver.GetLeAbastecimentoFID(fid);
    Driver.FLeRegistro(-7, reg);
    Driver.FLeRegistro(2147483647, reg);
    Driver.ConsultaEncerrante("12", &destino);
    Driver.GetLeVisualizacao(visualizacao);
    Driver.GetLeVisualizacao(nullptr);
    Driver.AlteraPrecoBico("0A", 3, 4.599);
    Driver.FinalizaSerial();

    // The driver passes the caller's own buffers straight through, so the recorded addresses match
    // &reg, &fid, &destino and visualizacao; the nozzle mode 'L' shows as 76, and the clock is set
    // with the text "AUTO".
    const QList<QByteArray> esperado = {
        "InicializaSerial(3)",
        "SetClock(AUTO)",
        "LeAbastecimento(" + Ponteiro(&reg) + ")",
        "LeAbastecimentoFid(" + Ponteiro(&fid) + ")",
        "LeRegistro(" + Ponteiro(&reg) + ",-7)",
        "LeRegistro(" + Ponteiro(&reg) + ",2147483647)",
        "ConsultaEncerrante(" + Ponteiro(&destino) + ",76,12)",
        "LeVisualizacao(" + Ponteiro(visualizacao) + ")",
        "LeVisualizacao(" + Ponteiro(nullptr) + ")",
        "RefAltPreco(0A,4.5990,3,byte)",
        "FechaSerial()",
    };
    EXPECT_EQ(Gravador.Chamadas(), esperado);
}

TEST_F(Torvadanix, RegistrosPreenchidosPelaBiblioteca)
{
    TAbastecimento pronto{};
    pronto.DefinePresente(true);
    pronto.DefineBico("0A");
    pronto.Id = 1234;
    pronto.Litragem = 20.5;
    Gravador.DefineRegistro(pronto);
    TAbastecimentoFid prontoFid{};
    prontoFid.DefinePresente(true);
    prontoFid.DefineFid("00000000000000AB");
    Gravador.DefineRegistroFid(prontoFid);

    TAbastecimento reg;
    // Filling with 0xEE makes any byte the copy missed show up in memcmp.
    std::memset(&reg, 0xEE, sizeof reg);
    Driver.GetLeAbastecimento(reg);
    // The normal read and the read by id both return the whole 144-byte record unchanged.
    EXPECT_EQ(std::memcmp(&reg, &pronto, sizeof reg), 0);
    std::memset(&reg, 0xEE, sizeof reg);
    Driver.FLeRegistro(1234, reg);
    EXPECT_EQ(std::memcmp(&reg, &pronto, sizeof reg), 0);
    TAbastecimentoFid fid;
    std::memset(&fid, 0xEE, sizeof fid);
    Driver.GetLeAbastecimentoFID(fid);
    EXPECT_EQ(fid.TextoFid(), "00000000000000AB");
    // The FID record arrives whole too, all 176 bytes, not just its text.
    EXPECT_EQ(std::memcmp(&fid, &prontoFid, sizeof fid), 0);
}

struct CasoStatus {
    const char* nome;
    QByteArray bytes;  // the 48 bytes the library writes
    QString esperado;
};
void PrintTo(const CasoStatus& c, std::ostream* os)
{
    *os << c.nome;
}

class StatusTorvadanix : public Torvadanix, public ::testing::WithParamInterface<CasoStatus> {};

TEST_P(StatusTorvadanix, UmaLetraPorCodigoConhecido)
{
    const CasoStatus& c = GetParam();
    // The recorder copies exactly 48 bytes, so shorter case data would be read past its end.
    ASSERT_EQ(c.bytes.size(), 48);
    Gravador.DefineStatus(c.bytes);
    QString status = "texto anterior";
    Driver.GetLeStatus(status);
    EXPECT_EQ(status, c.esperado);  // replaced, never appended to
    EXPECT_EQ(Gravador.Chamadas(), QList<QByteArray>{"LeStatus()"});
}

QByteArray Bytes48(QByteArray inicio, char resto)
{
    // Pads with resto up to 48 bytes; inicio must not be longer than 48.
    return inicio + QByteArray(48 - inicio.size(), resto);
}

// Codes 0 to 6 give L, P, F, C, A, B and E, one letter per byte; any other code adds nothing, so
// "\x00\x05\x09\x06" followed by 0xFF yields "LBE", and 48 bytes of 7 yield an empty string.
INSTANTIATE_TEST_SUITE_P(
    Torvadanix, StatusTorvadanix,
    ::testing::Values(
        CasoStatus{"codigo_desconhecido_nao_deixa_letra", Bytes48(QByteArray("\x00\x05\x09\x06", 4), '\xFF'), "LBE"},
        CasoStatus{"quarenta_e_oito_zeros", QByteArray(48, '\0'), QString(48, 'L')},
        CasoStatus{"todos_os_codigos", Bytes48(QByteArray("\0\1\2\3\4\5\6", 7), '\7'), "LPFCABE"},
        CasoStatus{"nenhum_codigo_conhecido", QByteArray(48, '\x07'), ""},
        CasoStatus{"bloqueado_no_fim", Bytes48(QByteArray(), '\0').replace(47, 1, "\5"), QString(47, 'L') + "B"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Torvadanix, StStatusAcrescentaCemCaracteres)
{
    QByteArray buffer(101, '\0');
    // Every third byte is zero and the rest are uppercase letters, which shows that zeros are
    // carried into the text rather than ending it.
    for (int i = 0; i < 100; ++i) buffer[i] = static_cast<char>(i % 3 == 0 ? 0 : 'A' + i % 26);
    buffer[100] = 'Z';  // the 101st byte is not part of the text
    Gravador.DefineStStatus(buffer);

    for (const QString& antes : {QString("abc"), QString()}) {
        QString status = antes;
        Driver.FGetStStatusBico(status);
        // The text is appended to, not replaced, and grows by exactly 100 characters whatever it
        // held before, empty included.
        ASSERT_EQ(status.size(), antes.size() + 100);
        EXPECT_EQ(status.left(antes.size()), antes);
        for (int i = 0; i < 100; ++i) EXPECT_EQ(status[antes.size() + i], QChar(static_cast<uchar>(buffer[i]))) << i;
    }
}

struct CasoBico {
    QString decimal;
    QByteArray hex;
};

TEST_F(Torvadanix, BloqueioELiberacaoEmHexadecimalMaiusculo)
{
    // Decimal codes become uppercase hexadecimal padded to at least two digits: "010" is 10 and
    // gives "0A", "5" gives "05", "4096" gives "1000", and a leading '+' is accepted.
    const CasoBico casos[] = {
        {"010", "0A"}, {"300", "12C"}, {"255", "FF"},    {"0", "00"},
        {"5", "05"},   {"000", "00"},  {"4096", "1000"}, {"+17", "11"},
    };
    for (const auto& c : casos) {
        Gravador.Zera();
        // Blocking sends the converted code to BloqueiaBico, and releasing sends the same
        // converted code to AutoLibera.
        Driver.FBloqueiaBico(c.decimal);
        Driver.FLiberaBico(c.decimal);
        EXPECT_EQ(Gravador.Chamadas(), (QList<QByteArray>{"BloqueiaBico(" + c.hex + ")", "AutoLibera(" + c.hex + ")"}))
            << c.decimal.toStdString();
    }
}

TEST_F(Torvadanix, CodigoQueNaoEDecimalNaoChegaABiblioteca)
{
    // Rejected inputs: empty, hexadecimal letters, a fraction, surrounding spaces, and
    // 99999999999, which exceeds a 32-bit integer.
    for (const QString& bico : {QString(), QString("0A"), QString("abc"), QString("1.5"), QString(" 10"),
                                QString("10 "), QString("99999999999")}) {
        for (bool bloqueia : {true, false}) {
            try {
                bloqueia ? Driver.FBloqueiaBico(bico) : Driver.FLiberaBico(bico);
                ADD_FAILURE() << "no error for '" << bico.toStdString() << "'";
            } catch (const EErro& e) {
                // The thrown message quotes the code exactly as given.
                EXPECT_EQ(e.Mensagem(), QStringLiteral("'%1' is not a valid integer value").arg(bico));
            }
        }
    }
    // Conversion fails before any library call, so nothing was recorded.
    EXPECT_TRUE(Gravador.Chamadas().isEmpty());
}

TEST_F(Torvadanix, LerEncerranteCopiaOQueABibliotecaEscreveu)
{
    // Another nozzle and a zero value are the caller's business, not ours.
    const TLeituraEncerrante outroBico = Leitura("07", 0.0);
    Gravador.DefineLeitura(outroBico);
    // 'L' is passed as the mode; the recording below shows it as 76, the same as the explicit 76
    // in the second call.
    Driver.LerEncerrante('L', "12");
    EXPECT_TRUE(Iguais(Driver.Leitura, outroBico));
    EXPECT_EQ(Driver.Leitura.TextoBico(), "07");
    EXPECT_EQ(Driver.Leitura.Encerrante, 0.0);

    const TLeituraEncerrante segunda = Leitura("", 98765.4321, '\x11');
    Gravador.DefineLeitura(segunda);
    Driver.LerEncerrante(76, "03");
    // The second reading, with an empty nozzle and 0x11 filler, also arrives byte for byte.
    EXPECT_TRUE(Iguais(Driver.Leitura, segunda));

    const QList<QByteArray> chamadas = Gravador.Chamadas();
    ASSERT_EQ(chamadas.size(), 2);
    EXPECT_TRUE(chamadas[0].startsWith("ConsultaEncerrante(") && chamadas[0].endsWith(",76,12)"))
        << chamadas[0].constData();
    EXPECT_TRUE(chamadas[1].endsWith(",76,03)")) << chamadas[1].constData();
    // The library writes into a temporary, never straight into Leitura.
    EXPECT_FALSE(chamadas[0].contains(Ponteiro(&Driver.Leitura)));
}

TEST_F(Torvadanix, ConsultaEncerranteEscreveNoDestinoDoChamador)
{
    const TLeituraEncerrante lida = Leitura("12", 555.5);
    Gravador.DefineLeitura(lida);
    // This snapshot shows that ConsultaEncerrante leaves Leitura alone and writes only to the
    // caller's destination.
    const TLeituraEncerrante antes = Driver.Leitura;
    TLeituraEncerrante destino{};
    Driver.ConsultaEncerrante("12", &destino);
    EXPECT_TRUE(Iguais(destino, lida));
    EXPECT_TRUE(Iguais(Driver.Leitura, antes));
}

TEST_F(Torvadanix, AlteraPrecoPassaOCodigoSemConverter)
{
    // The code reaches RefAltPreco as written, lowercase "0a" and decimal "010" included, unlike
    // blocking and releasing, which convert to hexadecimal.
    Driver.AlteraPrecoBico("0a", 3, 5.0);
    Driver.AlteraPrecoBico("010", 0, -1.25);
    Driver.AlteraPrecoBico("FF", 255, 123456.7891);
    // The recorder prints prices with four decimals, so 123456.7891 and -1.25 show with their
    // exact values.
    const QList<QByteArray> esperado = {
        "RefAltPreco(0a,5.0000,3,byte)",
        "RefAltPreco(010,-1.2500,0,byte)",
        "RefAltPreco(FF,123456.7891,255,byte)",
    };
    EXPECT_EQ(Gravador.Chamadas(), esperado);
}

TEST_F(Torvadanix, TextoVazioVaiComoPonteiroNulo)
{
    TLeituraEncerrante destino{};
    Driver.AlteraPrecoBico("", 3, 1.0);
    // An empty nozzle text reaches the library as a null pointer rather than an empty C string,
    // and is recorded as "<nulo>".
    Driver.LerEncerrante('L', "");
    Driver.ConsultaEncerrante("", &destino);
    // After the reset the recorder answers "0", so the price read comes back as 0.0.
    EXPECT_EQ(Driver.PrecoUnitario(""), 0.0);
    const QList<QByteArray> chamadas = Gravador.Chamadas();
    ASSERT_EQ(chamadas.size(), 4);
    EXPECT_EQ(chamadas[0], "RefAltPreco(<nulo>,1.0000,3,byte)");
    EXPECT_TRUE(chamadas[1].endsWith(",76,<nulo>)"));
    EXPECT_TRUE(chamadas[2].endsWith(",76,<nulo>)"));
    EXPECT_EQ(chamadas[3], "RefLePPL(<nulo>)");
}

TEST_F(Torvadanix, TextosVaoEmWindows1252)
{
    Driver.AlteraPrecoBico(QString::fromUtf8("ç€"), 3, 1.0);
    // 'ç' and '€' go out as the single Windows-1252 bytes 0xE7 and 0x80.
    EXPECT_EQ(Gravador.Chamadas(), QList<QByteArray>{"RefAltPreco(\xE7\x80,1.0000,3,byte)"});
}

struct CasoPreco {
    const char* texto;  // what the library points at; null for no text
    QChar decimal;
    double esperado;
    bool erro;
};

TEST_F(Torvadanix, PrecoUnitarioLidoComOSeparadorDoSistema)
{
    // With ',' as the separator "4,599" parses and "4.599" throws; with '.' the latter parses;
    // empty, non-numeric and null texts throw.
    const CasoPreco casos[] = {
        {"4,599", ',', 4.599, false}, {"0", ',', 0.0, false}, {"12", ',', 12.0, false}, {"4.599", ',', 0, true},
        {"4.599", '.', 4.599, false}, {"", ',', 0, true},     {"abc", ',', 0, true},    {nullptr, ',', 0, true},
    };
    for (const auto& c : casos) {
        TFormatos formatos = TFormatos::Brasileiros();
        formatos.SeparadorDecimal = c.decimal;
        // A fresh driver per case carries the separator under test; it loads the same recorder
        // copy the fixture already holds.
        TTorvadanix driver(formatos, QStringLiteral(GRAVADOR_COMPLETO));
        driver.PCarregaDllConcentrador();
        // Reset after loading, so only the price request is recorded for this case.
        Gravador.Zera();
        Gravador.DefinePreco(c.texto);
        const char* nome = c.texto ? c.texto : "<nulo>";
        if (c.erro) {
            EXPECT_THROW(driver.PrecoUnitario("0A"), EErro) << nome;
        } else {
            EXPECT_DOUBLE_EQ(driver.PrecoUnitario("0A"), c.esperado) << nome;
        }
        // Exactly one library call is made per case, whether parsing succeeds or throws.
        EXPECT_EQ(Gravador.Chamadas(), QList<QByteArray>{"RefLePPL(0A)"}) << nome;
    }
}

TEST_F(Torvadanix, PortaAbertaPelosOitoBitsBaixos)
{
    // Only the low eight bits of the library's 32-bit answer decide: 0x100 has a zero low byte and
    // means closed, 0x1FF has 0xFF and means open, and 0xFFFFFF00 is closed.
    const struct {
        quint32 retorno;
        bool aberta;
    } casos[] = {
        {1, true}, {0, false}, {0x100, false}, {0x1FF, true}, {0xFFFFFF00u, false}, {0x80, true}, {0xFFFFFFFFu, true},
    };
    for (const auto& c : casos) {
        Gravador.DefineRetornoSerial(c.retorno);
        EXPECT_EQ(Driver.InicializaSerial(1), c.aberta) << std::hex << c.retorno;
    }
    Gravador.Zera();
    Driver.InicializaSerial(255);
    Driver.InicializaSerial(0);
    // Port numbers reach the library unchanged at both ends of the 8-bit range.
    EXPECT_EQ(Gravador.Chamadas(), (QList<QByteArray>{"InicializaSerial(255)", "InicializaSerial(0)"}));
}

// ---- a library that is missing or incomplete ----

// Every operation that forwards, with the library function it needs.
struct CasoOperacao {
    const char* funcao;
    std::function<void(TTorvadanix&)> chama;
};

// One entry per forwarding method; two entries name ConsultaEncerrante because both
// ConsultaEncerrante and LerEncerrante rely on it, so the list holds 15 entries.
QList<CasoOperacao> Operacoes()
{
    // Static, so the captureless lambdas can use these records and their addresses stay valid
    // after this function returns.
    static TAbastecimento reg{};
    static TAbastecimentoFid fid{};
    static TLeituraEncerrante destino{};
    return {
        {"LeStatus",
         [](TTorvadanix& d) {
             QString s;
             d.GetLeStatus(s);
         }},
        {"LeStStatus",
         [](TTorvadanix& d) {
             QString s;
             d.FGetStStatusBico(s);
         }},
        {"BloqueiaBico", [](TTorvadanix& d) { d.FBloqueiaBico("010"); }},
        {"AutoLibera", [](TTorvadanix& d) { d.FLiberaBico("010"); }},
        {"LeVisualizacao", [](TTorvadanix& d) { d.GetLeVisualizacao(nullptr); }},
        {"LeAbastecimento", [](TTorvadanix& d) { d.GetLeAbastecimento(reg); }},
        {"LeAbastecimentoFid", [](TTorvadanix& d) { d.GetLeAbastecimentoFID(fid); }},
        {"ConsultaEncerrante", [](TTorvadanix& d) { d.ConsultaEncerrante("12", &destino); }},
        {"LeRegistro", [](TTorvadanix& d) { d.FLeRegistro(1, reg); }},
        {"ConsultaEncerrante", [](TTorvadanix& d) { d.LerEncerrante('L', "12"); }},
        {"RefAltPreco", [](TTorvadanix& d) { d.AlteraPrecoBico("0A", 3, 1.0); }},
        {"InicializaSerial", [](TTorvadanix& d) { d.InicializaSerial(1); }},
        {"RefLePPL", [](TTorvadanix& d) { d.PrecoUnitario("0A"); }},
        {"FechaSerial", [](TTorvadanix& d) { d.FinalizaSerial(); }},
        {"SetClock", [](TTorvadanix& d) { d.AcertaDataHora(); }},
    };
}

void EsperaErroDeFuncao(TTorvadanix& driver, const CasoOperacao& op)
{
    try {
        // Any exception other than EErro escapes the catch and fails the test.
        op.chama(driver);
        ADD_FAILURE() << op.funcao << ": no error";
    } catch (const EErro& e) {
        // The message must name the library function the operation needed.
        EXPECT_TRUE(e.Mensagem().contains(QLatin1String(op.funcao))) << e.Mensagem().toStdString();
    }
}

TEST(TorvadanixSemBiblioteca, MensagemExataENenhumaOperacaoQuebra)
{
    // A path that cannot exist forces the load to fail.
    TTorvadanix driver(TFormatos::Brasileiros(), QStringLiteral("/nao/existe/libNenhuma.so"));
    try {
        driver.PCarregaDllConcentrador();
        ADD_FAILURE() << "loaded a library that does not exist";
    } catch (const EErro& e) {
        // The known text first, then the file looked for and the system's reason.
        const QString inicio = QString::fromUtf8(
            "Não foi possível carregar a biblioteca TORVADANIX.DLL !\r"
            "O concentrador pode não funcionar corretamente.\r");
        EXPECT_TRUE(e.Mensagem().startsWith(inicio)) << e.what();
        EXPECT_TRUE(e.Mensagem().mid(inicio.size()).contains(QStringLiteral("/nao/existe/libNenhuma.so"))) << e.what();
    }
    // After a failed load, BibliotecaCarregada reports false.
    EXPECT_FALSE(driver.BibliotecaCarregada());
    const TLeituraEncerrante antes = driver.Leitura;
    // Each operation must then throw its own error instead of calling through a missing function,
    // and none may change Leitura.
    for (const CasoOperacao& op : Operacoes()) EsperaErroDeFuncao(driver, op);
    EXPECT_TRUE(Iguais(driver.Leitura, antes));
}

TEST(TorvadanixSemBiblioteca, ObjetoNuncaCarregadoTambemAcusaAFuncao)
{
    // Built but never loaded, the driver fails its operations the same way as after a failed load.
    TTorvadanix driver(TFormatos::Brasileiros());
    EXPECT_FALSE(driver.BibliotecaCarregada());
    for (const CasoOperacao& op : Operacoes()) EsperaErroDeFuncao(driver, op);
}

TEST(TorvadanixSemBiblioteca, NomePadraoDaBiblioteca)
{
#ifdef Q_OS_WIN
    // The default is a bare file name, so finding it is left to the system's library search.
    EXPECT_EQ(TTorvadanix::NomeBibliotecaPadrao(), "Torvadanix.dll");
#else
    EXPECT_EQ(TTorvadanix::NomeBibliotecaPadrao(), "libTorvadanix.so");
#endif
}

TEST(TorvadanixParcial, FuncoesAusentesAcusamErroAsOutrasFuncionam)
{
    // The partial recorder omits FechaSerial, LeStatus, RefLePPL, BloqueiaBico and LeRegistro.
    TGravador gravador(GRAVADOR_PARCIAL);
    gravador.Zera();
    TTorvadanix driver(TFormatos::Brasileiros(), QStringLiteral(GRAVADOR_PARCIAL));
    driver.PCarregaDllConcentrador();  // missing names are no error here
    EXPECT_TRUE(driver.BibliotecaCarregada());

    const QList<QByteArray> ausentes = {"FechaSerial", "LeStatus", "RefLePPL", "BloqueiaBico", "LeRegistro"};
    for (const CasoOperacao& op : Operacoes()) {
        if (ausentes.contains(op.funcao)) {
            EsperaErroDeFuncao(driver, op);
        } else {
            // Functions the partial library does provide still work after the others have failed.
            EXPECT_NO_THROW(op.chama(driver)) << op.funcao;
        }
    }
    // The message names the file the system loaded, so the integrator knows
    // which copy of the library lacks the function.
    try {
        driver.FinalizaSerial();
    } catch (const EErro& e) {
        EXPECT_TRUE(e.Mensagem().contains(QFileInfo(QStringLiteral(GRAVADOR_PARCIAL)).fileName())) << e.what();
    }
    const QList<QByteArray> chamadas = gravador.Chamadas();
    for (const QByteArray& c : chamadas) {
        // No missing function may appear in the record; the check uses the name plus "(" so
        // LeStatus does not match LeStStatus.
        for (const QByteArray& a : ausentes) EXPECT_FALSE(c.startsWith(a + "(")) << c.constData();
    }
    // Each provided operation records exactly one call: 15 operations minus the 5 missing gives 10
    // lines.
    EXPECT_EQ(chamadas.size(), Operacoes().size() - ausentes.size());
}

}  // namespace
