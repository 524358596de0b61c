// The concentrator line protocol and record layouts, without a line.
#include "Falhas.h"
#include "Protocolo.h"
#include "Registros.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace torvadanix;

namespace {

std::vector<uint8_t> Bytes(const std::string& texto)
{
    // A text's characters as raw bytes.
    return std::vector<uint8_t>(texto.begin(), texto.end());
}

// The default payload carries a start byte, 0xFF and 0, so the decoder meets bytes that could pass
// for a frame's start or length.
TQuadro Exemplo(uint8_t sequencia = 7, std::vector<uint8_t> carga = {1, 2, InicioQuadro, 0xFF, 0})
{
    TQuadro q;
    q.Sequencia = sequencia;
    q.Comando = cmd::Proximo;
    q.Carga = std::move(carga);
    return q;
}

// Every frame the bytes yield, in order, as the receiving end would see them
// once the line has gone quiet (an unfinished frame is then given up).
std::vector<TQuadro> Recebe(const std::vector<uint8_t>& bytes)
{
    // Feeds the whole input at once, as a line that has gone quiet would.
    TAcumulador a;
    a.Acrescenta(bytes.data(), bytes.size());
    std::vector<TQuadro> quadros;
    for (;;) {
        // Completo frames are kept; Incompleto means the rest will never come, so the start is
        // given up and the search resumes; Nada ends. Any other state, such as Corrompido, loops
        // again without action.
        auto d = a.Proximo();
        if (d.Estado == Decodificacao::Completo)
            quadros.push_back(d.Quadro);
        else if (d.Estado == Decodificacao::Incompleto)
            a.AbandonaInicio();
        else if (d.Estado == Decodificacao::Nada)
            break;
    }
    return quadros;
}

}  // namespace

TEST(Crc16, ValoresConhecidos)
{
    struct Caso {
        std::string Entrada;
        uint16_t Esperado;
    } casos[] = {
        {"", 0xFFFF},
        {"123456789", 0x29B1},  // the CCITT check value
        {"A", 0xB915},
        {std::string(1, '\0'), 0xE1F0},
    };
    // Each case also names its input, so a failing one is easy to spot.
    for (const auto& c : casos) {
        const auto b = Bytes(c.Entrada);
        EXPECT_EQ(Crc16(b.data(), b.size()), c.Esperado) << '"' << c.Entrada << '"';
    }
}

TEST(Quadro, IdaEVoltaComCargasDeTodosOsTamanhos)
{
    // Edges of the payload size: empty, one, two, 254 and the largest allowed.
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{254}, MaxCarga}) {
        std::vector<uint8_t> carga(n);
        for (std::size_t i = 0; i < n; ++i) carga[i] = static_cast<uint8_t>(i * 37 + 2);  // STX bytes inside too
        const auto bytes = CodificaQuadro(Exemplo(static_cast<uint8_t>(n), carga));
        // The frame is header, payload and CRC only; start bytes inside the payload take no escape
        // bytes.
        ASSERT_EQ(bytes.size(), CabecalhoQuadro + n + TamanhoCrc);
        const auto d = DecodificaQuadro(bytes.data(), bytes.size());
        ASSERT_EQ(d.Estado, Decodificacao::Completo) << n;
        // A complete frame consumes exactly its own bytes.
        EXPECT_EQ(d.Descartar, bytes.size());
        EXPECT_EQ(d.Quadro.Sequencia, static_cast<uint8_t>(n));
        EXPECT_EQ(d.Quadro.Comando, cmd::Proximo);
        EXPECT_EQ(d.Quadro.Carga, carga);
    }
    // One byte over MaxCarga and the encoder returns nothing.
    EXPECT_TRUE(CodificaQuadro(Exemplo(1, std::vector<uint8_t>(MaxCarga + 1))).empty());
}

TEST(Quadro, CadaByteAlteradoEhRecusado)
{
    const auto bom = CodificaQuadro(Exemplo());
    // Each of the eight single-bit flips in every byte must yield no frame, even through Recebe's
    // giving-up path.
    for (std::size_t i = 0; i < bom.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            auto ruim = bom;
            ruim[i] ^= static_cast<uint8_t>(1 << bit);
            EXPECT_TRUE(Recebe(ruim).empty()) << "byte " << i << " bit " << bit;
        }
    }
}

