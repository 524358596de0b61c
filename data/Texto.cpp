#include "Texto.h"

#include "Arredondamento.h"
#include "Erro.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

bool EhBrancoOuControle(QChar c)
{
    return c.unicode() <= 32;
}

QString TiraBrancos(const QString& s)
{
    qsizetype ini = 0, fim = s.size();
    while (ini < fim && EhBrancoOuControle(s.at(ini))) ++ini;
    while (fim > ini && EhBrancoOuControle(s.at(fim - 1))) --fim;
    return s.mid(ini, fim - ini);
}

bool EhPosicao(QChar c)
{
    return c == u'0' || c == u'#' || c == u'.' || c == u',';
}

// What a mask asks for, read once per call.
struct TMascara {
    QString Prefixo, Sufixo;
    bool Agrupa = false;
    int InteirosMinimos = 0;  // integer positions from the first "0" on
    int Decimais = 0;         // all decimal positions
    int DecimaisMinimos = 0;  // decimal positions up to the last "0"
    bool TemDigito = false;
};

TMascara LeMascara(const QString& mascara)
{
    TMascara m;
    qsizetype primeira = -1, ultima = -1;
    for (qsizetype i = 0; i < mascara.size(); ++i) {
        if (EhPosicao(mascara.at(i))) {
            if (primeira < 0)
                primeira = i;
            ultima = i;
        }
    }
    if (primeira < 0)
        return m;
    m.Prefixo = mascara.left(primeira);
    m.Sufixo = mascara.mid(ultima + 1);

    bool naFracao = false, achouZero = false;
    int posFracao = 0;
    for (qsizetype i = primeira; i <= ultima; ++i) {
        const QChar c = mascara.at(i);
        if (c == u'.') {
            naFracao = true;
        } else if (c == u',') {
            if (!naFracao)
                m.Agrupa = true;
        } else if (c == u'0' || c == u'#') {
            m.TemDigito = true;
            if (naFracao) {
                ++posFracao;
                m.Decimais = posFracao;
                if (c == u'0')
                    m.DecimaisMinimos = posFracao;
            } else {
                if (c == u'0')
                    achouZero = true;
                if (achouZero)
                    ++m.InteirosMinimos;
            }
        }
    }
    return m;
}

// The value's magnitude times 10^decimais, rounded half away from zero on
// its 15 significant digits, as a decimal digit string without a sign.
QString DigitosEscalados(double absoluto, int decimais)
{
    return QString::fromStdString(DigitosArredondados(absoluto, 15, decimais));
}

QString Agrupa(const QString& digitos, QChar separador)
{
    QString r;
    r.reserve(digitos.size() + digitos.size() / 3);
    const qsizetype n = digitos.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            r.append(separador);
        r.append(digitos.at(i));
    }
    return r;
}

}  // namespace

QString Espacos(int n)
{
    return n > 0 ? QString(n, u' ') : QString();
}

QString AlinhaDireita(const QString& s, int n)
{
    if (n <= 0)
        return s;
    if (s.size() >= n)
        return s.right(n);
    return Espacos(n - int(s.size())) + s;
}

QString ZerosEsquerda(const QString& s, int w)
{
    QString r = TiraBrancos(s);
    if (r.size() > w)
        r = AlinhaDireita(r, w);
    if (r.size() < w)
        r.prepend(QString(w - r.size(), u'0'));
    return r;
}

QString PreencheTexto(const QString& s, const QString& preenchimento, int largura, bool aEsquerda)
{
    const qsizetype d = largura - s.size();
    if (d <= 0)
        return s;
    const QString enchimento = preenchimento.repeated(d);
    return aEsquerda ? enchimento + s : s + enchimento;
}

