/*
 * Keeps the quarantine file, one text line per fueling. Registra appends the line that Linha
 * builds. Every text field in that line goes through Limpo, so " | " appears only as the
 * separator, and the record's raw bytes go at the end in hex. Le splits a line back into its
 * twelve fields and rebuilds the fueling from those bytes alone. It then rebuilds the line with
 * Linha and rejects any readable field that disagrees. ComMotivo swaps only the cause, Linhas
 * reads the file, and Reescreve replaces it whole through a ".novo" file that is flushed and then
 * renamed over the old one.
 */
#include "Quarentena.h"

#include "Acrescimo.h"

#include "Erro.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// An ID-only entry has no fueling of its own: only its ID is described.
TAbastecimentoLido Campos(const TEntradaDiario& e)
{
    if (e.Tipo != TEntradaDiario::TTipo::SoId)
        return e.Abastecimento;
    // Every field but Id keeps its default here, so an ID-only line shows empty texts, zero
    // amounts and "-" for the bytes, and Le expects exactly those values.
    TAbastecimentoLido a;
    a.Id = e.Id;
    return a;
}

// Whatever bytes a corrupted record holds, the line stays one printable line.
QString Limpo(const QString& t)
{
    QString r;
    // Le depends on this: no '|' survives in any field, so splitting on " | " cannot cut a field
    // in two.
    for (const QChar c : t) r += (c.isPrint() && c != QChar('|')) ? c : QChar('?');
    return r;
}

QString Numero(double v, int casas)
{
    // Fixed decimals, for example 20 with 3 places gives "20.000", so Le's rebuilt line matches
    // the written one character for character.
    return QString::number(v, 'f', casas);
}
}  // namespace

TQuarentena::TQuarentena(QString arquivo) : Arquivo_(std::move(arquivo)) {}

QString TQuarentena::Descreve(const TEntradaDiario& e)
{
    const TAbastecimentoLido c = Campos(e);
    if (e.Tipo == TEntradaDiario::TTipo::SoId)
        return QStringLiteral("ID %1").arg(c.Id);
    return QStringLiteral("ID %1, bico %2, %3 litros, valor %4")
        .arg(QString::number(c.Id), Limpo(c.Bico), Numero(c.Litros, 3), Numero(c.Valor, 2));
}

QString TQuarentena::Linha(const TEntradaDiario& e, const QString& motivo, const QDateTime& quando)
{
    const TAbastecimentoLido c = Campos(e);
    QString tipo = QStringLiteral("N");
    if (e.Tipo == TEntradaDiario::TTipo::Fid)
        tipo = QStringLiteral("F");
    else if (e.Tipo == TEntradaDiario::TTipo::SoId)
        tipo = QStringLiteral("I");
    QString motivoLimpo = motivo;
    // Line breaks in the cause become spaces rather than the '?' that Limpo would give them.
    motivoLimpo.replace(QChar('\r'), QChar(' ')).replace(QChar('\n'), QChar(' '));
    // Twelve fields: 0 is the time, 1 to 9 are the readable values, 10 is "Motivo: ..." and 11 is
    // "Registro <letter> <hex or ->". The second arg call fills %10 to %13 in order.
    return QStringLiteral(
               "%1 | ID %2 | Bico %3 | Data %4 | Hora %5 | Litros %6 | Valor %7 | Preco %8 | "
               "Encerrante %9 | FID %10 | Motivo: %11 | Registro %12 %13")
        .arg(quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), QString::number(c.Id), Limpo(c.Bico),
             Limpo(c.Data), Limpo(c.Hora), Numero(c.Litros, 3), Numero(c.Valor, 2), Numero(c.PrecoUnit, 3),
             Numero(c.Encerrante, 3))
        .arg(c.Fid.isEmpty() ? QStringLiteral("-") : Limpo(c.Fid), Limpo(motivoLimpo), tipo,
             c.Bytes.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(c.Bytes.toHex()));
}

void TQuarentena::Registra(const TEntradaDiario& e, const QString& motivo, const QDateTime& quando) const
{
    const TAcrescimo r = AcrescentaAoArquivo(Arquivo_, Linha(e, motivo, quando).toUtf8() + "\r\n", true);
    // r.Erro holds an errno value, which is why strerror can describe it.
    if (r.Erro != 0)
        throw EErro::DoSistema(QStringLiteral("Não foi possível gravar o arquivo de quarentena %1: %2")
                                   .arg(Arquivo_, QString::fromLocal8Bit(std::strerror(r.Erro))),
                               r.Erro);
}