TEST(Quadro, TruncadoEsperaPeloResto)
{
    const auto bom = CodificaQuadro(Exemplo());
    for (std::size_t n = 1; n < bom.size(); ++n) {
        // Every proper prefix is Incompleto and consumes nothing, so the caller keeps all the
        // bytes until the rest arrives.
        const auto d = DecodificaQuadro(bom.data(), n);
        EXPECT_EQ(d.Estado, Decodificacao::Incompleto) << n;
        EXPECT_EQ(d.Descartar, 0u) << n;
    }
}

TEST(Quadro, LixoEntreQuadrosRepeticoesEBytesDuplicados)
{
    const auto a = CodificaQuadro(Exemplo(1));
    const auto b = CodificaQuadro(Exemplo(2, {9, 9, 9}));
    struct Caso {
        const char* Nome;
        std::vector<uint8_t> Linha;
        std::vector<uint8_t> Sequencias;
    };
    auto junta = [](std::initializer_list<std::vector<uint8_t>> partes) {
        std::vector<uint8_t> r;
        for (const auto& p : partes) r.insert(r.end(), p.begin(), p.end());
        return r;
    };
    // Copies byte 6 next to itself, lengthening a by one.
    auto duplicado = a;
    duplicado.insert(duplicado.begin() + 6, duplicado[6]);
    // Removes byte 7, shortening a by one.
    auto semUmByte = a;
    semUmByte.erase(semUmByte.begin() + 7);
    // The "STX com tamanho falso" case puts 0x05 before 0xFA, its bitwise complement, the same
    // pairing the hostile-input test builds.
    const Caso casos[] = {
        {"lixo antes", junta({{0x00, 0xFF, InicioQuadro, 0x03, InicioQuadro}, a}), {1}},
        {"STX com tamanho falso antes", junta({{InicioQuadro, 0x05, 0xFA, 0x01}, a}), {1}},
        {"quadro repetido", junta({a, a}), {1, 1}},
        {"dois quadros colados", junta({a, b}), {1, 2}},
        {"byte duplicado no meio", junta({duplicado, b}), {2}},
        {"byte perdido no meio", junta({semUmByte, b}), {2}},
        {"só lixo", {0x02, 0x02, 0x02, 0x00}, {}},
        // STX, 0xFF, 0x00 inside a payload reads as the header of a 255-byte
        // frame: the frame behind it comes out once that one is given up.
        {"cabeçalho falso no lixo", junta({{InicioQuadro, 0xFF, 0x00, 0x01}, b}), {2}},
    };
    for (const auto& c : casos) {
        std::vector<uint8_t> obtidas;
        for (const auto& q : Recebe(c.Linha)) obtidas.push_back(q.Sequencia);
        EXPECT_EQ(obtidas, c.Sequencias) << c.Nome;
    }
}

TEST(Quadro, CrcErradoInformaOCabecalhoEPulaSoOInicio)
{
    // Only the last CRC byte is flipped; the header stays sound.
    auto ruim = CodificaQuadro(Exemplo(42));
    ruim.back() ^= 0x01;
    const auto d = DecodificaQuadro(ruim.data(), ruim.size());
    EXPECT_EQ(d.Estado, Decodificacao::Corrompido);
    EXPECT_EQ(d.Quadro.Sequencia, 42);
    // Only the start byte is consumed, so a real frame beginning inside the damaged one can still
    // be found.
    EXPECT_EQ(d.Descartar, 1u);
}

