// The real driver library against the emulator, over a pseudo-terminal, as
// the program will use them. Each test runs its own emulator in its own
// temporary folder, through the tests' launcher; ZENTROQ_MANTER=1 keeps the
// folders.
#include "Lancador.h"
#include "Registros.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace torvadanix;
using Relogio = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// The library as the program binds it: by name, at run time.
struct TBiblioteca {
    // Null when dlopen failed; every pointer below then stays null too, which is why SetUp asserts
    // on this before any test calls through them.
    void* Handle = nullptr;
    void (*FechaSerial)() = nullptr;
    // Each pointer is typed as the tests call the export; one stays null if its name is not found,
    // and calling it would then crash.
    uint32_t (*InicializaSerial)(uint32_t) = nullptr;
    void (*SetClock)(const char*) = nullptr;
    void (*LeStatus)(uint8_t*) = nullptr;
    void (*LeAbastecimento)(void*) = nullptr;
    void (*LeAbastecimentoFid)(void*) = nullptr;
    void (*ConsultaEncerrante)(void*, int32_t, const char*) = nullptr;
    void (*RefAltPreco)(const char*, double, uint32_t, uint8_t*) = nullptr;
    void (*LeStStatus)(uint8_t*) = nullptr;
    void (*LeVisualizacao)(void*) = nullptr;
    void (*RefLePPL)(const char*, const char**) = nullptr;
    void (*BloqueiaBico)(const char*) = nullptr;
    void (*AutoLibera)(const char*) = nullptr;
    void (*LeRegistro)(void*, int32_t) = nullptr;

    // Casts the untyped dlsym result to the pointer's own type; F is deduced from the member
    // passed, so one template serves every signature.
    template <typename F>
    void Liga(F& f, const char* nome)
    {
        f = reinterpret_cast<F>(dlsym(Handle, nome));
    }

    TBiblioteca()
    {
        // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here rather
        // than at the first call; RTLD_LOCAL keeps the library's symbols out of the global table,
        // so only dlsym through this handle reaches them.
        Handle = dlopen(TORVADANIX_BIBLIOTECA, RTLD_NOW | RTLD_LOCAL);
        if (Handle == nullptr)
            return;
        Liga(FechaSerial, "FechaSerial");
        Liga(InicializaSerial, "InicializaSerial");
        Liga(SetClock, "SetClock");
        Liga(LeStatus, "LeStatus");
        Liga(LeAbastecimento, "LeAbastecimento");
        Liga(LeAbastecimentoFid, "LeAbastecimentoFid");
        Liga(ConsultaEncerrante, "ConsultaEncerrante");
        Liga(RefAltPreco, "RefAltPreco");
        Liga(LeStStatus, "LeStStatus");
        Liga(LeVisualizacao, "LeVisualizacao");
        Liga(RefLePPL, "RefLePPL");
        Liga(BloqueiaBico, "BloqueiaBico");
        Liga(AutoLibera, "AutoLibera");
        Liga(LeRegistro, "LeRegistro");
    }
};

// Function-local static: the library is loaded once, on first use, and shared by every test in the
// process; nothing here ever closes it.
TBiblioteca& Lib()
{
    static TBiblioteca b;
    return b;
}

std::string LeArquivo(const fs::path& caminho)
{
    std::ifstream f(caminho);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Presente comes from the record's first byte; A is decoded either way, so read it only when
// Presente is true.
struct TLido {
    bool Presente = false;
    TAbastecimentoLinha A;
};

// Takes the next queued fueling. The 0xAA fill makes any byte the library left unwritten stand
// out. The library export and the decoder share the name LeAbastecimento: Lib().LeAbastecimento
// fills the raw record, and the free function turns it into a TAbastecimentoLinha.
TLido Proximo()
{
    uint8_t r[TamanhoAbastecimento];
    std::memset(r, 0xAA, sizeof r);
    Lib().LeAbastecimento(r);
    return {r[0] != 0, LeAbastecimento(r)};
}

// Same as Proximo, but reads a stored fueling by its ID through LeRegistro; LeituraPorId shows
// this leaves the queue untouched.
TLido PorId(int32_t id)
{
    uint8_t r[TamanhoAbastecimento];
    std::memset(r, 0xAA, sizeof r);
    Lib().LeRegistro(r, id);
    return {r[0] != 0, LeAbastecimento(r)};
}

// Local date as dd/mm/yyyy, moved by whole 86400-second days; ten characters plus the terminator
// fit in the 16-byte buffer.
std::string Hoje(int deslocamentoDias = 0)
{
    std::time_t t = std::time(nullptr) + deslocamentoDias * 86400;
    std::tm m{};
    localtime_r(&t, &m);
    char texto[16];
    std::strftime(texto, sizeof texto, "%d/%m/%Y", &m);
    return texto;
}

// "About a second": the library's own bound is 1 s; the rest is room for a
// machine busy with other builds.
constexpr double LimiteDeUmaChamada = 1.3;

// Elapsed seconds on the steady clock, so changes to the wall clock cannot stretch or shrink the
// timings the tests measure.
double Segundos(Relogio::time_point desde)
{
    return std::chrono::duration<double>(Relogio::now() - desde).count();
}

class Emulador : public ::testing::Test {
protected:
    // Runs before every test. Environment variables outlive a test inside the process, so each one
    // is put back here, whatever the test before it changed.
    void SetUp() override
    {
        ASSERT_NE(Lib().Handle, nullptr) << dlerror();
        // Fast enough for a pseudo-terminal; the dead-line tests put the
        // defaults back to measure them.
        setenv("TORVADANIX_ESPERA_MS", "100", 1);
        // Unset rather than set, so the library falls back to its own defaults.
        unsetenv("TORVADANIX_TENTATIVAS");
        unsetenv("TORVADANIX_LIMITE_MS");
    }
    // Runs even after a failed ASSERT, so the next test's InicializaSerial starts with the port
    // closed.
    void TearDown() override { Lib().FechaSerial(); }
};

}  // namespace