namespace {
const QString Separador = QStringLiteral(" | ");
const QString RotuloMotivo = QStringLiteral("Motivo: ");
const QString RotuloRegistro = QStringLiteral("Registro ");
// Field positions within a line split on Separador; Linha and Le must agree on them.
constexpr qsizetype CamposLinha = 12;
constexpr qsizetype CampoMotivo = 10;
constexpr qsizetype CampoRegistro = 11;

// Sets the message only when the caller asked for one; the result is always empty.
std::optional<TQuarentena::TLida> Falha(QString* problema, const QString& texto)
{
    if (problema)
        *problema = texto;
    return std::nullopt;
}

EErro ErroArquivo(const QString& acao, const QString& arquivo, int erro)
{
    return EErro::DoSistema(QStringLiteral("Não foi possível %1 o arquivo de quarentena %2: %3")
                                .arg(acao, arquivo, QString::fromLocal8Bit(std::strerror(erro))),
                            erro);
}

bool GravaTudo(int fd, const QByteArray& dados)
{
    qsizetype feito = 0;
    // write may take fewer bytes than asked, so it loops from the offset reached; EINTR retries,
    // and 0 or an error gives up.
    while (feito < dados.size()) {
        const ssize_t n = ::write(fd, dados.constData() + feito, static_cast<size_t>(dados.size() - feito));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        feito += n;
    }
    return true;
}
}  // namespace

std::optional<TQuarentena::TLida> TQuarentena::Le(const QString& linha, QString* problema)
{
    // Every field went through Limpo, which leaves no "|" in any of them,
    // so the separators are the line's own.
    const QStringList campos = linha.split(Separador);
    // A torn line, or a hand edit that added a " | ", has a different count and stops here.
    if (campos.size() != CamposLinha)
        return Falha(problema,
                     QStringLiteral("a linha tem %1 campos em vez de %2").arg(campos.size()).arg(CamposLinha));
    const QString& registro = campos.at(CampoRegistro);
    // "Registro " is 9 characters, so the type letter is at 9, a space must be at 10 and the bytes
    // start at 11. The shortest valid field, "Registro I -", is 12 characters.
    if (!registro.startsWith(RotuloRegistro) || registro.size() < RotuloRegistro.size() + 3
        || registro.at(RotuloRegistro.size() + 1) != QChar(' '))
        return Falha(problema, QStringLiteral("falta o campo Registro"));
    // Compared without the trailing space, so a cause that is empty and trimmed away still passes.
    if (!campos.at(CampoMotivo).startsWith(RotuloMotivo.trimmed()))
        return Falha(problema, QStringLiteral("falta o campo Motivo"));
    bool idOk = false;
    // Anything but "ID " followed by an integer leaves idOk false.
    const qint32 id = campos.at(1).startsWith(QStringLiteral("ID ")) ? campos.at(1).mid(3).toInt(&idOk) : 0;
    if (!idOk)
        return Falha(problema, QStringLiteral("o campo ID não é um número"));

    TLida lida;
    lida.Motivo = campos.at(CampoMotivo).mid(RotuloMotivo.size());
    TEntradaDiario& e = lida.Entrada;
    const QChar tipo = registro.at(RotuloRegistro.size());
    const QString bytes = registro.mid(RotuloRegistro.size() + 2);
    qsizetype tamanho = 0;
    if (tipo == QChar('N')) {
        e.Tipo = TEntradaDiario::TTipo::Normal;
        tamanho = TAbastecimento::Tamanho;
    } else if (tipo == QChar('F')) {
        e.Tipo = TEntradaDiario::TTipo::Fid;
        tamanho = TAbastecimentoFid::Tamanho;
    } else if (tipo == QChar('I')) {
        e.Tipo = TEntradaDiario::TTipo::SoId;
    } else {
        return Falha(problema, QStringLiteral("tipo de registro desconhecido: %1").arg(tipo));
    }
    if (e.Tipo == TEntradaDiario::TTipo::SoId) {
        // Linha writes "-" for a record with no bytes, and only that is accepted here.
        if (bytes != QStringLiteral("-"))
            return Falha(problema, QStringLiteral("bytes num registro que só tem o ID"));
        e.Id = id;
    } else {
        const QByteArray texto = bytes.toLatin1();
        const bool hexa = std::all_of(texto.begin(), texto.end(),
                                      [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
        // Checked before fromHex, which would otherwise skip the bad characters silently. For
        // example, a Normal record needs exactly 2 × TAbastecimento::Tamanho hex digits.
        if (!hexa || texto.size() != 2 * tamanho)
            return Falha(problema, QStringLiteral("os bytes do registro não são %1 bytes em hexadecimal").arg(tamanho));
        // Every value of the fueling, its Id included, comes from these bytes and not from the
        // readable fields.
        TAbastecimentoLido::DosBytes(
            e.Tipo == TEntradaDiario::TTipo::Fid ? TAbastecimentoLido::TForma::Fid : TAbastecimentoLido::TForma::Normal,
            QByteArray::fromHex(texto), e.Abastecimento);
        e.Id = e.Abastecimento.Id;
    }
    // Every readable field must be what the record's own bytes say: a line
    // changed anywhere is not stored on the strength of its bytes alone.
    const QStringList refeitos = Linha(e, lida.Motivo, QDateTime()).split(Separador);
    // Starts at 1 because field 0 is the time, which QDateTime() writes as empty. The cause is
    // skipped because ComMotivo may have changed it.
    for (qsizetype i = 1; i < CamposLinha; ++i) {
        if (i != CampoMotivo && refeitos.value(i) != campos.at(i))
            return Falha(problema, QStringLiteral("o campo \"%1\" não confere com os bytes do registro (\"%2\")")
                                       .arg(campos.at(i), refeitos.value(i)));
    }
    return lida;
}

QString TQuarentena::ComMotivo(const QString& linha, const QString& motivo)
{
    QStringList campos = linha.split(Separador);
    // A line that Le could not read either stays exactly as it was.
    if (campos.size() != CamposLinha)
        return linha;
    QString limpo = motivo;
    limpo.replace(QChar('\r'), QChar(' ')).replace(QChar('\n'), QChar(' '));
    // Cleaned the same way Linha does it, so Le still reads the line afterwards.
    campos[CampoMotivo] = RotuloMotivo + Limpo(limpo);
    return campos.join(Separador);
}

QList<QByteArray> TQuarentena::Linhas() const
{
    QFile f(Arquivo_);
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly))
        throw EErro(
            QStringLiteral("Não foi possível ler o arquivo de quarentena %1: %2").arg(Arquivo_, f.errorString()));
    QList<QByteArray> linhas;
    // Splitting on '\n' leaves a '\r' at the end of each line and an empty piece after the final
    // line end; both are dropped.
    for (QByteArray l : f.readAll().split('\n')) {
        if (l.endsWith('\r'))
            l.chop(1);
        if (!l.isEmpty())
            linhas << l;
    }
    return linhas;
}

