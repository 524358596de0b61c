#pragma once
// The records that the maker's library fills in memory we own. Their bytes
// are the contract with the library: every offset and width is fixed, the
// ones we never read included, and the compiler checks them below.
#include <QString>
#include <QtGlobal>

#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

static_assert(std::endian::native == std::endian::little,
              "the library's records are little-endian and are read in place");

namespace Registros {

// A short text is a length byte followed by its characters inside a fixed
// area. A length byte larger than the area (a corrupted record) is cut to
// the area, so the reading never runs into the next field or off the record.
QString LeTextoCurto(const quint8* area, std::size_t tamanhoArea);
// Writes the length byte and the characters; a text longer than the area
// holds is cut. Bytes after the text are left as they were.
void GravaTextoCurto(quint8* area, std::size_t tamanhoArea, const QString& texto);

constexpr double FatorDinheiro = 10000.0;
qint64 DinheiroBruto(double valor);

}  // namespace Registros

// What both fueling record forms share, by name; each form places the
// fields at its own offsets.
template <class R>
class TCamposAbastecimento {
public:
    bool Presente() const { return Reg().Flag != 0; }
    void DefinePresente(bool presente) { Reg().Flag = presente ? 1 : 0; }

    // Money comes with four implied decimals.
    double Valor() const { return static_cast<double>(Reg().ValorBruto) / Registros::FatorDinheiro; }
    void DefineValor(double valor) { Reg().ValorBruto = Registros::DinheiroBruto(valor); }
    double PrecoUnit() const { return static_cast<double>(Reg().PrecoUnitBruto) / Registros::FatorDinheiro; }
    void DefinePrecoUnit(double valor) { Reg().PrecoUnitBruto = Registros::DinheiroBruto(valor); }

    // The concentrator's nozzle code as hexadecimal digits, e.g. "0A".
    QString TextoBico() const { return Registros::LeTextoCurto(Reg().Bico, sizeof Reg().Bico); }
    void DefineBico(const QString& texto) { Registros::GravaTextoCurto(Reg().Bico, sizeof Reg().Bico, texto); }
    // dd/mm/yyyy as the concentrator writes it.
    QString TextoData() const { return Registros::LeTextoCurto(Reg().Data, sizeof Reg().Data); }
    void DefineData(const QString& texto) { Registros::GravaTextoCurto(Reg().Data, sizeof Reg().Data, texto); }
    // hh:nn:ss as the concentrator writes it.
    QString TextoHora() const { return Registros::LeTextoCurto(Reg().Hora, sizeof Reg().Hora); }
    void DefineHora(const QString& texto) { Registros::GravaTextoCurto(Reg().Hora, sizeof Reg().Hora, texto); }

    const quint8* Bytes() const { return reinterpret_cast<const quint8*>(&Reg()); }
    quint8* Bytes() { return reinterpret_cast<quint8*>(&Reg()); }
    // A record made from raw bytes, e.g. a copy of the library's buffer.
    static R DosBytes(const void* dados)
    {
        R r{};
        std::memcpy(static_cast<void*>(&r), dados, sizeof(R));
        return r;
    }

private:
    const R& Reg() const { return static_cast<const R&>(*this); }
    R& Reg() { return static_cast<R&>(*this); }
};

// Normal form, filled by the next-fueling and read-by-ID calls.
struct TAbastecimento : TCamposAbastecimento<TAbastecimento> {
    static constexpr std::size_t Tamanho = 144;

    quint8 Flag;  // nonzero: a fueling is present
    quint8 NaoLido01[7];
    qint64 ValorBruto;      // total value x 10000
    double Litragem;        // litres
    qint64 PrecoUnitBruto;  // unit price x 10000
    quint8 NaoLido20[9];
    quint8 Bico[3];
    quint8 Data[11];
    quint8 Hora[9];
    quint8 NaoLido40[56];
    qint32 Id;
    quint8 NaoLido7C[4];
    double Encerrante;  // nozzle totalizer after the fueling
    quint8 NaoLido88[8];
};

// FID form: the same head, then the ID and totalizer further on and the
// identification tag that was presented.
struct TAbastecimentoFid : TCamposAbastecimento<TAbastecimentoFid> {
    static constexpr std::size_t Tamanho = 176;
    static constexpr int TamanhoFid = 16;

    quint8 Flag;
    quint8 NaoLido01[7];
    qint64 ValorBruto;
    double Litragem;
    qint64 PrecoUnitBruto;
    quint8 NaoLido20[9];
    quint8 Bico[3];
    quint8 Data[11];
    quint8 Hora[9];
    quint8 NaoLido40[76];
    qint32 Id;
    double Encerrante;
    quint8 NaoLido98[2];
    quint8 Fid[17];
    quint8 NaoLidoAB[5];