// Looks up twenty-three names; the nine in the second list are called with no arguments and must
// each return 0.
TEST_F(Emulador, ExportaAsVinteETresFuncoes)
{
    const char* nomes[] = {"FechaSerial",
                           "InicializaSerial",
                           "SetClock",
                           "LeStatus",
                           "LeAbastecimento",
                           "LeAbastecimentoFid",
                           "ConsultaEncerrante",
                           "AlteraPreco",
                           "Preset",
                           "LePPL",
                           "LeStringAb",
                           "WriteSerial",
                           "RefEncerrante",
                           "RefAltPreco",
                           "Incrementa",
                           "CobLeSTEncerrante",
                           "LeAbFix",
                           "LeStStatus",
                           "LeVisualizacao",
                           "RefLePPL",
                           "BloqueiaBico",
                           "AutoLibera",
                           "LeRegistro"};
    // One check per name, so a failure names the missing export.
    for (const char* nome : nomes) EXPECT_NE(dlsym(Lib().Handle, nome), nullptr) << nome;
    for (const char* nome : {"AlteraPreco", "Preset", "LePPL", "LeStringAb", "WriteSerial", "RefEncerrante",
                             "Incrementa", "CobLeSTEncerrante", "LeAbFix"}) {
        auto f = reinterpret_cast<int32_t (*)()>(dlsym(Lib().Handle, nome));
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f(), 0) << nome;
    }
    // Nothing of the library's insides leaks out.
    EXPECT_EQ(dlsym(Lib().Handle, "_ZN10torvadanix5Crc16EPKhmt"), nullptr);
}