void TQuarentena::Reescreve(const QList<QByteArray>& linhas) const
{
    QByteArray dados;
    // Every line ends in CRLF, the same as Registra writes.
    for (const QByteArray& l : linhas) dados += l + "\r\n";
    const QString novo = Arquivo_ + QStringLiteral(".novo");
    const QByteArray nomeNovo = QFile::encodeName(novo);
    const QByteArray nome = QFile::encodeName(Arquivo_);
    // O_TRUNC overwrites a ".novo" left behind by an interrupted run.
    const int fd = ::open(nomeNovo.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
    if (fd < 0)
        throw ErroArquivo(QStringLiteral("criar"), novo, errno);
    // The new file keeps the old one's owner and permissions: the replay may
    // run as root, and the service must still append to it afterwards.
    struct stat st {};
    // With no old file there is nothing to copy, and the new file keeps the mode it was created
    // with; the results of fchown and fchmod are not checked.
    if (::stat(nome.constData(), &st) == 0) {
        [[maybe_unused]] const int dono = ::fchown(fd, st.st_uid, st.st_gid);
        [[maybe_unused]] const int modo = ::fchmod(fd, st.st_mode & 07777);
    }
    // The data is flushed before the rename, so the name never points at a file whose contents are
    // not yet on disk.
    if (!GravaTudo(fd, dados) || ::fsync(fd) != 0) {
        // errno is saved before close and unlink can overwrite it.
        const int erro = errno;
        ::close(fd);
        ::unlink(nomeNovo.constData());
        throw ErroArquivo(QStringLiteral("gravar"), novo, erro);
    }
    ::close(fd);
    if (::rename(nomeNovo.constData(), nome.constData()) != 0) {
        const int erro = errno;
        ::unlink(nomeNovo.constData());
        throw ErroArquivo(QStringLiteral("substituir"), Arquivo_, erro);
    }
    // The rename itself is on the disk only once the folder is.
    const int pasta =
        ::open(QFile::encodeName(QFileInfo(Arquivo_).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the folder cannot be opened, its flush is skipped; the rename has already taken effect.
    if (pasta >= 0) {
        ::fsync(pasta);
        ::close(pasta);
    }
}