QString FormataMascara(const QString& mascara, double valor, const TFormatos& f)
{
    const TMascara m = LeMascara(mascara);
    if (!m.TemDigito)
        return f.FormatoGeral(valor);
    if (std::isnan(valor))
        return QStringLiteral("NAN");
    if (std::isinf(valor))
        return valor < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

    QString escalados = DigitosEscalados(std::fabs(valor), m.Decimais);
    const bool zero = std::all_of(escalados.cbegin(), escalados.cend(), [](QChar c) { return c == u'0'; });
    if (escalados.size() < m.Decimais)
        escalados.prepend(QString(m.Decimais - escalados.size(), u'0'));

    QString inteiros = escalados.left(escalados.size() - m.Decimais);
    QString fracao = escalados.right(m.Decimais);
    qsizetype zerosAEsquerda = 0;
    while (zerosAEsquerda < inteiros.size() && inteiros.at(zerosAEsquerda) == u'0') ++zerosAEsquerda;
    inteiros.remove(0, zerosAEsquerda);
    if (inteiros.size() < m.InteirosMinimos)
        inteiros.prepend(QString(m.InteirosMinimos - inteiros.size(), u'0'));
    qsizetype tamFracao = fracao.size();
    while (tamFracao > m.DecimaisMinimos && fracao.at(tamFracao - 1) == u'0') --tamFracao;
    fracao.truncate(tamFracao);

    QString r;
    if (valor < 0 && !zero)
        r.append(u'-');
    r.append(m.Prefixo);
    r.append(m.Agrupa ? Agrupa(inteiros, f.SeparadorMilhar) : inteiros);
    if (!fracao.isEmpty()) {
        r.append(f.SeparadorDecimal);
        r.append(fracao);
    }
    r.append(m.Sufixo);
    return r;
}

QString FormataValor(const QString& mascara, double valor, const TFormatos& f)
{
    return PreencheTexto(FormataMascara(mascara, valor, f), QStringLiteral(" "), int(mascara.size()), true);
}

double Arredonda(int n, double valor, const TFormatos& f)
{
    if (!std::isfinite(valor))
        return valor;
    // No double has a significant digit beyond the 400th decimal, so more
    // decimals would only cost memory.
    const QString mascara = QStringLiteral("########0.") + QString(std::clamp(n, 0, 400), u'0');
    try {
        return f.LeNumero(FormataMascara(mascara, valor, f));
    } catch (const EErro&) {
        // Only the very top of the range gets here: its 15 digits round up
        // past the largest double, and there is nothing to round there.
        return valor;
    }
}

bool ContemTexto(const QString& procurado, const QString& onde)
{
    if (onde.isEmpty())
        return false;
    return onde.contains(procurado, Qt::CaseSensitive);
}

QString SubstituiTexto(const QString& s, const QString& velho, const QString& novo)
{
    if (velho.isEmpty() || !s.contains(velho, Qt::CaseSensitive))
        return s;
    if (novo.contains(velho, Qt::CaseSensitive)) {
        QString r = s;
        return r.replace(velho, novo, Qt::CaseSensitive);
    }

    // The text is kept in two stacks: "pendente" (left part, its end on top)
    // and "feito" (right part, stored reversed so its start is on top). No
    // occurrence starts inside "feito", so the rightmost occurrence of the
    // whole text is found by moving one character at a time and looking at
    // the boundary. A replacement goes back onto "pendente", because it may
    // form a new occurrence with what stands on either side of it.
    std::vector<QChar> pendente(s.constData(), s.constData() + s.size());
    std::vector<QChar> feito;
    feito.reserve(s.size());
    const QChar* v = velho.constData();
    const size_t m = size_t(velho.size());
    const QChar* nv = novo.constData();
    const size_t tamNovo = size_t(novo.size());

    // Some pairs keep feeding themselves ("ab" -> "bba" doubles the text for
    // every "a" in front); stop well beyond anything a real text needs.
    const quint64 limite = 64 * (quint64(s.size()) + m + tamNovo) + (quint64(1) << 24);
    quint64 trabalho = 0;

    while (!pendente.empty()) {
        feito.push_back(pendente.back());
        pendente.pop_back();
        if (++trabalho > limite)
            throw EErro(QStringLiteral("A substituição de \"%1\" por \"%2\" não termina").arg(velho, novo));
        if (feito.size() < m || feito.back() != v[0])
            continue;
        bool casa = true;
        for (size_t k = 1; k < m && casa; ++k) casa = feito[feito.size() - 1 - k] == v[k];
        if (!casa)
            continue;
        feito.resize(feito.size() - m);
        pendente.insert(pendente.end(), nv, nv + tamNovo);
        trabalho += tamNovo;
    }
    std::reverse(feito.begin(), feito.end());
    return QString(feito.data(), qsizetype(feito.size()));
}
