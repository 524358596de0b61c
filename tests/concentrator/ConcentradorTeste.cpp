// A driver that overrides nothing must be harmless: start-up, status
// publishing and the forms may all run against it.
#include "Concentrador.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstring>

namespace {

// Builds a value of type R whose every byte holds the same nonzero pattern, so a later byte
// comparison reveals any byte an operation wrote.
template <class R>
R Padrao()
{
    R r;
    std::memset(static_cast<void*>(&r), 0xA5, sizeof r);
    return r;
}

// Compares two objects byte by byte, padding included, so it also catches writes to bytes that no
// field names.
template <class R>
bool Iguais(const R& a, const R& b)
{
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(R)) == 0;
}

TEST(ConcentradorPadrao, LeituraDeUmObjetoNovoEZero)
{
    TConcentrador c;
    EXPECT_EQ(c.Leitura.TextoBico(), "");
    EXPECT_EQ(c.Leitura.Encerrante, 0.0);
    // A new driver's reading must match a value-initialized one in every byte, not just in the two
    // accessors checked above.
    EXPECT_TRUE(Iguais(c.Leitura, TLeituraEncerrante{}));
    const TLeituraEncerrante zeros{};
    // The first 16 bytes of a value-initialized reading are all zero, so zero-filled is the
    // baseline the default driver must keep.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(reinterpret_cast<const quint8*>(&zeros)[i], 0);
}

TEST(ConcentradorPadrao, ResultadosNeutros)
{
    TConcentrador c;
    // The default start-up reports success for any port number, from 0 up to 255.
    for (quint8 porta : {0, 1, 9, 255}) EXPECT_TRUE(c.InicializaSerial(porta)) << int(porta);
    EXPECT_EQ(c.PrecoUnitario("0A"), 0.0);
    EXPECT_EQ(c.PrecoUnitario(""), 0.0);
}

TEST(ConcentradorPadrao, TextosDeStatus)
{
    TConcentrador c;
    for (const QString& antes : {QString(), QString("LLB"), QString("qualquer")}) {
        QString status = antes;
        // The default status read leaves the caller's text exactly as it was, whether empty or
        // not.
        c.GetLeStatus(status);
        EXPECT_EQ(status, antes);
        // The default nozzle-status read, by contrast, replaces whatever text was there with "F".
        c.FGetStStatusBico(status);
        EXPECT_EQ(status, "F");
    }
}

TEST(ConcentradorPadrao, OperacoesSemEfeitoDeixamTudoComoEstava)
{
    TConcentrador c;
    c.Leitura.DefineBico("07");
    c.Leitura.Encerrante = 12.5;
    // The snapshot is taken after setting a nozzle and a totalizer, so the test can tell an
    // untouched Leitura from a reset one.
    const TLeituraEncerrante leituraAntes = c.Leitura;

    TAbastecimento reg = Padrao<TAbastecimento>();
    TAbastecimentoFid fid = Padrao<TAbastecimentoFid>();
    TLeituraEncerrante destino = Padrao<TLeituraEncerrante>();
    quint8 visualizacao[64];
    std::memset(visualizacao, 0x3C, sizeof visualizacao);

    c.PCarregaDllConcentrador();
    c.GetLeAbastecimento(reg);
    c.GetLeAbastecimentoFID(fid);
    c.FLeRegistro(1234, reg);
    c.ConsultaEncerrante("07", &destino);
    // A null destination must be accepted without any write; the same holds for the null view
    // buffer below.
    c.ConsultaEncerrante("07", nullptr);
    c.LerEncerrante('L', "12");
    c.GetLeVisualizacao(visualizacao);
    c.GetLeVisualizacao(nullptr);
    c.FBloqueiaBico("abc");  // not even a number: nothing to convert
    c.FLiberaBico("");
    c.AlteraPrecoBico("0A", 3, 4.99);
    c.AcertaDataHora();
    c.FinalizaSerial();

    // Every output argument still holds its filler pattern, which shows the default operations
    // wrote nothing.
    EXPECT_TRUE(Iguais(reg, Padrao<TAbastecimento>()));
    EXPECT_TRUE(Iguais(fid, Padrao<TAbastecimentoFid>()));
    EXPECT_TRUE(Iguais(destino, Padrao<TLeituraEncerrante>()));
    EXPECT_TRUE(Iguais(c.Leitura, leituraAntes));
    for (quint8 b : visualizacao) EXPECT_EQ(b, 0x3C);
}

// A driver overriding only part of the interface keeps the defaults for the
// rest when reached through the base class, as every caller reaches it.
class TParcial : public TConcentrador {
public:
    bool InicializaSerial(quint8) override { return false; }
    void LerEncerrante(qint32, const QString& Bico) override
    {
        Leitura = TLeituraEncerrante{};
        Leitura.DefineBico(Bico);
    }
};

TEST(ConcentradorPadrao, SubclasseParcialMantemOsDemaisPadroes)
{
    TParcial parcial;
    // The calls go through a base reference, so the two overrides are reached by virtual dispatch
    // and every other method falls back to the base default.
    TConcentrador& c = parcial;
    EXPECT_FALSE(c.InicializaSerial(1));
    c.LerEncerrante('L', "12");
    EXPECT_EQ(c.Leitura.TextoBico(), "12");
    QString status = "x";
    // This method is not overridden, so it still writes "F" even though the subclass changed
    // start-up and reading.
    c.FGetStStatusBico(status);
    EXPECT_EQ(status, "F");
    EXPECT_EQ(c.PrecoUnitario("12"), 0.0);
}

}  // namespace