TEST_F(Emulador, CenarioEntregueEmOrdemEDepoisNada)
{
    TProcessoEmulador sim(R"(# four fuelings, the first with every field given
relogio 01/02/2003 10:00:00
preco 0B 6.1
encerrante 0B 1000
abastece bico=0A litros=10.5 preco=5.899 total=61.94 data=31/12/2002 hora=23:59:59 id=77 encerrante=5000.25 tag=ABCDEF0123456789
abastece bico=0B litros=2.5
abastece bico=0B litros=1,25
abastece bico=44
)");
    ASSERT_TRUE(sim.Rodando()) << sim.Erro();
    // 1 means port 1 opened; PortaQueNaoAbre shows 0 on failure.
    ASSERT_EQ(Lib().InicializaSerial(1), 1u);

    auto a = Proximo();
    ASSERT_TRUE(a.Presente);
    EXPECT_EQ(a.A.Bico, "0A");
    EXPECT_EQ(a.A.Litros, 10.5);
    // Prices and totals are whole units of 1/10000: 5.899 gives 58990 and 61.94 gives 619400.
    EXPECT_EQ(a.A.Preco, 58990);
    EXPECT_EQ(a.A.Total, 619400);
    EXPECT_EQ(a.A.Data, "31/12/2002");
    EXPECT_EQ(a.A.Hora, "23:59:59");
    EXPECT_EQ(a.A.Id, 77);
    EXPECT_EQ(a.A.Encerrante, 5000.25);

    // Omitted fields: the nozzle's price, litres x price in whole cents, the
    // concentrator's clock, the next ID, the nozzle's totalizer grown.
    auto b = Proximo();
    ASSERT_TRUE(b.Presente);
    EXPECT_EQ(b.A.Bico, "0B");
    // Nozzle 0B's script price 6.1 gives 61000; 2.5 litres × 6.1 = 15.25, which is 152500.
    EXPECT_EQ(b.A.Preco, 61000);
    EXPECT_EQ(b.A.Total, 152500);
    EXPECT_EQ(b.A.Data, "01/02/2003");
    EXPECT_EQ(b.A.Hora.substr(0, 6), "10:00:");
    EXPECT_EQ(b.A.Id, 78);
    // Nozzle 0B's totalizer, 1000 from the script, plus 2.5 litres.
    EXPECT_EQ(b.A.Encerrante, 1002.5);

    auto c = Proximo();
    ASSERT_TRUE(c.Presente);
    EXPECT_EQ(c.A.Litros, 1.25);
    EXPECT_EQ(c.A.Total, 76300);  // 7.625 rounds to 7.63
    EXPECT_EQ(c.A.Id, 79);
    // 1002.5 from the fueling before, plus 1.25.
    EXPECT_EQ(c.A.Encerrante, 1003.75);

    // The FID form of the same queue, with no tag.
    uint8_t f[TamanhoAbastecimentoFid];
    std::memset(f, 0xAA, sizeof f);
    // Same queue, FID layout: the fourth fueling comes out here, after three taken through the
    // plain layout.
    Lib().LeAbastecimentoFid(f);
    ASSERT_EQ(f[0], 1);
    const auto d = LeAbastecimentoFid(f);
    EXPECT_EQ(d.Bico, "44");
    EXPECT_EQ(d.Id, 80);
    EXPECT_EQ(d.Tag, "0000000000000000");
    // The script gives nozzle 44 no litres, so the emulator's default of 10 applies.
    EXPECT_EQ(d.Litros, 10.0);

    // Three empty reads in a row must each overwrite every 0xAA byte with zero, not just the
    // presence byte.
    for (int i = 0; i < 3; ++i) {
        uint8_t r[TamanhoAbastecimento];
        std::memset(r, 0xAA, sizeof r);
        Lib().LeAbastecimento(r);
        for (std::size_t k = 0; k < sizeof r; ++k) ASSERT_EQ(r[k], 0) << "byte " << k << " of an empty record";
    }

    // The ledger names each fueling once as produced and once as delivered.
    const auto produzidos = sim.Registros("produzido");
    const auto entregues = sim.Registros("entregue");
    ASSERT_EQ(produzidos.size(), 4u);
    // Rewriting only field 0 and comparing whole rows checks that deliveries follow production
    // order with every other field equal.
    EXPECT_EQ(entregues, [&] {
        auto e = produzidos;
        for (auto& l : e) l[0] = "entregue";
        return e;
    }());
    EXPECT_EQ(produzidos[0][2], "77");
    EXPECT_EQ(produzidos[0][4], "10.500");
    EXPECT_EQ(produzidos[0][5], "5.8990");
    EXPECT_EQ(produzidos[0][6], "61.9400");
}

TEST_F(Emulador, FidComTagEAbastecimentoChegadoDuranteARodada)
{
    TProcessoEmulador sim("");
    ASSERT_TRUE(sim.Rodando()) << sim.Erro();
    ASSERT_EQ(Lib().InicializaSerial(1), 1u);
    // Nothing queued at first, so the fueling added next arrives between two reads.
    EXPECT_FALSE(Proximo().Presente);
    ASSERT_TRUE(sim.Comanda("abastece bico=05 litros=3 tag=ABCDEF0123456789")) << sim.Erro();
    uint8_t f[TamanhoAbastecimentoFid];
    Lib().LeAbastecimentoFid(f);
    ASSERT_EQ(f[0], 1);
    EXPECT_EQ(LeAbastecimentoFid(f).Tag, "ABCDEF0123456789");
    Lib().LeAbastecimentoFid(f);
    // The one fueling is gone after a single FID read.
    EXPECT_EQ(f[0], 0);
}

TEST_F(Emulador, LeituraPorId)
{
    // IDs count up from 9998. The two explicit id=5 fuelings leave ID 2 unused, so 2 is absent
    // below.
    TProcessoEmulador sim(R"(proximo-id 9998
abastece bico=0A litros=1
abastece bico=0A litros=2
abastece bico=0A litros=3
abastece bico=0B litros=4 id=5
abastece bico=0C litros=5 id=5
)");
    ASSERT_TRUE(sim.Rodando()) << sim.Erro();
    ASSERT_EQ(Lib().InicializaSerial(1), 1u);
    struct Caso {
        int32_t Id;
        bool Presente;
        double Litros;
        const char* Bico;
    } casos[] = {
        {9998, true, 1, "0A"}, {9999, true, 2, "0A"}, {1, true, 3, "0A"},  // after 9999 the IDs start again at 1
        {5, true, 5, "0C"},                                                // a reused ID gives the newest fueling
        {2, false, 0, ""},     {0, false, 0, ""},     {-1, false, 0, ""}, {10000, false, 0, ""},
    };
    for (const auto& c : casos) {
        const auto r = PorId(c.Id);
        EXPECT_EQ(r.Presente, c.Presente) << c.Id;
        if (!c.Presente)
            continue;
        EXPECT_EQ(r.A.Id, c.Id);
        EXPECT_EQ(r.A.Litros, c.Litros) << c.Id;
        EXPECT_EQ(r.A.Bico, c.Bico) << c.Id;
    }
    // Reading back takes nothing off the queue.
    int n = 0;
    while (Proximo().Presente) ++n;
    // All five fuelings are still queued after the reads by ID, and 9999 remains readable once the
    // queue is drained.
    EXPECT_EQ(n, 5);
    EXPECT_TRUE(PorId(9999).Presente);
}