TEST(Quadro, EntradaHostilNuncaLeForaDoBuffer)
{
    // Exact-size heap copies so a sanitizer build catches any read past the end.
    TSorteio s(99);
    for (int rodada = 0; rodada < 20000; ++rodada) {
        // Length from s.Ate(40). A byte is a start byte when s.Ate(4) gives 0, else any value.
        const std::size_t n = s.Ate(40);
        std::vector<uint8_t> lixo(n);
        for (auto& b : lixo) {
            const auto r = s.Ate(4);
            b = r == 0 ? InicioQuadro : static_cast<uint8_t>(s.Proximo());
        }
        // When s.UmEm(2) holds, byte 2 becomes the complement of byte 1, the pairing real headers
        // show in the cases above, so more inputs get past the header.
        if (n >= 3 && s.UmEm(2))
            lixo[2] = static_cast<uint8_t>(~lixo[1]);
        // The copy is exactly n bytes, so a read past the end lands outside the allocation; one
        // byte is allocated when n is 0.
        auto* copia = new uint8_t[n == 0 ? 1 : n];
        // An empty vector's data() may be null, which memcpy may not take
        // even for zero bytes.
        if (n > 0)
            std::memcpy(copia, lixo.data(), n);
        const auto d = DecodificaQuadro(copia, n);
        // Never consumes more than it was given.
        EXPECT_LE(d.Descartar, n);
        if (d.Estado == Decodificacao::Corrompido) {
            // A corrupted frame consumes at least one byte, so a caller always moves on.
            EXPECT_GE(d.Descartar, 1u);
        }
        if (d.Estado == Decodificacao::Completo) {
            // Whatever is taken for a frame is one, byte for byte.
            const auto refeito = CodificaQuadro(d.Quadro);
            // Any garbage before the frame is consumed with it, so the frame's bytes are the last
            // ones of the consumed span.
            ASSERT_LE(refeito.size(), d.Descartar);
            EXPECT_TRUE(std::equal(refeito.begin(), refeito.end(), copia + d.Descartar - refeito.size()));
        }
        delete[] copia;
    }
    // A null buffer yields Nada, even with a nonzero length.
    EXPECT_EQ(DecodificaQuadro(nullptr, 10).Estado, Decodificacao::Nada);
}

TEST(Carga, LeitorNuncaPassaDoFim)
{
    // Writer and reader in the same order: four bytes, then a length-prefixed text.
    TEscritor e;
    e.U32(0xDEADBEEF);
    e.Texto("abc");
    TLeitor l(e.Bytes);
    EXPECT_EQ(l.U32(), 0xDEADBEEFu);
    EXPECT_EQ(l.Texto(), "abc");
    EXPECT_TRUE(l.NoFim());
    // Reading past the end gives 0 and clears Ok.
    EXPECT_EQ(l.U8(), 0);
    EXPECT_FALSE(l.Ok());

    const std::vector<uint8_t> mentiroso{200, 'x'};  // length byte claims 200
    TLeitor m(mentiroso);
    // A length byte larger than what follows yields an empty text and clears Ok.
    EXPECT_EQ(m.Texto(), "");
    EXPECT_FALSE(m.Ok());

    const std::vector<uint8_t> longo{3, 'a', 'b', 'c'};
    TLeitor limite(longo);
    // A text longer than the maximum asked for is refused whole, not cut.
    EXPECT_EQ(limite.Texto(2), "");
    EXPECT_FALSE(limite.Ok());
}

TEST(Carga, AbastecimentoIdaEVoltaETruncado)
{
    TAbastecimentoLinha a;
    a.Sessao = 77;
    a.Entrega = 12345;
    a.Id = 9999;
    a.Bico = "0A";
    a.Total = 589900;
    a.Litros = 10.0;
    a.Preco = 58990;
    a.Data = "01/02/2003";
    a.Hora = "10:00:00";
    a.Encerrante = 1234.5;
    a.Tag = "ABCDEF0123456789";
    TEscritor e;
    CodificaAbastecimento(e, a);
    TLeitor l(e.Bytes);
    TAbastecimentoLinha b;
    ASSERT_TRUE(DecodificaAbastecimento(l, b));
    EXPECT_EQ(b.Entrega, 12345u);
    EXPECT_EQ(b.Id, 9999);
    EXPECT_EQ(b.Bico, "0A");
    EXPECT_EQ(b.Total, 589900);
    EXPECT_EQ(b.Litros, 10.0);
    EXPECT_EQ(b.Data, "01/02/2003");
    EXPECT_EQ(b.Tag, "ABCDEF0123456789");

    // Every prefix shorter than the full encoding, the empty one included, must fail to decode.
    for (std::size_t n = 0; n < e.Bytes.size(); ++n) {
        TLeitor curto(e.Bytes.data(), n);
        TAbastecimentoLinha c;
        EXPECT_FALSE(DecodificaAbastecimento(curto, c)) << n;
    }
}

