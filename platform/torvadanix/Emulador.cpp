/*
 * Holds the emulated concentrator's state: a queue of fuelings awaiting delivery, past fuelings by
 * Id, and per-address prices, totalizers and blocks. It also keeps status codes for 48 positions
 * and a clock offset. Abastece produces fuelings into the queue and the ledger. Atende answers one
 * decoded request from this state. A fueling stays at the queue's front, shown by each Proximo,
 * until the host confirms its delivery number; the ledger logs it as "produzido" and then
 * "entregue".
 */
#include "Emulador.h"

#include "Registros.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace torvadanix {

namespace {

constexpr int64_t PrecoInicial = 50000;  // 5.0000 until someone sets one
const std::string SemTag = "0000000000000000";

// Two uppercase hex digits: 4 gives "04", the form nozzles take in a fueling.
std::string Hex2(uint8_t v)
{
    char t[4];
    std::snprintf(t, sizeof t, "%02X", v);
    return t;
}

}  // namespace

int PosicaoDoBico(uint8_t bico)
{
    if (bico < 4)
        return 0;
    // Addresses count from 4 in blocks of 64, and only the first 48 of each block have a position:
    // 0x04 and 0x44 give 1, 0x33 gives 48, and 0x34 to 0x43 give 0.
    const int p = (bico - 3 - 1) % 64 + 1;
    return p <= 48 ? p : 0;
}

TEmulador::TEmulador(uint32_t sessao, uint64_t semente, std::FILE* livro)
    : Sessao(sessao), Sorteio(semente), Livro(livro)
{
    Precos.fill(PrecoInicial);
    if (Livro != nullptr) {
        std::fprintf(Livro, "# evento;entrega;id;bico;litros;preco;total;data;hora;encerrante;tag\n");
        std::fflush(Livro);
    }
}

std::string TEmulador::DataAgora() const
{
    // The concentrator's clock is this computer's clock plus Deslocamento seconds, in local time.
    const std::time_t t = std::time(nullptr) + Deslocamento;
    std::tm m{};
    localtime_r(&t, &m);
    char texto[16];
    std::strftime(texto, sizeof texto, "%d/%m/%Y", &m);
    return texto;
}

std::string TEmulador::HoraAgora() const
{
    const std::time_t t = std::time(nullptr) + Deslocamento;
    std::tm m{};
    localtime_r(&t, &m);
    char texto[16];
    std::strftime(texto, sizeof texto, "%H:%M:%S", &m);
    return texto;
}

bool TEmulador::AcertaRelogio(int ano, int mes, int dia, int hora, int minuto, int segundo)
{
    // Only ranges are checked; mktime carries a day past the month's end into the next month, so
    // 31/02 lands in March.
    if (ano < 1970 || ano > 9999 || mes < 1 || mes > 12 || dia < 1 || dia > 31 || hora < 0 || hora > 23 || minuto < 0
        || minuto > 59 || segundo < 0 || segundo > 59)
        return false;
    std::tm m{};
    m.tm_year = ano - 1900;
    m.tm_mon = mes - 1;
    m.tm_mday = dia;
    m.tm_hour = hora;
    m.tm_min = minuto;
    m.tm_sec = segundo;
    m.tm_isdst = -1;
    const std::time_t t = std::mktime(&m);
    if (t == static_cast<std::time_t>(-1))
        return false;
    // Kept as an offset, so the set clock goes on running from the moment it was set.
    Deslocamento = static_cast<long long>(t) - static_cast<long long>(std::time(nullptr));
    return true;
}

bool TEmulador::DefineStatus(int posicao, uint8_t codigo)
{
    if (posicao == 0) {
        CodigosStatus.fill(codigo);
        return true;
    }
    if (posicao < 1 || posicao > 48)
        return false;
    CodigosStatus[static_cast<std::size_t>(posicao - 1)] = codigo;
    return true;
}

bool TEmulador::DefineProximoId(int32_t id)
{
    if (id < 1 || id > MaxId)
        return false;
    ProximoId = id;
    return true;
}

void TEmulador::ReiniciaMemoria()
{
    PorId.clear();
    ProximoId = 1;
}

