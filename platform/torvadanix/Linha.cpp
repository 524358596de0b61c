/*
 * Talks to the concentrator over a raw 9600-baud serial port. Troca frames a request with a fresh
 * sequence number, writes it, and waits for the matching answer, retrying within the call's
 * deadline. Abre must come first. Cai, after a hard error, closes the port but keeps the path so
 * the next Troca reopens it. Fecha forgets the path. Muda marks a line that stayed silent, so
 * later calls try only once until an answer arrives.
 */
#include "Linha.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace torvadanix {

namespace {

using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Clamped to 0..60000, so one poll never waits more than a minute; callers loop and recompute.
int MsAte(Instante fim)
{
    const auto resta = std::chrono::duration_cast<milliseconds>(fim - Relogio::now()).count();
    if (resta <= 0)
        return 0;
    return static_cast<int>(std::min<long long>(resta, 60000));
}

}  // namespace

bool TLinhaSerial::Abre(const std::string& caminho)
{
    Fecha();
    Ritmo_ = TRitmo::DoAmbiente();
    // "-" sends the trace to standard error.
    const char* rastro = std::getenv("TORVADANIX_RASTRO");
    ArquivoRastro = rastro != nullptr ? rastro : "";
    Caminho = caminho;
    Muda = false;
    // A failed open forgets the path, so GaranteAberta does not retry it.
    if (!AbreDispositivo()) {
        Caminho.clear();
        return false;
    }
    return true;
}

bool TLinhaSerial::AbreDispositivo()
{
    // Non-blocking, so every wait goes through poll with the call's deadline; O_NOCTTY keeps the
    // port from becoming the controlling terminal.
    const int fd = ::open(Caminho.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios modo{};
    if (::tcgetattr(fd, &modo) != 0) {
        ::close(fd);
        return false;
    }
    ::cfmakeraw(&modo);
    // CLOCAL ignores the modem lines; VMIN and VTIME at 0 make read return whatever is there.
    modo.c_cflag |= CLOCAL | CREAD;
    modo.c_cc[VMIN] = 0;
    modo.c_cc[VTIME] = 0;
    ::cfsetispeed(&modo, B9600);
    ::cfsetospeed(&modo, B9600);
    if (::tcsetattr(fd, TCSANOW, &modo) != 0) {
        ::close(fd);
        return false;
    }
    ::tcflush(fd, TCIOFLUSH);
    Fd = fd;
    Acumulador.Limpa();
    return true;
}

void TLinhaSerial::Fecha()
{
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
    Caminho.clear();
}

void TLinhaSerial::Cai()
{
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
    Muda = true;
    Rastro("linha caiu: " + Caminho);
}

bool TLinhaSerial::GaranteAberta()
{
    if (Fd >= 0)
        return true;
    // The far end hung up (a concentrator restarting); try once per call.
    return !Caminho.empty() && AbreDispositivo();
}

Instante TLinhaSerial::PrazoDaChamada() const
{
    return Relogio::now() + milliseconds(Ritmo_.LimiteChamadaMs);
}

void TLinhaSerial::Descarta()
{
    uint8_t lixo[512];
    // At most 64 reads of 512 bytes, so a port that keeps sending cannot hold the caller here.
    for (int i = 0; i < 64; ++i) {
        const ssize_t n = ::read(Fd, lixo, sizeof lixo);
        if (n <= 0)
            break;
    }
    Acumulador.Limpa();
}

bool TLinhaSerial::Escreve(const std::vector<uint8_t>& bytes, Instante fim)
{
    std::size_t feitos = 0;
    while (feitos < bytes.size()) {
        const ssize_t n = ::write(Fd, bytes.data() + feitos, bytes.size() - feitos);
        if (n > 0) {
            feitos += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A partial write loops on. EAGAIN waits for room until fim, and a time-out returns false
        // with the line still open; only a hard error calls Cai.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            Cai();
            return false;
        }
        pollfd p{Fd, POLLOUT, 0};
        const int ms = MsAte(fim);
        if (ms == 0 || ::poll(&p, 1, ms) <= 0)
            return false;
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            Cai();
            return false;
        }
    }
    return true;
}

