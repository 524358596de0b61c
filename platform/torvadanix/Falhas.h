#pragma once
// Line trouble on request, repeatable from a seed: what a long cable next to
// a pump motor does to the bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace torvadanix {

// Small, fast and the same on every platform (the standard distributions are
// not), so a seed means the same run everywhere.
class TSorteio {
public:
    explicit TSorteio(uint64_t semente = 1) : Estado(semente) {}
    uint64_t Proximo();
    // 0 .. n-1; 0 when n is 0.
    uint64_t Ate(uint64_t n) { return n == 0 ? 0 : Proximo() % n; }
    // True once in n draws on average; never when n is 0.
    bool UmEm(uint64_t n) { return n != 0 && Ate(n) == 0; }

private:
    uint64_t Estado;
};

struct TConfigFalhas {
    uint64_t Corrompe = 0;     // one byte in N gets one bit flipped
    uint64_t Duplica = 0;      // one byte in N goes out twice
    uint64_t PerdeByte = 0;    // one byte in N is lost
    uint64_t PerdeQuadro = 0;  // one frame in N (request or answer) is lost whole
    int LentoMs = 0;           // every answer goes out this late

    // "corrompe=500,perde-quadro=100 duplica=700" (commas or blanks); "nenhuma"
    // clears all. False, with `erro` set, on an unknown key or a bad number.
    bool Le(const std::string& texto, std::string& erro);
};

class TFalhas {
public:
    explicit TFalhas(uint64_t semente) : Sorteio(semente) {}
    TConfigFalhas Config;
    // The bytes as the other end receives them.
    std::vector<uint8_t> Passa(const uint8_t* bytes, std::size_t n);
    bool PerdeQuadro() { return Sorteio.UmEm(Config.PerdeQuadro); }

private:
    TSorteio Sorteio;
};

}  // namespace torvadanix