// A memory reset: what was kept for reading back is gone and the numbering
// starts at 1, while fuelings still queued reach the host as they were.
TEST_F(Emulador, MemoriaReiniciadaEsqueceOsIdsENumeraDeNovo)
{
    TProcessoEmulador sim(R"(proximo-id 40
abastece bico=0A litros=1
abastece bico=0A litros=2
)");
    ASSERT_TRUE(sim.Rodando()) << sim.Erro();
    ASSERT_EQ(Lib().InicializaSerial(1), 1u);
    // Takes fueling 40 off the queue; 41 stays queued across the reset.
    ASSERT_EQ(Proximo().A.Id, 40);
    // Two script lines in one command, separated by a newline.
    ASSERT_TRUE(sim.Comanda("reinicia-memoria\nabastece bico=0B litros=3")) << sim.Erro();
    // Neither old ID can be read back after the reset, not even 41, which is still queued.
    EXPECT_FALSE(PorId(40).Presente);
    EXPECT_FALSE(PorId(41).Presente);
    const auto r = PorId(1);
    ASSERT_TRUE(r.Presente);
    EXPECT_EQ(r.A.Litros, 3);
    const auto fila1 = Proximo(), fila2 = Proximo();
    EXPECT_EQ(fila1.A.Id, 41);  // queued before the reset, delivered as it was
    EXPECT_EQ(fila2.A.Id, 1);
    EXPECT_FALSE(Proximo().Presente);
    // The ledger still shows all three fuelings, the two from before the reset included.
    EXPECT_EQ(sim.Registros("produzido").size(), 3u);
}

TEST_F(Emulador, StatusComBicoBloqueado)
{
    TProcessoEmulador sim(R"(status 1 P
status 3 A
status 5 9
status 48 E
)");
    ASSERT_TRUE(sim.Rodando()) << sim.Erro();
    ASSERT_EQ(Lib().InicializaSerial(1), 1u);
    // One status byte per position, 48 in all; script position n lands at index n-1.
    uint8_t s[48];
    Lib().LeStatus(s);
    EXPECT_EQ(s[0], 1);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[2], 4);
    EXPECT_EQ(s[4], 9);
    // Letters map to codes (P 1, A 4, E 6), a digit stands for itself, and a position the script
    // does not name reads 0.
    EXPECT_EQ(s[47], 6);

    // 0A is nozzle 010, position 7; 44 is 068, position 1; 4A is 074, also
    // position 7: the position stays blocked while any of its nozzles is.
    Lib().BloqueiaBico("0A");
    Lib().BloqueiaBico("44");
    Lib().BloqueiaBico("4A");
    Lib().LeStatus(s);
    // Position 7 now reads 5, the blocked code, over its own status.
    EXPECT_EQ(s[6], 5);
    EXPECT_EQ(s[0], 5);
    // 101 bytes with an 0xAA sentinel: the library may write 100 at most.
    uint8_t st[101];
    std::memset(st, 0xAA, sizeof st);
    Lib().LeStStatus(st);
    // One letter per position: the blocked ones read B, and position 5's code 9 shows as '?'.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(st), 8), "BLAL?LBL");
    for (std::size_t i = 48; i < 100; ++i) EXPECT_EQ(st[i], 0) << i;
    EXPECT_EQ(st[100], 0xAA) << "only the first 100 bytes are the library's";

    Lib().AutoLibera("0A");
    Lib().AutoLibera("44");
    Lib().LeStatus(s);
    // Position 1 had only nozzle 44 blocked, so it shows P's 1 again; position 7 still has 4A
    // blocked.
    EXPECT_EQ(s[0], 1) << "released: the position's own status again";
    EXPECT_EQ(s[6], 5);
    Lib().AutoLibera("4A");
    Lib().LeStatus(s);
    EXPECT_EQ(s[6], 0);

    // Texts that name no nozzle send nothing and break nothing.
    for (const char* ruim : {static_cast<const char*>(nullptr), "", "ZZ", "100"}) {
        Lib().BloqueiaBico(ruim);
        Lib().AutoLibera(ruim);
    }
    Lib().LeStatus(s);
    EXPECT_EQ(s[6], 0);
}

