/*
 * Keeps an SQL statement with named parameters, runs it through a TConexao and holds every
 * returned row in memory, each with its values as read and its values as edited. Navigation moves
 * an index over those rows. Edits go through a small state machine: Edita or Insere, then
 * DefineCampo, then Posta or CancelaEdicao. Each row is marked as read, changed or inserted, and
 * AplicaAtualizacoes turns the marked rows into INSERT or UPDATE statements. Changing the SQL text
 * calls Fecha, so any cached edit not yet applied is lost.
 */
#include "Consulta.h"

#include "Conexao.h"
#include "Erro.h"
#include "Formatos.h"

namespace {

// A name must start with a letter or "_", so in "a::b" or ":1" the colon is copied as text and no
// parameter is taken.
bool InicioDeNome(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool ParteDeNome(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Turns ":Nome" placeholders into "?" and lists the names in order. Quoted
// texts and comments are copied untouched, so a time literal such as
// '10:00:00' is never taken for a parameter.
QString Posicional(const QString& sql, QStringList* nomes)
{
    QString saida;
    saida.reserve(sql.size());
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // A doubled quote inside a quoted text is an escaped quote, so 'it''s' is copied whole. An
        // unterminated quote runs to the end of the text; j then equals n, and i becomes n + 1,
        // which ends the loop.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            saida += QStringView(sql).mid(i, qMin(j + 1, n) - i);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // The newline itself is not consumed here; the plain-character branch copies it on the
            // next pass.
            int j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            saida += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            // An unclosed block comment is copied through to the end of the text.
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            saida += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && InicioDeNome(sql.at(i + 1))) {
            int j = i + 1;
            while (j < n && ParteDeNome(sql.at(j))) ++j;
            // Each occurrence is listed, so ":A ... :A" yields "A" twice and Prepara sends two
            // values.
            nomes->append(sql.mid(i + 1, j - i - 1));
            saida += QLatin1Char('?');
            i = j;
        } else {
            saida += c;
            ++i;
        }
    }
    return saida;
}

bool MesmoValor(const QVariant& a, const QVariant& b)
{
    // Two nulls count as equal even when their types differ. A null never equals a non-null value,
    // so a typed null QString differs from "".
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b;
}

}  // namespace

TConsulta::TConsulta(QObject* dono) : QObject(dono) {}

TConsulta::~TConsulta() = default;

void TConsulta::DefineConexao(TConexao* conexao)
{
    Conexao_ = conexao;
}

void TConsulta::DefineSql(const QStringList& linhas)
{
    Fecha();
    Sql_ = linhas;
}

void TConsulta::DefineSql(const QString& texto)
{
    DefineSql(QStringList{texto});
}

void TConsulta::AdicionaSql(const QString& linha)
{
    Fecha();
    Sql_.append(linha);
}

void TConsulta::LimpaSql()
{
    Fecha();
    Sql_.clear();
}

void TConsulta::DefineParametro(const QString& nome, const QVariant& valor)
{
    // The match ignores letter case and keeps the spelling first given; setting "pdata" after
    // "PData" replaces the value stored under "PData".
    for (auto& p : Parametros_) {
        if (p.first.compare(nome, Qt::CaseInsensitive) == 0) {
            p.second = valor;
            return;
        }
    }
    Parametros_.append({nome, valor});
}

void TConsulta::ParametroNulo(const QString& nome)
{
    // A null of type QString is used rather than an invalid QVariant, so the value still carries a
    // type.
    DefineParametro(nome, QVariant(QMetaType::fromType<QString>()));
}

QVariant TConsulta::Parametro(const QString& nome) const
{
    for (const auto& p : Parametros_) {
        if (p.first.compare(nome, Qt::CaseInsensitive) == 0)
            return p.second;
    }
    return QVariant();
}

void TConsulta::LimpaParametros()
{
    Parametros_.clear();
}

QStringList TConsulta::NomesDosParametros() const
{
    QStringList nomes;
    Posicional(Sql_.join(QLatin1Char('\n')), &nomes);
    return nomes;
}

void TConsulta::GaranteConexao()
{
    if (!Conexao_)
        throw EErro(QStringLiteral("A consulta %1 não está ligada a nenhuma conexão").arg(objectName()));
    Conexao_->Abre();
}

