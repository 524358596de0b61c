/*
 * Implements the line framing and the payload encoding declared in the header. CodificaQuadro and
 * DecodificaQuadro run the same table-driven Crc16 over the same span, from the length byte to the
 * end of the payload, so each end checks what the other computed. TAcumulador holds received bytes
 * and passes them to the stateless DecodificaQuadro, then trims its front by the Descartar count
 * in each result. TEscritor and TLeitor write and read little-endian integers, raw IEEE doubles
 * and length-prefixed texts. CodificaAbastecimento and DecodificaAbastecimento apply these to a
 * fueling in one fixed field order.
 */
#include "Protocolo.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace torvadanix {

namespace {

// Entry i is the CRC of byte i after eight rounds of the polynomial, most significant bit first.
// Because the function is constexpr, the table is built at compile time.
constexpr std::array<uint16_t, 256> MontaTabelaCrc()
{
    std::array<uint16_t, 256> tabela{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
        tabela[i] = crc;
    }
    return tabela;
}

constexpr auto TabelaCrc = MontaTabelaCrc();

}  // namespace

uint16_t Crc16(const uint8_t* dados, std::size_t n, uint16_t inicial)
{
    uint16_t crc = inicial;
    for (std::size_t i = 0; i < n; ++i)
        crc = static_cast<uint16_t>((crc << 8) ^ TabelaCrc[((crc >> 8) ^ dados[i]) & 0xFF]);
    return crc;
}

std::vector<uint8_t> CodificaQuadro(const TQuadro& quadro)
{
    // The length travels in one byte, so a payload over 255 bytes cannot be framed and the caller
    // gets an empty vector.
    if (quadro.Carga.size() > MaxCarga)
        return {};
    const auto n = static_cast<uint8_t>(quadro.Carga.size());
    std::vector<uint8_t> bytes;
    bytes.reserve(CabecalhoQuadro + n + TamanhoCrc);
    bytes.push_back(InicioQuadro);
    bytes.push_back(n);
    // Example: a 4-byte payload gives LEN 0x04 and ~LEN 0xFB, and the whole frame is 5 + 4 + 2 =
    // 11 bytes.
    bytes.push_back(static_cast<uint8_t>(~n));
    bytes.push_back(quadro.Sequencia);
    bytes.push_back(quadro.Comando);
    bytes.insert(bytes.end(), quadro.Carga.begin(), quadro.Carga.end());
    // The CRC skips the STX and covers LEN through the payload, which is exactly the span the
    // decoder checks.
    const uint16_t crc = Crc16(bytes.data() + 1, bytes.size() - 1);
    bytes.push_back(static_cast<uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<uint8_t>(crc >> 8));
    return bytes;
}

ResultadoDecodificacao DecodificaQuadro(const uint8_t* dados, std::size_t n)
{
    ResultadoDecodificacao r;
    if (dados == nullptr)
        n = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (dados[i] != InicioQuadro)
            continue;
        const std::size_t resta = n - i;
        // With fewer than three bytes from this STX, LEN and ~LEN have not both arrived. The bytes
        // before the STX are dropped as garbage and the candidate frame is kept.
        if (resta < 3) {
            r.Estado = Decodificacao::Incompleto;
            r.Descartar = i;
            return r;
        }
        const uint8_t tamanho = dados[i + 1];
        // A LEN that does not match its complement means this STX was a payload or noise byte, so
        // the hunt moves on past it.
        if (static_cast<uint8_t>(~tamanho) != dados[i + 2])
            continue;
        // Example: LEN 4 needs 11 bytes from the STX. With 9 buffered, the result is Incompleto
        // and the buffer is kept from the STX onward.
        const std::size_t total = CabecalhoQuadro + tamanho + TamanhoCrc;
        if (resta < total) {
            r.Estado = Decodificacao::Incompleto;
            r.Descartar = i;
            return r;
        }
        const uint8_t* quadro = dados + i;
        const uint16_t esperado = Crc16(quadro + 1, CabecalhoQuadro - 1 + tamanho);
        const uint16_t recebido =
            static_cast<uint16_t>(quadro[CabecalhoQuadro + tamanho] | (quadro[CabecalhoQuadro + tamanho + 1] << 8));
        // Sequence and command are filled in before the CRC check, so a Corrompido result still
        // carries them as a hint.
        r.Quadro.Sequencia = quadro[3];
        r.Quadro.Comando = quadro[4];
        if (esperado != recebido) {
            r.Estado = Decodificacao::Corrompido;
            // Only the bytes up to and including this STX are dropped, so the next call searches
            // the rest, where a real frame may start.
            r.Descartar = i + 1;
            return r;
        }
        r.Estado = Decodificacao::Completo;
        r.Descartar = i + total;
        r.Quadro.Carga.assign(quadro + CabecalhoQuadro, quadro + CabecalhoQuadro + tamanho);
        return r;
    }
    r.Estado = Decodificacao::Nada;
    // No branch sets Descartar past n, which TAcumulador::Proximo relies on when it erases that
    // many bytes.
    r.Descartar = n;
    return r;
}

