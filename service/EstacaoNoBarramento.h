#pragma once
// The station as the service offers it on the system bus (the interface is
// bus/org.zentroq.Estacao.xml): the operator's operations run on the
// service's own core, one at a time and in the order they arrive, each
// answered when it is done (a delayed reply) so nothing the bus does waits
// for it; the state a window shows; the day's activity lines by number, read
// from their file (never kept here) and announced one by one as they come.
//
// Being on the bus is never a condition for collecting: without a bus, or
// when the name is refused, the service says so once in the error log,
// keeps collecting and offers itself again every IntervaloNovaTentativaMs.
#include "Barramento.h"
#include "ArquivosLog.h"
#include "Face.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QQueue>
#include <QTimer>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <memory>

class TAquisicao;
class TOperacoesDoNucleo;

class TEstacaoNoBarramento : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.zentroq.Estacao")
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(QString Saude READ Saude)
    Q_PROPERTY(QString Situacao READ Situacao)
    Q_PROPERTY(QString UltimoAbastecimento READ UltimoAbastecimento)
    Q_PROPERTY(uint Retidos READ Retidos)
    Q_PROPERTY(uint EmQuarentena READ EmQuarentena)
    Q_PROPERTY(uint QuebrasEncerrante READ QuebrasEncerrante)
    Q_PROPERTY(bool Coletando READ Coletando)
    Q_PROPERTY(QString Versao READ Versao)
public:
    struct TLigacoes {
        // Where the day's activity files are, and the formats and clock
        // that name them (the core's own).
        QString PastaLogs;
        TFormatos Formatos;
        const TRelogio* Relogio = nullptr;
        // One error-log line.
        std::function<void(const QString&)> Registra;
    };
    explicit TEstacaoNoBarramento(TLigacoes ligacoes, QObject* pai = nullptr);
    ~TEstacaoNoBarramento() override;

    // Connects to the system bus and owns the name; on failure says so and
    // keeps trying. Watches the connection from then on.
    void Oferece();
    bool NoBarramento() const { return NoBarramento_; }
    static constexpr int IntervaloNovaTentativaMs = 5000;
    // The state is announced at most this often, the latest one.
    static constexpr int IntervaloEstadoMs = 1000;

    // The core once it is made, and the operations on it. Until the core is
    // collecting (Pronta), operations are answered with an error.
    void DefineNucleo(TAquisicao* nucleo, TOperacoesDoNucleo* operacoes);
    // The core collects: today's lines are counted from here on.
    void Pronta();
    // What the core's face hears.
    void MudouEstado(const TEstado& estado);
    void NovaLinha(const QString& linha);
    void NovoAviso(const QString& texto);
    // After an AcertaDataHora: what a restart of the program would do,
    // without ending. Empty: nothing.
    std::function<void()> ReiniciaConcentrador;

    QString Status() const { return Estado_.Status; }
    QString Saude() const { return Estado_.Saude; }
    QString Situacao() const { return Estado_.Situacao; }
    QString UltimoAbastecimento() const { return UltimaLinha_; }
    uint Retidos() const;
    uint EmQuarentena() const;
    uint QuebrasEncerrante() const;
    bool Coletando() const;
    QString Versao() const;

    // The day's activity file (`dia` as its name ends; empty: today).
    QString ArquivoDoDia(const QString& dia) const;
    QString DiaDeHoje() const;

public slots:
    // Inputs are spelt QList<QVariantMap>, not TListaMapas: Qt's D-Bus finds
    // an input's type by the name the slot spells, and knows no alias.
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

signals:
    void EstadoMudou(const QVariantMap& estado);
    void LinhaAtividade(const QString& dia, uint numero, const QString& linha);
    void Aviso(const QString& texto);

private:
    struct TResposta {
        bool Erro = false;
        QString Texto;
        QVariantList Valores;
    };
    struct TChamada {
        QString Chave;
        std::function<QVariantList()> Executa;
    };
    // Takes the call being answered into the queue, under its operation ID.
    void Enfileira(const QString& operacao, std::function<QVariantList()> executa);
    void Processa();
    void Responde(const QDBusMessage& chamada, const TResposta& resposta);
    void Lembra(const QString& chave, const TResposta& resposta);
    // The operations on the core; raises while the core is not collecting.
    TOperacoes OperacoesProntas() const;

    bool Conecta();
    void Vigia();
    void FalhaBarramento(const QString& motivo);
    // Announces the state once the interval allows it.
    void Muda();
    void AnunciaEstado();

    TLigacoes L;
    TArquivosLog Logs_;
    TAquisicao* Nucleo_ = nullptr;
    TOperacoesDoNucleo* Operacoes_ = nullptr;
    bool Pronta_ = false;

    QDBusConnection Conexao_;
    QString NomeConexao_;
    int Geracao_ = 0;
    bool NoBarramento_ = false;
    bool FalhaDita_ = false;
    QTimer Vigia_;

    TEstado Estado_;
    QString UltimaLinha_;
    QString DiaLinhas_;
    uint NumeroLinha_ = 0;
    QVariantMap Anunciado_;
    QElapsedTimer DesdeAnuncio_;
    QTimer Anuncio_;

    std::deque<TChamada> Fila_;
    bool Executando_ = false;
    QHash<QString, QList<QDBusMessage>> Esperando_;
    QHash<QString, TResposta> Lembradas_;
    QQueue<QString> OrdemLembradas_;

    // The quarantine's lines, counted again only when the file changed, and
    // then only what was appended unless it was rewritten.
    struct TContagem {
        bool Existe = false;
        quint64 Inode = 0;
        qint64 Tamanho = 0;
        qint64 Mudou = 0;
        uint Linhas = 0;
    };
    mutable TContagem Quarentena_;
};