TEST_F(Emulador, PrecoDefinidoELido)
{
    TProcessoEmulador sim("");
    ASSERT_TRUE(sim.Rodando()) << sim.Erro();
    ASSERT_EQ(Lib().InicializaSerial(1), 1u);
    uint8_t resultado = 0xAA;
    // A result of 1 means the price was accepted.
    Lib().RefAltPreco("0A", 6.129, 3, &resultado);
    EXPECT_EQ(resultado, 1);
    const char* texto = nullptr;
    Lib().RefLePPL("0A", &texto);
    ASSERT_NE(texto, nullptr);
    // Price texts keep at least three decimals.
    EXPECT_STREQ(texto, "6.129");
    // Lowercase hex names the same nozzle. 6.12345 × 10000 = 61234.5, rounded half away from zero
    // to 61235, which reads back as 6.1235.
    Lib().RefAltPreco("0a", 6.12345, 3, nullptr);  // no result wanted: must not crash
    Lib().RefLePPL("0A", &texto);
    EXPECT_STREQ(texto, "6.1235");
    Lib().RefLePPL("0B", &texto);
    EXPECT_STREQ(texto, "5.000") << "a nozzle nobody priced";

    // The new price is what the next fueling on that nozzle costs.
    ASSERT_TRUE(sim.Comanda("abastece bico=0A litros=2")) << sim.Erro();
    const auto a = Proximo();
    ASSERT_TRUE(a.Presente);
    // The 61235 just stored.
    EXPECT_EQ(a.A.Preco, 61235);

    struct Caso {
        const char* Bico;
        double Preco;
    } recusados[] = {{"ZZ", 5.0}, {nullptr, 5.0}, {"100", 5.0}, {"0A", -1.0}, {"0A", std::nan("")}};
    for (const auto& c : recusados) {
        resultado = 0xAA;
        Lib().RefAltPreco(c.Bico, c.Preco, 3, &resultado);
        EXPECT_EQ(resultado, 0) << (c.Bico ? c.Bico : "null") << " " << c.Preco;
    }
    Lib().RefLePPL("0A", &texto);
    EXPECT_STREQ(texto, "6.1235") << "refused prices changed nothing";
    Lib().RefLePPL(nullptr, &texto);
    // A null nozzle yields an empty string, not a null pointer.
    EXPECT_STREQ(texto, "");
    // A null output pointer must not crash.
    Lib().RefLePPL("0A", nullptr);
}

TEST_F(Emulador, LeituraDoEncerrante)
{
    TProcessoEmulador sim(R"(encerrante 0C 1000.5
abastece bico=0C litros=10
)");
    ASSERT_TRUE(sim.Rodando()) << sim.Erro();
    ASSERT_EQ(Lib().InicializaSerial(1), 1u);
    // Reply layout: l[0] is the length of the echoed nozzle text in l[1..7], the rest of those
    // bytes are zero, and l[8..15] holds the totalizer as a double.
    struct Caso {
        const char* Bico;
        const char* Eco;
        double Encerrante;
    } casos[] = {
        {"12", "12", 1010.5},  // decimal 12 is nozzle 0C
        {"012", "012", 1010.5}, {"13", "13", 0.0},     {"xx", "xx", 0.0},
        {nullptr, "", 0.0},     {"12345678", "", 0.0},  // longer than a reading can hold: not asked
    };
    for (const auto& c : casos) {
        uint8_t l[16];
        std::memset(l, 0xAA, sizeof l);
        Lib().ConsultaEncerrante(l, 76, c.Bico);
        // The nozzle text is echoed as sent.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(l + 1), l[0]), c.Eco) << (c.Bico ? c.Bico : "null");
        double v;
        // The totalizer comes out as a double copied byte for byte: 1000.5 from the script plus
        // the 10 litres.
        std::memcpy(&v, l + 8, 8);
        EXPECT_EQ(v, c.Encerrante) << (c.Bico ? c.Bico : "null");
        for (std::size_t i = 1 + l[0]; i < 8; ++i) EXPECT_EQ(l[i], 0) << i;
    }
}

TEST_F(Emulador, RelogioAcertado)
{
    TProcessoEmulador sim(R"(relogio 01/02/2003 10:00:00
abastece bico=0A
)");
    ASSERT_TRUE(sim.Rodando()) << sim.Erro();
    ASSERT_EQ(Lib().InicializaSerial(1), 1u);
    EXPECT_EQ(Proximo().A.Data, "01/02/2003");

    // The date is taken on both sides of the fueling, so one made across midnight still passes.
    const std::string antes = Hoje();
    Lib().SetClock("AUTO");
    ASSERT_TRUE(sim.Comanda("abastece bico=0A")) << sim.Erro();
    const std::string depois = Hoje();
    const auto a = Proximo();
    EXPECT_TRUE(a.A.Data == antes || a.A.Data == depois) << a.A.Data;

    Lib().SetClock("15/08/2019 08:30:00");
    ASSERT_TRUE(sim.Comanda("abastece bico=0A")) << sim.Erro();
    const auto b = Proximo();
    EXPECT_EQ(b.A.Data, "15/08/2019");
    // Only the hour and the tens of minutes are checked, leaving room for time that passes before
    // the fueling.
    EXPECT_EQ(b.A.Hora.substr(0, 4), "08:3");

    // Null, empty, lowercase "auto", day 32 and a word: each is no moment.
    for (const char* ruim : {static_cast<const char*>(nullptr), "", "auto", "32/01/2019 08:30:00", "hoje"})
        Lib().SetClock(ruim);
    ASSERT_TRUE(sim.Comanda("abastece bico=0A")) << sim.Erro();
    EXPECT_EQ(Proximo().A.Data, "15/08/2019") << "texts that are no moment leave the clock alone";
}