void TAcumulador::Acrescenta(const uint8_t* dados, std::size_t n)
{
    if (dados != nullptr && n > 0)
        Bytes.insert(Bytes.end(), dados, dados + n);
}

ResultadoDecodificacao TAcumulador::Proximo()
{
    auto r = DecodificaQuadro(Bytes.data(), Bytes.size());
    Bytes.erase(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(r.Descartar));
    return r;
}

void TEscritor::U16(uint16_t v)
{
    U8(static_cast<uint8_t>(v & 0xFF));
    U8(static_cast<uint8_t>(v >> 8));
}

void TEscritor::U32(uint32_t v)
{
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
}

void TEscritor::I64(int64_t v)
{
    const auto u = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(u >> (8 * i)));
}

void TEscritor::F64(double v)
{
    int64_t bits;
    static_assert(sizeof bits == sizeof v);
    // memcpy moves the double's bits into an integer without breaking aliasing rules. TLeitor::F64
    // reverses the step.
    std::memcpy(&bits, &v, sizeof bits);
    I64(bits);
}

void TEscritor::Texto(const std::string& texto, std::size_t maximo)
{
    // The length is clamped so it fits its single byte. With the default maximo, a 300-character
    // text sends only its first 255 characters.
    const std::size_t n = std::min({texto.size(), maximo, std::size_t{255}});
    U8(static_cast<uint8_t>(n));
    Bytes.insert(Bytes.end(), texto.begin(), texto.begin() + static_cast<std::ptrdiff_t>(n));
}

bool TLeitor::Toma(std::size_t n)
{
    // Comparing n against Tamanho - Posicao cannot overflow, as Posicao + n could. Once a read
    // fails, Bom stays false and every later read returns zero.
    if (!Bom || Dados == nullptr || n > Tamanho - Posicao) {
        Bom = false;
        return false;
    }
    return true;
}

uint8_t TLeitor::U8()
{
    if (!Toma(1))
        return 0;
    return Dados[Posicao++];
}

uint16_t TLeitor::U16()
{
    if (!Toma(2))
        return 0;
    const uint16_t v = static_cast<uint16_t>(Dados[Posicao] | (Dados[Posicao + 1] << 8));
    Posicao += 2;
    return v;
}

uint32_t TLeitor::U32()
{
    if (!Toma(4))
        return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Dados[Posicao + i]) << (8 * i);
    Posicao += 4;
    return v;
}

int64_t TLeitor::I64()
{
    if (!Toma(8))
        return 0;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(Dados[Posicao + i]) << (8 * i);
    Posicao += 8;
    return static_cast<int64_t>(v);
}

double TLeitor::F64()
{
    const int64_t bits = I64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string TLeitor::Texto(std::size_t maximo)
{
    const uint8_t n = U8();
    if (!Bom)
        return {};
    // A length byte larger than maximo fails the whole reader, not only this text.
    if (n > maximo || !Toma(n)) {
        Bom = false;
        return {};
    }
    std::string texto(reinterpret_cast<const char*>(Dados + Posicao), n);
    Posicao += n;
    return texto;
}

void CodificaAbastecimento(TEscritor& e, const TAbastecimentoLinha& a)
{
    e.U32(a.Sessao);
    e.U32(a.Entrega);
    e.I32(a.Id);
    e.Texto(a.Bico, MaxBico);
    e.I64(a.Total);
    e.F64(a.Litros);
    e.I64(a.Preco);
    e.Texto(a.Data, MaxData);
    e.Texto(a.Hora, MaxHora);
    e.F64(a.Encerrante);
    e.Texto(a.Tag, MaxTag);
}

bool DecodificaAbastecimento(TLeitor& l, TAbastecimentoLinha& a)
{
    // The field order must match CodificaAbastecimento exactly, so a change to either function
    // must be made in both.
    a.Sessao = l.U32();
    a.Entrega = l.U32();
    a.Id = l.I32();
    a.Bico = l.Texto(MaxBico);
    a.Total = l.I64();
    a.Litros = l.F64();
    a.Preco = l.I64();
    a.Data = l.Texto(MaxData);
    a.Hora = l.Texto(MaxHora);
    a.Encerrante = l.F64();
    a.Tag = l.Texto(MaxTag);
    // Trailing bytes after the last field also make the decoding fail.
    return l.Ok() && l.NoFim();
}

}  // namespace torvadanix
