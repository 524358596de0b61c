#include "Diario.h"

#include "Acrescimo.h"

#include "Erro.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Line forms (each ends in " #" and eight hexadecimal digits of its checksum):
//   A <n> N|F <R|P> <record in hexadecimal>   a record handed over (P) or read back (R)
//   A <n> I <id> <sequence>                   an ID to read back from the concentrator
//   C <n>                                     entry n is done
//   U <id>                                    the last ID handed over, kept by a compaction or written
//                                             for a fueling stored while the journal was unwritable
namespace {
const QByteArray Cabecalho = "# Diario de abastecimentos recebidos do concentrador e ainda nao gravados\n";

QString Erro(const QString& arquivo, const char* causa)
{
    return QStringLiteral("Não foi possível gravar o diário de abastecimentos %1: %2")
        .arg(arquivo, QString::fromLocal8Bit(causa));
}

// The file's folder, so a rename survives a power cut too.
void SincronizaPasta(const QString& arquivo)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(arquivo).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

bool NumeroValido(const QByteArray& t, quint64& n)
{
    bool ok = false;
    n = t.toULongLong(&ok);
    return ok && n > 0;
}
}  // namespace

TDiario::TDiario(QString arquivo) : Arquivo_(std::move(arquivo)) {}

QByteArray TDiario::ComSoma(QByteArray corpo)
{
    const QByteArray soma = QCryptographicHash::hash(corpo, QCryptographicHash::Md5).toHex().left(8);
    return corpo + " #" + soma + '\n';
}

QByteArray TDiario::Linha(const TEntradaDiario& e)
{
    QByteArray corpo = "A " + QByteArray::number(e.Numero);
    switch (e.Tipo) {
    case TEntradaDiario::TTipo::Normal:
    case TEntradaDiario::TTipo::Fid:
        corpo += e.Tipo == TEntradaDiario::TTipo::Normal ? " N " : " F ";
        corpo += e.Relido ? "R " : "P ";
        corpo += e.Abastecimento.Bytes.toHex();
        break;
    case TEntradaDiario::TTipo::SoId:
        corpo += " I " + QByteArray::number(e.Id) + ' ' + QByteArray::number(e.Sequencia);
        break;
    }
    return ComSoma(corpo);
}

// A rewrite killed before its rename leaves its temporary file beside the
// journal, named as QSaveFile names it: the journal's name, a dot and six
// letters or digits. Nothing else in the folder has that form.
void TDiario::ApagaTemporarios() const
{
    const QFileInfo journal(Arquivo_);
    const QRegularExpression forma(
        QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(journal.fileName())));
    const QDir pasta = journal.absoluteDir();
    for (const QString& nome :
         pasta.entryList({journal.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System))
        if (forma.match(nome).hasMatch())
            QFile::remove(pasta.filePath(nome));
}

QStringList TDiario::Carrega()
{
    ApagaTemporarios();
    Abertas_.clear();
    Proximo_ = 1;
    UltimoId_ = 0;
    QStringList problemas;
    QFile f(Arquivo_);
    if (!f.exists())
        return problemas;
    if (!f.open(QIODevice::ReadOnly)) {
        problemas
            << QStringLiteral("Não foi possível ler o diário de abastecimentos %1: %2").arg(Arquivo_, f.errorString());
        return problemas;
    }
    const QByteArray tudo = f.readAll();
    f.close();
    const QList<QByteArray> linhas = tudo.split('\n');
    // A file that does not end in a line end was cut in the middle of an
    // append, even when the cut fell just before the line end.
    bool rasgada = !tudo.isEmpty() && !tudo.endsWith('\n');
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QByteArray& linha = linhas[i];
        const bool ultima = i == linhas.size() - 1;
        if (linha.isEmpty() || linha.startsWith('#'))
            continue;
        const qsizetype marca = linha.lastIndexOf(" #");
        const bool integra = marca > 0 && ComSoma(linha.left(marca)) == linha + '\n';
        if (!integra) {
            // The last line without its line end is what a crash in the
            // middle of an append leaves: nothing it held was ever promised.
            if (ultima) {
                rasgada = true;
                continue;
            }
            problemas << QStringLiteral("Linha inválida no diário de abastecimentos ignorada: \"%1\"")
                             .arg(QString::fromLatin1(linha.left(80)));
            continue;
        }
        const QList<QByteArray> p = linha.left(marca).split(' ');
        quint64 n = 0;
        if (p.size() == 2 && p[0] == "U") {
            bool ok = false;
            const qint32 id = p[1].toInt(&ok);
            if (ok)
                UltimoId_ = id;
            continue;
        }
        if (p.size() == 2 && p[0] == "C" && NumeroValido(p[1], n)) {
            for (qsizetype j = 0; j < Abertas_.size(); ++j)
                if (Abertas_[j].Numero == n) {
                    Abertas_.removeAt(j);
                    break;
                }
            Proximo_ = std::max(Proximo_, n + 1);
            continue;
        }
        TEntradaDiario e;
        bool valida = p.size() >= 4 && p[0] == "A" && NumeroValido(p[1], n);
        if (valida && (p[2] == "N" || p[2] == "F") && p.size() == 5 && (p[3] == "R" || p[3] == "P")) {
            e.Tipo = p[2] == "N" ? TEntradaDiario::TTipo::Normal : TEntradaDiario::TTipo::Fid;
            e.Relido = p[3] == "R";
            valida = TAbastecimentoLido::DosBytes(e.Tipo == TEntradaDiario::TTipo::Normal
                                                      ? TAbastecimentoLido::TForma::Normal
                                                      : TAbastecimentoLido::TForma::Fid,
                                                  QByteArray::fromHex(p[4]), e.Abastecimento);
            e.Id = e.Abastecimento.Id;
        } else if (valida && p[2] == "I" && p.size() == 5) {
            bool idOk = false, seqOk = false;
            e.Tipo = TEntradaDiario::TTipo::SoId;
            e.Id = p[3].toInt(&idOk);
            e.Sequencia = p[4].toInt(&seqOk);
            valida = idOk && seqOk;
        } else {
            valida = false;
        }
        if (!valida) {
            problemas << QStringLiteral("Linha inválida no diário de abastecimentos ignorada: \"%1\"")
                             .arg(QString::fromLatin1(linha.left(80)));
            continue;
        }
        e.Numero = n;
        Proximo_ = std::max(Proximo_, n + 1);
        if (e.Tipo != TEntradaDiario::TTipo::SoId && !e.Relido)
            UltimoId_ = e.Id;
        Abertas_.append(e);
    }
    // Cut the torn line off (and drop what is done) before anything is
    // appended after it.
    if (rasgada || Abertas_.isEmpty() || tudo.size() > TamanhoCompactacao) {
        try {
            Compacta();
        } catch (const EErro& e) {
            problemas << e.Mensagem();
        }
    }
    return problemas;
}

