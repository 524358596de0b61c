#pragma once
// The concentrator's line protocol, shared by the driver library and the
// emulator so both ends frame, check and read messages the same way.
//
// Frame (every number little-endian):
//
//   0      STX  0x02
//   1      LEN  payload length, 0..255
//   2      ~LEN complement of LEN: a corrupted length is caught before we
//               wait for bytes that will never come
//   3      SEQ  sequence number; an answer echoes its request's
//   4      CMD  command; an answer carries CMD | 0x80, a refusal NAK
//   5..    payload, LEN bytes
//   5+LEN  CRC-16 (CCITT, polynomial 0x1021, start 0xFFFF) over LEN..payload,
//          low byte first
//
// There is no escaping: the receiver hunts for STX, checks LEN against ~LEN,
// and on a bad CRC starts hunting again one byte after the STX it tried, so a
// frame hidden behind garbage is still found.
//
// Every command is idempotent, so the host may repeat any request it got no
// answer to. The one that would not be (taking the next fueling) is split in
// two: look at the head of the queue, then acknowledge that fueling's unique
// delivery number, which is what removes it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace torvadanix {

constexpr uint8_t InicioQuadro = 0x02;
constexpr std::size_t MaxCarga = 255;
constexpr std::size_t CabecalhoQuadro = 5;
constexpr std::size_t TamanhoCrc = 2;
constexpr std::size_t MaxQuadro = CabecalhoQuadro + MaxCarga + TamanhoCrc;

namespace cmd {
constexpr uint8_t Status = 'S';       // -> 48 status codes
constexpr uint8_t Proximo = 'A';      // -> head of the fueling queue, or nothing
constexpr uint8_t Confirma = 'K';     // session u32, delivery u32 -> u8 accepted
constexpr uint8_t Registro = 'R';     // id i32 -> fueling kept under that ID, or nothing
constexpr uint8_t Bloqueia = 'B';     // nozzle u8 -> u8 1
constexpr uint8_t Libera = 'U';       // nozzle u8 -> u8 1
constexpr uint8_t AlteraPreco = 'P';  // nozzle u8, option u8, price i64 x10000 -> u8 accepted
constexpr uint8_t LePreco = 'Q';      // nozzle u8 -> price i64 x10000
constexpr uint8_t Encerrante = 'E';   // mode u8, nozzle text -> nozzle text, totalizer f64
constexpr uint8_t Relogio = 'C';      // year u16, month, day, hour, minute, second (u8 each) -> u8 1
constexpr uint8_t Resposta = 0x80;
constexpr uint8_t Recusa = 0x15;  // NAK: the request arrived damaged, send it again
}  // namespace cmd

uint16_t Crc16(const uint8_t* dados, std::size_t n, uint16_t inicial = 0xFFFF);

struct TQuadro {
    uint8_t Sequencia = 0;
    uint8_t Comando = 0;
    std::vector<uint8_t> Carga;
};

// Empty when the payload does not fit a frame.
std::vector<uint8_t> CodificaQuadro(const TQuadro& quadro);

enum class Decodificacao {
    Nada,        // no start byte anywhere: drop everything
    Incompleto,  // a plausible frame starts but has not all arrived
    Corrompido,  // a frame with a sound header failed its CRC
    Completo,
};

struct ResultadoDecodificacao {
    Decodificacao Estado = Decodificacao::Nada;
    // Bytes the caller drops from the front of its buffer before calling again:
    // the garbage before an incomplete frame, one byte past a corrupted frame's
    // STX, the whole of a complete frame.
    std::size_t Descartar = 0;
    // Complete: the frame. Corrupted: the sequence and command its damaged
    // header claims, to be trusted no further than a hint.
    TQuadro Quadro;
};

// Pure: looks only at dados[0..n) and never past it, whatever the bytes.
ResultadoDecodificacao DecodificaQuadro(const uint8_t* dados, std::size_t n);

// Collects bytes as they arrive and hands out what they decode to.
class TAcumulador {
public:
    void Acrescenta(const uint8_t* dados, std::size_t n);
    // Nada/Incompleto mean "wait for more bytes"; the buffer keeps only what may
    // still become a frame, so it never grows past one frame.
    ResultadoDecodificacao Proximo();
    void Limpa() { Bytes.clear(); }
    // The rest of the frame at the front never came (its header may have been
    // garbage that looked like one): give up its start byte, so a frame behind
    // it can still be found.
    void AbandonaInicio()
    {
        if (!Bytes.empty())
            Bytes.erase(Bytes.begin());
    }
    std::size_t Pendentes() const { return Bytes.size(); }

private:
    std::vector<uint8_t> Bytes;
};

// Payload building and reading. The reader never reads past its end: a short
// or malformed payload clears Ok() and every later read yields zero.
class TEscritor {
public:
    void U8(uint8_t v) { Bytes.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void I64(int64_t v);
    void F64(double v);
    // Length byte and at most `maximo` characters.
    void Texto(const std::string& texto, std::size_t maximo = 255);
    std::vector<uint8_t> Bytes;
};

class TLeitor {
public:
    TLeitor(const std::vector<uint8_t>& bytes) : Dados(bytes.data()), Tamanho(bytes.size()) {}
    TLeitor(const uint8_t* dados, std::size_t n) : Dados(dados), Tamanho(n) {}
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int64_t I64();
    double F64();
    // Fails when the length byte claims more than `maximo` characters.
    std::string Texto(std::size_t maximo = 255);
    bool Ok() const { return Bom; }
    bool NoFim() const { return Posicao == Tamanho; }

private:
    bool Toma(std::size_t n);
    const uint8_t* Dados;
    std::size_t Tamanho;
    std::size_t Posicao = 0;
    bool Bom = true;
};

// Text limits of the record areas the library fills.
constexpr std::size_t MaxBico = 2;
constexpr std::size_t MaxData = 10;
constexpr std::size_t MaxHora = 8;
constexpr std::size_t MaxTag = 16;
constexpr std::size_t MaxBicoEncerrante = 7;

constexpr int32_t MaxId = 9999;
constexpr uint8_t CodigoSemResposta = 0xFF;

// A fueling as it travels on the line.
struct TAbastecimentoLinha {
    uint32_t Sessao = 0;   // emulator run; zero in read-back answers
    uint32_t Entrega = 0;  // unique delivery number within the session; zero in read-back answers
    int32_t Id = 0;
    std::string Bico;   // hexadecimal digits
    int64_t Total = 0;  // x10000
    double Litros = 0;
    int64_t Preco = 0;  // x10000
    std::string Data;   // dd/mm/yyyy
    std::string Hora;   // hh:mm:ss
    double Encerrante = 0;
    std::string Tag;  // 16 characters, all zeros for none
};

void CodificaAbastecimento(TEscritor& escritor, const TAbastecimentoLinha& abastecimento);
bool DecodificaAbastecimento(TLeitor& leitor, TAbastecimentoLinha& abastecimento);

}  // namespace torvadanix