std::array<uint8_t, 48> TEmulador::Status() const
{
    auto status = CodigosStatus;
    // Four addresses share each position, so a block on any one of them shows that position as 5,
    // over its set code; a blocked address without a position shows nowhere.
    for (unsigned b = 0; b < 256; ++b) {
        const int p = PosicaoDoBico(static_cast<uint8_t>(b));
        if (Bloqueados[b] && p > 0)
            status[static_cast<std::size_t>(p - 1)] = 5;
    }
    return status;
}

const TAbastecimentoLinha& TEmulador::Abastece(const TPedidoAbastecimento& pedido)
{
    TAbastecimentoLinha a;
    a.Sessao = Sessao;
    a.Entrega = ProximaEntrega++;
    // BicoHex may yield no address; the price then falls back to PrecoInicial, and the totalizer
    // starts from 0 and is not stored.
    a.Bico = pedido.Bico.value_or(BicosAleatorios.empty() ? std::string("04") : Hex2(BicosAleatorios.front()));
    const auto codigo = BicoHex(a.Bico.c_str());
    a.Litros = pedido.Litros.value_or(10.0);
    // Prices and totals carry four decimals. The default total rounds to whole cents: 2.5 L at
    // 51990 gives 1299.75 cents, rounded to 1300, stored as 130000.
    a.Preco = pedido.Preco.value_or(codigo ? Precos[*codigo] : PrecoInicial);
    // A pump shows whole cents.
    a.Total = pedido.Total.value_or(std::llround(a.Litros * static_cast<double>(a.Preco) / 100.0) * 100);
    a.Data = pedido.Data.value_or(DataAgora());
    a.Hora = pedido.Hora.value_or(HoraAgora());
    // A requested Id resets the numbering, so the next fueling takes the number after it;
    // numbering wraps to 1 past MaxId.
    if (pedido.Id)
        ProximoId = *pedido.Id;
    a.Id = ProximoId;
    ProximoId = ProximoId >= MaxId ? 1 : ProximoId + 1;
    if (pedido.Encerrante)
        a.Encerrante = *pedido.Encerrante;
    else
        a.Encerrante = (codigo ? Encerrantes[*codigo] : 0.0) + a.Litros;
    if (codigo)
        Encerrantes[*codigo] = a.Encerrante;
    a.Tag = pedido.Tag.value_or(SemTag);
    Fila.push_back(a);
    // After the numbering wraps, a new fueling replaces the older one kept under the same Id.
    PorId[a.Id] = a;
    Registra("produzido", a);
    return Fila.back();
}

void TEmulador::AbasteceAleatorio()
{
    TPedidoAbastecimento p;
    if (!BicosAleatorios.empty())
        p.Bico = Hex2(BicosAleatorios[Sorteio.Ate(BicosAleatorios.size())]);
    // 500 to 80000 thousandths: 0.500 to 80.000 liters.
    p.Litros = static_cast<double>(500 + Sorteio.Ate(79501)) / 1000.0;
    Abastece(p);
}

void TEmulador::Registra(const char* evento, const TAbastecimentoLinha& a)
{
    if (Livro == nullptr)
        return;
    const auto dinheiro = [](int64_t v) {
        const bool negativo = v < 0;
        // Negating in unsigned arithmetic keeps even the most negative value printable; 130000
        // prints as "13.0000" and -5 as "-0.0005".
        const uint64_t u = negativo ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        char t[40];
        std::snprintf(t, sizeof t, "%s%llu.%04llu", negativo ? "-" : "", static_cast<unsigned long long>(u / 10000),
                      static_cast<unsigned long long>(u % 10000));
        return std::string(t);
    };
    std::fprintf(Livro, "%s;%u;%d;%s;%.3f;%s;%s;%s;%s;%.3f;%s\n", evento, a.Entrega, a.Id, a.Bico.c_str(), a.Litros,
                 dinheiro(a.Preco).c_str(), dinheiro(a.Total).c_str(), a.Data.c_str(), a.Hora.c_str(), a.Encerrante,
                 a.Tag.c_str());
    std::fflush(Livro);
}