quint64 TDiario::Registra(const TAbastecimentoLido& abastecimento, bool relido)
{
    TEntradaDiario e;
    e.Tipo = abastecimento.Forma == TAbastecimentoLido::TForma::Fid ? TEntradaDiario::TTipo::Fid
                                                                    : TEntradaDiario::TTipo::Normal;
    e.Abastecimento = abastecimento;
    e.Id = abastecimento.Id;
    e.Relido = relido;
    return Acrescenta(e);
}

quint64 TDiario::RegistraId(qint32 id, int sequencia)
{
    TEntradaDiario e;
    e.Tipo = TEntradaDiario::TTipo::SoId;
    e.Id = id;
    e.Sequencia = sequencia;
    return Acrescenta(e);
}

quint64 TDiario::Acrescenta(TEntradaDiario entrada)
{
    entrada.Numero = Proximo_;
    GravaLinha(Linha(entrada));
    ++Proximo_;
    if (entrada.Tipo != TEntradaDiario::TTipo::SoId && !entrada.Relido)
        UltimoId_ = entrada.Id;
    Abertas_.append(entrada);
    return entrada.Numero;
}

void TDiario::AnotaUltimoId(qint32 id)
{
    GravaLinha(ComSoma("U " + QByteArray::number(id)));
    UltimoId_ = id;
}

void TDiario::Conclui(quint64 numero)
{
    qsizetype i = 0;
    while (i < Abertas_.size() && Abertas_[i].Numero != numero) ++i;
    if (i == Abertas_.size())
        return;
    if (QFileInfo(Arquivo_).size() > TamanhoCompactacao) {
        // The rewrite leaves the entry out, which is its mark.
        const TEntradaDiario e = Abertas_.takeAt(i);
        try {
            Compacta();
        } catch (const EErro&) {
            Abertas_.insert(i, e);
            throw;
        }
        return;
    }
    GravaLinha(ComSoma("C " + QByteArray::number(numero)));
    Abertas_.removeAt(i);
}

void TDiario::GravaLinha(const QByteArray& linha)
{
    // A new file starts with its header, so a person who opens it knows what it is.
    const TAcrescimo r = AcrescentaAoArquivo(Arquivo_, linha, true, Cabecalho);
    if (r.Erro != 0)
        throw EErro::DoSistema(Erro(Arquivo_, std::strerror(r.Erro)), r.Erro);
}

void TDiario::Compacta()
{
    QByteArray dados = Cabecalho;
    if (UltimoId_ > 0)
        dados += ComSoma("U " + QByteArray::number(UltimoId_));
    for (const TEntradaDiario& e : Abertas_) dados += Linha(e);
    QSaveFile f(Arquivo_);
    if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit())
        throw EErro(
            QStringLiteral("Não foi possível gravar o diário de abastecimentos %1: %2").arg(Arquivo_, f.errorString()));
    SincronizaPasta(Arquivo_);
}
