#pragma once
// What the emulated concentrator knows and how it answers the line, apart
// from the terminal it talks through.
#include "Falhas.h"
#include "Protocolo.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvadanix {

// A fueling to produce; what is not given takes the concentrator's own value.
struct TPedidoAbastecimento {
    std::optional<std::string> Bico;
    std::optional<double> Litros;
    std::optional<int64_t> Preco;  // x10000
    std::optional<int64_t> Total;  // x10000
    std::optional<std::string> Data;
    std::optional<std::string> Hora;
    std::optional<int32_t> Id;
    std::optional<double> Encerrante;
    std::optional<std::string> Tag;
};

class TEmulador {
public:
    // `sessao` tells this run from any earlier one; `livro` may be null.
    TEmulador(uint32_t sessao, uint64_t semente, std::FILE* livro);

    // The answer to one request; none for a request that deserves silence.
    std::optional<TQuadro> Atende(const TQuadro& pedido);

    const TAbastecimentoLinha& Abastece(const TPedidoAbastecimento& pedido);
    void AbasteceAleatorio();

    bool DefineStatus(int posicao, uint8_t codigo);  // 1..48, 0 = all
    void Bloqueia(uint8_t bico, bool bloqueado) { Bloqueados[bico] = bloqueado; }
    void DefinePreco(uint8_t bico, int64_t preco) { Precos[bico] = preco; }
    void DefineEncerrante(uint8_t bico, double valor) { Encerrantes[bico] = valor; }
    bool DefineProximoId(int32_t id);
    // A memory reset: the fuelings kept for reading back are forgotten and
    // the numbering starts again at 1. The queue is kept, as a host that
    // never took those fuelings must still be able to, and the ledger stays
    // the whole truth of what was produced.
    void ReiniciaMemoria();
    // Seconds between the concentrator's clock and this computer's.
    void DefineRelogio(long long deslocamento) { Deslocamento = deslocamento; }
    bool AcertaRelogio(int ano, int mes, int dia, int hora, int minuto, int segundo);
    void DefineBicosAleatorios(std::vector<uint8_t> bicos) { BicosAleatorios = std::move(bicos); }
    void GravaLivro();

    std::size_t Pendentes() const { return Fila.size(); }
    std::array<uint8_t, 48> Status() const;

private:
    void Registra(const char* evento, const TAbastecimentoLinha& abastecimento);
    std::string DataAgora() const;
    std::string HoraAgora() const;

    uint32_t Sessao;
    TSorteio Sorteio;
    std::FILE* Livro;
    std::deque<TAbastecimentoLinha> Fila;
    std::map<int32_t, TAbastecimentoLinha> PorId;
    std::array<uint8_t, 48> CodigosStatus{};
    std::bitset<256> Bloqueados;
    std::array<int64_t, 256> Precos{};
    std::array<double, 256> Encerrantes{};
    std::vector<uint8_t> BicosAleatorios{0x04, 0x05, 0x06, 0x07};
    int32_t ProximoId = 1;
    uint32_t ProximaEntrega = 1;
    long long Deslocamento = 0;
};

// Status position (1..48) of a nozzle address, 0 when it has none: position p
// stands for the addresses p+3, p+67, p+131 and p+195.
int PosicaoDoBico(uint8_t bico);

}  // namespace torvadanix