TEST(Registro, CamposNosDeslocamentosECadaByteEscrito)
{
    TAbastecimentoLinha a;
    a.Id = 4321;
    a.Bico = "0A";
    a.Total = 589900;
    a.Litros = 10.5;
    a.Preco = 58990;
    a.Data = "01/02/2003";
    a.Hora = "10:00:00";
    a.Encerrante = 1010.25;
    a.Tag = "ABCDEF0123456789";

    uint8_t r[TamanhoAbastecimento];
    std::memset(r, 0xAA, sizeof r);
    PreencheAbastecimento(r, a);
    // Byte 0 set to 1 marks a fueling present.
    EXPECT_EQ(r[0], 1);
    // Fields are copied in host byte order: total as int64 at 8, litres as a double at 16,
    // length-prefixed texts at 41, 44 and 55, ID at 120 and totalizer at 128.
    int64_t total;
    std::memcpy(&total, r + 8, 8);
    EXPECT_EQ(total, 589900);
    double litros;
    std::memcpy(&litros, r + 16, 8);
    EXPECT_EQ(litros, 10.5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r + 42), r[41]), "0A");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r + 45), r[44]), "01/02/2003");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r + 56), r[55]), "10:00:00");
    int32_t id;
    std::memcpy(&id, r + 120, 4);
    EXPECT_EQ(id, 4321);
    double encerrante;
    std::memcpy(&encerrante, r + 128, 8);
    EXPECT_EQ(encerrante, 1010.25);
    // Padding bytes between fields must be zeroed over the 0xAA fill.
    for (std::size_t i : {1u, 7u, 32u, 40u, 64u, 119u, 124u, 127u, 136u, 143u}) EXPECT_EQ(r[i], 0) << i;

    uint8_t f[TamanhoAbastecimentoFid];
    std::memset(f, 0xAA, sizeof f);
    PreencheAbastecimentoFid(f, a);
    // The FID layout moves the ID to 140 and the totalizer to 144, and adds the tag's length byte
    // at 154.
    std::memcpy(&id, f + 140, 4);
    EXPECT_EQ(id, 4321);
    std::memcpy(&encerrante, f + 144, 8);
    EXPECT_EQ(encerrante, 1010.25);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f + 155), f[154]), "ABCDEF0123456789");
    for (std::size_t i : {64u, 120u, 128u, 139u, 152u, 153u, 171u, 175u}) EXPECT_EQ(f[i], 0) << i;

    // What came in is what goes out, through both layouts.
    const auto volta = LeAbastecimentoFid(f);
    EXPECT_EQ(volta.Hora, "10:00:00");
    EXPECT_EQ(volta.Preco, 58990);
}

TEST(Registro, TextosLongosDemaisSaoCortadosNaArea)
{
    TAbastecimentoLinha a;
    a.Bico = "ABC";
    a.Data = "01/02/2003XYZ";
    a.Hora = "10:00:00.5";
    a.Tag = std::string(20, '7');
    // Eight spare 0xAA bytes after the record catch any write past TamanhoAbastecimentoFid.
    uint8_t f[TamanhoAbastecimentoFid + 8];
    std::memset(f, 0xAA, sizeof f);
    PreencheAbastecimentoFid(f, a);
    // Each text is cut to its area: nozzle 2, date 10, hour 8, tag 16.
    EXPECT_EQ(f[41], 2);
    EXPECT_EQ(f[44], 10);
    EXPECT_EQ(f[55], 8);
    EXPECT_EQ(f[154], 16);
    for (std::size_t i = TamanhoAbastecimentoFid; i < sizeof f; ++i) EXPECT_EQ(f[i], 0xAA) << "written past the record";
}