    // "0000000000000000" when no tag was presented; never more than 16 characters.
    QString TextoFid() const { return Registros::LeTextoCurto(Fid, sizeof Fid).left(TamanhoFid); }
    void DefineFid(const QString& texto) { Registros::GravaTextoCurto(Fid, sizeof Fid, texto); }
};

// One nozzle's totalizer reading.
struct TLeituraEncerrante {
    static constexpr std::size_t Tamanho = 16;

    quint8 Bico[8];  // length byte and up to 7 characters
    double Encerrante;

    QString TextoBico() const { return Registros::LeTextoCurto(Bico, sizeof Bico); }
    void DefineBico(const QString& texto) { Registros::GravaTextoCurto(Bico, sizeof Bico, texto); }
};

static_assert(std::is_standard_layout_v<TAbastecimento> && std::is_trivially_copyable_v<TAbastecimento>);
static_assert(sizeof(TAbastecimento) == TAbastecimento::Tamanho);
static_assert(offsetof(TAbastecimento, Flag) == 0);
static_assert(offsetof(TAbastecimento, NaoLido01) == 1);
static_assert(offsetof(TAbastecimento, ValorBruto) == 8);
static_assert(offsetof(TAbastecimento, Litragem) == 16);
static_assert(offsetof(TAbastecimento, PrecoUnitBruto) == 24);
static_assert(offsetof(TAbastecimento, NaoLido20) == 32);
static_assert(offsetof(TAbastecimento, Bico) == 41 && sizeof(TAbastecimento::Bico) == 3);
static_assert(offsetof(TAbastecimento, Data) == 44 && sizeof(TAbastecimento::Data) == 11);
static_assert(offsetof(TAbastecimento, Hora) == 55 && sizeof(TAbastecimento::Hora) == 9);
static_assert(offsetof(TAbastecimento, NaoLido40) == 64 && sizeof(TAbastecimento::NaoLido40) == 56);
static_assert(offsetof(TAbastecimento, Id) == 120 && sizeof(TAbastecimento::Id) == 4);
static_assert(offsetof(TAbastecimento, NaoLido7C) == 124);
static_assert(offsetof(TAbastecimento, Encerrante) == 128);
static_assert(offsetof(TAbastecimento, NaoLido88) == 136 && sizeof(TAbastecimento::NaoLido88) == 8);

static_assert(std::is_standard_layout_v<TAbastecimentoFid> && std::is_trivially_copyable_v<TAbastecimentoFid>);
static_assert(sizeof(TAbastecimentoFid) == TAbastecimentoFid::Tamanho);
static_assert(offsetof(TAbastecimentoFid, Flag) == 0);
static_assert(offsetof(TAbastecimentoFid, ValorBruto) == 8);
static_assert(offsetof(TAbastecimentoFid, Litragem) == 16);
static_assert(offsetof(TAbastecimentoFid, PrecoUnitBruto) == 24);
static_assert(offsetof(TAbastecimentoFid, Bico) == 41 && sizeof(TAbastecimentoFid::Bico) == 3);
static_assert(offsetof(TAbastecimentoFid, Data) == 44 && sizeof(TAbastecimentoFid::Data) == 11);
static_assert(offsetof(TAbastecimentoFid, Hora) == 55 && sizeof(TAbastecimentoFid::Hora) == 9);
static_assert(offsetof(TAbastecimentoFid, NaoLido40) == 64 && sizeof(TAbastecimentoFid::NaoLido40) == 76);
static_assert(offsetof(TAbastecimentoFid, Id) == 140 && sizeof(TAbastecimentoFid::Id) == 4);
static_assert(offsetof(TAbastecimentoFid, Encerrante) == 144);
static_assert(offsetof(TAbastecimentoFid, NaoLido98) == 152);
static_assert(offsetof(TAbastecimentoFid, Fid) == 154 && sizeof(TAbastecimentoFid::Fid) == 17);
static_assert(offsetof(TAbastecimentoFid, NaoLidoAB) == 171 && sizeof(TAbastecimentoFid::NaoLidoAB) == 5);

static_assert(std::is_standard_layout_v<TLeituraEncerrante> && std::is_trivially_copyable_v<TLeituraEncerrante>);
static_assert(sizeof(TLeituraEncerrante) == TLeituraEncerrante::Tamanho);
static_assert(offsetof(TLeituraEncerrante, Bico) == 0 && sizeof(TLeituraEncerrante::Bico) == 8);
static_assert(offsetof(TLeituraEncerrante, Encerrante) == 8);
static_assert(sizeof(double) == 8 && std::numeric_limits<double>::is_iec559);