TEST_F(Emulador, PortaQueNaoAbre)
{
    const fs::path nada = fs::temp_directory_path() / "torvadanix-nao-existe";
    // TORVADANIX_COM1 names the device that port 1 opens.
    setenv("TORVADANIX_COM1", nada.c_str(), 1);
    EXPECT_EQ(Lib().InicializaSerial(1), 0u);
    // 0 is no port; 0x100 has low byte 0, so it too is refused.
    EXPECT_EQ(Lib().InicializaSerial(0), 0u);
    EXPECT_EQ(Lib().InicializaSerial(0x100), 0u) << "only the low byte is the port";
    setenv("TORVADANIX_COM1", "/dev/null", 1);
    // /dev/null opens but is not a terminal, so InicializaSerial still gives 0.
    EXPECT_EQ(Lib().InicializaSerial(1), 0u) << "not a terminal";

    const auto inicio = Relogio::now();
    EXPECT_FALSE(Proximo().Presente);
    EXPECT_FALSE(PorId(1).Presente);
    uint8_t s[48];
    Lib().LeStatus(s);
    // With no line, each position reads CodigoSemResposta.
    for (uint8_t b : s) EXPECT_EQ(b, CodigoSemResposta);
    // A null buffer with no port open must neither crash nor wait.
    Lib().LeVisualizacao(nullptr);
    EXPECT_LT(Segundos(inicio), 0.2) << "a closed port answers at once";
}

TEST_F(Emulador, LinhaMudaCustaNoMaximoUmSegundoPorChamada)
{
    // Removes the 100 ms SetUp set, so the library's own pacing applies.
    unsetenv("TORVADANIX_ESPERA_MS");  // the real pacing
    // The concentrator stays silent for 2.5 s, then the fueling is made.
    TProcessoEmulador sim(R"(silencio 2500
abastece bico=0A litros=7
)");
    ASSERT_TRUE(sim.Rodando()) << sim.Erro();
    ASSERT_EQ(Lib().InicializaSerial(1), 1u);

    auto inicio = Relogio::now();
    EXPECT_FALSE(Proximo().Presente);
    EXPECT_LT(Segundos(inicio), LimiteDeUmaChamada);
    // More than half a second shows a retry; less than LimiteDeUmaChamada shows the 1 s bound
    // held.
    EXPECT_GT(Segundos(inicio), 0.5) << "it did try again before giving up";

    inicio = Relogio::now();
    uint8_t s[48];
    Lib().LeStatus(s);
    for (uint8_t b : s) EXPECT_EQ(b, CodigoSemResposta);
    const char* texto = nullptr;
    Lib().RefLePPL("0A", &texto);
    EXPECT_STREQ(texto, "");
    uint8_t l[16];
    Lib().ConsultaEncerrante(l, 76, "10");
    EXPECT_EQ(l[0], 0);
    // Three calls in well under three full retry cycles: after the first silent call, each asks
    // once and gives up.
    EXPECT_LT(Segundos(inicio), 3 * 0.4) << "once found silent, the line is asked only once per call";

    // When the concentrator speaks again, everything comes through.
    TLido a;
    // Polls until a read brings the fueling or LimiteComando runs out; a keeps the last read.
    ASSERT_TRUE(lancador::EsperaAte(lancador::LimiteComando, [&] { return (a = Proximo()).Presente; }))
        << lancador::LimiteComando.Estouro("the fueling read once the silence is over");
    EXPECT_EQ(a.A.Litros, 7.0);
}

TEST_F(Emulador, ConcentradorDesligadoNoMeio)
{
    unsetenv("TORVADANIX_ESPERA_MS");
    TProcessoEmulador sim("abastece bico=0A litros=1\nabastece bico=0A litros=2\n");
    ASSERT_TRUE(sim.Rodando()) << sim.Erro();
    ASSERT_EQ(Lib().InicializaSerial(1), 1u);
    ASSERT_TRUE(Proximo().Presente);
    // SIGKILL gives the emulator no chance to remove its link.
    sim.Termina(SIGKILL);
    fs::remove(sim.Porta());  // what a stale link points at may be someone else's terminal by now

    // Each read with the concentrator gone must still give up within one call's bound.
    for (int i = 0; i < 3; ++i) {
        const auto inicio = Relogio::now();
        EXPECT_FALSE(Proximo().Presente);
        EXPECT_LT(Segundos(inicio), LimiteDeUmaChamada);
    }
    // With the link removed, port 1 no longer opens.
    EXPECT_EQ(Lib().InicializaSerial(1), 0u);
}

