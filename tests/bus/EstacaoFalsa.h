#pragma once
// Stands in for the service's exported object in the window's tests: the
// interface of org.zentroq.Estacao.xml, answering from what the test set and
// keeping what each operation was sent. Its activity lines are in memory,
// by day; a test chooses which of them are signalled.
#include "Barramento.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class TEstacaoFalsa : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zentroq.Estacao")
public:
    // One operation as it arrived.
    struct TChamada {
        QString Metodo;
        QString Operacao;
        QVariantList Argumentos;  // after the operation ID, demarshalled
    };

    // Exports the object on `conexao` and takes the station's name there.
    // Raises EErro when the name cannot be taken.
    explicit TEstacaoFalsa(QDBusConnection conexao, QObject* pai = nullptr);
    ~TEstacaoFalsa() override;

    // A new activity line of day `dia` (ddMMyyyy); signalled unless `perdida`.
    void Linha(const QString& dia, const QString& linha, bool perdida = false);
    void MudaEstado(const QVariantMap& estado);
    void Avisa(const QString& texto);

    QString Hoje = QStringLiteral("13122026");
    QMap<QString, QStringList> Linhas;  // by day
    QVariantMap EstadoAtual;
    QList<TBico> Bicos;
    QList<TBloqueio> Bloqueios;
    TResultadoPrecos ResultadoPrecos;
    TResultadoEncerrantes ResultadoEncerrantes;
    QStringList ProgressoEncerrantes;
    TLeituraBico Leitura;
    QString RespostaCaptura = QStringLiteral("Abastecimento capturado");
    QString RespostaPergunta = QStringLiteral("Confirma?");
    QString RespostaRelogio = QStringLiteral("Data/Hora acertada");
    // The next operation replies org.zentroq.Estacao.Erro with this text.
    QString ErroProximo;
    // The next operation gets no reply (as a service that dies under it).
    bool SemRespostaProxima = false;

    QList<TChamada> Chamadas;        // each operation applied, once per ID
    QStringList OperacoesRecebidas;  // every operation ID that arrived, retries too
    int PedidosDeLinhas = 0;         // LinhasAtividade calls

public slots:
    // Lists of records in the parameters by their own type's name: Qt's D-Bus
    // finds no slot whose parameter is named by the alias TListaMapas.
    QVariantMap Estado();
    QString LinhasAtividade(const QString& dia, uint desde, uint& primeira, QStringList& linhas);
    TListaMapas BicosDoConcentrador(const QString& operacao);
    TListaMapas BicosComEncerrantes(const QString& operacao);
    QVariantMap AlteraPrecos(const QString& operacao, const QList<QVariantMap>& precos, bool desfaz);
    QList<int> LeBloqueios(const QString& operacao, const QList<QVariantMap>& bicos);
    void AplicaBloqueios(const QString& operacao, const QList<QVariantMap>& bicos, const QList<int>& estados);
    QVariantMap LeEncerrante(const QString& operacao, const QString& codConcentrador);
    QVariantMap GravaEncerrantes(const QString& operacao, const QList<QVariantMap>& linhas);
    QString PerguntaDataHora(const QString& operacao);
    QString AcertaDataHora(const QString& operacao);
    QString CapturaAbastecimento(const QString& operacao, const QString& id);

private:
    // Notes the call; false when the slot must not answer itself: an error
    // sent, a reply put off, or an ID applied already (its first reply sent again).
    bool Aplica(const QString& metodo, const QString& operacao, const QVariantList& argumentos);
    QDBusConnection Conexao_;
    QHash<QString, QVariantList> Respostas_;  // by operation ID
};

// One systemd unit's two states, as its object shows them.
class TUnidadeSystemdFalsa : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Unit")
    Q_PROPERTY(QString ActiveState MEMBER ActiveState)
    Q_PROPERTY(QString SubState MEMBER SubState)
public:
    QString ActiveState = QStringLiteral("inactive");
    QString SubState = QStringLiteral("dead");
};

// systemd's manager as a window asks it, with one unit.
class TSystemdFalso : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Manager")
public:
    static const QString CaminhoUnidade;
    // Exports the manager and the unit on `conexao` and takes systemd's name.
    explicit TSystemdFalso(QDBusConnection conexao, QObject* pai = nullptr);
    TUnidadeSystemdFalsa Unidade;

public slots:
    QDBusObjectPath GetUnit(const QString& nome);
};

// What the private bus must allow the test's user for TSystemdFalso.
QString PoliticaSystemdFalso();