void TEmulador::GravaLivro()
{
    if (Livro == nullptr)
        return;
    // fflush only hands the lines to the system; fsync asks it to put them on disk.
    std::fflush(Livro);
    ::fsync(::fileno(Livro));
}

std::optional<TQuadro> TEmulador::Atende(const TQuadro& pedido)
{
    TQuadro resposta;
    resposta.Sequencia = pedido.Sequencia;
    // Echoes the sequence and sets the answer bit, the pair TLinhaSerial waits for; a request
    // whose payload is too short gets no answer at all.
    resposta.Comando = static_cast<uint8_t>(pedido.Comando | cmd::Resposta);
    TLeitor l(pedido.Carga);
    TEscritor e;
    switch (pedido.Comando) {
    case cmd::Status: {
        const auto s = Status();
        e.Bytes.assign(s.begin(), s.end());
        break;
    }
    case cmd::Proximo:
        if (!Fila.empty())
            CodificaAbastecimento(e, Fila.front());
        break;
    case cmd::Confirma: {
        const uint32_t sessao = l.U32();
        const uint32_t entrega = l.U32();
        if (!l.Ok())
            return std::nullopt;
        bool aceita = false;
        // Another session is always refused. Within this one, with fueling 7 at the front, a
        // confirmation of 5 is accepted and one of 8 refused. With an empty queue and
        // ProximaEntrega at 9, anything below 9 is accepted.
        if (sessao == Sessao) {
            if (!Fila.empty() && Fila.front().Entrega == entrega) {
                Registra("entregue", Fila.front());
                Fila.pop_front();
                aceita = true;
            } else {
                // Already taken off the queue: the host is repeating itself
                // because our first answer never reached it.
                aceita = entrega < (Fila.empty() ? ProximaEntrega : Fila.front().Entrega);
            }
        }
        e.U8(aceita ? 1 : 0);
        break;
    }
    case cmd::Registro: {
        const int32_t id = l.I32();
        if (!l.Ok())
            return std::nullopt;
        const auto achado = PorId.find(id);
        if (achado != PorId.end()) {
            TAbastecimentoLinha a = achado->second;
            // A read-back fueling goes out with session and delivery 0.
            a.Sessao = 0;
            a.Entrega = 0;
            CodificaAbastecimento(e, a);
        }
        break;
    }
    case cmd::Bloqueia:
    case cmd::Libera: {
        const uint8_t bico = l.U8();
        if (!l.Ok())
            return std::nullopt;
        Bloqueados[bico] = pedido.Comando == cmd::Bloqueia;
        e.U8(1);
        break;
    }
    case cmd::AlteraPreco: {
        const uint8_t bico = l.U8();
        l.U8();  // option: every option sets the unit price here
        const int64_t preco = l.I64();
        if (!l.Ok())
            return std::nullopt;
        // A negative price is refused and the old one stays.
        const bool aceita = preco >= 0;
        if (aceita)
            Precos[bico] = preco;
        e.U8(aceita ? 1 : 0);
        break;
    }
    case cmd::LePreco: {
        const uint8_t bico = l.U8();
        if (!l.Ok())
            return std::nullopt;
        e.I64(Precos[bico]);
        break;
    }
    case cmd::Encerrante: {
        l.U8();  // mode: only reading is known
        const std::string texto = l.Texto(MaxBicoEncerrante);
        if (!l.Ok())
            return std::nullopt;
        const auto bico = BicoDecimal(texto);
        // The nozzle text is echoed back; a text BicoDecimal cannot read gets totalizer 0.
        e.Texto(texto, MaxBicoEncerrante);
        e.F64(bico ? Encerrantes[*bico] : 0.0);
        break;
    }
    case cmd::Relogio: {
        const int ano = l.U16();
        const int mes = l.U8(), dia = l.U8(), hora = l.U8(), minuto = l.U8(), segundo = l.U8();
        if (!l.Ok())
            return std::nullopt;
        e.U8(AcertaRelogio(ano, mes, dia, hora, minuto, segundo) ? 1 : 0);
        break;
    }
    default:
        break;  // unknown command: an empty answer, which no request takes for success
    }
    resposta.Carga = std::move(e.Bytes);
    return resposta;
}

}  // namespace torvadanix