TEST_F(Emulador, ConcentradorReiniciadoNaoRepeteNemPerde)
{
    // A new run of the concentrator numbers its deliveries from 1 again; the
    // library must not take them for ones it already handed over.
    for (int rodada = 0; rodada < 2; ++rodada) {
        // A fresh emulator each round, destroyed at the end of the round.
        TProcessoEmulador sim("abastece bico=0A litros=1\nabastece bico=0A litros=2\n");
        ASSERT_TRUE(sim.Rodando()) << sim.Erro();
        ASSERT_EQ(Lib().InicializaSerial(1), 1u);
        EXPECT_EQ(Proximo().A.Litros, 1.0) << rodada;
        EXPECT_EQ(Proximo().A.Litros, 2.0) << rodada;
        EXPECT_FALSE(Proximo().Presente);
        // Closing between rounds makes round two a new session on the same library, whose delivery
        // numbers start again at 1.
        Lib().FechaSerial();
    }
}

namespace {

// One line-damage case: Falhas goes to the emulator's --falhas, Quantidade is how many fuelings it
// makes, Fid picks the FID read, EsperaMs and Tentativas go into the environment, and
// LimiteSegundos bounds the reading loop.
struct TCasoFalhas {
    const char* Nome;
    const char* Falhas;
    int Quantidade;
    bool Fid;
    const char* EsperaMs = "60";
    const char* Tentativas = "3";
    int LimiteSegundos = 40;
};

// Lets gtest print a case by name and damage text instead of raw bytes.
void PrintTo(const TCasoFalhas& caso, std::ostream* saida)
{
    *saida << caso.Nome << " (" << caso.Falhas << ")";
}

class EmuladorSobFalhas : public Emulador, public ::testing::WithParamInterface<TCasoFalhas> {};

}  // namespace