QString TConsulta::Prepara(QVariantList& valores)
{
    // The connection is opened before the text or the parameters are checked, so an unreachable
    // database raises first.
    GaranteConexao();
    QStringList nomes;
    const QString texto = Posicional(Sql_.join(QLatin1Char('\n')), &nomes);
    if (texto.trimmed().isEmpty())
        throw EErro(QStringLiteral("A consulta %1 não tem comando SQL").arg(objectName()));

    // Values are matched by name per occurrence, in the order of the "?" marks. Parameters that
    // the text never uses are ignored.
    for (const QString& nome : nomes) {
        bool achou = false;
        for (const auto& p : Parametros_) {
            if (p.first.compare(nome, Qt::CaseInsensitive) == 0) {
                valores.append(p.second);
                achou = true;
                break;
            }
        }
        if (!achou)
            throw EErro(QStringLiteral("O parâmetro %1 não tem valor").arg(nome));
    }
    return texto;
}

void TConsulta::Abre()
{
    if (Ativa_)
        return;
    QVariantList valores;
    const QString texto = Prepara(valores);
    TConexao::TResultado r = Conexao_->Executa(texto, valores);
    // Nothing has been changed yet when this raises, so the dataset stays closed with its previous
    // state.
    if (!r.RetornaLinhas)
        throw EErro(QStringLiteral("O comando da consulta %1 não retorna registros").arg(objectName()));

    QList<TLinha> linhas;
    linhas.reserve(r.Linhas.size());
    for (QVariantList& valoresDaLinha : r.Linhas) {
        TLinha linha;
        linha.Valores = std::move(valoresDaLinha);
        // Originais starts equal to Valores. Posta and AplicaAtualizacoes compare against it to
        // find changed columns and locate the row.
        linha.Originais = linha.Valores;
        linhas.append(std::move(linha));
    }
    Campos_ = r.Campos;
    Tipos_ = r.Tipos;
    Linhas_ = std::move(linhas);
    // Ativa_ must be set before Primeiro, which calls ExigeAtiva.
    Ativa_ = true;
    Estado_ = Estado::Navegando;
    Primeiro();
}

void TConsulta::Fecha()
{
    Ativa_ = false;
    Linhas_.clear();
    Campos_.clear();
    Tipos_.clear();
    Atual_ = -1;
    Eof_ = true;
    Estado_ = Estado::Navegando;
    // Closing also leaves edit mode and drops every pending change, since the rows that carried
    // them are gone.
    Antes_.clear();
}

void TConsulta::ExigeAtiva() const
{
    if (!Ativa_)
        throw EErro(QStringLiteral("A consulta %1 está fechada").arg(objectName()));
}

void TConsulta::Primeiro()
{
    ExigeAtiva();
    Atual_ = Linhas_.isEmpty() ? -1 : 0;
    Eof_ = Linhas_.isEmpty();
}

void TConsulta::Proximo()
{
    ExigeAtiva();
    // At the last row, Atual_ stays put and only Eof_ is set, so Campo still reads that last row.
    // With no rows, -1 + 1 < 0 is false and Eof_ is set.
    if (Atual_ + 1 < Linhas_.size())
        ++Atual_;
    else
        Eof_ = true;
}