TEST(Conversoes, BicoHexEDecimal)
{
    struct Caso {
        const char* Texto;
        int Hex;  // -1: refused
        int Decimal;
    } casos[] = {
        {"0A", 10, -1}, {"0a", 10, -1}, {"FF", 255, -1}, {"100", -1, 100}, {"12", 18, 12},
        {"", -1, -1},   {"G1", -1, -1}, {" 1", -1, -1},  {"256", -1, -1},  {"004", 4, 4},
    };
    for (const auto& c : casos) {
        const auto h = BicoHex(c.Texto);
        EXPECT_EQ(h ? *h : -1, c.Hex) << c.Texto;
        const auto d = BicoDecimal(c.Texto);
        EXPECT_EQ(d ? *d : -1, c.Decimal) << c.Texto;
    }
    // Null is refused, not read.
    EXPECT_FALSE(BicoHex(nullptr));
}

TEST(Conversoes, TextoDoPrecoComPonto)
{
    struct Caso {
        int64_t Valor;
        const char* Texto;
    } casos[] = {{58990, "5.899"}, {58995, "5.8995"},          {0, "0.000"},
                 {10000, "1.000"}, {1234567890, "123456.789"}, {-5, "-0.0005"}};
    for (const auto& c : casos) EXPECT_EQ(TextoPreco(c.Valor), c.Texto);

    EXPECT_EQ(ValorX10000(5.899), 58990);
    EXPECT_EQ(ValorX10000(0.00005), 1);  // half away from zero
    // NaN, and a value too large to scale, give no value at all.
    EXPECT_FALSE(ValorX10000(std::nan("")));
    EXPECT_FALSE(ValorX10000(1e300));
}

TEST(Conversoes, StatusLetraECodigo)
{
    EXPECT_EQ(LetraStatus(0), 'L');
    EXPECT_EQ(LetraStatus(5), 'B');
    EXPECT_EQ(LetraStatus(6), 'E');
    // Code 7 has no letter.
    EXPECT_EQ(LetraStatus(7), 0);
    // Letters are read in either case, and a digit stands for its own code.
    EXPECT_EQ(CodigoStatus("b"), 5);
    EXPECT_EQ(CodigoStatus("9"), 9);
    EXPECT_FALSE(CodigoStatus("X"));
}

TEST(Falhas, ConfiguracaoLidaEErros)
{
    TConfigFalhas c;
    std::string erro;
    // Commas and spaces both separate entries.
    ASSERT_TRUE(c.Le("corrompe=500,perde-quadro=100 duplica=7 lento=20", erro));
    EXPECT_EQ(c.Corrompe, 500u);
    EXPECT_EQ(c.PerdeQuadro, 100u);
    EXPECT_EQ(c.Duplica, 7u);
    EXPECT_EQ(c.LentoMs, 20);
    for (const char* ruim : {"corrompe", "corrompe=x", "estraga=3", "lento=-1"}) {
        TConfigFalhas d = c;
        EXPECT_FALSE(d.Le(ruim, erro)) << ruim;
        // A failed line leaves every earlier setting in place.
        EXPECT_EQ(d.Corrompe, 500u) << "a bad line changes nothing";
    }
    // "nenhuma" clears every setting, the delay included.
    ASSERT_TRUE(c.Le("nenhuma", erro));
    EXPECT_EQ(c.Corrompe, 0u);
    EXPECT_EQ(c.LentoMs, 0);
}

TEST(Falhas, MesmaSementeMesmoEstrago)
{
    std::vector<uint8_t> limpo(5000, 0x55);
    auto estraga = [&](uint64_t semente) {
        TFalhas f(semente);
        f.Config.Corrompe = 50;
        f.Config.Duplica = 100;
        f.Config.PerdeByte = 100;
        // Corrupts, duplicates and drops bytes of a uniform input, so the two results can be
        // compared byte for byte.
        return f.Passa(limpo.data(), limpo.size());
    };
    EXPECT_EQ(estraga(3), estraga(3));
    EXPECT_NE(estraga(3), estraga(4));
    EXPECT_NE(estraga(3), limpo);
    TFalhas nenhuma(3);
    // With nothing configured, the bytes pass through unchanged.
    EXPECT_EQ(nenhuma.Passa(limpo.data(), limpo.size()), limpo);
}
