/*
 * Interprets the emulator's script language: each line is a command word followed by its
 * arguments, and '#' starts a comment. ExecutaLinha checks a line and, unless it is only verifying
 * or has no controller, applies it to the TControleSim. Depending on the command, that means the
 * emulator, the random-fueling settings, the fault settings, the silence deadline or the exit
 * flag. TRoteiro::Executa takes queued lines once the current time reaches its wake-up time. An
 * "espera" line pushes that time forward, so script pauses never block the caller. A failing line
 * is reported and the script goes on.
 */
#include "Roteiro.h"

#include "Registros.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace torvadanix {

namespace {

std::vector<std::string> Palavras(const std::string& linha)
{
    // Everything from the first '#' onward is dropped before the line is split on whitespace.
    std::string semComentario = linha.substr(0, linha.find('#'));
    std::istringstream partes(semComentario);
    std::vector<std::string> palavras;
    std::string p;
    while (partes >> p) palavras.push_back(p);
    return palavras;
}

std::optional<double> Numero(std::string texto)
{
    // A comma is accepted as the decimal separator, so "5,899" reads as 5.899.
    for (char& c : texto)
        if (c == ',')
            c = '.';
    if (texto.empty())
        return std::nullopt;
    char* fim = nullptr;
    const double v = std::strtod(texto.c_str(), &fim);
    // The whole text must be a number, so "5.8x" is refused, as are infinities and NaN.
    if (*fim != 0 || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<long long> Inteiro(const std::string& texto)
{
    if (texto.empty())
        return std::nullopt;
    char* fim = nullptr;
    const long long v = std::strtoll(texto.c_str(), &fim, 10);
    // The same whole-text rule applies, in base 10, so "12a" is refused.
    if (*fim != 0)
        return std::nullopt;
    return v;
}

std::optional<int64_t> Dinheiro(const std::string& texto)
{
    const auto v = Numero(texto);
    if (!v)
        return std::nullopt;
    return ValorX10000(*v);
}

bool Falha(std::string& erro, const std::string& texto)
{
    erro = texto;
    return false;
}

}  // namespace

bool ExecutaLinha(const std::string& linha, TControleSim* c, bool soVerifica, int& esperaMs, std::string& erro)
{
    // This is cleared first so that only an "espera" line returns a delay, and the caller never
    // sees a leftover value.
    esperaMs = 0;
    const auto p = Palavras(linha);
    if (p.empty())
        return true;
    const std::string& comando = p[0];
    const auto n = p.size();
    // With faz false the line is still fully checked, so a script can be validated with no
    // emulator running.
    const bool faz = !soVerifica && c != nullptr;

    if (comando == "abastece") {
        TPedidoAbastecimento pedido;
        // Arguments are key=value pairs in any order. A repeated key keeps its last value, and
        // keys not given keep TPedidoAbastecimento's defaults.
        for (std::size_t i = 1; i < n; ++i) {
            const auto igual = p[i].find('=');
            if (igual == std::string::npos)
                return Falha(erro, "campo sem valor: " + p[i]);
            const std::string chave = p[i].substr(0, igual);
            const std::string valor = p[i].substr(igual + 1);
            if (chave == "bico") {
                pedido.Bico = valor;
            } else if (chave == "litros" || chave == "encerrante") {
                const auto v = Numero(valor);
                if (!v)
                    return Falha(erro, "número inválido: " + p[i]);
                (chave == "litros" ? pedido.Litros : pedido.Encerrante) = *v;
            } else if (chave == "preco" || chave == "total") {
                // Money fields go through ValorX10000, so "preco=5,899" stores 58990.
                const auto v = Dinheiro(valor);
                if (!v)
                    return Falha(erro, "valor inválido: " + p[i]);
                (chave == "preco" ? pedido.Preco : pedido.Total) = *v;
            } else if (chave == "data") {
                pedido.Data = valor;
            } else if (chave == "hora") {
                pedido.Hora = valor;
            } else if (chave == "id") {
                const auto v = Inteiro(valor);
                if (!v || *v < 1 || *v > MaxId)
                    return Falha(erro, "id fora de 1..9999: " + p[i]);
                pedido.Id = static_cast<int32_t>(*v);
            } else if (chave == "tag") {
                pedido.Tag = valor;
            } else {
                return Falha(erro, "campo desconhecido: " + chave);
            }
        }
        if (faz)
            c->Emulador.Abastece(pedido);
        return true;
    }
    if (comando == "aleatorio") {
        if (n == 2 && p[1] == "parar") {
            if (faz)
                c->AleatorioAtivo = false;
            return true;
        }
        if (n != 3)
            return Falha(erro, "uso: aleatorio <quantidade> <intervalo_ms> | aleatorio parar");
        const auto quantidade = Inteiro(p[1]);
        const auto intervalo = Inteiro(p[2]);
        // The interval is limited to one day in milliseconds, which keeps it within int when cast
        // below.
        if (!quantidade || *quantidade < 0 || !intervalo || *intervalo < 0 || *intervalo > 86400000)
            return Falha(erro, "quantidade ou intervalo inválido");
        // A count of zero together with an interval of zero is refused, as the message states.
        if (*quantidade == 0 && *intervalo == 0)
            return Falha(erro, "sem fim e sem intervalo não termina nunca");
        if (faz) {
            c->AleatorioAtivo = true;
            c->AleatoriosRestantes = static_cast<uint64_t>(*quantidade);
            c->IntervaloAleatorioMs = static_cast<int>(*intervalo);
            c->ProximoAleatorio = RelogioSim::now();
        }
        return true;
    }
    if (comando == "bicos") {
        std::vector<uint8_t> bicos;
        for (std::size_t i = 1; i < n; ++i) {
            const auto b = BicoHex(p[i].c_str());
            if (!b)
                return Falha(erro, "bico não hexadecimal: " + p[i]);
            bicos.push_back(*b);
        }
        if (bicos.empty())
            return Falha(erro, "uso: bicos <hex> [<hex> ...]");
        if (faz)
            c->Emulador.DefineBicosAleatorios(bicos);
        return true;
    }
    if (comando == "bloqueia" || comando == "libera") {
        if (n != 2)
            return Falha(erro, "uso: " + comando + " <bico hex>");
        const auto b = BicoHex(p[1].c_str());
        if (!b)
            return Falha(erro, "bico não hexadecimal: " + p[1]);
        if (faz)
            c->Emulador.Bloqueia(*b, comando == "bloqueia");
        return true;
    }
    if (comando == "preco" || comando == "encerrante") {
        if (n != 3)
            return Falha(erro, "uso: " + comando + " <bico hex> <valor>");
        const auto b = BicoHex(p[1].c_str());
        if (!b)
            return Falha(erro, "bico não hexadecimal: " + p[1]);
        const auto v = Numero(p[2]);
        if (!v || *v < 0)
            return Falha(erro, "valor inválido: " + p[2]);
        if (faz) {
            if (comando == "preco")
                c->Emulador.DefinePreco(*b, *ValorX10000(*v));
            else
                c->Emulador.DefineEncerrante(*b, *v);
        }
        return true;
    }
    if (comando == "status") {
        if (n != 3)
            return Falha(erro, "uso: status <posição 1..48 | *> <L|P|F|C|A|B|E|código>");
        int posicao = 0;
        // "*" leaves posicao at 0, and that 0 is passed to DefineStatus unchanged.
        if (p[1] != "*") {
            const auto v = Inteiro(p[1]);
            if (!v || *v < 1 || *v > 48)
                return Falha(erro, "posição fora de 1..48: " + p[1]);
            posicao = static_cast<int>(*v);
        }
        const auto codigo = CodigoStatus(p[2]);
        if (!codigo)
            return Falha(erro, "status inválido: " + p[2]);
        if (faz)
            c->Emulador.DefineStatus(posicao, *codigo);
        return true;
    }
    if (comando == "proximo-id") {
        const auto v = n == 2 ? Inteiro(p[1]) : std::nullopt;
        if (!v || *v < 1 || *v > MaxId)
            return Falha(erro, "uso: proximo-id <1..9999>");
        if (faz)
            c->Emulador.DefineProximoId(static_cast<int32_t>(*v));
        return true;
    }
    if (comando == "reinicia-memoria") {
        if (n != 1)
            return Falha(erro, "uso: reinicia-memoria");
        if (faz)
            c->Emulador.ReiniciaMemoria();
        return true;
    }
    if (comando == "relogio") {
        if (n == 2 && p[1] == "maquina") {
            if (faz)
                c->Emulador.DefineRelogio(0);
            return true;
        }
        int d, m, a, h, mi, s;
        char sobra;
        // The trailing %c only matches when text follows the last number, which makes the count 4.
        // So "01/02/2024x" is refused, and a count of exactly 3 means the field ended cleanly.
        if (n != 3 || std::sscanf(p[1].c_str(), "%2d/%2d/%4d%c", &d, &m, &a, &sobra) != 3
            || std::sscanf(p[2].c_str(), "%2d:%2d:%2d%c", &h, &mi, &s, &sobra) != 3)
            return Falha(erro, "uso: relogio <dd/mm/aaaa> <hh:mm:ss> | relogio maquina");
        // Without a controller the ranges are checked here; with one, AcertaRelogio alone decides
        // whether the date is valid.
        if (soVerifica || c == nullptr) {
            if (d < 1 || d > 31 || m < 1 || m > 12 || a < 1970 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0
                || s > 59)
                return Falha(erro, "data ou hora inválida");
            return true;
        }
        if (!c->Emulador.AcertaRelogio(a, m, d, h, mi, s))
            return Falha(erro, "data ou hora inválida");
        return true;
    }
    if (comando == "falhas") {
        std::string resto;
        // The words are joined back with spaces for TConfigFalhas::Le.
        for (std::size_t i = 1; i < n; ++i) resto += p[i] + " ";
        // Parsing into a copy means a bad line leaves the active settings unchanged. The copy
        // starts from the current settings whenever a controller is given, even when only
        // verifying.
        TConfigFalhas config = c != nullptr ? c->Falhas.Config : TConfigFalhas{};
        if (!config.Le(resto, erro))
            return false;
        if (faz)
            c->Falhas.Config = config;
        return true;
    }
    if (comando == "silencio" || comando == "espera") {
        const auto v = n == 2 ? Inteiro(p[1]) : std::nullopt;
        if (!v || *v < 0 || *v > 86400000)
            return Falha(erro, "uso: " + comando + " <ms>");
        // "espera" only hands its delay back to the caller, so it takes effect even when
        // verifying. "silencio" instead sets a deadline on the controller.
        if (comando == "espera")
            esperaMs = static_cast<int>(*v);
        else if (faz)
            c->SilencioAte = RelogioSim::now() + std::chrono::milliseconds(*v);
        return true;
    }
    if (comando == "grava") {
        if (faz)
            c->Emulador.GravaLivro();
        return true;
    }
    if (comando == "sinal") {
        if (n != 2)
            return Falha(erro, "uso: sinal <arquivo>");
        if (faz) {
            // The book is written before the file is created, so the file appears only after
            // GravaLivro has returned. O_TRUNC empties any existing file, and nothing is written
            // into it.
            c->Emulador.GravaLivro();
            const int fd = ::open(p[1].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0)
                return Falha(erro, "não foi possível criar " + p[1]);
            ::close(fd);
        }
        return true;
    }
    if (comando == "sair") {
        if (faz)
            c->Sair = true;
        return true;
    }
    return Falha(erro, "comando desconhecido: " + comando);
}

void TRoteiro::Executa(TControleSim& controle, RelogioSim::time_point agora)
{
    while (!Linhas.empty() && agora >= Acorda && !controle.Sair) {
        // The line is copied before pop_front, because a reference to the front element would
        // dangle.
        const TLinha linha = Linhas.front();
        Linhas.pop_front();
        int esperaMs = 0;
        std::string erro;
        // A failing line is reported with the script name and its line number, and the next line
        // still runs.
        if (!ExecutaLinha(linha.Texto, &controle, false, esperaMs, erro))
            std::cerr << "torvadanix-sim: " << Nome << ":" << linha.Numero << ": " << erro << std::endl;
        // Acorda moves past agora, so the loop test fails and the remaining lines wait for a later
        // call whose time has reached Acorda.
        if (esperaMs > 0)
            Acorda = agora + std::chrono::milliseconds(esperaMs);
    }
}

}  // namespace torvadanix