TEST_P(EmuladorSobFalhas, CadaAbastecimentoEntregueUmaVez)
{
    const auto& caso = GetParam();
    setenv("TORVADANIX_ESPERA_MS", caso.EsperaMs, 1);
    setenv("TORVADANIX_TENTATIVAS", caso.Tentativas, 1);
    // Random fuelings on five nozzles under seed 11, so each case repeats exactly.
    TProcessoEmulador sim("bicos 04 05 0A 0B 44\naleatorio " + std::to_string(caso.Quantidade) + " 0\n",
                          {"--falhas", caso.Falhas, "--semente", "11"});
    ASSERT_TRUE(sim.Rodando()) << sim.Erro();
    ASSERT_EQ(Lib().InicializaSerial(1), 1u);

    std::vector<TAbastecimentoLinha> recebidos;
    int vazios = 0;
    // Reading stops at the deadline, or after 12 empty reads counted only once every fueling has
    // arrived, so empties during damage before then do not end the loop.
    const auto limite = Relogio::now() + std::chrono::seconds(caso.LimiteSegundos);
    while (Relogio::now() < limite && vazios < 12) {
        TLido r;
        if (caso.Fid) {
            uint8_t f[TamanhoAbastecimentoFid];
            Lib().LeAbastecimentoFid(f);
            r = {f[0] != 0, LeAbastecimentoFid(f)};
        } else {
            r = Proximo();
        }
        // Every read with Presente set is kept, so a repeat or a loss shows up in the count and
        // order checks below.
        if (r.Presente)
            recebidos.push_back(r.A);
        else if (static_cast<int>(recebidos.size()) >= caso.Quantidade)
            ++vazios;
    }

    // The ledger is read only once the emulator has answered this command.
    ASSERT_TRUE(sim.Comanda("grava")) << sim.Erro();
    const auto produzidos = sim.Registros("produzido");
    const auto entregues = sim.Registros("entregue");
    ASSERT_EQ(static_cast<int>(produzidos.size()), caso.Quantidade);
    ASSERT_EQ(recebidos.size(), produzidos.size()) << "lost or repeated fuelings";
    std::set<std::string> numeros;
    // Ledger field 1 is the delivery number; no delivery may appear twice.
    for (const auto& e : entregues) EXPECT_TRUE(numeros.insert(e[1]).second) << "delivery " << e[1] << " twice";
    EXPECT_EQ(entregues.size(), produzidos.size());
    // Received and produced are compared position by position, so the order must also match.
    for (std::size_t i = 0; i < recebidos.size(); ++i) {
        const auto& p = produzidos[i];
        const auto& r = recebidos[i];
        ASSERT_EQ(std::to_string(r.Id), p[2]) << i;
        EXPECT_EQ(r.Bico, p[3]) << i;
        char litros[32];
        // Litres as the ledger writes them, three decimals: 10.5 gives "10.500".
        std::snprintf(litros, sizeof litros, "%.3f", r.Litros);
        EXPECT_EQ(litros, p[4]) << i;
        char total[40];
        // Splits the 1/10000 total into whole and four-digit parts: 619400 gives "61.9400".
        std::snprintf(total, sizeof total, "%lld.%04lld", static_cast<long long>(r.Total / 10000),
                      static_cast<long long>(r.Total % 10000));
        EXPECT_EQ(total, p[6]) << i;
        EXPECT_EQ(r.Data, p[7]) << i;
        EXPECT_EQ(r.Hora, p[8]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Linha, EmuladorSobFalhas,
    ::testing::Values(TCasoFalhas{"RuidoEQuadrosPerdidos", "corrompe=500,perde-quadro=100,duplica=700", 300, false},
                      TCasoFalhas{"BytesPerdidosERespostasLentas", "perde-byte=1000,lento=5,duplica=300", 100, true},
                      // A long run at the damage rate a poor station cable shows.
                      TCasoFalhas{"MilAbastecimentosSobRuido", "corrompe=200,perde-quadro=50", 1000, false, "60", "3",
                                  55},
                      // So many lost frames that acknowledgements get lost whole and
                      // the same fueling is offered again.
                      TCasoFalhas{"ConfirmacoesPerdidas", "perde-quadro=4", 60, false, "30", "1"}),
    [](const ::testing::TestParamInfo<TCasoFalhas>& caso) { return std::string(caso.param.Nome); });

TEST(EmuladorLinhaDeComando, SaiLimpoECenarioRuimNaoSobe)
{
    {
        TProcessoEmulador sim("");
        ASSERT_TRUE(sim.Rodando()) << sim.Erro();
        // SIGTERM gives exit status 0 and removes both the port link and the control file.
        EXPECT_EQ(sim.Termina(SIGTERM), 0);
        EXPECT_FALSE(fs::exists(fs::symlink_status(sim.Porta()))) << "the link stays behind";
        EXPECT_FALSE(fs::exists(sim.Controle()));
    }
    {
        TProcessoEmulador sim("sair\n");
        // A "sair" script ends the emulator by itself with status 0.
        EXPECT_EQ(sim.EsperaFim(), 0) << sim.Erro();
    }
    // Each script is refused at start: an unreadable number, position 49 of 48, ID 10000 above
    // 9999, an extra argument, an unknown command or damage name, ID 0 and a date that is no date.
    for (const char* ruim : {"abastece litros=x\n", "status 49 L\n", "proximo-id 10000\n", "reinicia-memoria 1\n",
                             "voa\n", "falhas estraga=1\n", "abastece id=0\n", "relogio 32/13/2003 10:00:00\n"}) {
        TProcessoEmulador sim(ruim);
        EXPECT_FALSE(sim.Rodando()) << ruim;
        // Exit status 2 marks a refused script.
        EXPECT_EQ(sim.Saida(), 2) << ruim;
    }
}

TEST(EmuladorLinhaDeComando, TrafegoAleatorioRepetivelPelaSemente)
{
    auto gera = [](const char* semente) {
        TProcessoEmulador sim("bicos 04 0A 44\naleatorio 20 0\n", {"--semente", semente});
        std::vector<std::string> feitos;
        // The wait's result is not checked here; a shortfall shows in the size assertion below.
        lancador::EsperaAte(lancador::LimiteComando, [&] { return sim.Registros("produzido").size() >= 20; });
        // Nozzle and litres for each fueling, in production order.
        for (const auto& l : sim.Registros("produzido")) feitos.push_back(l[3] + " " + l[4]);
        return feitos;
    };
    const auto a = gera("5");
    ASSERT_EQ(a.size(), 20u);
    EXPECT_EQ(gera("5"), a);
    // A different seed must give different traffic.
    EXPECT_NE(gera("6"), a);
    std::set<std::string> bicos;
    for (const auto& f : a) bicos.insert(f.substr(0, 2));
    // The first 20 fuelings from seed 5 use all three nozzles.
    EXPECT_EQ(bicos, (std::set<std::string>{"04", "0A", "44"}));

    // At a rate: 1200 a minute is one every 50 ms, so ten of them take at
    // least nine intervals. A busy machine can only make them later, never
    // sooner, so the bound holds however loaded it is.
    const auto inicio = Relogio::now();
    TProcessoEmulador sim("", {"--aleatorio", "1200"});
    ASSERT_TRUE(sim.Rodando()) << sim.Erro();
    ASSERT_TRUE(lancador::EsperaAte(lancador::LimiteComando, [&] { return sim.Registros("produzido").size() >= 10; }))
        << lancador::LimiteComando.Estouro("ten random fuelings");
    // 9 × 0.050 = 0.45 s.
    EXPECT_GE(Segundos(inicio), 9 * 0.050) << "the fuelings came faster than the rate";
}
