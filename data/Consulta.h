#pragma once
// A dataset of the station database: a statement with named parameters
// (":PData" style) whose rows are read whole into memory when it opens. The
// statements of this program return a handful of rows (settings, nozzles,
// shifts), so keeping them costs nothing and frees the client's cursor at
// once, which keeps transactions short.
//
// Rows can be edited in the cache and then written back with
// AplicaAtualizacoes, which finds the row by every value it had when read, so
// a row that somebody else changed in between is refused, never overwritten.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class TConexao;
struct TFormatos;

class TConsulta : public QObject {
    Q_OBJECT
public:
    explicit TConsulta(QObject* dono = nullptr);
    ~TConsulta() override;

    void DefineConexao(TConexao* conexao);
    TConexao* Conexao() const { return Conexao_; }

    // Statement text as lines; changing it closes the dataset. Parameter
    // values are kept across changes, so one value can serve several texts.
    QStringList Sql() const { return Sql_; }
    void DefineSql(const QStringList& linhas);
    void DefineSql(const QString& texto);
    void AdicionaSql(const QString& linha);
    void LimpaSql();

    // Parameters by name, without the colon; names ignore letter case.
    void DefineParametro(const QString& nome, const QVariant& valor);
    void ParametroTexto(const QString& nome, const QString& valor) { DefineParametro(nome, QVariant(valor)); }
    void ParametroInteiro(const QString& nome, qint64 valor) { DefineParametro(nome, QVariant(valor)); }
    void ParametroReal(const QString& nome, double valor) { DefineParametro(nome, QVariant(valor)); }
    void ParametroData(const QString& nome, const QDate& valor) { DefineParametro(nome, QVariant(valor)); }
    void ParametroDataHora(const QString& nome, const QDateTime& valor) { DefineParametro(nome, QVariant(valor)); }
    // A text parameter with no value: the column receives NULL.
    void ParametroNulo(const QString& nome);
    QVariant Parametro(const QString& nome) const;
    void LimpaParametros();
    // Names of the parameters of the current text, in order of appearance.
    QStringList NomesDosParametros() const;

    // Runs the statement and reads every row. If the connection is closed it
    // connects first, so a database that cannot be reached raises here.
    // Opening an open dataset does nothing.
    void Abre();
    // Drops the rows and any edits not yet applied.
    void Fecha();
    bool Ativa() const { return Ativa_; }
    bool Vazio() const { return Linhas_.isEmpty(); }
    bool Eof() const { return Eof_; }
    void Primeiro();
    void Proximo();
    int RecordCount() const { return Linhas_.size(); }
    int Registro() const { return Atual_; }  // 0-based; -1 when empty
    QStringList Campos() const { return Campos_; }
    // Value of a column on the current row (null when there is no row);
    // raises when the dataset is closed or has no such column.
    QVariant Campo(const QString& nome) const;
    // Moves to the first row whose column equals the value (texts compared
    // exactly); stays put and returns false when no row does.
    bool Localiza(const QString& campo, const QVariant& valor);

    // Cached edits of the current row. Edita/Insere start, DefineCampo sets
    // values, Posta keeps the change in the cache, CancelaEdicao drops it.
    void Edita();
    void Insere();  // a new row at the end, every column null
    void DefineCampo(const QString& nome, const QVariant& valor);
    // A text converted by the column's own type with the station's regional
    // formats (numbers with its decimal separator, dates dd/mm/yyyy); an
    // empty text makes the column null.
    void DefineCampoTexto(const QString& nome, const QString& texto, const TFormatos& formatos);
    void Posta();
    void CancelaEdicao();
    bool EmEdicao() const { return Estado_ != Estado::Navegando; }
    int AtualizacoesPendentes() const;
    // Writes every posted change to the table, in row order, inside the
    // connection's active transaction when there is one. An update must find
    // exactly one row holding every value it had when read (nulls included);
    // otherwise, or when the database refuses, it raises, and the rows not yet
    // written go back to their values as read.
    void AplicaAtualizacoes(const QString& tabela);
    void CancelaAtualizacoes();

    // Runs a statement that returns no rows; gives the number of rows it
    // touched. Connects first when the connection is closed.
    int Executa();

private:
    enum class Situacao { Lida, Alterada, Inserida };
    struct TLinha {
        QVariantList Valores;
        QVariantList Originais;
        Situacao Estado = Situacao::Lida;
    };
    enum class Estado { Navegando, Editando, Inserindo };

    void ExigeAtiva() const;
    int IndiceDoCampo(const QString& nome) const;  // raises when absent
    // The text as sent ("?" marks) and its values in order.
    QString Prepara(QVariantList& valores);
    void GaranteConexao();
    void RevertePendentes(int aPartirDe);

    QPointer<TConexao> Conexao_;
    QStringList Sql_;
    QList<QPair<QString, QVariant>> Parametros_;
    bool Ativa_ = false;
    bool Eof_ = true;
    int Atual_ = -1;
    QStringList Campos_;
    QList<QMetaType> Tipos_;
    QList<TLinha> Linhas_;
    Estado Estado_ = Estado::Navegando;
    QVariantList Antes_;
};