TLinhaSerial::Desfecho TLinhaSerial::AguardaResposta(uint8_t sequencia, uint8_t comando, Instante fim,
                                                     std::vector<uint8_t>& resposta)
{
    auto ultimoByte = Relogio::now();
    const auto pausa = milliseconds(Ritmo_.PausaEntreBytesMs);
    for (;;) {
        for (;;) {
            auto d = Acumulador.Proximo();
            if (d.Estado == Decodificacao::Completo) {
                if (d.Quadro.Sequencia != sequencia)
                    continue;  // a late answer to an earlier try
                if (d.Quadro.Comando == comando) {
                    resposta = std::move(d.Quadro.Carga);
                    return Desfecho::Resposta;
                }
                // A refusal with this sequence asks for a new try; any other command with it is
                // ignored.
                if (d.Quadro.Comando == cmd::Recusa)
                    return Desfecho::Repete;
                continue;
            }
            // A damaged answer will not mend itself: ask again at once rather
            // than wait out the time-out.
            if (d.Estado == Decodificacao::Corrompido)
                return Desfecho::Repete;
            break;
        }
        int ms = MsAte(fim);
        if (ms == 0)
            return Desfecho::Tempo;
        // With a 50 ms pause, a last byte 30 ms ago and 400 ms left until fim, poll waits only 20
        // ms.
        if (Acumulador.Pendentes() > 0) {
            const auto limite = ultimoByte + pausa;
            if (Relogio::now() >= limite)
                return Desfecho::Repete;  // the frame's tail was lost
            ms = std::min(ms, std::max(1, MsAte(limite)));
        }
        pollfd p{Fd, POLLIN, 0};
        const int r = ::poll(&p, 1, ms);
        if (r < 0 && errno == EINTR)
            continue;
        // Time-outs and interruptions loop back so the deadline and the pause are checked again.
        if (r <= 0)
            continue;
        if (p.revents & POLLIN) {
            uint8_t bytes[512];
            const ssize_t n = ::read(Fd, bytes, sizeof bytes);
            if (n > 0) {
                Acumulador.Acrescenta(bytes, static_cast<std::size_t>(n));
                ultimoByte = Relogio::now();
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // Zero bytes from a readable port, or a hard error, means the device is gone.
            Cai();
            return Desfecho::Queda;
        }
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            Cai();
            return Desfecho::Queda;
        }
    }
}

bool TLinhaSerial::Troca(uint8_t comando, const std::vector<uint8_t>& carga, std::vector<uint8_t>& resposta,
                         Instante prazo)
{
    if (!GaranteAberta())
        return false;
    // A line known silent gets one try, so a dead concentrator costs a single wait per call.
    const int tentativas = Muda ? 1 : Ritmo_.Tentativas;
    for (int t = 0; t < tentativas && Fd >= 0; ++t) {
        const auto agora = Relogio::now();
        if (agora >= prazo)
            break;
        Descarta();
        TQuadro pedido;
        // Each try gets a new sequence number, so answers to earlier tries can be told apart.
        pedido.Sequencia = ++Sequencia;
        pedido.Comando = comando;
        pedido.Carga = carga;
        const auto bytes = CodificaQuadro(pedido);
        if (bytes.empty())
            return false;
        // Each try waits at most EsperaRespostaMs, never past prazo.
        const auto fim = std::min(agora + milliseconds(Ritmo_.EsperaRespostaMs), prazo);
        if (!Escreve(bytes, fim))
            continue;
        switch (AguardaResposta(pedido.Sequencia, static_cast<uint8_t>(comando | cmd::Resposta), fim, resposta)) {
        case Desfecho::Resposta:
            Muda = false;
            return true;
        case Desfecho::Queda:
            return false;
        case Desfecho::Repete:
        case Desfecho::Tempo:
            break;
        }
    }
    // Traced only as the line turns silent, so a dead line logs once until an answer clears Muda.
    if (!Muda)
        Rastro(std::string("sem resposta ao comando ") + static_cast<char>(comando) + "; para uma linha lenta aumente "
               + Ritmo_.Descricao());
    Muda = true;
    return false;
}

void TLinhaSerial::Rastro(const std::string& texto) const
{
    if (ArquivoRastro.empty())
        return;
    // The file is opened and closed for each message.
    FILE* f = ArquivoRastro == "-" ? stderr : std::fopen(ArquivoRastro.c_str(), "a");
    if (f == nullptr)
        return;
    std::fprintf(f, "torvadanix: %s\n", texto.c_str());
    if (f != stderr)
        std::fclose(f);
}

}  // namespace torvadanix