int TConsulta::IndiceDoCampo(const QString& nome) const
{
    ExigeAtiva();
    for (int i = 0; i < Campos_.size(); ++i) {
        if (Campos_.at(i).compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    }
    // Returns the first column whose name matches, ignoring case. An absent column raises rather
    // than returning -1.
    throw EErro(QStringLiteral("A consulta %1 não tem o campo %2").arg(objectName(), nome));
}

QVariant TConsulta::Campo(const QString& nome) const
{
    const int i = IndiceDoCampo(nome);
    // Atual_ is -1 only when there are no rows.
    if (Atual_ < 0)
        return QVariant();
    return Linhas_.at(Atual_).Valores.at(i);
}

bool TConsulta::Localiza(const QString& campo, const QVariant& valor)
{
    const int c = IndiceDoCampo(campo);
    for (int i = 0; i < Linhas_.size(); ++i) {
        const QVariant& v = Linhas_.at(i).Valores.at(c);
        // A text value is compared as text. For example, an integer column holding 5 matches "5",
        // while a null column never matches a text. Other values use MesmoValor. The search always
        // starts at row 0.
        const bool igual = valor.typeId() == QMetaType::QString ? (!v.isNull() && v.toString() == valor.toString())
                                                                : MesmoValor(v, valor);
        if (igual) {
            Atual_ = i;
            Eof_ = false;
            return true;
        }
    }
    return false;
}

void TConsulta::Edita()
{
    ExigeAtiva();
    // A call while already editing or inserting does nothing, so Antes_ keeps the snapshot from
    // the first call.
    if (Estado_ != Estado::Navegando)
        return;
    if (Atual_ < 0)
        throw EErro(QStringLiteral("A consulta %1 não tem registro para editar").arg(objectName()));
    // Antes_ is what CancelaEdicao restores. Originais is left alone, because it must keep the
    // values as read from the database.
    Antes_ = Linhas_.at(Atual_).Valores;
    Estado_ = Estado::Editando;
}

void TConsulta::Insere()
{
    ExigeAtiva();
    if (Estado_ != Estado::Navegando)
        Posta();
    TLinha linha;
    // Each column starts as a null of its own type, and Originais equals it. AplicaAtualizacoes
    // therefore leaves out of the INSERT every column still null.
    for (const QMetaType& tipo : Tipos_) linha.Valores.append(QVariant(tipo));
    linha.Originais = linha.Valores;
    linha.Estado = Situacao::Inserida;
    Linhas_.append(linha);
    Atual_ = Linhas_.size() - 1;
    Eof_ = false;
    Antes_.clear();
    Estado_ = Estado::Inserindo;
}

void TConsulta::DefineCampo(const QString& nome, const QVariant& valor)
{
    const int i = IndiceDoCampo(nome);
    if (Estado_ == Estado::Navegando)
        throw EErro(QStringLiteral("A consulta %1 não está em edição").arg(objectName()));
    // In either edit state Atual_ points at a row: Edita refuses an empty dataset, and Insere has
    // just created the row.
    Linhas_[Atual_].Valores[i] = valor;
}

void TConsulta::DefineCampoTexto(const QString& nome, const QString& texto, const TFormatos& formatos)
{
    const int i = IndiceDoCampo(nome);
    const QMetaType tipo = Tipos_.at(i);
    // A blank text makes a non-text column a typed null, while a text column keeps the blanks as
    // typed.
    if (texto.trimmed().isEmpty() && tipo.id() != QMetaType::QString) {
        DefineCampo(nome, QVariant(tipo));
        return;
    }
    switch (tipo.id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        DefineCampo(nome, formatos.LeNumero(texto));
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short: {
        bool ok = false;
        // A plain integer is read without the regional formats, so "1.000" or "12,5" raises.
        const qlonglong n = texto.trimmed().toLongLong(&ok);
        if (!ok)
            throw EErro(QStringLiteral("'%1' não é um número inteiro válido").arg(texto));
        DefineCampo(nome, n);
        break;
    }
    case QMetaType::QDate:
        DefineCampo(nome, formatos.LeData(texto));
        break;
    case QMetaType::QDateTime:
        // Only a date is read, and the time is set to midnight.
        DefineCampo(nome, QDateTime(formatos.LeData(texto), QTime(0, 0)));
        break;
    default:
        DefineCampo(nome, texto);
        break;
    }
}

void TConsulta::Posta()
{
    if (Estado_ == Estado::Navegando)
        return;
    TLinha& linha = Linhas_[Atual_];
    // Only a row as read moves to Alterada, and only if some column really differs. For example, a
    // row edited and given back its old values stays Lida and is skipped by AplicaAtualizacoes.
    // Inserted and already changed rows keep their mark.
    if (linha.Estado == Situacao::Lida) {
        bool mudou = false;
        for (int i = 0; i < linha.Valores.size(); ++i)
            mudou = mudou || !MesmoValor(linha.Valores.at(i), linha.Originais.at(i));
        if (mudou)
            linha.Estado = Situacao::Alterada;
    }
    Estado_ = Estado::Navegando;
    Antes_.clear();
}

void TConsulta::CancelaEdicao()
{
    if (Estado_ == Estado::Editando) {
        // The row's mark is left unchanged, so a row already marked Alterada by an earlier Posta
        // stays pending.
        Linhas_[Atual_].Valores = Antes_;
    } else if (Estado_ == Estado::Inserindo) {
        Linhas_.removeAt(Atual_);
        // The cursor moves to the row that took the removed one's place, or to the one before it.
        // For example, with three rows read and a fourth inserted at index 3, removing it gives
        // min(3, 2) = 2.
        Atual_ = Linhas_.isEmpty() ? -1 : qMin(Atual_, int(Linhas_.size()) - 1);
        Eof_ = Linhas_.isEmpty();
    }
    Estado_ = Estado::Navegando;
    Antes_.clear();
}

int TConsulta::AtualizacoesPendentes() const
{
    int n = 0;
    // Counts changed and inserted rows. An edit not yet posted is not counted.
    for (const TLinha& l : Linhas_) n += l.Estado != Situacao::Lida ? 1 : 0;
    return n;
}

void TConsulta::RevertePendentes(int aPartirDe)
{
    // The loop walks backwards so that removing an inserted row does not shift rows still to be
    // visited. Rows before aPartirDe are left as they are.
    for (int i = Linhas_.size() - 1; i >= aPartirDe; --i) {
        TLinha& l = Linhas_[i];
        if (l.Estado == Situacao::Inserida) {
            Linhas_.removeAt(i);
        } else if (l.Estado == Situacao::Alterada) {
            l.Valores = l.Originais;
            l.Estado = Situacao::Lida;
        }
    }
    if (Atual_ >= Linhas_.size())
        Atual_ = int(Linhas_.size()) - 1;
    // Eof_ becomes true when no rows remain and is otherwise kept.
    Eof_ = Linhas_.isEmpty() || Eof_;
}

void TConsulta::CancelaAtualizacoes()
{
    if (Estado_ != Estado::Navegando)
        CancelaEdicao();
    RevertePendentes(0);
}

void TConsulta::AplicaAtualizacoes(const QString& tabela)
{
    ExigeAtiva();
    // The current edit is posted first, so it is written with the rest.
    Posta();
    for (int i = 0; i < Linhas_.size(); ++i) {
        TLinha& linha = Linhas_[i];
        if (linha.Estado == Situacao::Lida)
            continue;
        try {
            // The connection check is inside the try, so a failure to connect also reverts this
            // row and the rows after it.
            GaranteConexao();
            QString texto;
            QVariantList valores;
            if (linha.Estado == Situacao::Inserida) {
                QStringList colunas, marcas;
                for (int c = 0; c < Campos_.size(); ++c) {
                    // A null column is left out, so the table's own default, if any, applies to
                    // it.
                    if (linha.Valores.at(c).isNull())
                        continue;
                    colunas.append(Campos_.at(c));
                    marcas.append(QStringLiteral("?"));
                    valores.append(linha.Valores.at(c));
                }
                if (colunas.isEmpty())
                    throw EErro(
                        QStringLiteral("O registro novo da consulta %1 não tem nenhum valor").arg(objectName()));
                texto = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(tabela, colunas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
            } else {
                QStringList atribuicoes, condicoes;
                for (int c = 0; c < Campos_.size(); ++c) {
                    // Only changed columns go into SET. Their values are appended before those of
                    // the WHERE clause, matching the order of the "?" marks.
                    if (MesmoValor(linha.Valores.at(c), linha.Originais.at(c)))
                        continue;
                    atribuicoes.append(Campos_.at(c) + QStringLiteral(" = ?"));
                    valores.append(linha.Valores.at(c));
                }
                for (int c = 0; c < Campos_.size(); ++c) {
                    const QVariant& original = linha.Originais.at(c);
                    // "= NULL" never matches in SQL, so a null original is tested with IS NULL and
                    // takes no value.
                    if (original.isNull()) {
                        condicoes.append(Campos_.at(c) + QStringLiteral(" IS NULL"));
                    } else {
                        condicoes.append(Campos_.at(c) + QStringLiteral(" = ?"));
                        valores.append(original);
                    }
                }
                texto =
                    QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                        .arg(tabela, atribuicoes.join(QStringLiteral(", ")), condicoes.join(QStringLiteral(" AND ")));
            }
            const int afetadas = Conexao_->Executa(texto, valores).Afetadas;
            // No row matched every original value, so the row is missing or holds different values
            // now. More than one match means the row cannot be told apart from its duplicates.
            if (afetadas == 0)
                throw EErro(
                    QStringLiteral("O registro da tabela %1 não foi encontrado ou foi alterado por outro usuário")
                        .arg(tabela));
            if (afetadas > 1)
                throw EErro(QStringLiteral("A atualização da tabela %1 alterou mais de um registro").arg(tabela));
        } catch (...) {
            // Rows before i have already been written and marked Lida. Row i and every later row
            // are reverted before the error propagates.
            RevertePendentes(i);
            throw;
        }
        // After a successful write, the written values become the new reference for the next
        // comparison.
        linha.Originais = linha.Valores;
        linha.Estado = Situacao::Lida;
    }
}

int TConsulta::Executa()
{
    QVariantList valores;
    const QString texto = Prepara(valores);
    const TConexao::TResultado r = Conexao_->Executa(texto, valores);
    // A statement that returns rows gives 0 and its rows are discarded. The dataset's own rows and
    // state are not touched.
    return r.RetornaLinhas ? 0 : r.Afetadas;
}
